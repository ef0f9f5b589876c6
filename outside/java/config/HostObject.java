// Java class library, script shell: config.HostObject, a script object whose
// named properties a script's handler functions answer (the configuration
// library's orvane, its modules and objects). Touches only the Rhino objects
// it is given.
package config;

import org.mozilla.javascript.Callable;
import org.mozilla.javascript.Context;
import org.mozilla.javascript.LambdaFunction;
import org.mozilla.javascript.Scriptable;
import org.mozilla.javascript.ScriptableObject;
import org.mozilla.javascript.Symbol;
import org.mozilla.javascript.Undefined;
import org.mozilla.javascript.Wrapper;

/**
 * A script object whose properties are answered by functions of a handler
 * object, each called with the object's {@code info} first:
 * <pre>
 *   own(info, name)          the value of a name, or undefined when it has none
 *   put(info, name, value)   stores a value
 *   names(info)              the names, as an array
 *   unknown(info, name)      reports a name it does not have (throws)
 *   fail(subject, message)   reports a refused operation (throws)
 * </pre>
 * Names that Object.prototype has, and names beginning with "__", fall
 * through to Object.prototype when {@code own} has nothing for them; any
 * other unknown name goes to {@code unknown}. {@code toString} gives the
 * object's text and {@code __orvane__} its info. Numbered properties are
 * absent and cannot be written; no property can be deleted. A value written
 * that wraps a Java Boolean, Number or text arrives as the script value.
 * One handler object serves every object of a kind.
 */
public final class HostObject extends ScriptableObject {
    private static final long serialVersionUID = 1L;
    private static final String INFO_NAME = "__orvane__";

    private final String className;
    private final String text;
    private final Object info;
    private final Callable own, put, names, unknown, fail;
    private Object toStringFunction;

    public HostObject(Scriptable scope, String className, String text, Scriptable handlers, Object info) {
        super(scope, ScriptableObject.getObjectPrototype(scope));
        this.className = className;
        this.text = text;
        this.info = info;
        own = handler(handlers, "own");
        put = handler(handlers, "put");
        names = handler(handlers, "names");
        unknown = handler(handlers, "unknown");
        fail = handler(handlers, "fail");
    }

    private static Callable handler(Scriptable handlers, String name) {
        Object f = ScriptableObject.getProperty(handlers, name);
        if (!(f instanceof Callable)) throw new IllegalArgumentException("HostObject: the handlers have no function " + name);
        return (Callable) f;
    }

    private Object call(Callable f, Object... args) {
        Context cx = Context.getCurrentContext();
        Scriptable scope = getParentScope();
        return f.call(cx, scope, scope, args);
    }

    /** The object's info (what {@code __orvane__} reads). */
    public Object info() {
        return info;
    }

    @Override
    public String getClassName() {
        return className;
    }

    @Override
    public String toString() {
        return text;
    }

    @Override
    public Object get(String name, Scriptable start) {
        if (name.equals("toString")) {
            if (toStringFunction == null)
                toStringFunction = new LambdaFunction(getParentScope(), "toString", 0, (c, s, self, args) -> text);
            return toStringFunction;
        }
        if (name.equals(INFO_NAME)) return info;
        Object value = call(own, info, name);
        if (value != Undefined.instance) return value;
        if (name.startsWith("__") || ScriptableObject.hasProperty(getPrototype(), name)) return NOT_FOUND;
        call(unknown, info, name);
        return NOT_FOUND;
    }

    @Override
    public Object get(int index, Scriptable start) {
        return NOT_FOUND;
    }

    @Override
    public Object get(Symbol key, Scriptable start) {
        return NOT_FOUND;
    }

    @Override
    public boolean has(String name, Scriptable start) {
        return call(own, info, name) != Undefined.instance;
    }

    @Override
    public boolean has(int index, Scriptable start) {
        return false;
    }

    @Override
    public boolean has(Symbol key, Scriptable start) {
        return false;
    }

    @Override
    public void put(String name, Scriptable start, Object value) {
        call(put, info, name, fromJava(value));
    }

    @Override
    public void put(int index, Scriptable start, Object value) {
        numbered(Integer.toString(index));
    }

    @Override
    public void put(Symbol key, Scriptable start, Object value) {
        numbered(key.toString());
    }

    private void numbered(String key) {
        call(fail, text + "[" + key + "]", "fields and objects are named, not numbered");
    }

    @Override
    public void delete(String name) {
        call(fail, text + "." + name, "can't be deleted");
    }

    @Override
    public void delete(int index) {}

    @Override
    public void delete(Symbol key) {}

    @Override
    public Object[] getIds() {
        Object list = call(names, info);
        return list instanceof Scriptable ? Context.getCurrentContext().getElements((Scriptable) list) : new Object[0];
    }

    // Java's boxed values written by a script (java.lang.Integer.valueOf(5))
    // as the script values they stand for.
    private static Object fromJava(Object value) {
        if (!(value instanceof Wrapper)) return value;
        Object java = ((Wrapper) value).unwrap();
        if (java instanceof Boolean) return java;
        if (java instanceof Number) return ((Number) java).doubleValue();
        if (java instanceof CharSequence) return java.toString();
        return value;
    }
}
