// Java class library, script shell: finding and reading the script files that
// config.Shell runs (-f, load) and that quarnini.tcf's utils.findFile finds.
// Reads files; changes nothing. Their bytes become text through the native
// decoder the script shell host registers, the one every native text takes.
package config;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;

public final class ShellFiles {
    private ShellFiles() {}

    /**
     * Finds a script file. An absolute name is taken as it is; any other name
     * is looked for below each folder of importPath in order (a ";"-separated
     * list, empty entries skipped), then in the current folder. Only files
     * count, not folders. Returns the path found, or null.
     */
    public static String find(String name, String importPath) {
        if (name == null || name.isEmpty()) return null;
        File file = new File(name);
        if (file.isAbsolute()) return file.isFile() ? name : null;
        if (importPath != null) {
            for (String dir : importPath.split(";")) {
                if (dir.isEmpty()) continue;
                File candidate = new File(dir, name);
                if (candidate.isFile()) return candidate.getPath();
            }
        }
        return file.isFile() ? name : null;
    }

    /**
     * Finds a file that a script loads (load()): an absolute name is taken as
     * it is; any other name is looked for beside the loading script (in
     * loadingFolder, when the script is a file), then in the current folder,
     * then below each folder of importPath in order. Only files count. Every
     * folder looked in is added to searched. Returns the path found, or null.
     */
    public static String findLoaded(String name, String loadingFolder, String importPath, List<String> searched) {
        if (name == null || name.isEmpty()) return null;
        File file = new File(name);
        if (file.isAbsolute()) {
            searched.add(file.getParent() == null ? "/" : file.getParent());
            return file.isFile() ? name : null;
        }
        String current = System.getProperty("user.dir", ".");
        List<String> folders = new ArrayList<>();
        if (loadingFolder != null && !loadingFolder.isEmpty()) folders.add(loadingFolder);
        folders.add(current);
        if (importPath != null) {
            for (String dir : importPath.split(";")) {
                if (!dir.isEmpty()) folders.add(dir);
            }
        }
        for (String dir : folders) {
            if (searched.contains(dir)) continue;
            searched.add(dir);
            File candidate = new File(dir, name);
            if (candidate.isFile()) {
                // Below the current folder a file keeps a relative name, as
                // scripts and their error reports name it.
                String path = candidate.getPath();
                return path.startsWith(current + File.separator) ? path.substring(current.length() + 1) : path;
            }
        }
        return null;
    }

    /** The text of a script file: valid UTF-8 read as UTF-8, every other
     *  byte as its Windows-1252 character (no byte is lost or replaced), a
     *  leading byte-order mark dropped. */
    static String read(String path) throws IOException {
        byte[] bytes = Files.readAllBytes(new File(path).toPath());
        String text;
        try {
            text = decode(bytes);
        } catch (UnsatisfiedLinkError e) {
            throw new IOException("no text decoder: config.Shell runs inside the script shell host");
        }
        return text.startsWith("\uFEFF") ? text.substring(1) : text;
    }

    /** The text rule's decoder (platform/include/orvtext.h), registered as
     *  this native method by the script shell host before it makes a shell. */
    private static native String decode(byte[] bytes);
}
