// Java class library, script shell: the true line numbers of errors in very
// long scripts. Rhino's interpreter keeps a line number in 16 bits, so in a
// script of 65,536 lines or more it reports line 70,001 as 4,465. For such
// scripts only, this debugger follows the lines each of their frames runs
// and unwraps each number to the one nearest the frame's previous line.
package config;

import java.util.HashMap;
import java.util.IdentityHashMap;
import java.util.Map;

import org.mozilla.javascript.CompilerEnvirons;
import org.mozilla.javascript.Context;
import org.mozilla.javascript.IRFactory;
import org.mozilla.javascript.Parser;
import org.mozilla.javascript.Scriptable;
import org.mozilla.javascript.ast.ScriptNode;
import org.mozilla.javascript.debug.DebugFrame;
import org.mozilla.javascript.debug.DebuggableScript;
import org.mozilla.javascript.debug.Debugger;

final class LineTracker implements Debugger {
    /** Line numbers repeat after this many lines in Rhino's interpreter. */
    static final int LINE_WRAP = 65536;

    /** Where an error happened and, when it left further frames, where it
     *  was called from last; true lines. */
    static final class Place {
        String source;
        int line;
        String outerSource;
        int outerLine;
    }

    private final Map<String, Integer> longSources = new HashMap<>();  // source -> first line
    private final Map<String, Integer> lastLine = new HashMap<>();     // source -> last true line run
    private final Map<Throwable, Place> places = new IdentityHashMap<>();
    private final Map<DebuggableScript, Integer> startLines = new IdentityHashMap<>();  // true first lines
    private Frame innermost;

    /** Whether a source of `lines` lines starting at `first` needs following. */
    static boolean needed(int first, int lines) {
        return (long) first + lines > LINE_WRAP;
    }

    static int lineCount(String source) {
        int lines = 1;
        for (int i = 0; i < source.length(); i++) {
            if (source.charAt(i) == '\n') lines++;
        }
        return lines;
    }

    /** Follows the frames of `source` from now on; its text starts at `first`. */
    void follow(String source, int first) {
        longSources.put(source, first);
        lastLine.put(source, first);
    }

    boolean following() {
        return !longSources.isEmpty();
    }

    /** The place recorded for an error, or null; forgotten once asked for. */
    Place placeOf(Throwable e) {
        return places.remove(e);
    }

    void forgetErrors() {
        places.clear();
    }

    // A followed source just compiled: the true first line of each of its
    // functions, from the parser's tree (whose functions the compiled
    // script keeps in the same order), so that a frame of a function far
    // from where it is called starts at the right line.
    @Override
    public void handleCompilationDone(Context cx, DebuggableScript fnOrScript, String source) {
        String name = fnOrScript.getSourceName();
        if (!fnOrScript.isTopLevel() || name == null || !longSources.containsKey(name)) return;
        try {
            CompilerEnvirons env = new CompilerEnvirons();
            env.initFromContext(cx);
            ScriptNode tree = new IRFactory(env).transformTree(new Parser(env).parse(source, name, longSources.get(name)));
            mapStartLines(fnOrScript, tree);
        } catch (RuntimeException e) {
            // Without the tree, frames start near their caller.
        }
    }

    private void mapStartLines(DebuggableScript compiled, ScriptNode node) {
        startLines.put(compiled, node.getLineno());
        int count = Math.min(compiled.getFunctionCount(), node.getFunctionCount());
        for (int i = 0; i < count; i++) mapStartLines(compiled.getFunction(i), node.getFunctionNode(i));
    }

    @Override
    public DebugFrame getFrame(Context cx, DebuggableScript fnOrScript) {
        String source = fnOrScript.getSourceName();
        if (source == null || !longSources.containsKey(source)) return null;
        Integer start = fnOrScript.isFunction() ? startLines.get(fnOrScript) : longSources.get(source);
        return new Frame(source, start);
    }

    // The true line nearest to `reference` that Rhino reports as `wrapped`.
    private static int unwrap(int wrapped, int reference) {
        long base = reference - (reference % LINE_WRAP);
        long best = wrapped;
        for (long candidate = base - LINE_WRAP + wrapped; candidate <= base + LINE_WRAP + wrapped;
             candidate += LINE_WRAP) {
            if (candidate > 0 && Math.abs(candidate - reference) < Math.abs(best - reference)) best = candidate;
        }
        return (int) Math.min(best, Integer.MAX_VALUE);
    }

    private final class Frame implements DebugFrame {
        final String source;
        final Integer start;  // the true first line, when known
        int line;
        Frame caller;

        Frame(String source, Integer start) {
            this.source = source;
            this.start = start;
        }

        @Override
        public void onEnter(Context cx, Scriptable activation, Scriptable thisObj, Object[] args) {
            caller = innermost;
            innermost = this;
            // A frame begins at its first line, else near its caller's line.
            if (start != null) line = start;
            else line = caller != null && caller.source.equals(source) ? caller.line : lastLine.getOrDefault(source, 1);
        }

        @Override
        public void onLineChange(Context cx, int lineNumber) {
            line = unwrap(lineNumber, line);
            lastLine.put(source, line);
        }

        @Override
        public void onExceptionThrown(Context cx, Throwable ex) {
            Place place = places.get(ex);
            if (place == null) {
                place = new Place();
                place.source = source;
                place.line = line;
                places.put(ex, place);
            } else {
                place.outerSource = source;
                place.outerLine = line;
            }
        }

        @Override
        public void onExit(Context cx, boolean byThrow, Object resultOrException) {
            if (byThrow && resultOrException instanceof Throwable) {
                Place place = places.get(resultOrException);
                if (place != null && (!place.source.equals(source) || place.line != line)) {
                    place.outerSource = source;
                    place.outerLine = line;
                }
            }
            if (innermost == this) innermost = caller;
        }

        @Override
        public void onDebuggerStatement(Context cx) {}
    }
}
