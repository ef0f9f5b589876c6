// Script shell host tests: a config.Shell of the tests' own that misbehaves
// on request, to see the host's answers to a shell that throws, returns odd
// statuses or hands out more output than it was asked for.
package config;

public class Shell {
    private boolean exitThrows;

    /** Refuses to be made when an argument is "-throw". */
    public Shell(String[] args) {
        for (String arg : args) {
            if (arg.equals("-throw")) throw new IllegalArgumentException("refused");
        }
    }

    /** Returns the line read as a number; "throw" throws, "exit-throws" arms exit. */
    public int processLine(String line) {
        if (line.equals("throw")) throw new IllegalStateException("thrown by processLine");
        if (line.equals("exit-throws")) {
            exitThrows = true;
            return 0;
        }
        return Integer.parseInt(line.trim());
    }

    /** Ignores max: stream n hands out n "y", stream -n n "\u00e9"; 0 gives null;
     *  Integer.MIN_VALUE throws. */
    public String getOutput(int stream, int max) {
        if (stream == 0) return null;
        if (stream == Integer.MIN_VALUE) throw new IllegalStateException("thrown by getOutput");
        return stream > 0 ? "y".repeat(stream) : "\u00e9".repeat(-stream);
    }

    public void exit() {
        if (exitThrows) throw new IllegalStateException("thrown by exit");
    }
}
