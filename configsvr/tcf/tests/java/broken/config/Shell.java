// Script shell host tests: a config.Shell of the tests' own without the
// getOutput member the host requires.
package config;

public class Shell {
    public Shell(String[] args) {}

    public int processLine(String line) {
        return 0;
    }

    public void exit() {}
}
