// Interface tests: misuse of every CDB_ function, as one table. Null
// records, records of the wrong kind, stale, foreign and made-up
// descriptors, kinds and counts out of range, calls without a current or a
// loaded database: each answers with its status, and the database's whole
// content (and its bound arguments) stays as it was.
#include <climits>
#include <functional>

#include "cdb_limits.h"
#include "robust_dump.h"

namespace {

using namespace enginetest;

// A table of wrong calls runs against a loaded database, and each row must return its expected
// status and leave a full dump of that database unchanged. The fixture prepares the bad inputs
// from three databases: the home one under test, a second that stays alive, and a third that is
// deleted once an element has been taken from it. Every dump selects the home database first, so a
// row that changes the selection cannot disturb the comparison. Two further tests cover
// descriptors that name nothing and calls made with no database or an unloaded one.
struct Misuse {
    const char *call;
    // The calls capture the fixture and the test's locals by reference, so they see values filled
    // in after the table's inputs are declared. Functions without a result are wrapped to return
    // 0, and for those rows only the dump comparison tests anything.
    std::function<int()> run;
    int status;
};

class MisuseTable : public EngineTest {
protected:
    // Kept alive until TearDown, so that the foreign descriptors still name live elements, only
    // not in the home database.
    CDB_Handle other = nullptr;
    CDB_Elem c{}, globals{}, o1{}, gbl{}, count{}, total{}, f{}, trace{};
    CDB_Elem stale{}, foreignInstance{}, foreignModule{}, foreignField{}, deletedInstance{};
    // Both carry the name of a real instance with a descriptor that does not belong to it. A call
    // that looked the element up by name would succeed and fail its row.
    CDB_Elem madeUp{CDB_KIND_INSTANCE, "o1", 0x7fffff01u}, zero{CDB_KIND_INSTANCE, "o1", 0};
    // Passed as the output of many failing calls; its name is checked at the end to show that none
    // of them wrote to it.
    CDB_Elem out{CDB_KIND_MODULE, "untouched", 0};
    // Shared scratch. The set rows assign it just before their call, because an earlier row may
    // have left something else in it. Its address also serves as the made-up handle.
    CDB_Value value{};
    char version[80] = "untouched";

    // The order matters: each find, new and bind works on the database selected at that moment.
    // The home elements, the removed instance and the bound arguments must be made before the
    // second database is selected.
    void SetUp() override {
        EngineTest::SetUp();
        CDB_Handle home = CDB_create();
        CDB_setHandle(home);
        ASSERT_EQ(loadFixture("api.cdb"), 0);
        CDB_setDiagLevel(0);
        c = find("C"), globals = find("GLOBALS"), o1 = find("o1"), gbl = find("GBL");
        count = find("count", &c), total = find("total", &c), f = find("f", &c), trace = find("TRACE", &globals);
        // Created and removed again, so that the stale element comes from a real instance of this
        // very database and not from an invented number.
        CDB_Elem made{};
        ASSERT_EQ(CDB_new("gone", &c, &made), 0);
        ASSERT_EQ(CDB_rem(&made), 0);
        stale = made;
        // Bound so that a failing bind which cleared or replaced the arguments would show up in
        // the state text.
        CDB_Value args[2] = {intValue(5), textValue(CDB_TAG_STRING, "bound")};
        ASSERT_EQ(CDB_bind(2, args), 0);

        // Elements of a database that is still alive, and of one that is gone.
        other = CDB_create();
        // The same fixture is loaded again, so the foreign elements have the same names and kinds
        // as the home ones and only their descriptors set them apart.
        CDB_setHandle(other);
        ASSERT_EQ(loadFixture("api.cdb"), 0);
        foreignModule = find("C"), foreignInstance = find("o2"), foreignField = find("count", &foreignModule);
        // The element is taken while this database lives and used after it is deleted, so its
        // descriptor points into a database that is gone.
        CDB_Handle gone = CDB_create();
        CDB_setHandle(gone);
        ASSERT_EQ(loadFixture("api.cdb"), 0);
        deletedInstance = find("o2");
        CDB_delete(gone);
        // The tests start with the home database selected; without this the deleted one would have
        // been the last selected.
        CDB_setHandle(home);
        homeDb = home;
    }
    // Both databases go before the base class cleans up, the reverse of the order in SetUp.
    void TearDown() override {
        CDB_delete(other);
        CDB_delete(homeDb);
        EngineTest::TearDown();
    }
    // The content, the bound arguments (through property Args) and the scan
    // cursors' state (a fresh scan is part of the dump).
    std::string state() {
        // The caller may have another database selected, or none, and the text must describe the
        // home one. This also leaves the home database selected on return.
        CDB_setHandle(homeDb);
        return dumpDatabase() + "args " + show(prop("Args", "C", "o1"));
    }
    CDB_Handle homeDb = nullptr;
};

TEST_F(MisuseTable, EveryCallAnswersAndChangesNothing) {
    // Tagged as a string but with a null text, so a call must look at the pointer and not only at
    // the tag.
    CDB_Value noText = textValue(CDB_TAG_STRING, nullptr);
    // Only the tag is right at this point; the descriptors of the two references are filled in
    // below, before any row runs.
    CDB_Value staleRef{CDB_TAG_REFERENCE, 0, 0, nullptr, 0};
    CDB_Value foreignRef{CDB_TAG_REFERENCE, 0, 0, nullptr, 0};
    CDB_Value madeUpSeq{CDB_TAG_SEQUENCE, 0, 0, nullptr, 0x7fffff02u};
    // An extern value carries a name, and this text has spaces in it, so it cannot be one.
    CDB_Value badExtern = textValue(CDB_TAG_EXTERN, "not a name");
    // Nine values back the bind rows, so the counts 10 and INT_MAX reach past the array. The count
    // must be refused before any element is read.
    CDB_Value nine[9] = {};
    // The descriptor is that of o1 and only the kind is wrong. Its row expects CDB_OK: get goes by
    // the descriptor and ignores the kind the caller wrote.
    CDB_Elem oddKind = o1;
    oddKind.kind = 99;
    staleRef.desc = stale.desc;
    foreignRef.desc = foreignInstance.desc;

    // The status depends on the call as well as on the mistake. A stale instance is CDB_INVALID
    // for get and set but CDB_FAILURE for rem, and scan and next have no error status, so they
    // answer 0 as if nothing were found. A valid element in the wrong place can also differ: a
    // field looked up in an instance is CDB_NOTFOUND, while reading an instance field from a
    // module is CDB_INVALID.
    const Misuse table[] = {
        {"find without a name", [&] { return CDB_find(nullptr, nullptr, &out); }, CDB_INVALID},
        {"find without out", [&] { return CDB_find("C", nullptr, nullptr); }, CDB_INVALID},
        {"find in a stale scope", [&] { return CDB_find("count", &stale, &out); }, CDB_INVALID},
        {"find in a foreign scope", [&] { return CDB_find("count", &foreignModule, &out); }, CDB_INVALID},
        {"find in a made-up scope", [&] { return CDB_find("count", &madeUp, &out); }, CDB_INVALID},
        {"find in scope 0", [&] { return CDB_find("count", &zero, &out); }, CDB_INVALID},
        {"find a field in an instance", [&] { return CDB_find("count", &o1, &out); }, CDB_NOTFOUND},
        {"getType of a module", [&] { return CDB_getType(&c, &out); }, CDB_INVALID},
        {"getType of a field", [&] { return CDB_getType(&count, &out); }, CDB_INVALID},
        {"getType without out", [&] { return CDB_getType(&o1, nullptr); }, CDB_INVALID},
        {"getType of null", [&] { return CDB_getType(nullptr, &out); }, CDB_INVALID},
        {"getType of a stale instance", [&] { return CDB_getType(&stale, &out); }, CDB_INVALID},
        {"getType of a foreign instance", [&] { return CDB_getType(&foreignInstance, &out); }, CDB_INVALID},
        {"getType of a deleted database's", [&] { return CDB_getType(&deletedInstance, &out); }, CDB_INVALID},
        {"scan kind -1", [&] { return CDB_scan(-1, &c); }, 0},
        {"scan kind 5", [&] { return CDB_scan(5, &c); }, 0},
        {"scan kind INT_MAX", [&] { return CDB_scan(INT_MAX, &c); }, 0},
        {"scan instances without scope", [&] { return CDB_scan(CDB_KIND_INSTANCE, nullptr); }, 0},
        {"scan fields of an instance", [&] { return CDB_scan(CDB_KIND_INSTFIELD, &o1); }, 0},
        {"scan globals of a stale scope", [&] { return CDB_scan(CDB_KIND_GLOBAL, &stale); }, 0},
        {"scan instances of a foreign module", [&] { return CDB_scan(CDB_KIND_INSTANCE, &foreignModule); }, 0},
        {"next kind -1", [&] { return CDB_next(-1, &out); }, 0},
        {"next kind 5", [&] { return CDB_next(5, &out); }, 0},
        {"next without out", [&] { return CDB_next(CDB_KIND_MODULE, nullptr); }, 0},
        {"new without a name", [&] { return CDB_new(nullptr, &c, &out); }, CDB_INVALID},
        {"new with an empty name", [&] { return CDB_new("", &c, &out); }, CDB_INVALID},
        {"new with a reserved word", [&] { return CDB_new("while", &c, &out); }, CDB_INVALID},
        {"new with a name the reader would not take", [&] { return CDB_new("a b", &c, &out); }, CDB_INVALID},
        {"new with a taken name", [&] { return CDB_new("o1", &c, &out); }, CDB_NAMEUSED},
        {"new of an instance", [&] { return CDB_new("x", &o1, &out); }, CDB_INVALID},
        {"new of a field", [&] { return CDB_new("x", &count, &out); }, CDB_INVALID},
        {"new of null", [&] { return CDB_new("x", nullptr, &out); }, CDB_INVALID},
        {"new of a foreign module", [&] { return CDB_new("x", &foreignModule, &out); }, CDB_INVALID},
        {"new without out", [&] { return CDB_new("x", &c, nullptr); }, CDB_INVALID},
        {"rem of null", [&] { return CDB_rem(nullptr); }, CDB_INVALID},
        {"rem of a module", [&] { return CDB_rem(&c); }, CDB_INVALID},
        {"rem of a field", [&] { return CDB_rem(&count); }, CDB_INVALID},
        {"rem of a stale instance", [&] { return CDB_rem(&stale); }, CDB_FAILURE},
        {"rem of a foreign instance", [&] { return CDB_rem(&foreignInstance); }, CDB_FAILURE},
        {"rem of a deleted database's", [&] { return CDB_rem(&deletedInstance); }, CDB_FAILURE},
        {"rem of a made-up descriptor", [&] { return CDB_rem(&madeUp); }, CDB_FAILURE},
        {"rem of descriptor 0", [&] { return CDB_rem(&zero); }, CDB_FAILURE},
        {"get without owner", [&] { return CDB_get(nullptr, &count, &value); }, CDB_INVALID},
        {"get without field", [&] { return CDB_get(&o1, nullptr, &value); }, CDB_INVALID},
        {"get without out", [&] { return CDB_get(&o1, &count, nullptr); }, CDB_INVALID},
        {"get an instance field of a module", [&] { return CDB_get(&c, &count, &value); }, CDB_INVALID},
        {"get a field of another module", [&] { return CDB_get(&gbl, &count, &value); }, CDB_INVALID},
        {"get with an instance as field", [&] { return CDB_get(&o1, &o1, &value); }, CDB_INVALID},
        {"get with a field as owner", [&] { return CDB_get(&count, &count, &value); }, CDB_INVALID},
        {"get of a stale instance", [&] { return CDB_get(&stale, &count, &value); }, CDB_INVALID},
        {"get of a foreign instance", [&] { return CDB_get(&foreignInstance, &count, &value); }, CDB_INVALID},
        {"get of a foreign field", [&] { return CDB_get(&o1, &foreignField, &value); }, CDB_INVALID},
        {"get of a made-up owner", [&] { return CDB_get(&madeUp, &count, &value); }, CDB_INVALID},
        {"get of an element whose kind is out of range", [&] { return CDB_get(&oddKind, &count, &value); }, CDB_OK},
        {"set without value", [&] { return CDB_set(&o1, &count, nullptr); }, CDB_INVALID},
        {"set an instance field of a module", [&] { value = intValue(1); return CDB_set(&c, &count, &value); },
         CDB_INVALID},
        {"set a field of another module", [&] { value = intValue(1); return CDB_set(&gbl, &count, &value); },
         CDB_INVALID},
        {"set of a stale instance", [&] { value = intValue(1); return CDB_set(&stale, &count, &value); },
         CDB_INVALID},
        {"set of a foreign instance", [&] { value = intValue(1); return CDB_set(&foreignInstance, &count, &value); },
         CDB_INVALID},
        {"set a string without text", [&] { return CDB_set(&o1, &count, &noText); }, CDB_INVALID},
        {"set a stale reference", [&] { return CDB_set(&o1, &count, &staleRef); }, CDB_INVALID},
        {"set a foreign reference", [&] { return CDB_set(&o1, &count, &foreignRef); }, CDB_INVALID},
        {"set a made-up sequence", [&] { return CDB_set(&o1, &count, &madeUpSeq); }, CDB_INVALID},
        {"set an extern that is not a name", [&] { return CDB_set(&o1, &count, &badExtern); }, CDB_INVALID},
        {"bind count -1", [&] { return CDB_bind(-1, nine); }, CDB_INVALID},
        {"bind count 10", [&] { return CDB_bind(10, nine); }, CDB_INVALID},
        {"bind count INT_MAX", [&] { return CDB_bind(INT_MAX, nine); }, CDB_INVALID},
        {"bind without values", [&] { return CDB_bind(2, nullptr); }, CDB_INVALID},
        {"bind a stale reference", [&] { return CDB_bind(1, &staleRef); }, CDB_INVALID},
        {"bind a foreign reference", [&] { return CDB_bind(1, &foreignRef); }, CDB_INVALID},
        {"bind a string without text", [&] { return CDB_bind(1, &noText); }, CDB_INVALID},
        {"bind a made-up sequence", [&] { return CDB_bind(1, &madeUpSeq); }, CDB_INVALID},
        {"prop without a name", [&] { return CDB_prop(nullptr, &c, &o1, &value); }, CDB_INVALID},
        {"prop without out", [&] { return CDB_prop("Args", &c, &o1, nullptr); }, CDB_INVALID},
        {"prop without owner", [&] { return CDB_prop("Args", nullptr, &o1, &value); }, CDB_INVALID},
        {"prop without self", [&] { return CDB_prop("Args", &c, nullptr, &value); }, CDB_INVALID},
        {"prop for a field as self", [&] { return CDB_prop("Args", &c, &count, &value); }, CDB_INVALID},
        {"prop for a stale self", [&] { return CDB_prop("Bump", &c, &stale, &value); }, CDB_INVALID},
        {"prop of a foreign owner", [&] { return CDB_prop("Bump", &foreignModule, &o1, &value); }, CDB_INVALID},
        {"prop for a foreign self", [&] { return CDB_prop("Bump", &c, &foreignInstance, &value); }, CDB_INVALID},
        {"prop of a field that is not a property", [&] { return CDB_prop("count", &c, &o1, &value); },
         CDB_NOTFOUND},
        {"prop of the module's property on a field", [&] { return CDB_prop("Bump", &f, &o1, &value); },
         CDB_NOTFOUND},
        {"load a null stream", [&] { return CDB_load(nullptr, "x.cdb"); }, CDB_FAILURE},
        {"named load of null", [&] { return CDB_namedLoad(nullptr); }, CDB_FAILURE},
        {"named load of a missing file", [&] { return CDB_namedLoad("/nonexistent/x.cdb"); }, CDB_FAILURE},
        {"save to a null stream", [&] { return CDB_save(nullptr); }, CDB_FAILURE},
        {"named save to null", [&] { return CDB_namedSave(nullptr); }, CDB_FAILURE},
        {"named save to an empty path", [&] { return CDB_namedSave(""); }, CDB_FAILURE},
        {"named save into a missing folder", [&] { return CDB_namedSave("/nonexistent/x.cdb"); }, CDB_FAILURE},
        {"version of null", [&] { return CDB_getVersion(nullptr, version); }, CDB_FAILURE},
        {"version into null", [&] { return CDB_getVersion((kFixtures + "api.cdb").c_str(), nullptr); },
         CDB_FAILURE},
        {"version of a missing file", [&] { return CDB_getVersion("/nonexistent/x.cdb", version); }, CDB_FAILURE},
        {"a negative step limit", [&] { return CDB_setStepLimit(-5); }, CDB_INVALID},
        {"select a made-up handle", [&] { CDB_setHandle(reinterpret_cast<CDB_Handle>(&value)); return 0; }, 0},
        {"delete a made-up handle", [&] { CDB_delete(reinterpret_cast<CDB_Handle>(&value)); return 0; }, 0},
        {"describe into null", [&] { CDB_desc2Elem(o1.desc, nullptr); return 0; }, 0},
    };

    // Taken once, so every row is compared with the same text. A row that does change something
    // makes all later rows fail too; the first failure names the culprit.
    const std::string before = state();
    for (const Misuse &misuse : table) {
        // Selected anew for each row, so that no row depends on the selection left by the one
        // before.
        CDB_setHandle(homeDb);
        EXPECT_EQ(misuse.run(), misuse.status) << misuse.call;
        EXPECT_EQ(state(), before) << misuse.call;
    }
    // The out element was never written; a version line that cannot be read
    // is an empty text.
    EXPECT_STREQ(out.name, "untouched");
    // The buffer began as "untouched", so the empty text shows that a failed version call does
    // write to it, unlike the calls given an out element.
    EXPECT_STREQ(version, "");
}

// A description of a descriptor that names nothing here leaves the element
// as it was, apart from the descriptor.
TEST_F(MisuseTable, DescribingWhatIsNotThereFillsNothing) {
    for (CDB_Elem gone : {stale, foreignInstance, deletedInstance, madeUp}) {
        // The preset kind and name belong to no real element, and the descriptor starts at 0, so
        // the checks can tell the one part that is written from the two that are kept.
        CDB_Elem elem{-1, "<Unknown>", 0};
        CDB_desc2Elem(gone.desc, &elem);
        EXPECT_EQ(elem.kind, -1);
        EXPECT_STREQ(elem.name, "<Unknown>");
        EXPECT_EQ(elem.desc, gone.desc);
    }
}

// Without a current database, and with one that is not loaded, every call
// answers -6 (the counting ones 0, the loads and saves -1, getType -4) and
// the loaded database is untouched when it is selected again.
TEST_F(MisuseTable, CallsWithoutALoadedDatabase) {
    const std::string before = state();
    CDB_Handle fresh = CDB_create();
    // The cast gives both entries of the list the same type; a bare nullptr would not combine with
    // a handle here.
    for (CDB_Handle current : {CDB_Handle(nullptr), fresh}) {
        SCOPED_TRACE(current ? "not loaded" : "no current database");
        CDB_setHandle(current);
        bool none = current == nullptr;
        value = intValue(1);
        EXPECT_EQ(CDB_find("C", nullptr, &out), CDB_NOTLOADED);
        EXPECT_EQ(CDB_getType(&o1, &out), CDB_INVALID);
        EXPECT_EQ(CDB_scan(CDB_KIND_MODULE, nullptr), 0);
        EXPECT_EQ(CDB_next(CDB_KIND_MODULE, &out), 0);
        EXPECT_EQ(CDB_new("x", &c, &out), CDB_NOTLOADED);
        EXPECT_EQ(CDB_rem(&o1), CDB_NOTLOADED);
        EXPECT_EQ(CDB_get(&o1, &count, &value), CDB_NOTLOADED);
        EXPECT_EQ(CDB_set(&o1, &count, &value), CDB_NOTLOADED);
        EXPECT_EQ(CDB_prop("Args", &c, &o1, &value), CDB_NOTLOADED);
        // Binding needs a current database but not a loaded one. The final comparison also shows
        // that arguments bound in the fresh database do not replace those of the home one.
        EXPECT_EQ(CDB_bind(1, &value), none ? CDB_FAILURE : CDB_OK);
        // A real stream is passed, so the status can only come from the missing database or
        // content.
        EXPECT_EQ(CDB_save(stdout), none ? CDB_FAILURE : CDB_NOTLOADED);
        EXPECT_EQ(CDB_namedSave("/nonexistent/x.cdb"), none ? CDB_FAILURE : CDB_NOTLOADED);
        // Loads are tried only without a current database. With the fresh one selected, loading
        // the fixture would be a proper call and would end the unloaded state that this round
        // needs.
        if (none) {
            EXPECT_EQ(CDB_load(stdin, "x.cdb"), CDB_FAILURE);
            EXPECT_EQ(CDB_namedLoad((kFixtures + "api.cdb").c_str()), CDB_FAILURE);
        }
        // The level belongs to the database: SetUp set it to 0 in the home one, yet the fresh one
        // still reports its starting value.
        EXPECT_EQ(CDB_setDiagLevel(0), none ? 0 : 65535);   // the previous level
        // This call has no status to compare; it only has to return with null arguments and no
        // loaded database.
        CDB_argUpdate(nullptr, nullptr);
        CDB_desc2Elem(o1.desc, &out);
        EXPECT_STREQ(out.name, "untouched");
    }
    // The last round left this database selected, so it is deleted while current. The state call
    // below then selects the home one again.
    CDB_delete(fresh);
    EXPECT_EQ(state(), before);
}

} // namespace
