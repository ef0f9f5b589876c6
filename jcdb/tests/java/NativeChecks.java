// Bridge tests, Java side: the natives of config.CDBFile (libjcdb.so) and
// the convenience layer over them, driven from a real virtual machine.
// Each check returns the empty text when everything held, otherwise one
// line per failure; jvm_test.cpp calls them all in one virtual machine.

import config.CDBFile;
import config.CDBFile.Elem;
import config.CDBFile.Value;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Objects;

public final class NativeChecks {
    private NativeChecks() {}

    /** Collects failures instead of stopping at the first. */
    private static final class Check {
        private final StringBuilder failures = new StringBuilder();

        void equal(String what, Object expected, Object actual) {
            if (!Objects.equals(expected, actual))
                failures.append(what).append(": expected <").append(expected).append("> but was <")
                        .append(actual).append(">\n");
        }

        void isTrue(String what, boolean condition) {
            if (!condition) failures.append(what).append('\n');
        }

        String result() {
            return failures.toString();
        }
    }

    private static String fixture(String dir, String name) {
        return Paths.get(dir, name).toString();
    }

    private static int field(int session, String module, int kind, String name) {
        Elem[] fields = CDBFile.JCDB_moduleFields(session, module, kind);
        if (fields != null)
            for (Elem e : fields)
                if (e.name.equals(name)) return e.desc;
        return 0;
    }

    private static int global(int session, String module, String name) {
        return field(session, module, CDBFile.GLOBAL_FIELD, name);
    }

    private static String names(Elem[] list) {
        if (list == null) return "(null)";
        List<String> all = new ArrayList<>();
        for (Elem e : list) all.add(e.kind + ":" + e.name);
        return String.join(" ", all);
    }

    private static String show(Value v) {
        if (v == null) return "(null)";
        return v.tag + "/" + v.ival + "/" + v.fval + "/" + v.sval + "/" + (v.desc != 0 ? "desc" : "0");
    }

    private static Value value(int tag, int ival, double fval, String sval) {
        Value v = new Value();
        v.tag = tag;
        v.ival = ival;
        v.fval = fval;
        v.sval = sval;
        return v;
    }

    /** Every value tag and every list in both directions. */
    public static String valuesAndElements(String fixtures, String scratch) {
        Check c = new Check();
        int s = CDBFile.JCDB_create(7);
        c.equal("load", "ok", CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb")));
        int gbl = CDBFile.JCDB_getElemDesc(s, "GBL", null);
        int plain = CDBFile.JCDB_getElemDesc(s, "PLAIN", null);
        int renamed = CDBFile.JCDB_getElemDesc(s, "NewName", null);
        c.isTrue("descriptors", gbl != 0 && plain != 0 && renamed != 0);
        c.equal("engine name of a renamed module", 0, CDBFile.JCDB_getElemDesc(s, "OLDNAME", null));

        c.equal("float", "2/0/150.0/null/0", show(CDBFile.JCDB_get(s, gbl, global(s, "GBL", "MIPS"))));
        c.equal("integer", "1/5/0.0/null/0", show(CDBFile.JCDB_get(s, gbl, global(s, "GBL", "COUNT"))));
        c.equal("nil", "4/0/0.0/null/0", show(CDBFile.JCDB_get(s, gbl, global(s, "GBL", "NOTHING"))));
        c.equal("extern", "3/0/0.0/_main/0", show(CDBFile.JCDB_get(s, plain, global(s, "PLAIN", "SYMBOL"))));
        Value ref = CDBFile.JCDB_get(s, plain, global(s, "PLAIN", "TORENAMED"));
        c.equal("reference", "5/0/0.0/NewName/desc", show(ref));
        c.equal("reference descriptor", renamed, ref.desc);
        c.equal("reference to a hidden module", "0/0/0.0/null/0",
                show(CDBFile.JCDB_get(s, plain, global(s, "PLAIN", "TOHIDDEN"))));
        c.equal("sequence", null, CDBFile.JCDB_get(s, plain, global(s, "PLAIN", "LIST")));
        int data0 = CDBFile.JCDB_getElemDesc(s, "MEM", "DATA0");
        int space = field(s, "MEM", CDBFile.INSTANCE_FIELD, "space");
        c.equal("string", "7/0/0.0/data/0", show(CDBFile.JCDB_get(s, data0, space)));
        c.equal("0 object", 0, CDBFile.JCDB_get(s, 0, space).tag);
        c.equal("0 field", 0, CDBFile.JCDB_get(s, data0, 0).tag);
        c.equal("0 session", 0, CDBFile.JCDB_get(0, data0, space).tag);

        c.equal("modules", "0:GBL 0:MEM 0:TSK 0:SWI 0:NewName 0:PLAIN", names(CDBFile.JCDB_instances(s, null)));
        c.equal("instances", "3:CODE0 3:DATA0", names(CDBFile.JCDB_instances(s, "MEM")));
        c.equal("unknown module", "(null)", names(CDBFile.JCDB_instances(s, "NOPE")));
        c.equal("module without instances", "", names(CDBFile.JCDB_instances(s, "SWI")));
        c.equal("global fields", "1:zed 1:V", names(CDBFile.JCDB_moduleFields(s, "NewName", 1)));
        c.equal("instance fields", "2:space 2:len", names(CDBFile.JCDB_moduleFields(s, "MEM", 2)));
        c.equal("other kind", "(null)", names(CDBFile.JCDB_moduleFields(s, "MEM", 3)));
        c.equal("externs", "4:_main", names(CDBFile.JCDB_externs(s)));
        for (Elem e : CDBFile.JCDB_instances(s, "MEM")) c.isTrue("element descriptor of " + e.name, e.desc != 0);

        int count = global(s, "GBL", "COUNT");
        c.equal("set integer", "ok", CDBFile.JCDB_set(s, gbl, count, Value.of(6)));
        c.equal("integer written", 6, CDBFile.JCDB_get(s, gbl, count).ival);
        c.equal("set float", "ok", CDBFile.JCDB_set(s, gbl, global(s, "GBL", "MIPS"), Value.of(2.5)));
        c.equal("float written", 2.5, CDBFile.JCDB_get(s, gbl, global(s, "GBL", "MIPS")).fval);
        c.equal("set string", "ok", CDBFile.JCDB_set(s, gbl, global(s, "GBL", "VARIANT"), Value.of("x")));
        Elem code0 = new Elem(CDBFile.INSTANCE, "CODE0", CDBFile.JCDB_getElemDesc(s, "MEM", "CODE0"));
        int idle = CDBFile.JCDB_getElemDesc(s, "TSK", "TSK_idle");
        c.equal("set reference", "Reference constraint violation: TSK::TSK_idle.stackSeg.MemberTest(CODE0) failed",
                CDBFile.JCDB_set(s, idle, field(s, "TSK", 2, "stackSeg"), Value.reference(code0)));
        CDBFile.JCDB_delete(s);

        int open = CDBFile.JCDB_create(0);
        CDBFile.JCDB_load(open, fixture(fixtures, "session.cdb"));
        gbl = CDBFile.JCDB_getElemDesc(open, "GBL", null);
        plain = CDBFile.JCDB_getElemDesc(open, "PLAIN", null);
        c.equal("set extern", "ok", CDBFile.JCDB_set(open, plain, global(open, "PLAIN", "SYMBOL"), Value.extern("_other")));
        c.equal("extern written", "_other", CDBFile.JCDB_get(open, plain, global(open, "PLAIN", "SYMBOL")).sval);
        String text = "h\u00e9llo \u2713 \ud834\udd1e";
        count = global(open, "GBL", "COUNT");
        c.equal("set text", "ok", CDBFile.JCDB_set(open, gbl, count, Value.of(text)));
        c.equal("text round trip", text, CDBFile.JCDB_get(open, gbl, count).sval);
        c.equal("set nil", "ok", CDBFile.JCDB_set(open, gbl, count, Value.nil()));
        c.equal("nil recomputes", 5, CDBFile.JCDB_get(open, gbl, count).ival);
        for (int tag : new int[] {CDBFile.SEQUENCE, 42, -1}) {
            c.equal("tag " + tag + " written", "ok", CDBFile.JCDB_set(open, gbl, count, value(tag, 3, 0, "x")));
            c.equal("tag " + tag + " arrives as err", 0, CDBFile.JCDB_get(open, gbl, count).tag);
        }
        CDBFile.JCDB_delete(open);
        return c.result();
    }

    /** The flags of JCDB_create: check, error, level; other bits ignored. */
    public static String flags(String fixtures, String scratch) {
        Check c = new Check();
        Object[][] table = {
            // flags, read-only write, diagnostic level, enumeration violation
            {7, "Can't modify read-only field", 1, ""},
            {3, "Can't modify read-only field", 0, ""},
            {1, "Warning: Modified read-only field", 0, "Warning: "},
            {5, "Warning: Modified read-only field", 1, "Warning: "},
            {9, "Warning: Modified read-only field", 0, "Warning: "},
            {0, "ok", 0, null},
            {-1, "Can't modify read-only field", 1, ""},
        };
        for (Object[] row : table) {
            int flags = (Integer) row[0];
            int s = CDBFile.JCDB_create(flags);
            c.isTrue("session " + flags, s != 0);
            c.equal("load " + flags, "ok", CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb")));
            int gbl = CDBFile.JCDB_getElemDesc(s, "GBL", null);
            c.equal("read-only " + flags, row[1], CDBFile.JCDB_set(s, gbl, global(s, "GBL", "LOCKED"), Value.of(8)));
            String range = "Illegal enumeration value: GBL.MODE set to a value outside the range \"1,2,4\"";
            c.equal("enumeration " + flags, row[3] == null ? "ok" : row[3] + range,
                    CDBFile.JCDB_set(s, gbl, global(s, "GBL", "MODE"), Value.of(3)));
            c.equal("level " + flags, row[2], CDBFile.JCDB_setDiagLevel(s, 0));
            CDBFile.JCDB_delete(s);
        }
        c.equal("level without session", 0, CDBFile.JCDB_setDiagLevel(0, 3));
        return c.result();
    }

    /** Nulls, empty arrays, odd tags and stale handles: a status or err, never an exception. */
    public static String badArguments(String fixtures, String scratch) {
        Check c = new Check();
        int s = CDBFile.JCDB_create(7);
        c.equal("null path", "invalid parameters passed to JNI JCDB_load()", CDBFile.JCDB_load(s, null));
        CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb"));
        int gbl = CDBFile.JCDB_getElemDesc(s, "GBL", null);
        int mem = CDBFile.JCDB_getElemDesc(s, "MEM", null);
        int data0 = CDBFile.JCDB_getElemDesc(s, "MEM", "DATA0");
        int count = global(s, "GBL", "COUNT");
        String invalid = "invalid parameters passed to JNI JCDB_set()";
        c.equal("null value", invalid, CDBFile.JCDB_set(s, gbl, count, null));
        c.equal("0 session", invalid, CDBFile.JCDB_set(0, gbl, count, Value.of(1)));
        c.equal("0 object", invalid, CDBFile.JCDB_set(s, 0, count, Value.of(1)));
        c.equal("0 field", invalid, CDBFile.JCDB_set(s, gbl, 0, Value.of(1)));
        c.equal("null text", "Illegal type change: GBL.COUNT changed from type integer to type string",
                CDBFile.JCDB_set(s, gbl, count, value(CDBFile.STRING, 0, 0, null)));
        c.equal("unknown session", "invalid parameters passed to UCDB_set()",
                CDBFile.JCDB_set(0x7ffffff, gbl, count, Value.of(1)));

        c.equal("null name", "invalid parameters passed to JNI JCDB_new()", CDBFile.JCDB_new(s, null, "MEM"));
        c.equal("null type", "invalid parameters passed to JNI JCDB_new()", CDBFile.JCDB_new(s, "x", null));
        c.equal("null removal", "invalid parameters passed to JNI JCDB_rem()", CDBFile.JCDB_rem(s, null));
        c.equal("null save", "invalid parameters passed to JNI JCDB_save()", CDBFile.JCDB_save(s, null));
        c.equal("null generation", "invalid parameters passed to JNI JCDB_gen()", CDBFile.JCDB_gen(s, null, "x"));
        c.equal("null fields module", null, CDBFile.JCDB_moduleFields(s, null, 1));
        c.equal("null element module", 0, CDBFile.JCDB_getElemDesc(s, null, "DATA0"));

        Value canDelete = CDBFile.JCDB_prop(s, "CanDelete", mem, data0, null);
        c.equal("null args", "7/0/0.0/DATA0 holds the stack/0", show(canDelete));
        c.equal("empty args", "7/0/0.0/DATA0 holds the stack/0", show(CDBFile.JCDB_prop(s, "CanDelete", mem, data0, new Value[0])));
        int stackseg = global(s, "MEM", "STACKSEG");
        c.equal("null element is err", "0/0/0.0/null/0",
                show(CDBFile.JCDB_prop(s, "MemberTest", stackseg, mem, new Value[] {null})));
        c.equal("null property", 0, CDBFile.JCDB_prop(s, null, mem, data0, null).tag);
        c.equal("0 owner", 0, CDBFile.JCDB_prop(s, "CanDelete", 0, data0, null).tag);
        c.equal("0 self", 0, CDBFile.JCDB_prop(s, "CanDelete", mem, 0, null).tag);
        c.equal("0 session prop", 0, CDBFile.JCDB_prop(0, "CanDelete", mem, data0, null).tag);
        c.equal("ten arguments", 0, CDBFile.JCDB_prop(s, "MemberTest", stackseg, mem, new Value[10]).tag);

        CDBFile.JCDB_delete(s);
        c.equal("deleted session load", "invalid parameters passed to JNI JCDB_load()",
                CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb")));
        c.equal("deleted session get", 0, CDBFile.JCDB_get(s, gbl, count).tag);
        c.equal("deleted session list", null, CDBFile.JCDB_instances(s, null));
        c.equal("deleted session lookup", 0, CDBFile.JCDB_getElemDesc(s, "GBL", null));
        CDBFile.JCDB_delete(s);   // twice: ignored
        CDBFile.JCDB_delete(0);
        return c.result();
    }

    /** new, rem and prop through the natives. */
    public static String instancesAndProperties(String fixtures, String scratch) {
        Check c = new Check();
        int s = CDBFile.JCDB_create(7);
        CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb"));
        c.equal("new", "ok", CDBFile.JCDB_new(s, "SEG2", "MEM"));
        c.equal("new found", true, CDBFile.JCDB_getElemDesc(s, "MEM", "SEG2") != 0);
        c.equal("disable", "ok",
                CDBFile.JCDB_set(s, CDBFile.JCDB_getElemDesc(s, "TSK", null), global(s, "TSK", "ENABLED"), Value.of(0)));
        c.equal("new refused", "Enable the task manager first", CDBFile.JCDB_new(s, "t1", "TSK"));
        c.equal("unknown type", "Can't find type", CDBFile.JCDB_new(s, "x", "OLDNAME"));
        c.equal("rem refused", "Module can't delete instance", CDBFile.JCDB_rem(s, "TSK_idle"));
        c.equal("rem", "ok", CDBFile.JCDB_rem(s, "SEG2"));
        c.equal("rem gone", 0, CDBFile.JCDB_getElemDesc(s, "MEM", "SEG2"));
        c.equal("rem unknown", "Can't find object", CDBFile.JCDB_rem(s, "SEG2"));
        int mem = CDBFile.JCDB_getElemDesc(s, "MEM", null);
        Elem code0 = new Elem(CDBFile.INSTANCE, "CODE0", CDBFile.JCDB_getElemDesc(s, "MEM", "CODE0"));
        Value test = CDBFile.JCDB_prop(s, "MemberTest", global(s, "MEM", "STACKSEG"), mem,
                                       new Value[] {Value.reference(code0)});
        c.equal("prop with an argument", "1/0/0.0/null/0", show(test));
        CDBFile.JCDB_delete(s);
        return c.result();
    }

    /** Texts by the text rule: a database written on Windows (Windows-1252
     *  bytes beside UTF-8) reads as its characters, and texts from Java are
     *  saved in standard UTF-8. */
    public static String texts(String fixtures, String scratch) throws IOException {
        Check c = new Check();
        Path file = Paths.get(scratch, "texts.cdb");
        byte[] head = "type T { inst t :: \"\" inst u :: \"\" }\nobject O :: T { param t :: \"".getBytes("US-ASCII");
        byte[] windows = {'m', (byte) 0xE9, ' ', (byte) 0x80, (byte) 0x93, 'q', (byte) 0x94, ' ', (byte) 0xC3, (byte) 0xA9,
                          ' ', (byte) 0x81, ' ', (byte) 0xC3};
        byte[] tail = "\" }\n".getBytes("US-ASCII");
        byte[] all = new byte[head.length + windows.length + tail.length];
        System.arraycopy(head, 0, all, 0, head.length);
        System.arraycopy(windows, 0, all, head.length, windows.length);
        System.arraycopy(tail, 0, all, head.length + windows.length, tail.length);
        Files.write(file, all);
        int s = CDBFile.JCDB_create(0);
        c.equal("load", "ok", CDBFile.JCDB_load(s, file.toString()));
        int o = CDBFile.JCDB_getElemDesc(s, "T", "O");
        int t = field(s, "T", CDBFile.INSTANCE_FIELD, "t"), u = field(s, "T", CDBFile.INSTANCE_FIELD, "u");
        c.equal("Windows-1252 and UTF-8 read as characters", "m\u00e9 \u20ac\u201cq\u201d \u00e9 \u0081 \u00c3",
                CDBFile.JCDB_get(s, o, t).sval);
        c.equal("set", "ok", CDBFile.JCDB_set(s, o, u, Value.of("\u00e9\u20ac \ud83d\ude00")));
        c.equal("a NUL ends a text, as in C", "ok", CDBFile.JCDB_set(s, o, t, Value.of("a\u0000b")));
        c.equal("text before the NUL", "a", CDBFile.JCDB_get(s, o, t).sval);
        c.equal("save", "ok", CDBFile.JCDB_save(s, file.toString()));
        String saved = new String(Files.readAllBytes(file), "ISO-8859-1");
        c.isTrue("saved in standard UTF-8: " + saved,
                 saved.contains("\"\u00c3\u00a9\u00e2\u0082\u00ac \u00f0\u009f\u0098\u0080\""));
        CDBFile.JCDB_delete(s);
        return c.result();
    }

    private static String copy(String fixtures, String scratch, String name) throws IOException {
        Path to = Paths.get(scratch, name);
        Files.copy(Paths.get(fixtures, name), to, StandardCopyOption.REPLACE_EXISTING);
        return to.toString();
    }

    /** Generation: a test generator, a failing one, and our orvanecfg by default name. */
    public static String generation(String fixtures, String scratch) throws IOException {
        Check c = new Check();
        String gen = copy(fixtures, scratch, "gen.cdb");
        int s = CDBFile.JCDB_create(0);
        c.equal("load", "ok", CDBFile.JCDB_load(s, gen));
        c.equal("generate", "ok", CDBFile.JCDB_gen(s, gen, "arg"));
        c.isTrue("saved with the stamps", new String(Files.readAllBytes(Paths.get(gen))).contains("jcdb (Orvane host tools"));
        int status = CDBFile.JCDB_getElemDesc(s, "STATUS", "GlobalStatus");
        c.equal("choose a generator", "ok",
                CDBFile.JCDB_set(s, status, field(s, "STATUS", 2, "GENLIB"), Value.of("testgen_fail")));
        c.equal("failing generator", "Failed to generate config files.", CDBFile.JCDB_gen(s, gen, null));
        CDBFile.JCDB_set(s, status, field(s, "STATUS", 2, "GENLIB"), Value.of("nosuchlib"));
        c.equal("missing generator", "Failed to generate config files: can't load the generator library 'nosuchlib'.",
                CDBFile.JCDB_gen(s, gen, ""));
        CDBFile.JCDB_delete(s);

        String board = copy(fixtures, scratch, "session.cdb");
        try (CDBFile db = CDBFile.open(board)) {
            c.equal("orvanecfg", "ok", db.generate(board, ""));
        }
        c.isTrue("header written", Files.exists(Paths.get(scratch, "sessioncfg.h")));
        c.isTrue("linker file written", Files.exists(Paths.get(scratch, "sessioncfg.cmd")));
        return c.result();
    }

    /** The convenience layer over the natives. */
    public static String convenience(String fixtures, String scratch) {
        Check c = new Check();
        try (CDBFile db = CDBFile.open(fixture(fixtures, "session.cdb"))) {
            c.equal("modules", "0:GBL 0:MEM 0:TSK 0:SWI 0:NewName 0:PLAIN", names(db.modules()));
            c.equal("getInt", 5, db.getInt("GBL", null, "COUNT"));
            c.equal("getDouble", 150.0, db.getDouble("GBL", null, "MIPS"));
            c.equal("getString", "data", db.getString("MEM", "DATA0", "space"));
            c.equal("renamed field", 1, db.getInt("NewName", null, "zed"));
            c.equal("set", "ok", db.set("MEM", "CODE0", "len", Value.of(512)));
            c.equal("written", 512, db.getInt("MEM", "CODE0", "len"));
            c.equal("refused", "A segment needs a positive length", db.set("MEM", "CODE0", "len", Value.of(0)));
            c.equal("lastStatus", "A segment needs a positive length", db.lastStatus());
            c.equal("no object", "no object MEM.NOPE", db.set("MEM", "NOPE", "len", Value.of(1)));
            c.equal("no field", "no field MEM.nope", db.set("MEM", "CODE0", "nope", Value.of(1)));
            c.equal("create", "ok", db.create("MEM", "SEG9"));
            c.equal("created", 16, db.getInt("MEM", "SEG9", "len"));
            c.equal("destroy", "ok", db.destroy("SEG9"));
            c.equal("module", null, db.module("OLDNAME"));
            c.equal("value text", "\"data\"", db.get("MEM", "DATA0", "space").toString());
            c.equal("missing read", true, db.get("MEM", "NOPE", "len").isErr());
            try {
                db.getInt("MEM", "DATA0", "space");
                c.isTrue("getInt of a string throws", false);
            } catch (CDBFile.Failure expected) {
                c.equal("typed failure", "MEM.DATA0.space: is string, not integer", expected.getMessage());
            }
            db.close();
            try {
                db.modules();
                c.isTrue("a closed session throws", false);
            } catch (IllegalStateException expected) {
            }
        }
        try {
            CDBFile.open(fixture(fixtures, "nosuch.cdb"));
            c.isTrue("open of a missing file throws", false);
        } catch (CDBFile.Failure expected) {
            c.equal("open failure", "Can't load CDB file", expected.status);
        }
        c.isTrue("warning counts as success", CDBFile.succeeded("Warning: x") && !CDBFile.succeeded("Can't set field"));
        return c.result();
    }

    /** Calls whose traces jvm_test.cpp reads from standard output. */
    public static String traces(String fixtures, String scratch) {
        CDBFile.JCDB_status("JC=01,UC=0,CD=01");
        int s = CDBFile.JCDB_create(7);
        CDBFile.JCDB_get(s, 0, 0);
        CDBFile.JCDB_setDiagLevel(s, 2);
        CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb"));
        CDBFile.JCDB_delete(s);
        CDBFile.JCDB_status("*=");
        return "";
    }

    /** The last check: after the last session and JCDB_exit nothing is held. */
    public static String leaks(String fixtures, String scratch) {
        Check c = new Check();
        int s = CDBFile.JCDB_create(7);
        CDBFile.JCDB_load(s, fixture(fixtures, "session.cdb"));
        CDBFile.JCDB_new(s, "SEG7", "MEM");
        c.isTrue("bytes held while a session lives", CDBFile.JCDB_status("") > 0);
        CDBFile.JCDB_delete(s);
        CDBFile.JCDB_exit();
        c.equal("bytes held after JCDB_exit", 0, CDBFile.JCDB_status(""));
        return c.result();
    }
}
