// Java class library, script shell: config.HostFields, the fields of a
// configuration module as script properties (its global fields, or the
// fields of its objects): names to field elements, and values between script
// values and config.CDBFile.Value. Reads and writes only through the session
// it is given.
package config;

import java.math.BigInteger;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.Set;

import org.mozilla.javascript.Callable;
import org.mozilla.javascript.Context;
import org.mozilla.javascript.ScriptRuntime;
import org.mozilla.javascript.Scriptable;
import org.mozilla.javascript.Undefined;
import org.mozilla.javascript.Wrapper;

/**
 * The fields of one module, shared by every script object that shows them.
 *
 * <p>Values read: an integer or a float is a number, a string a text, nil
 * null; an extern name and a reference are what the script's functions make
 * of the symbol and the name; err and a sequence are undefined. Values
 * written: true and false are the integers 1 and 0, a whole number from
 * -2^31 to 2^32 - 1 a 32-bit integer (keeping its bits), another finite
 * number a float, a text a string, null nil, an object of the configuration
 * (its info has an elem) a reference, an extern name (its info has extern)
 * an extern; anything else is refused through the script's fail function.
 */
public final class HostFields {
    private static final double INT_MIN = -2147483648.0, UINT_MAX = 4294967295.0;
    private static final String INFO_NAME = "__orvane__";

    private final CDBFile db;
    private final Map<String, CDBFile.Elem> byName = new LinkedHashMap<>();
    private final Set<String> methods;

    /** The fields of `list` (by their script names; a later one of the same
     *  name wins), read only where none of `methods` has the name. */
    public HostFields(CDBFile db, CDBFile.Elem[] list, String[] methods) {
        this.db = db;
        for (int i = 0; list != null && i < list.length; i++) byName.put(list[i].name, list[i]);
        this.methods = Set.of(methods);
    }

    /** The field of that name, or null. */
    public CDBFile.Elem field(String name) {
        return byName.get(name);
    }

    /** The field of that name unless a method has the name; or null. */
    public CDBFile.Elem readable(String name) {
        return methods.contains(name) ? null : byName.get(name);
    }

    /** The names, in the order of the module's list. */
    public Object[] names() {
        return byName.keySet().toArray();
    }

    /** The value of a field of `owner` as a script value. */
    public Object read(CDBFile.Elem owner, CDBFile.Elem field, Callable extern, Callable reference, Scriptable scope) {
        CDBFile.Value v = db.get(owner, field);
        if (v == null) return Undefined.instance;   // a sequence
        switch (v.tag) {
            case CDBFile.INTEGER: return (double) v.ival;
            case CDBFile.FLOAT: return v.fval;
            case CDBFile.STRING: return String.valueOf(v.sval);
            case CDBFile.EXTERN: return call(extern, scope, String.valueOf(v.sval));
            case CDBFile.NIL: return null;
            case CDBFile.REFERENCE: return call(reference, scope, String.valueOf(v.sval));
            default: return Undefined.instance;   // err
        }
    }

    /** Writes a script value into a field of `owner`; the session's status. */
    public String write(CDBFile.Elem owner, CDBFile.Elem field, CDBFile.Value value) {
        return db.set(owner, field, value);
    }

    /** A script value as a field value; refuses (through `fail`, which
     *  throws) what no field holds. */
    public static CDBFile.Value toValue(String subject, Object value, Callable fail, Scriptable scope) {
        Context cx = Context.getCurrentContext();
        CDBFile.Value v = new CDBFile.Value();
        String type = ScriptRuntime.typeof(value);
        if (value == null) {
            v.tag = CDBFile.NIL;
        } else if (type.equals("boolean")) {
            v.tag = CDBFile.INTEGER;
            v.ival = ScriptRuntime.toBoolean(value) ? 1 : 0;
        } else if (type.equals("number")) {
            double d = ScriptRuntime.toNumber(value);
            if (d % 1 == 0 && d >= INT_MIN && d <= UINT_MAX) {
                v.tag = CDBFile.INTEGER;
                v.ival = ScriptRuntime.toInt32(d);
            } else if (!Double.isNaN(d) && !Double.isInfinite(d) && d % 1 != 0) {
                v.tag = CDBFile.FLOAT;
                v.fval = d;
            } else {
                refuse(fail, scope, subject,
                       ScriptRuntime.toString(d) + " is no 32-bit integer and no fraction a field can hold");
            }
        } else if (type.equals("string")) {
            v.tag = CDBFile.STRING;
            v.sval = ScriptRuntime.toString(value);
        } else {
            Object info = value == Undefined.instance ? null : ScriptRuntime.getObjectProp(value, INFO_NAME, cx, scope);
            if (info == null || info == Undefined.instance) {
                Object shown = value == Undefined.instance ? "undefined" : value;
                refuse(fail, scope, subject, ScriptRuntime.toString(ScriptRuntime.add(
                    "a field holds a number, a text, true or false, nil, an object (prog.get) or an extern name "
                    + "(prog.extern), not ", shown, cx)));
            }
            Object symbol = ScriptRuntime.getObjectProp(info, "extern", cx, scope);
            if (symbol != Undefined.instance) {
                v.tag = CDBFile.EXTERN;
                v.sval = symbol == null ? null : ScriptRuntime.toString(symbol);
            } else {
                Object name = ScriptRuntime.getObjectProp(info, "name", cx, scope);
                if (ScriptRuntime.getObjectProp(info, "alive", cx, scope) == Boolean.FALSE)
                    refuse(fail, scope, subject, ScriptRuntime.toString(ScriptRuntime.add(
                        ScriptRuntime.add("the object ", name, cx), " was destroyed", cx)));
                Object elem = ScriptRuntime.getObjectProp(info, "elem", cx, scope);
                v.tag = CDBFile.REFERENCE;
                v.desc = ScriptRuntime.toInt32(unwrap(ScriptRuntime.getObjectProp(elem, "desc", cx, scope)));
                v.sval = name == null ? null : ScriptRuntime.toString(unwrap(name));
            }
        }
        return v;
    }

    private static Object unwrap(Object value) {
        return value instanceof Wrapper ? ((Wrapper) value).unwrap() : value;
    }

    static Object call(Callable f, Scriptable scope, Object... args) {
        return f.call(Context.getCurrentContext(), scope, scope, args);
    }

    // Calls the script's fail function, which throws.
    static void refuse(Callable fail, Scriptable scope, String subject, String message) {
        call(fail, scope, subject, message);
        throw new IllegalStateException(subject + ": " + message);
    }
}
