// Java class library, script shell: finding and reading the script files that
// config.Shell runs (-f, load) and that quarnini.tcf's utils.findFile finds.
// Reads files; changes nothing.
package config;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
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

    /** The text of a script file read as UTF-8 (bad bytes become U+FFFD, a
     *  leading byte-order mark is dropped). */
    static String read(String path) throws IOException {
        String text = new String(Files.readAllBytes(new File(path).toPath()), StandardCharsets.UTF_8);
        return text.startsWith("\uFEFF") ? text.substring(1) : text;
    }
}
