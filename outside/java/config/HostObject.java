// Java class library, script shell: config.HostObject, a script object whose
// named properties a script's handler functions answer (the configuration
// library's orvane, its modules and objects). Touches only the Rhino objects
// it is given.
package config;

import org.mozilla.javascript.Callable;
import org.mozilla.javascript.Context;
import org.mozilla.javascript.LambdaFunction;
import org.mozilla.javascript.ScriptRuntime;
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
 *   names(info)              the names, as an array (not asked of fields)
 *   unknown(info, name)      reports a name it does not have (throws)
 *   fail(subject, message)   reports a refused operation (throws)
 * </pre>
 * An object that shows the fields of a module has four more:
 * <pre>
 *   fields(info)             its config.HostFields
 *   judge(subject, status)   what a write answered other than "ok"
 *   extern(symbol)           an extern name read
 *   reference(name)          the object a reference read names
 * </pre>
 * and its fields are read and written here, as "orvane.TEXT.FIELD", on the
 * element {@code info.elem}; when the handlers' {@code liveness} names a
 * property of the info, a false value there means the object was destroyed.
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
    private final Callable fieldsOf, judge, extern, reference;
    private final String liveness;
    private Object toStringFunction;
    private HostFields fields;     // once asked for
    private CDBFile.Elem owner;    // the element the fields belong to, once asked for

    public HostObject(Scriptable scope, String className, String text, Scriptable handlers, Object info) {
        super(scope, ScriptableObject.getObjectPrototype(scope));
        this.className = className;
        this.text = text;
        this.info = info;
        own = handler(handlers, "own");
        put = handler(handlers, "put");
        fieldsOf = optional(handlers, "fields");
        names = fieldsOf == null ? handler(handlers, "names") : null;
        unknown = handler(handlers, "unknown");
        fail = handler(handlers, "fail");
        judge = fieldsOf == null ? null : handler(handlers, "judge");
        extern = fieldsOf == null ? null : handler(handlers, "extern");
        reference = fieldsOf == null ? null : handler(handlers, "reference");
        Object alive = ScriptableObject.getProperty(handlers, "liveness");
        liveness = alive instanceof CharSequence ? alive.toString() : null;
    }

    private static Callable handler(Scriptable handlers, String name) {
        Callable f = optional(handlers, name);
        if (f == null) throw new IllegalArgumentException("HostObject: the handlers have no function " + name);
        return f;
    }

    private static Callable optional(Scriptable handlers, String name) {
        Object f = ScriptableObject.getProperty(handlers, name);
        return f instanceof Callable ? (Callable) f : null;
    }

    private Object call(Callable f, Object... args) {
        return HostFields.call(f, getParentScope(), args);
    }

    private HostFields fields() {
        if (fields == null && fieldsOf != null) {
            Object found = call(fieldsOf, info);
            if (found instanceof Wrapper) found = ((Wrapper) found).unwrap();
            if (found instanceof HostFields) fields = (HostFields) found;
        }
        return fields;
    }

    private CDBFile.Elem owner() {
        if (owner == null) {
            Object elem = ScriptableObject.getProperty((Scriptable) info, "elem");
            if (elem instanceof Wrapper) elem = ((Wrapper) elem).unwrap();
            owner = (CDBFile.Elem) elem;
        }
        return owner;
    }

    // The field a name reads, or null (no fields, no such field, or a method
    // or Object.prototype name, which the handlers answer).
    private CDBFile.Elem readable(String name) {
        HostFields f = fields();
        if (f == null) return null;
        CDBFile.Elem field = f.readable(name);
        if (field == null || ScriptableObject.hasProperty(getPrototype(), name)) return null;
        return field;
    }

    private String subject(String name) {
        return "orvane." + text + "." + name;
    }

    private void checkAlive(String subject) {
        if (liveness != null && !ScriptRuntime.toBoolean(ScriptableObject.getProperty((Scriptable) info, liveness)))
            HostFields.refuse(fail, getParentScope(), subject, "the object " + text + " was destroyed");
    }

    private Object read(String name, CDBFile.Elem field) {
        checkAlive(subject(name));
        return fields.read(owner(), field, extern, reference, getParentScope());
    }

    private void write(String name, CDBFile.Elem field, Object value) {
        String subject = subject(name);
        checkAlive(subject);
        CDBFile.Value v = HostFields.toValue(subject, value, fail, getParentScope());
        String status = fields.write(owner(), field, v);
        if (!"ok".equals(status)) call(judge, subject, status);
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
        CDBFile.Elem field = readable(name);
        if (field != null) return read(name, field);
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
        CDBFile.Elem field = readable(name);
        if (field != null) return read(name, field) != Undefined.instance;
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
        HostFields f = fields();
        CDBFile.Elem field = f == null ? null : f.field(name);
        if (field != null) write(name, field, fromJava(value));
        else call(put, info, name, fromJava(value));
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
        HostFields f = fields();
        if (f != null) return f.names();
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
