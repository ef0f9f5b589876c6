// Java class library, script shell: finding and reading the script files that
// config.Shell runs (-f, load) and that quarnini.tcf's utils.findFile finds.
// Reads files; changes nothing. Their bytes become text through the native
// decoder the script shell host registers, the one every native text takes.
package config;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;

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
