// Java class library: config.CDBFile, the Java face of the native bridge
// libjcdb.so. The static natives JCDB_* are the bridge's contract, declared
// exactly as the library implements them; the instance methods above them
// are a small convenience layer for tools and scripts.
package config;

import java.io.File;

/**
 * A configuration database opened for editing through the native bridge.
 *
 * <p>Every write is checked by the bridge (read-only fields, the field's own
 * "Set" property, type and enumeration ranges, member tests) and answered
 * with a status text: "ok", a text beginning with "Warning: " when the
 * change was kept in spite of a violation, or a message saying why it was
 * refused. Example:
 *
 * <pre>
 *   try (CDBFile db = CDBFile.open("app.cdb")) {
 *       db.set("MEM", "SEG0", "len", CDBFile.Value.of(0x100));
 *       int heap = db.getInt("MEM", null, "STACKSIZE");
 *       db.save("app.cdb");
 *   }
 * </pre>
 *
 * <p>The bridge keeps process-wide state and is single-threaded; the
 * instance methods serialise their calls on one lock, so sessions may be
 * used from several Java threads. Code that calls the natives directly must
 * call them from one thread at a time.
 */
public class CDBFile implements AutoCloseable {

    /** Value tags (Value.tag). */
    public static final int ERR = 0, INTEGER = 1, FLOAT = 2, EXTERN = 3, NIL = 4, REFERENCE = 5,
            SEQUENCE = 6, STRING = 7;
    /** Element kinds (Elem.kind). */
    public static final int MODULE = 0, GLOBAL_FIELD = 1, INSTANCE_FIELD = 2, INSTANCE = 3,
            EXTERN_NAME = 4;
    /** Session flags of JCDB_create: checks on, violations are errors
     *  (undone), engine diagnostics on. */
    public static final int CHECK = 1, ERRORS = 2, DIAGNOSTICS = 4;
    /** The flags of a session opened without any: everything on. */
    public static final int DEFAULT_FLAGS = CHECK | ERRORS | DIAGNOSTICS;

    /** The system property that sets the generator libraries' search path
     *  (folders separated by ";"); without it the folders of
     *  java.library.path are searched. */
    public static final String GENERATOR_PATH_PROPERTY = "config.genPath";

    private static final String[] TAG_NAMES = {
        "err", "integer", "float", "extern", "nil", "reference", "sequence", "string"
    };

    /** A value of a field or property; mirrors the engine's CDB_Value. */
    public static class Value {
        public int tag;
        public int ival;
        public double fval;
        public String sval;
        public int desc;

        public Value() {}

        private Value(int tag) {
            this.tag = tag;
        }

        /** An integer. Scripts give every number as a double, for which
         *  Java picks of(double), a float: scripts use ofInteger. */
        public static Value of(int i) {
            Value v = new Value(INTEGER);
            v.ival = i;
            return v;
        }

        public static Value of(double f) {
            Value v = new Value(FLOAT);
            v.fval = f;
            return v;
        }

        /**
         * An integer from a number as scripts hand numbers over (a double):
         * a whole number from -2^31 to 2^32 - 1, the ones from 2^31 up
         * keeping their 32 bits (0x80000000 reads back as -2147483648), as
         * the configuration library writes numbers. Anything else is an
         * IllegalArgumentException naming the number.
         */
        public static Value ofInteger(double n) {
            if (n != Math.rint(n) || n < Integer.MIN_VALUE || n > 0xFFFFFFFFL) {
                throw new IllegalArgumentException("CDBFile.Value.ofInteger: " + numberText(n)
                                                   + " is no whole number from -2^31 to 2^32 - 1");
            }
            return of((int) (long) n);
        }

        /** A float, also for a whole number (of(4096) from a script is one too). */
        public static Value ofFloat(double f) {
            return of(f);
        }

        private static String numberText(double n) {
            return n == Math.rint(n) && !Double.isInfinite(n) ? Long.toString((long) n) : Double.toString(n);
        }

        public static Value of(String s) {
            Value v = new Value(STRING);
            v.sval = s;
            return v;
        }

        /** An extern name (a symbol of the target program), without the "@". */
        public static Value extern(String symbol) {
            Value v = new Value(EXTERN);
            v.sval = symbol;
            return v;
        }

        /** A reference to a module or an instance. */
        public static Value reference(Elem target) {
            Value v = new Value(REFERENCE);
            v.desc = target.desc;
            v.sval = target.name;
            return v;
        }

        public static Value nil() {
            return new Value(NIL);
        }

        public boolean isErr() {
            return tag == ERR;
        }

        /** The name of the tag: "integer", "string", ... */
        public String typeName() {
            return tag >= 0 && tag < TAG_NAMES.length ? TAG_NAMES[tag] : Integer.toString(tag);
        }

        /** The value as a plain Java object: Integer, Double, String (for
         *  strings, extern names and references), null for nil; err and
         *  other tags give null too (check isErr). */
        public Object toObject() {
            switch (tag) {
                case INTEGER: return ival;
                case FLOAT: return fval;
                case STRING: case EXTERN: case REFERENCE: return sval;
                default: return null;
            }
        }

        /** The printed form: 5, 2.500000, "text", @symbol, NAME, nil, err. */
        @Override
        public String toString() {
            switch (tag) {
                case INTEGER: return Integer.toString(ival);
                case FLOAT: return String.format(java.util.Locale.ROOT, "%f", fval);
                case STRING: return "\"" + sval + "\"";
                case EXTERN: return "@" + sval;
                case REFERENCE: return sval;
                case NIL: return "nil";
                case ERR: return "err";
                default: return "<" + typeName() + ">";
            }
        }
    }

    /** An element of a database; mirrors the engine's CDB_Elem. */
    public static class Elem {
        public int kind;
        public String name;
        public int desc;

        public Elem() {}

        public Elem(int kind, String name, int desc) {
            this.kind = kind;
            this.name = name;
            this.desc = desc;
        }

        @Override
        public String toString() {
            return name;
        }
    }

    /** A refused operation, with the bridge's status text. */
    public static class Failure extends RuntimeException {
        private static final long serialVersionUID = 1L;
        public final String status;

        public Failure(String what, String status) {
            super(what + ": " + status);
            this.status = status;
        }
    }

    // ---- The natives of libjcdb.so. ----

    public static native void JCDB_initIDs(String libPath);
    public static native int JCDB_create(int flags);
    public static native void JCDB_delete(int session);
    public static native void JCDB_exit();
    public static native String JCDB_load(int session, String path);
    public static native String JCDB_save(int session, String path);
    public static native String JCDB_gen(int session, String cdbPath, String genArg);
    public static native Elem[] JCDB_instances(int session, String module);
    public static native Elem[] JCDB_moduleFields(int session, String module, int kind);
    public static native Elem[] JCDB_externs(int session);
    public static native int JCDB_getElemDesc(int session, String module, String instance);
    public static native Value JCDB_get(int session, int object, int field);
    public static native String JCDB_set(int session, int object, int field, Value value);
    public static native String JCDB_new(int session, String name, String type);
    public static native String JCDB_rem(int session, String name);
    public static native Value JCDB_prop(int session, String prop, int owner, int self, Value[] args);
    public static native int JCDB_setDiagLevel(int session, int level);
    public static native int JCDB_status(String traceMask);

    private static final Object LOCK = new Object();

    static {
        System.loadLibrary("jcdb");
        JCDB_initIDs(generatorPath());
    }

    /** The generator search path handed to the bridge. */
    static String generatorPath() {
        String path = System.getProperty(GENERATOR_PATH_PROPERTY);
        if (path != null) return path;
        return System.getProperty("java.library.path", "").replace(File.pathSeparatorChar, ';');
    }

    // ---- The convenience layer. ----

    private int session;
    private String lastStatus = "ok";

    /** A new, empty session with everything checked (DEFAULT_FLAGS). */
    public CDBFile() {
        this(DEFAULT_FLAGS);
    }

    /** A new, empty session with the given flags (CHECK, ERRORS, DIAGNOSTICS). */
    public CDBFile(int flags) {
        synchronized (LOCK) {
            session = JCDB_create(flags);
        }
        if (session == 0) throw new IllegalStateException("no database session can be made");
    }

    /** Opens a database with everything checked. A load that only warns
     *  succeeds (see lastStatus); any other failure throws. */
    public static CDBFile open(String path) {
        return open(path, DEFAULT_FLAGS);
    }

    public static CDBFile open(String path, int flags) {
        CDBFile file = new CDBFile(flags);
        String status = file.load(path);
        if (!succeeded(status)) {
            file.close();
            throw new Failure(path, status);
        }
        return file;
    }

    /** True for "ok" and for warnings (the change was made). */
    public static boolean succeeded(String status) {
        return status != null && (status.equals("ok") || status.startsWith("Warning: "));
    }

    /** The session handle of the natives (0 once closed). */
    public int session() {
        return session;
    }

    /** The status text of the last load, save, generation, write, create or destroy. */
    public String lastStatus() {
        return lastStatus;
    }

    private String remember(String status) {
        lastStatus = status;
        return status;
    }

    private int live() {
        if (session == 0) throw new IllegalStateException("the database session is closed");
        return session;
    }

    public String load(String path) {
        synchronized (LOCK) {
            return remember(JCDB_load(live(), path));
        }
    }

    public String save(String path) {
        synchronized (LOCK) {
            return remember(JCDB_save(live(), path));
        }
    }

    /** Runs the configuration generator on the database and saves it to
     *  cdbPath when the generator succeeds. */
    public String generate(String cdbPath, String genArg) {
        synchronized (LOCK) {
            return remember(JCDB_gen(live(), cdbPath, genArg));
        }
    }

    /** The visible modules, under their script names. */
    public Elem[] modules() {
        synchronized (LOCK) {
            Elem[] list = JCDB_instances(live(), null);
            return list != null ? list : new Elem[0];
        }
    }

    /** The instances of a module; null when there is no such module. */
    public Elem[] instances(String module) {
        synchronized (LOCK) {
            return JCDB_instances(live(), module);
        }
    }

    /** The visible global fields of a module; null when there is no such module. */
    public Elem[] globalFields(String module) {
        synchronized (LOCK) {
            return JCDB_moduleFields(live(), module, GLOBAL_FIELD);
        }
    }

    /** The visible instance fields of a module; null when there is no such module. */
    public Elem[] instanceFields(String module) {
        synchronized (LOCK) {
            return JCDB_moduleFields(live(), module, INSTANCE_FIELD);
        }
    }

    public Elem[] externs() {
        synchronized (LOCK) {
            Elem[] list = JCDB_externs(live());
            return list != null ? list : new Elem[0];
        }
    }

    /** A module by script name; null when there is none. */
    public Elem module(String name) {
        synchronized (LOCK) {
            int desc = JCDB_getElemDesc(live(), name, null);
            return desc != 0 ? new Elem(MODULE, name, desc) : null;
        }
    }

    /** An instance of a module; null when there is none. */
    public Elem instance(String module, String name) {
        synchronized (LOCK) {
            int desc = JCDB_getElemDesc(live(), module, name);
            return desc != 0 ? new Elem(INSTANCE, name, desc) : null;
        }
    }

    /** A visible field of a module by script name, global or instance
     *  field; null when there is none. */
    public Elem field(String module, String name) {
        for (Elem[] list : new Elem[][] {globalFields(module), instanceFields(module)}) {
            if (list == null) return null;
            for (Elem e : list)
                if (e.name.equals(name)) return e;
        }
        return null;
    }

    /** Reads a field of an instance or a module; err when anything fails,
     *  null for a sequence. */
    public Value get(Elem object, Elem field) {
        synchronized (LOCK) {
            return JCDB_get(live(), object.desc, field.desc);
        }
    }

    /** Reads module.instance.field, or module.field for a global field
     *  (instance null). */
    public Value get(String module, String instance, String field) {
        Elem object = instance == null ? module(module) : instance(module, instance);
        Elem f = field(module, field);
        if (object == null || f == null) {
            Value err = new Value();
            err.tag = ERR;
            return err;
        }
        return get(object, f);
    }

    public int getInt(String module, String instance, String field) {
        return (Integer) typed(module, instance, field, INTEGER);
    }

    public double getDouble(String module, String instance, String field) {
        return (Double) typed(module, instance, field, FLOAT);
    }

    public String getString(String module, String instance, String field) {
        return (String) typed(module, instance, field, STRING);
    }

    private Object typed(String module, String instance, String field, int tag) {
        Value v = get(module, instance, field);
        String where = module + (instance != null ? "." + instance : "") + "." + field;
        if (v == null || v.tag != tag)
            throw new Failure(where, "is " + (v == null ? "a sequence" : v.typeName()) + ", not " + TAG_NAMES[tag]);
        return v.toObject();
    }

    /** The checked write; the status text. */
    public String set(Elem object, Elem field, Value value) {
        synchronized (LOCK) {
            return remember(JCDB_set(live(), object.desc, field.desc, value));
        }
    }

    /** The checked write of module.instance.field (instance null for a global field). */
    public String set(String module, String instance, String field, Value value) {
        Elem object = instance == null ? module(module) : instance(module, instance);
        if (object == null) return remember("no object " + module + (instance != null ? "." + instance : ""));
        Elem f = field(module, field);
        if (f == null) return remember("no field " + module + "." + field);
        return set(object, f, value);
    }

    /** Creates an instance through the module's CanCreate and Create. */
    public String create(String module, String name) {
        synchronized (LOCK) {
            return remember(JCDB_new(live(), name, module));
        }
    }

    /** Removes an instance through its module's CanDelete and Delete. */
    public String destroy(String name) {
        synchronized (LOCK) {
            return remember(JCDB_rem(live(), name));
        }
    }

    /** Calls a property of a module (or a field) for self (a module or an instance). */
    public Value prop(String name, Elem owner, Elem self, Value... args) {
        synchronized (LOCK) {
            return JCDB_prop(live(), name, owner.desc, self.desc, args);
        }
    }

    /** Sets the engine's diagnostic level; the previous one. */
    public int setDiagLevel(int level) {
        synchronized (LOCK) {
            return JCDB_setDiagLevel(live(), level);
        }
    }

    /** Deletes the session; later calls throw IllegalStateException. */
    @Override
    public void close() {
        synchronized (LOCK) {
            if (session != 0) JCDB_delete(session);
            session = 0;
        }
    }

    /** Applies a trace mask to the bridge's traces ("UC+0", "JC=01", "*=");
     *  the bytes the bridge holds. */
    public static int status(String traceMask) {
        synchronized (LOCK) {
            return JCDB_status(traceMask);
        }
    }

    /** Ends the use of the bridge that loading this class began. */
    public static void shutdown() {
        synchronized (LOCK) {
            JCDB_exit();
        }
    }
}
