// Interface tests: CDB_find, CDB_scan/CDB_next, CDB_new, CDB_rem, CDB_get,
// CDB_set, CDB_bind, CDB_prop, descriptors, change hook and change log.
#include <cstring>
#include <vector>

#include "engine_support.h"

namespace {

using namespace enginetest;

// Each test starts from a fresh load of the fixture api.cdb, so the numbers and name lists
// expected below are those of that file, changed only by the test's own earlier steps.
class Api : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::string messages;
        ASSERT_EQ(loadFixture("api.cdb", &messages), 0) << messages;
        CDB_setDiagLevel(0);   // failing-expression traces have tests of their own
    }
    // A test may end with another database loaded or with no current handle at all. The chained
    // conditions stop at the first lookup that fails, so the set runs only when all three elements
    // were found.
    void TearDown() override {
        // Switch the traces off again when the database still has GBL.TRACE.
        CDB_Elem gbl{}, type{}, trace{};
        CDB_Value off = textValue(CDB_TAG_STRING, "*=");
        if (CDB_find("GBL", nullptr, &gbl) == 0 && CDB_getType(&gbl, &type) == 0 &&
            CDB_find("TRACE", &type, &trace) == 0)
            CDB_set(&gbl, &trace, &off);
        EngineTest::TearDown();
    }
    // Applies a trace mask the way data does: through GBL.TRACE.
    void mask(const char *text) { set("GBL", "TRACE", textValue(CDB_TAG_STRING, text)); }
};

TEST_F(Api, FindLooksUpWithoutEnteringTheName) {
    // With the name table's trace on, entering a new name would show in the output. The empty text
    // is therefore the actual check that a failed lookup leaves the table alone.
    mask("YM+0");
    CDB_Elem out{};
    std::string trace = stdoutOf([&] { EXPECT_EQ(CDB_find("nowhere", nullptr, &out), CDB_NOTFOUND); });
    EXPECT_EQ(trace, "");
    CDB_Elem c = find("C");
    EXPECT_EQ(CDB_find("Bump", &c, &out), CDB_NOTFOUND);   // a property is not an element
    EXPECT_EQ(CDB_find("Label", &c, &out), CDB_NOTFOUND);
    CDB_Elem f = find("f", &c);
    EXPECT_EQ(f.kind, CDB_KIND_INSTFIELD);
    // Set does exist as a property of f, and CDB_prop runs it in a later test; CDB_find still does
    // not report it, just as it hides the properties of a module.
    EXPECT_EQ(CDB_find("Set", &f, &out), CDB_NOTFOUND);
    EXPECT_EQ(find("total", &c).kind, CDB_KIND_GLOBAL);
    EXPECT_EQ(find("o1").kind, CDB_KIND_INSTANCE);
    EXPECT_EQ(find("C").kind, CDB_KIND_MODULE);
    EXPECT_EQ(CDB_find("Named", nullptr, &out), CDB_NOTFOUND);   // classes are not elements
    EXPECT_EQ(CDB_find("count", nullptr, &out), CDB_NOTFOUND);
}

TEST_F(Api, ScansCountDeliverAndStop) {
    CDB_Elem c = find("C");
    EXPECT_EQ(CDB_scan(CDB_KIND_MODULE, nullptr), 3);   // classes are not listed
    EXPECT_EQ(scanNames(CDB_KIND_MODULE), "GLOBALS C ABCDEFGHIJKLMNOPQRS ");
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &c), "o1 o2 ");
    EXPECT_EQ(scanNames(CDB_KIND_GLOBAL, &c), "total ");
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym ");
    // The last element delivered returns 1, the call after it 0 and leaves out alone.
    ASSERT_EQ(CDB_scan(CDB_KIND_INSTANCE, &c), 2);
    CDB_Elem out{};
    // The result counts the elements left including the one delivered: with two instances it is 2,
    // then 1, then 0. A loop on "> 0" therefore handles each element once and stops before using a
    // stale one.
    EXPECT_EQ(CDB_next(CDB_KIND_INSTANCE, &out), 2);
    EXPECT_EQ(CDB_next(CDB_KIND_INSTANCE, &out), 1);
    EXPECT_STREQ(out.name, "o2");
    CDB_Elem before = out;
    EXPECT_EQ(CDB_next(CDB_KIND_INSTANCE, &out), 0);
    EXPECT_EQ(out.desc, before.desc);
    // This compares the name pointers, not the texts, so it also shows that out was not rewritten
    // with an equal name.
    EXPECT_EQ(out.name, before.name);
    // Kinds have their own cursors; bad kinds and scopes count nothing.
    ASSERT_EQ(CDB_scan(CDB_KIND_MODULE, nullptr), 3);
    CDB_Elem module{};
    std::string pairs;
    // The inner scan restarts the instance cursor for each module while the module cursor keeps
    // its place. A module without instances adds nothing, so only two of the three modules appear
    // in the result.
    while (CDB_next(CDB_KIND_MODULE, &module) > 0) {
        CDB_scan(CDB_KIND_INSTANCE, &module);
        CDB_Elem instance{};
        while (CDB_next(CDB_KIND_INSTANCE, &instance) > 0) pairs += std::string(module.name) + ":" + instance.name + " ";
    }
    EXPECT_EQ(pairs, "GLOBALS:GBL C:o1 C:o2 ");
    EXPECT_EQ(CDB_scan(5, nullptr), 0);
    EXPECT_EQ(CDB_scan(-1, nullptr), 0);
    EXPECT_EQ(CDB_scan(CDB_KIND_INSTANCE, nullptr), 0);
    EXPECT_EQ(CDB_next(7, &out), 0);
}

TEST_F(Api, NewComputesEveryCellAndRefusesATakenName) {
    CDB_Elem c = find("C"), made{};
    ASSERT_EQ(CDB_new("fresh", &c, &made), 0);
    EXPECT_EQ(made.kind, CDB_KIND_INSTANCE);
    EXPECT_STREQ(made.name, "fresh");
    CDB_Elem type{};
    EXPECT_EQ(CDB_getType(&made, &type), 0);
    EXPECT_STREQ(type.name, "C");
    EXPECT_EQ(show(get("fresh", "count")), "int 10");
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &c), "o1 o2 fresh ");
    CDB_Elem out{};
    // Instances and modules share one set of names, so both calls are refused. The scan below
    // checks that a refused call leaves no half-made instance in the list.
    EXPECT_EQ(CDB_new("o1", &c, &out), CDB_NAMEUSED);
    EXPECT_EQ(CDB_new("C", &c, &out), CDB_NAMEUSED);
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &c), "o1 o2 fresh ");
    CDB_Elem o1 = find("o1");
    // The scope of a new instance must be a module, and only an instance has a type to ask for;
    // the wrong kind gives CDB_INVALID in both calls.
    EXPECT_EQ(CDB_new("x", &o1, &out), CDB_INVALID);
    EXPECT_EQ(CDB_getType(&c, &out), CDB_INVALID);
}

TEST_F(Api, RemovedInstancesAreGoneAndTheirDescriptorsStale) {
    CDB_Elem c = find("C");
    // Both elements are fetched before the removal, because o1 can no longer be found by name
    // afterwards and the stale copy is what the calls below need.
    CDB_Elem o1 = find("o1");
    CDB_Elem count = find("count", &c);
    ASSERT_EQ(CDB_rem(&o1), 0);
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &c), "o2 ");
    CDB_Elem out{};
    EXPECT_EQ(CDB_find("o1", nullptr, &out), CDB_NOTFOUND);
    // Removing twice gives CDB_FAILURE, while get, set and getType answer the same stale
    // descriptor with CDB_INVALID.
    EXPECT_EQ(CDB_rem(&o1), CDB_FAILURE);
    CDB_Value value{};
    EXPECT_EQ(CDB_get(&o1, &count, &value), CDB_INVALID);
    EXPECT_EQ(CDB_set(&o1, &count, &value), CDB_INVALID);
    EXPECT_EQ(CDB_getType(&o1, &out), CDB_INVALID);
    // The name is free again.
    EXPECT_EQ(CDB_new("o1", &c, &out), 0);
    // The new o1 gets a different descriptor, so an element kept from before the removal does not
    // come to mean the new instance.
    EXPECT_NE(out.desc, o1.desc);
}

TEST_F(Api, DescriptorsOfAnotherDatabaseOrAnEarlierLoadAreRefused) {
    // These descriptors belong to the default database and are kept across a change of handle and
    // a reload. Both databases hold the same fixture, so equal names exist each time and only the
    // descriptors can cause the refusals.
    CDB_Elem c = find("C"), o2 = find("o2"), count = find("count", &c);
    CDB_Handle first = nullptr;
    CDB_Handle other = CDB_create();
    CDB_setHandle(other);
    ASSERT_EQ(loadFixture("api.cdb"), 0);
    CDB_Value value{};
    EXPECT_EQ(CDB_get(&o2, &count, &value), CDB_INVALID);
    CDB_Value arg{};
    arg.tag = CDB_TAG_REFERENCE;
    arg.desc = o2.desc;
    // A reference argument is checked when it is bound, not when a property first reads it.
    EXPECT_EQ(CDB_bind(1, &arg), CDB_INVALID);
    CDB_delete(other);
    (void)first;

    // Back on the default database (deleting the current one left none).
    CDB_exit();
    CDB_init();
    ASSERT_EQ(loadFixture("api.cdb"), 0);
    EXPECT_EQ(CDB_get(&o2, &count, &value), CDB_INVALID);   // from before the reload
    // The kind and name are plausible on purpose: only the descriptor decides, and one that was
    // never handed out is refused just like 0.
    CDB_Elem bogus{CDB_KIND_INSTANCE, "o2", 0x7fffff01u};
    EXPECT_EQ(CDB_get(&bogus, &count, &value), CDB_INVALID);
    CDB_Elem none{CDB_KIND_INSTANCE, "o2", 0};
    EXPECT_EQ(CDB_get(&none, &count, &value), CDB_INVALID);
    EXPECT_EQ(CDB_rem(&bogus), CDB_FAILURE);
}

TEST_F(Api, Desc2ElemFillsOnlyUnnamedElements) {
    CDB_Elem c = find("C");
    CDB_Elem f = find("f", &c);
    // A null name and the text "<Unknown>" both count as unnamed, and then kind and name are
    // filled in. An element with another name keeps both and receives only the descriptor.
    CDB_Elem elem{-1, "<Unknown>", 0};
    CDB_desc2Elem(f.desc, &elem);
    EXPECT_EQ(elem.kind, CDB_KIND_INSTFIELD);
    EXPECT_STREQ(elem.name, "f");
    CDB_Elem named{-1, "mine", 0};
    CDB_desc2Elem(c.desc, &named);
    EXPECT_EQ(named.kind, -1);
    EXPECT_STREQ(named.name, "mine");
    EXPECT_EQ(named.desc, c.desc);
    CDB_Elem unnamed{-1, nullptr, 0};
    CDB_desc2Elem(find("total", &c).desc, &unnamed);
    EXPECT_EQ(unnamed.kind, CDB_KIND_GLOBAL);
}

TEST_F(Api, SetStoresValuesAndGetGivesThemBack) {
    // A named local array, so that its address can be compared with the text that comes back.
    char buffer[] = "hello";
    set("o1", "text", textValue(CDB_TAG_STRING, buffer));
    CDB_Value back = get("o1", "text");
    EXPECT_EQ(show(back), "str hello");
    EXPECT_NE(back.sval, buffer);   // the engine's own copy
    // Sequences and references keep their descriptors.
    CDB_Value seq = get("o1", "seq");
    ASSERT_EQ(seq.tag, CDB_TAG_SEQUENCE);
    set("o2", "seq", seq);
    EXPECT_EQ(get("o2", "seq").desc, seq.desc);
    CDB_Value ref{};
    ref.tag = CDB_TAG_REFERENCE;
    ref.desc = find("o2").desc;
    set("o1", "link", ref);
    CDB_Value link = get("o1", "link");
    EXPECT_EQ(show(link), "ref o2");
    EXPECT_EQ(link.desc, ref.desc);
    // nil makes the cell uncomputed: the expression is computed again.
    set("o2", "count", intValue(99));
    CDB_Value nil{};
    nil.tag = CDB_TAG_NIL;
    set("o2", "count", nil);
    // The 99 set above is gone: storing nil only marks the cell as not computed, and the next read
    // runs its expression again, which gives 20 for o2.
    EXPECT_EQ(show(get("o2", "count")), "int 20");
    EXPECT_EQ(show(get("o1", "num")), "float 2.500000");
    EXPECT_EQ(show(get("o1", "bad")), "err");
    // A tag outside the known ones is not refused by the set; the cell reads back as an error
    // value.
    CDB_Value odd{};
    odd.tag = 42;
    set("o1", "count", odd);
    EXPECT_EQ(show(get("o1", "count")), "err");
}

TEST_F(Api, UserExternEntriesAreCounted) {
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym ");
    set("o1", "link", textValue(CDB_TAG_EXTERN, "_userFxn"));
    set("o1", "link", textValue(CDB_TAG_EXTERN, "_userFxn"));
    // Setting the same text twice on one cell gives a single entry. The second set must also
    // release the use of the first, or the integer stored next would leave the entry listed.
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym _userFxn ");
    EXPECT_EQ(show(get("o1", "link")), "extern _userFxn");
    // One use left: setting an integer removes the entry.
    set("o1", "link", intValue(1));
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym ");
    // Two cells holding it keep it until both let go.
    set("o1", "link", textValue(CDB_TAG_EXTERN, "_userFxn"));
    set("o2", "link", textValue(CDB_TAG_EXTERN, "_userFxn"));
    set("o1", "link", intValue(1));
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym _userFxn ");
    set("o2", "link", intValue(1));
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym ");
    // A file's extern is not a "<user>" entry: a user entry of the same text is made.
    set("o1", "link", textValue(CDB_TAG_EXTERN, "sym"));
    // The name appears twice because the file's entry and the user entry are separate, even with
    // equal text.
    EXPECT_EQ(scanNames(CDB_KIND_EXTERN), "sym sym ");
}

TEST_F(Api, BoundArgumentsReachEveryPropertyCall) {
    CDB_Value args[3] = {intValue(1), textValue(CDB_TAG_STRING, "two"), intValue(3)};
    EXPECT_EQ(CDB_bind(3, args), 0);
    EXPECT_EQ(show(prop("Args", "C", "o1")), "int 3");
    // The second call sees the same three arguments: a call does not use the binding up.
    EXPECT_EQ(show(prop("Args", "C", "o2")), "int 3");
    EXPECT_EQ(CDB_bind(0, nullptr), 0);
    EXPECT_EQ(show(prop("Args", "C", "o1")), "int 0");
    // The count is over the limit, so the call is refused and the earlier empty binding stays in
    // force, as the next line shows.
    EXPECT_EQ(CDB_bind(10, args), CDB_INVALID);
    EXPECT_EQ(show(prop("Args", "C", "o1")), "int 0");
}

TEST_F(Api, PropRefusesWhatIsNotAProperty) {
    CDB_Elem c = find("C"), o1 = find("o1"), f = find("f", &c);
    CDB_Value out{};
    // The status tells two cases apart: CDB_NOTFOUND when the owner has no such property, which
    // includes a field's name or a property looked up on the wrong owner, and CDB_INVALID when
    // out, owner or self cannot be used at all.
    EXPECT_EQ(CDB_prop("Bump", &c, &o1, nullptr), CDB_INVALID);
    EXPECT_EQ(CDB_prop("count", &c, &o1, &out), CDB_NOTFOUND);
    EXPECT_EQ(CDB_prop("NoSuch", &c, &o1, &out), CDB_NOTFOUND);
    EXPECT_EQ(CDB_prop("Bump", &f, &o1, &out), CDB_NOTFOUND);
    EXPECT_EQ(CDB_prop("Set", &f, &o1, &out), 0);
    EXPECT_EQ(CDB_prop("Bump", &c, &f, &out), CDB_INVALID);
    EXPECT_EQ(CDB_prop("Bump", nullptr, &o1, &out), CDB_INVALID);
    EXPECT_EQ(show(prop("Label", "C", "o1")), "str item");   // inherited from a class
    // An instance as owner asks its module.
    EXPECT_EQ(CDB_prop("Args", &o1, &o1, &out), 0);
    CDB_Handle empty = CDB_create();
    CDB_setHandle(empty);
    // The elements c and o1 do not belong to this handle either, so the status also shows that the
    // missing load is reported before the descriptors are judged.
    EXPECT_EQ(CDB_prop("Bump", &c, &o1, &out), CDB_NOTLOADED);
    CDB_delete(empty);
}

// Keeps the values as text made during the callback, so a test can compare them after later calls
// have changed the cells.
struct Upcall {
    int owner_kind, field_kind;
    std::string owner, field, now, before;
};
std::vector<Upcall> gUpcalls;
// The data pointer given to CDB_argUpdate must arrive unchanged, so each registration of this
// callback has to pass &gUpcalls.
void recordUpcall(void *data, CDB_Elem *owner, CDB_Elem *field, CDB_Value *now, CDB_Value *before) {
    EXPECT_EQ(data, &gUpcalls);
    gUpcalls.push_back({owner->kind, field->kind, owner->name, field->name, show(*now), show(*before)});
}

TEST_F(Api, AssignmentsNotifyTheHostIncrementsDoNot) {
    gUpcalls.clear();
    CDB_argUpdate(recordUpcall, &gUpcalls);
    EXPECT_EQ(show(prop("Bump", "C", "o1")), "int 11");
    ASSERT_EQ(gUpcalls.size(), 1u);
    EXPECT_EQ(gUpcalls[0].owner_kind, CDB_KIND_INSTANCE);
    EXPECT_EQ(gUpcalls[0].owner, "o1");
    EXPECT_EQ(gUpcalls[0].field_kind, CDB_KIND_INSTFIELD);
    EXPECT_EQ(gUpcalls[0].field, "count");
    EXPECT_EQ(gUpcalls[0].now, "int 11");
    // The default was computed first; the previous value is the computed one.
    EXPECT_EQ(gUpcalls[0].before, "int 10");
    // Step returns the old value 11 and leaves 12 in the cell. The number of upcalls stays at 1,
    // so the increment changed the cell without telling the host.
    EXPECT_EQ(show(prop("Step", "C", "o1")), "int 11");
    EXPECT_EQ(gUpcalls.size(), 1u);
    EXPECT_EQ(show(get("o1", "count")), "int 12");
    // The call runs with o2 as self, but the changed cell is a global field. The upcall therefore
    // names module C as the owner, not the instance.
    EXPECT_EQ(show(prop("ModBump", "C", "o2")), "int 1");
    ASSERT_EQ(gUpcalls.size(), 2u);
    EXPECT_EQ(gUpcalls[1].owner_kind, CDB_KIND_MODULE);
    EXPECT_EQ(gUpcalls[1].owner, "C");
    EXPECT_EQ(gUpcalls[1].field_kind, CDB_KIND_GLOBAL);
    EXPECT_EQ(gUpcalls[1].before, "int 0");
    // A null function ends the notifications; the assignment after it still runs but adds no
    // entry.
    CDB_argUpdate(nullptr, nullptr);
    prop("Bump", "C", "o1");
    EXPECT_EQ(gUpcalls.size(), 2u);
}

TEST_F(Api, RemoveTakesEffectWhenThePropertyReturns) {
    // o1 is still readable inside the script, asked for twice, removed once.
    std::string out = stdoutOf([&] { EXPECT_EQ(show(prop("Kill", "C", "o2")), "int 10"); });
    EXPECT_EQ(out, "");
    CDB_Elem gone{};
    EXPECT_EQ(CDB_find("o1", nullptr, &gone), CDB_NOTFOUND);
    // Kill asked for the removal of o1 twice, and only o2 is left to count.
    EXPECT_EQ(show(prop("Instances", "C", "o2")), "int 1");
}

// A host callback that removes the instance the script asked to remove: the
// removal at the end then fails and is reported, and the engine goes on.
CDB_Elem gVictim;
// Called at each assignment of a script, so in the test below it runs between the script's
// remove(o1) and the end of the property.
void removeVictim(void *, CDB_Elem *, CDB_Elem *, CDB_Value *, CDB_Value *) { CDB_rem(&gVictim); }

TEST_F(Api, AFailedPendingRemovalIsReported) {
    // The steps of P are: remove(o1) only notes the request, the assignment to n calls the host,
    // which removes o1 at once, and 7 becomes the result. When the noted removal is carried out at
    // the end, o1 is already gone.
    ASSERT_EQ(loadText("type C { inst n :: 0 prop P :: (remove(o1), .n = 1, 7) }\n"
                       "object o1 :: C { }\nobject o2 :: C { }\n"),
              0);
    gVictim = find("o1");
    CDB_argUpdate(removeVictim, nullptr);
    // The failed removal does not touch the result: the caller still gets 7, and the report
    // appears only on the output.
    std::string out = stdoutOf([&] { EXPECT_EQ(show(prop("P", "C", "o2")), "int 7"); });
    EXPECT_EQ(out, "assertion violation: cdb, line 1637\n");
    CDB_Elem c = find("C");
    EXPECT_EQ(scanNames(CDB_KIND_INSTANCE, &c), "o2 ");
}

TEST_F(Api, NewNamesCountUpAcrossCalls) {
    CDB_Value first = prop("Make", "C", "o1");
    CDB_Value second = prop("Make", "C", "o1");
    ASSERT_EQ(first.tag, CDB_TAG_REFERENCE);
    ASSERT_EQ(second.tag, CDB_TAG_REFERENCE);
    std::string a = first.sval, b = second.sval;
    ASSERT_EQ(a.rfind("C_", 0), 0u);
    // The number after "C_" is hexadecimal, so it must be read and written in base 16: C_9 is
    // followed by C_a.
    unsigned long n = std::stoul(a.substr(2), nullptr, 16);
    EXPECT_EQ(b, "C_" + [&] { char h[32]; std::snprintf(h, sizeof h, "%lx", n + 1); return std::string(h); }());
    // The module's name is cut to 16 characters.
    CDB_Value cut = prop("Make", "ABCDEFGHIJKLMNOPQRS");
    ASSERT_EQ(cut.tag, CDB_TAG_REFERENCE);
    EXPECT_EQ(std::string(cut.sval).rfind("ABCDEFGHIJKLMNOP_", 0), 0u);
    // New instances are listed and seen by scripts that walk the module.
    EXPECT_EQ(show(prop("Instances", "C", "o1")), "int 4");
    EXPECT_EQ(show(get(second.sval, "count")), "int 10");
    // A taken name makes new() give err (and the counter still moves on).
    CDB_Elem c = find("C"), out{};
    char next[32];
    // One counter serves all modules: the two C instances took n and n + 1, the long-named module
    // took n + 2, and so the next name for C is n + 3. Taking that name beforehand forces the
    // clash.
    std::snprintf(next, sizeof next, "C_%lx", n + 3);
    ASSERT_EQ(CDB_new(next, &c, &out), 0);
    CDB_setDiagLevel(0);
    EXPECT_EQ(show(prop("Make", "C", "o1")), "err");
}

TEST_F(Api, ChangeLogRecordsInterfaceChanges) {
    mask("CD+2");
    CDB_Elem c = find("C"), made{};
    // The second set has a module as its owner, so its record has the short "module" header, while
    // the sets on o1 name the instance and its type.
    std::string log = stdoutOf([&] {
        set("o1", "count", intValue(5));
        set("C", "total", intValue(4));
        set("o1", "link", textValue(CDB_TAG_EXTERN, "fx"));
        CDB_new("n1", &c, &made);
        CDB_rem(&made);
    });
    EXPECT_EQ(log,
              "object o1 :: C {\n    param count :: 5\n}\n"
              "module C {\n    param total :: 4\n}\n"
              "object o1 :: C {\n    param link :: @fx\n}\n"
              "new n1 :: C\n"
              "delete n1\n");
    // Bound arguments are written into the record of each logged call, so the same two values
    // appear in all three headers below.
    CDB_Value args[2] = {intValue(3), textValue(CDB_TAG_STRING, "a")};
    CDB_bind(2, args);
    log = stdoutOf([&] {
        prop("Bump", "C", "o2");
        prop("Args", "C", "o2");   // assigns nothing: no record
        // Self is the module itself here, which gives the "module" header; the other calls run on
        // o2.
        prop("ModBump", "C", "C");
        CDB_Elem f = find("f", &c), o2 = find("o2");
        CDB_Value out{};
        CDB_prop("Set", &f, &o2, &out);
        CDB_Elem total = find("total", &c);
        (void)total;
    });
    EXPECT_EQ(log,
              "object o2 :: C {\n    prop Bump(3, \"a\")\n}\n"
              "module C {\n    prop ModBump(3, \"a\")\n}\n"
              "object o2 :: C {\n    field f {\n        prop Set(3, \"a\")\n    }\n}\n");
    // Instances made by scripts are not logged as "new".
    log = stdoutOf([&] { prop("Args", "C", "o2"), prop("Make", "C", "o2"); });
    EXPECT_EQ(log, "");
}

TEST_F(Api, TraceMaskFromGblTraceSwitchesEntryTraces) {
    set("GBL", "TRACE", textValue(CDB_TAG_STRING, "CD+0"));
    // Replaces the mask set just before, so the lookup that follows must print no entry line.
    mask("*=");
    CDB_Elem out{};
    EXPECT_EQ(stdoutOf([&] { CDB_find("C", nullptr, &out); }), "");
    // Reading it applies it too.
    set("GBL", "TRACE", textValue(CDB_TAG_STRING, "CD+0"));
    std::string trace = stdoutOf([&] { get("GBL", "TRACE"); });
    // The get helper looks its elements up by name first, so the trace opens with a CDB_find and
    // the CDB_get comes later. Addresses vary between runs, so only the fixed parts of the lines
    // are compared.
    EXPECT_EQ(trace.rfind("CD - 0: CDB_find('GBL', 0x0, 0x", 0), 0u) << trace;
    EXPECT_NE(trace.find("CD - 0: CDB_get(0x"), std::string::npos) << trace;
}

TEST_F(Api, ValueTraceFormats) {
    mask("CD=1");
    CDB_Value args[1] = {intValue(2)};
    CDB_bind(1, args);
    // The link is read while still nil and set to o2 only at the end. The lookups in between print
    // nothing, because this mask turns on the value lines and not the entry lines.
    std::string trace = stdoutOf([&] {
        get("o1", "count");
        get("o1", "num");
        get("o1", "sym");
        get("o1", "link");
        get("o1", "bad");
        set("o1", "link", CDB_Value{CDB_TAG_REFERENCE, 0, 0, nullptr, find("o2").desc});
    });
    char expected[512];
    // Built at run time because the descriptor of o2 is not a fixed number. The float shows as 2.5
    // here, since the trace prints with %g, unlike the helper show with its six decimals.
    std::snprintf(expected, sizeof expected,
                  "CD - 0: CDB_get : o1.count = 10\n"
                  "CD - 0: CDB_get : o1.num = 2.5\n"
                  "CD - 0: CDB_get : o1.sym = &sym\n"
                  "CD - 0: CDB_get : o1.link = nil\n"
                  "CD - 0: CDB_get : o1.bad = <err>\n"
                  "CD - 0: CDB_set : o1.link = o2 (0x%lx)\n",
                  (unsigned long)find("o2").desc);
    EXPECT_EQ(trace, expected);
    trace = stdoutOf([&] { get("o1", "seq"); });
    // The number after "(0x" is a descriptor for the sequence and a text address for the string
    // below, so both checks stop in front of it.
    EXPECT_EQ(trace.rfind("CD - 0: CDB_get : o1.seq = <seq> (0x", 0), 0u) << trace;
    trace = stdoutOf([&] { get("o1", "text"); });
    EXPECT_EQ(trace.rfind("CD - 0: CDB_get : o1.text = \"t\" (0x", 0), 0u) << trace;
    CDB_argUpdate(recordUpcall, &gUpcalls);
    trace = stdoutOf([&] { prop("Bump", "C", "o1"); });
    // The assignment prints a single line with the new value; the value before it goes to the
    // callback but not into the trace.
    EXPECT_EQ(trace, "CD - 0: upcall:o1.count = 11\n");
    CDB_argUpdate(nullptr, nullptr);
}

} // namespace
