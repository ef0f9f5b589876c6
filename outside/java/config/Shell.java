// Java class library, script shell: config.Shell, the JavaScript shell that
// the script shell host (TCF_, configsvr/) constructs through JNI. Runs
// scripts on Rhino; reads the files scripts name and the system properties.
package config;

import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;

import org.mozilla.javascript.Context;
import org.mozilla.javascript.ContextFactory;
import org.mozilla.javascript.ImporterTopLevel;
import org.mozilla.javascript.LambdaFunction;
import org.mozilla.javascript.NativeObject;
import org.mozilla.javascript.RhinoException;
import org.mozilla.javascript.Script;
import org.mozilla.javascript.ScriptStackElement;
import org.mozilla.javascript.ScriptRuntime;
import org.mozilla.javascript.Scriptable;
import org.mozilla.javascript.ScriptableObject;
import org.mozilla.javascript.Undefined;
import org.mozilla.javascript.WrappedException;

/**
 * A JavaScript shell on Rhino. The host calls exactly these members:
 * <pre>
 *   Shell(String[] args)                   ([Ljava/lang/String;)V
 *   int processLine(String line)           (Ljava/lang/String;)I
 *   String getOutput(int stream, int max)  (II)Ljava/lang/String;
 *   void exit()                            ()V
 * </pre>
 *
 * <p>Arguments. "-f FILE" runs a file (FILE relative to the current folder),
 * "-e STATEMENT" runs a statement; either may also come as one argument
 * ("-f a.tcf"). Every other argument goes, in order, into the script-visible
 * array {@code arguments}, which is complete before the first -f or -e runs.
 * The -f and -e arguments run in their order; the first one whose status is
 * not 0 stops the rest, and a script that calls {@code exit} stops them too.
 *
 * <p>Statuses (of processLine, and of each -f and -e):
 * 0 the line ran, or it left a statement unfinished and the shell waits for
 * the rest (Context.stringIsCompilableUnit); 2 the statement does not
 * compile; 3 it threw (a script error, or a Java exception inside the
 * script); 4 the shell has ended (exit was called) and nothing ran;
 * 5 a file given with -f is missing or cannot be read, or -f has no file;
 * 6 (only in answer to the query below) a statement is pending.
 * Every status other than 0, 4 and 6 comes with an error report.
 *
 * <p>Two lines are no script but questions of a line-by-line client (a
 * console), and count as no input line: a line that is only U+0005
 * (enquiry) asks whether a statement is pending (6) or not (0); a line that
 * is only U+0004 (end of transmission) ends the input: a pending statement
 * is dropped and reported as "input, line N: unexpected end of input: FIRST
 * LINE" (status 2); without one it is 0.
 *
 * <p>Streams of getOutput. 1: what scripts printed; 2: error reports, one
 * line each, "SOURCE, line N: MESSAGE" where the error came from (SOURCE is
 * the file, "-e" for a -e statement or "input" for lines given to
 * processLine, numbered from 1 over all of them), followed by
 * " (called from SOURCE, line N)" when that was inside a function or file
 * that a script further out called; a file -f cannot read gives
 * "FILE: can't read file". Both hand out their pending text, as much as fits in
 * {@code max} bytes of UTF-8 (for ASCII text: max characters; a character
 * is never split), and remove what they hand out. Two more streams show the
 * shell's state and are never emptied: 3, the status of the arguments the
 * shell was constructed with (the first -f or -e that failed, "0" when all
 * ran) — this is how a host learns that "-f FILE" failed; 4, the code given
 * to the script function exit, or "" while the shell runs. Other stream
 * numbers give "".
 *
 * <p>Script globals: {@code print(...)} (arguments joined by a blank, then a
 * line feed, to stream 1), {@code reportError(text)} (one error report of
 * the script's own to stream 2, in one line, as the shell writes its
 * reports), {@code load(file...)} (runs files found beside the loading
 * script, then in the current folder, then along
 * environment['config.importPath'], a ";"-separated list; see
 * ShellFiles.findLoaded), {@code exit([code])} ends the shell,
 * {@code environment} (the system properties the shell was created with, as
 * texts, and config.importPath as "" when no such property was given;
 * scripts may change them and add entries), {@code arguments}, and
 * Rhino's standard objects with java.* and Packages. The shell prints
 * nothing of its own.
 *
 * <p>Time limit. When the system property config.timeLimit holds a number
 * of seconds above 0, a -f file, -e statement or processLine statement that
 * runs longer is stopped where it is (its finally blocks do not run) and
 * reported as "SOURCE, line N: Error: the script ran longer than the time
 * limit of S s (config.timeLimit)", status 3. Time spent inside a Java or
 * native call counts, but the script is stopped only when it runs again.
 */
public final class Shell {
    public static final int OK = 0;
    public static final int NOT_COMPILED = 2;
    public static final int THREW = 3;
    public static final int ENDED = 4;
    public static final int NO_FILE = 5;
    public static final int PENDING = 6;

    // The two control lines of a line-by-line client (see the class comment).
    private static final String PENDING_QUERY = "\u0005";
    private static final String END_OF_INPUT = "\u0004";

    private static final int STATUS_STREAM = 3;
    private static final int EXIT_STREAM = 4;
    private static final String INPUT_NAME = "input";
    private static final String STATEMENT_NAME = "-e";
    private static final String IMPORT_PATH_PROPERTY = "config.importPath";

    // Script calls nest on the interpreter's own frames up to this depth;
    // deeper recursion is a script error, not a Java stack overflow.
    private static final int MAX_SCRIPT_DEPTH = 2000;
    // load() inside loaded files nests Java calls; deeper nesting is refused.
    private static final int MAX_LOAD_DEPTH = 64;

    // How often (in interpreter instructions) a script looks at the clock
    // when a time limit is set.
    private static final int TIME_CHECK_INSTRUCTIONS = 10000;
    private static final String TIME_LIMIT_PROPERTY = "config.timeLimit";
    private static final long TIME_LIMIT_NANOS = timeLimitNanos();
    private static final Object DEADLINE = new Object();  // thread-local key of the running script's deadline

    private static final ContextFactory FACTORY = new ContextFactory() {
        @Override
        protected void observeInstructionCount(Context cx, int instructionCount) {
            Object deadline = cx.getThreadLocal(DEADLINE);
            if (deadline instanceof Long && System.nanoTime() - (Long) deadline > 0) {
                int[] line = new int[1];
                String source = Context.getSourcePositionFromStack(line);
                throw new TimeLimitReached(source, line[0]);
            }
        }
    };

    /** Stops a script at its time limit; an Error, so scripts cannot catch it. */
    private static final class TimeLimitReached extends Error {
        private static final long serialVersionUID = 1L;
        final String source;
        final int line;

        TimeLimitReached(String source, int line) {
            super("the script ran longer than the time limit of "
                  + System.getProperty(TIME_LIMIT_PROPERTY, "").strip() + " s (" + TIME_LIMIT_PROPERTY + ")",
                  null, false, false);
            this.source = source;
            this.line = line;
        }
    }

    /** Thrown by the script function exit; unwinds the script (finally blocks run). */
    private static final class ExitRequest extends RuntimeException {
        private static final long serialVersionUID = 1L;

        ExitRequest() {
            super("exit", null, false, false);
        }
    }

    private final ShellOutput out = new ShellOutput();
    private final LineTracker lines = new LineTracker();
    private final ScriptableObject scope;
    private final NativeObject environment = new NativeObject();
    private final StringBuilder pending = new StringBuilder();
    private int pendingLine;       // input line on which the pending statement began
    private int nextLine = 1;      // number of the next input line
    private int loadDepth;
    private int startStatus = OK;
    private Integer exitCode;      // set by the script function exit
    private boolean ended;

    public Shell(String[] args) {
        Context cx = enter();
        try {
            scope = new ImporterTopLevel(cx);
            defineGlobals(cx);
            List<Object> others = new ArrayList<>();
            List<String[]> actions = new ArrayList<>();
            for (int i = 0; args != null && i < args.length; i++) {
                String arg = args[i];
                if (arg == null) continue;
                if (arg.equals("-f") || arg.equals("-e")) {
                    actions.add(new String[] {arg, i + 1 < args.length ? args[++i] : null});
                } else if (arg.startsWith("-f ") || arg.startsWith("-e ")) {
                    actions.add(new String[] {arg.substring(0, 2), arg.substring(3).strip()});
                } else {
                    others.add(arg);
                }
            }
            ScriptableObject.defineProperty(scope, "arguments", cx.newArray(scope, others.toArray()),
                                            ScriptableObject.DONTENUM);
            for (String[] action : actions) {
                int status = action[0].equals("-f") ? runFile(cx, action[1])
                                                    : runStatement(cx, action[1]);
                if (status != OK) {
                    startStatus = status;
                    break;
                }
                if (ended) break;
            }
        } finally {
            Context.exit();
        }
    }

    /** Runs one line or statement; see the class comment for the statuses. */
    public int processLine(String line) {
        if (ended) return ENDED;
        if (line == null) line = "";
        if (line.equals(PENDING_QUERY)) return pending.length() > 0 ? PENDING : OK;
        if (line.equals(END_OF_INPUT)) {
            if (pending.length() == 0) return OK;
            String source = pending.toString();
            pending.setLength(0);
            out.report(INPUT_NAME + ", line " + pendingLine + ": unexpected end of input: "
                       + source.substring(0, source.indexOf('\n')).strip());
            return NOT_COMPILED;
        }
        int first = nextLine;
        nextLine += 1 + (int) line.chars().filter(c -> c == '\n').count();
        if (pending.length() == 0) {
            if (line.isBlank()) return OK;
            pendingLine = first;
        }
        pending.append(line).append('\n');
        Context cx = enter();
        try {
            String source = pending.toString();
            boolean complete;
            try {
                complete = cx.stringIsCompilableUnit(source);
            } catch (Throwable e) {  // e.g. a statement nested too deep for the parser
                pending.setLength(0);
                report(INPUT_NAME, pendingLine, e);
                return NOT_COMPILED;
            }
            if (!complete) return OK;
            pending.setLength(0);
            return run(cx, source, INPUT_NAME, pendingLine);
        } finally {
            Context.exit();
        }
    }

    /** Pending text of a stream, at most max bytes of UTF-8; see the class comment. */
    public String getOutput(int stream, int max) {
        if (stream == STATUS_STREAM) return clip(Integer.toString(startStatus), max);
        if (stream == EXIT_STREAM) return exitCode == null ? "" : clip(exitCode.toString(), max);
        return out.take(stream, max);
    }

    /** Ends the shell: later lines are not run (status 4); pending output stays readable. */
    public void exit() {
        ended = true;
        pending.setLength(0);
    }

    // The time limit in nanoseconds; 0 when config.timeLimit is absent, not
    // a number or not above 0.
    private static long timeLimitNanos() {
        try {
            double seconds = Double.parseDouble(System.getProperty(TIME_LIMIT_PROPERTY, "").strip());
            return seconds > 0 ? (long) Math.min(seconds * 1e9, Long.MAX_VALUE / 2) : 0;
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    private static String clip(String text, int max) {
        return text.length() <= max ? text : "";
    }

    private Context enter() {
        Context cx = FACTORY.enterContext();
        if (lines.following()) cx.setDebugger(lines, null);
        cx.setOptimizationLevel(-1);  // interpreted: no classes generated, no method size limits
        cx.setLanguageVersion(Context.VERSION_ES6);
        cx.setMaximumInterpreterStackDepth(MAX_SCRIPT_DEPTH);
        if (TIME_LIMIT_NANOS > 0) cx.setInstructionObserverThreshold(TIME_CHECK_INSTRUCTIONS);
        return cx;
    }

    private void defineGlobals(Context cx) {
        for (String name : new TreeSet<>(System.getProperties().stringPropertyNames())) {
            environment.put(name, environment, System.getProperty(name));
        }
        // Clients put folders in front of the import path with
        // "environment['config.importPath']='DIR;' + environment['config.importPath']";
        // without the property that must not add a folder "undefined".
        if (!environment.has(IMPORT_PATH_PROPERTY, environment)) {
            environment.put(IMPORT_PATH_PROPERTY, environment, "");
        }
        ScriptableObject.defineProperty(scope, "environment", environment, ScriptableObject.DONTENUM);
        define("print", 0, (c, s, self, args) -> {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < args.length; i++) {
                if (i > 0) text.append(' ');
                text.append(Context.toString(args[i]));
            }
            out.append(ShellOutput.SCRIPT, text.append('\n').toString());
            return Undefined.instance;
        });
        define("reportError", 1, (c, s, self, args) -> {
            out.report(args.length > 0 ? Context.toString(args[0]) : "");
            return Undefined.instance;
        });
        define("load", 1, (c, s, self, args) -> {
            for (Object arg : args) load(c, Context.toString(arg));
            return Undefined.instance;
        });
        define("exit", 0, (c, s, self, args) -> {
            exitCode = args.length > 0 ? ScriptRuntime.toInt32(args[0]) : 0;
            exit();
            throw new ExitRequest();
        });
    }

    private void define(String name, int length, org.mozilla.javascript.Callable body) {
        ScriptableObject.defineProperty(scope, name, new LambdaFunction(scope, name, length, body),
                                        ScriptableObject.DONTENUM);
    }

    private String importPath() {
        Object value = environment.get(IMPORT_PATH_PROPERTY, environment);
        return (value == Scriptable.NOT_FOUND || value == null || Undefined.isUndefined(value))
                   ? null : Context.toString(value);
    }

    private void load(Context cx, String name) {
        if (loadDepth >= MAX_LOAD_DEPTH) {
            throw Context.reportRuntimeError("load: files nested more than " + MAX_LOAD_DEPTH
                                             + " deep at '" + name + "'");
        }
        List<String> searched = new ArrayList<>();
        String path = ShellFiles.findLoaded(name, loadingFolder(), importPath(), searched);
        if (path == null) {
            throw Context.reportRuntimeError("load: can't find file '" + name + "' (looked in "
                                             + String.join(", ", searched) + ")");
        }
        String source;
        try {
            source = ShellFiles.read(path);
        } catch (IOException e) {
            throw Context.reportRuntimeError("load: can't read file '" + path + "': " + e.getMessage());
        }
        followIfLong(cx, source, path, 1);
        loadDepth++;
        try {
            cx.evaluateString(scope, source, path, 1, null);
        } finally {
            loadDepth--;
        }
    }

    // The folder of the script file that is running (the innermost one on
    // the stack); null for lines and -e statements, which have no file.
    private static String loadingFolder() {
        String source = Context.getSourcePositionFromStack(new int[1]);
        if (source == null || source.equals(INPUT_NAME) || source.equals(STATEMENT_NAME)) return null;
        File parent = new File(source).getAbsoluteFile().getParentFile();
        return parent == null ? null : parent.getPath();
    }

    private int runFile(Context cx, String name) {
        if (name == null || name.isEmpty()) {
            out.report("-f: no file given");
            return NO_FILE;
        }
        String source;
        try {
            source = ShellFiles.read(name);
        } catch (IOException | RuntimeException e) {
            out.report(name + ": can't read file");
            return NO_FILE;
        }
        return run(cx, source, name, 1);
    }

    private int runStatement(Context cx, String statement) {
        if (statement == null) {
            out.report("-e: no statement given");
            return NOT_COMPILED;
        }
        return run(cx, statement, STATEMENT_NAME, 1);
    }

    // Compiles and runs a text; the status says which stage failed.
    private int run(Context cx, String source, String name, int line) {
        lines.forgetErrors();
        followIfLong(cx, source, name, line);
        Script script;
        try {
            script = cx.compileString(source, name, line, null);
        } catch (Throwable e) {
            report(name, line, e);
            return NOT_COMPILED;
        }
        boolean timed = TIME_LIMIT_NANOS > 0 && cx.getThreadLocal(DEADLINE) == null;
        if (timed) cx.putThreadLocal(DEADLINE, System.nanoTime() + TIME_LIMIT_NANOS);
        try {
            script.exec(cx, scope);
            return OK;
        } catch (TimeLimitReached e) {
            out.report((e.source != null ? e.source : name) + ", line " + (e.line > 0 ? e.line : line)
                       + ": Error: " + e.getMessage());
            return THREW;
        } catch (ExitRequest e) {
            return OK;
        } catch (WrappedException e) {
            if (e.getWrappedException() instanceof ExitRequest) return OK;
            report(name, line, e);
            return THREW;
        } catch (Throwable e) {  // script errors, and whatever Java threw inside the script
            report(name, line, e);
            return THREW;
        } finally {
            if (timed) cx.removeThreadLocal(DEADLINE);
        }
    }

    // A source so long that Rhino's line numbers wrap is followed line by
    // line, so that its errors name their true lines (LineTracker).
    private void followIfLong(Context cx, String source, String name, int first) {
        if (!LineTracker.needed(first, LineTracker.lineCount(source))) return;
        lines.follow(name, first);
        cx.setDebugger(lines, null);
    }

    // "SOURCE, line N: MESSAGE" with the place the error came from when Rhino
    // knows it, else the place of the statement that was run.
    private void report(String name, int line, Throwable e) {
        String message;
        LineTracker.Place place = lines.placeOf(e);
        if (e instanceof RhinoException) {
            RhinoException r = (RhinoException) e;
            if (r.sourceName() != null) name = r.sourceName();
            if (r.lineNumber() > 0) line = r.lineNumber();
            if (place != null && name.equals(place.source)) line = place.line;
            message = e instanceof WrappedException
                          ? ((WrappedException) e).getWrappedException().toString() : r.details();
        } else {
            message = e.toString();
        }
        out.report(name + ", line " + line + ": " + message + caller(e, name, line, place));
    }

    // " (called from SOURCE, line N)" when the error came from inside a
    // function or file that a script further out called; else "".
    private static String caller(Throwable e, String name, int line, LineTracker.Place place) {
        if (!(e instanceof RhinoException)) return "";
        ScriptStackElement[] stack = ((RhinoException) e).getScriptStack();
        if (stack.length == 0) return "";
        ScriptStackElement outer = stack[stack.length - 1];
        int outerLine = outer.lineNumber;
        if (place != null && outer.fileName != null) {
            if (outer.fileName.equals(place.outerSource)) outerLine = place.outerLine;
            else if (outer.fileName.equals(place.source)) outerLine = place.line;
        }
        if (outer.fileName == null || outerLine <= 0 || (outer.fileName.equals(name) && outerLine == line)) {
            return "";
        }
        return " (called from " + outer.fileName + ", line " + outerLine + ")";
    }
}
