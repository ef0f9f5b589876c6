// Session layer tests for interactive editors: the change watcher (what an
// operation kept, side effects included, and nothing of what it undid),
// settling what "Create" and "Delete" recorded with UCDB_check, the
// problems of a whole database, and the generator's validation alone.
#include "session_support.h"

#include "gen.h"

#include <string>
#include <vector>

using namespace sessiontest;

namespace {

// Every change the watcher was told of, as "OBJECT.FIELD: OLD -> NEW".
struct Watched {
    std::vector<std::string> lines;

    // A static function, so it can be passed as a plain callback; `data` is the Watched given to
    // UCDB_watch. The names and values are turned into text at once, so nothing is kept that
    // points into the engine.
    static void record(void *data, const CDB_Elem *object, const CDB_Elem *field, const CDB_Value *oldValue,
                       const CDB_Value *newValue) {
        static_cast<Watched *>(data)->lines.push_back(std::string(object->name) + "." + field->name + ": " +
                                                      show(*oldValue) + " -> " + show(*newValue));
    }
};

using Lines = std::vector<std::string>;

class EditingTest : public SessionTest {
protected:
    // The flags are those of JCDB_create: 3 is `check` (1) plus `error` (2). The watcher is set
    // after the load, so whatever the load itself changes is not in the lines.
    UCDB_Session *watched(const char *fixture, int flags = 3) {
        UCDB_Session *s = open(fixture, flags);
        UCDB_watch(s, Watched::record, &watched_);
        return s;
    }
    // Hands over the lines and empties the list, so each expectation covers only what happened
    // since the last call.
    Lines take() {
        Lines taken = watched_.lines;
        watched_.lines.clear();
        return taken;
    }

    // The sessions keep its address as callback data. One test lets two sessions report to it.
    Watched watched_;
};

TEST_F(EditingTest, WatcherSeesWhatAWriteKeeps) {
    UCDB_Session *s = watched("session.cdb");
    EXPECT_EQ(write(s, "GBL", nullptr, "CLOCK", intValue(50)), "ok");
    EXPECT_EQ(take(), (Lines{"GBL.CLOCK: int 100 -> int 50", "GBL.PERIOD: int 10 -> int 20"}))
        << "the write and its side effect, oldest first";

    EXPECT_EQ(write(s, "GBL", nullptr, "COUNT", intValue(6)), "ok");
    EXPECT_EQ(take(), (Lines{"GBL.COUNT: int 5 -> int 6"})) << "a write without Set";
    EXPECT_EQ(write(s, "GBL", nullptr, "COUNT", intValue(6)), "ok");
    EXPECT_EQ(take(), Lines{}) << "an equal value changes nothing";

    // A "Set" that refuses after changing something: the text comes back
    // and what it changed stays, so the watcher hears of it.
    EXPECT_EQ(write(s, "GBL", nullptr, "CLOCK", intValue(0)), "The clock needs a positive rate");
    // CLOCK is missing because the refused write left it at 50. PERIOD starts from 20, the side
    // effect of the first write, and not from the 10 of the fixture.
    EXPECT_EQ(take(), (Lines{"GBL.PERIOD: int 20 -> int 0"}));
    EXPECT_EQ(read(s, "GBL", nullptr, "PERIOD"), "int 0");
}

TEST_F(EditingTest, WatcherHearsNothingOfWhatIsUndone) {
    UCDB_Session *s = watched("session.cdb");
    // A reference is written with its tag, descriptor and name filled in.
    CDB_Value code{};
    code.tag = CDB_TAG_REFERENCE;
    code.desc = desc(s, "MEM", "CODE0");
    code.sval = "CODE0";
    // Two ways to be refused follow. The member test and the enumeration fail after the value was
    // stored and undone, while FROZEN is refused before anything is stored. The watcher must stay
    // silent for both, so it may be told only once the outcome is known.
    EXPECT_EQ(write(s, "TSK", "TSK_idle", "stackSeg", code),
              "Reference constraint violation: TSK::TSK_idle.stackSeg.MemberTest(CODE0) failed");
    EXPECT_EQ(write(s, "GBL", nullptr, "MODE", intValue(3)),
              "Illegal enumeration value: GBL.MODE set to a value outside the range \"1,2,4\"");
    EXPECT_EQ(write(s, "GBL", nullptr, "FROZEN", intValue(4)), "Can't modify read-only field");
    EXPECT_EQ(take(), Lines{});

    // With `error` off the violation stays, and so the watcher is told.
    UCDB_Session *w = open("session.cdb", 1);
    // Watchers belong to a session, so the new one needs its own call even though it reports to
    // the same list.
    UCDB_watch(w, Watched::record, &watched_);
    EXPECT_EQ(write(w, "GBL", nullptr, "MODE", intValue(3)),
              "Warning: Illegal enumeration value: GBL.MODE set to a value outside the range \"1,2,4\"");
    EXPECT_EQ(take(), (Lines{"GBL.MODE: int 1 -> int 3"}));

    // A null function removes the watcher, whatever the data pointer is. The write of 2 that
    // follows is legal and does change MODE, so silence can come only from the removal.
    UCDB_watch(w, nullptr, &watched_);
    EXPECT_EQ(write(w, "GBL", nullptr, "MODE", intValue(2)), "ok");
    EXPECT_EQ(take(), Lines{}) << "a removed watcher hears nothing";
}

TEST_F(EditingTest, CheckSettlesWhatCreateAndDeleteRecorded) {
    UCDB_Session *s = watched("session.cdb");
    // Unlike a write, creating an instance does not settle its changes: they wait for UCDB_check,
    // which then reports them to the watcher.
    EXPECT_STREQ(UCDB_new(s, "EXTRA0", "MEM"), "ok");
    EXPECT_EQ(take(), Lines{}) << "kept on the stack until checked";
    EXPECT_STREQ(UCDB_check(s), "ok");
    EXPECT_EQ(take(), (Lines{"EXTRA0.len: int 0 -> int 16", "MEM.COUNT: int 2 -> int 3"}));
    EXPECT_STREQ(UCDB_check(s), "ok");
    EXPECT_EQ(take(), Lines{}) << "the stack is empty once checked";

    // The watcher is told of field changes and not of the removal itself, so the count going from
    // 3 to 2 is the only line.
    EXPECT_STREQ(UCDB_remove(s, "EXTRA0"), "ok");
    EXPECT_STREQ(UCDB_check(s), "ok");
    EXPECT_EQ(take(), (Lines{"MEM.COUNT: int 3 -> int 2"}));

    // The text of a refusing "Delete" comes back as the status. It recorded nothing, so the check
    // that follows has nothing to settle.
    EXPECT_STREQ(UCDB_remove(s, "DATA0"), "DATA0 holds the stack");
    EXPECT_STREQ(UCDB_check(s), "ok");
    EXPECT_EQ(take(), Lines{});
    EXPECT_STREQ(UCDB_check(nullptr), "invalid parameters passed to UCDB_check()");
}

// The counterpart of Watched for UCDB_problems, which passes a message instead of an old and a new
// value.
struct Found {
    std::vector<std::string> lines;
    static void record(void *data, const CDB_Elem *object, const CDB_Elem *field, const char *message) {
        static_cast<Found *>(data)->lines.push_back(std::string(object->name) + "." + field->name + ": " + message);
    }
};

TEST_F(EditingTest, ProblemsOfTheWholeDatabase) {
    std::string status;
    // A violation in the file does not stop the load: the session is usable and the status carries
    // just one of the five problems found below.
    UCDB_Session *s = open("problems.cdb", 3, &status);
    EXPECT_EQ(status, "Reference constraint violation: TSK::T1.stackSeg.MemberTest(CODE0) failed");
    Found found;
    EXPECT_EQ(UCDB_problems(s, Found::record, &found), 5);
    EXPECT_EQ(found.lines,
              (Lines{"MEM.STACKSEG: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG",
                     "T1.stackSeg: Reference constraint violation: TSK::T1.stackSeg.MemberTest(CODE0) failed",
                     "T3.stackSeg: Reference constraint violation: TSK::T3.stackSeg.MemberTest(CODE0) failed",
                     "MEM.MODE: Illegal enumeration value: MEM.MODE set to a value outside the range \"1,2\"",
                     "ODD0.space: Illegal enumeration value: ODD0.space set to a value outside the range "
                     "\"code,data\""}))
        << "every violation, nil values and hidden modules left out";
    EXPECT_EQ(UCDB_problems(s, nullptr, nullptr), 5) << "counted without a callback";

    // With `error` off the same five are found; only the text changes, by its "Warning: " prefix.
    // The list is emptied first because record() appends.
    UCDB_Session *warn = open("problems.cdb", 1, &status);
    found.lines.clear();
    EXPECT_EQ(UCDB_problems(warn, Found::record, &found), 5);
    EXPECT_EQ(found.lines.front(),
              "MEM.STACKSEG: Warning: Reference constraint violation: CODE0 is an illegal value for MEM.STACKSEG");

    UCDB_Session *unchecked = open("problems.cdb", 0, &status);
    EXPECT_EQ(UCDB_problems(unchecked, nullptr, nullptr), 0) << "no checks, no problems";
    EXPECT_EQ(UCDB_problems(nullptr, nullptr, nullptr), 0);

    // The fixture of the other tests holds one violation of its own: NONE is 1, and its range has
    // no members.
    UCDB_Session *other = open("session.cdb");
    found.lines.clear();
    EXPECT_EQ(UCDB_problems(other, Found::record, &found), 1);
    EXPECT_EQ(found.lines, (Lines{"GBL.NONE: Illegal enumeration value: GBL.NONE set to a value outside the range "
                                  "\",,,\""}))
        << "a range of commas alone accepts nothing";
}

TEST_F(EditingTest, ValidationAloneReportsEveryInstance) {
    UCDB_Session *s = open("gen.cdb", 0);   // its fields have no "Writable": stored unchecked
    // ASSERT_EQ works here because the lambda returns nothing; a failure leaves the lambda, not
    // the test.
    auto put = [&](const char *module, const char *instance, const char *text) {
        CDB_Value v = textValue(CDB_TAG_STRING, text);
        ASSERT_EQ(write(s, module, instance, "msg", v), "ok");
    };
    struct Lines2 {
        Lines lines;
        static void record(void *data, const CDB_Elem *instance, const char *line) {
            static_cast<Lines2 *>(data)->lines.push_back(std::string(instance->name) + "|" + line);
        }
    } got;
    // Run before any message is stored, to show that the unchanged fixture validates without a
    // complaint. A line reported here would also spoil the comparison of got.lines below.
    EXPECT_EQ(GEN_validate(Lines2::record, &got), 0);
    std::string big(1100, 'x');   // beyond what GEN_config would write: reported all the same
    // The stored text is used as a format: %s becomes the instance name and %% a single percent
    // sign, giving "V1: bad (100%)". The first V1 in the expected line comes from record().
    put("VAL", "V1", "%s: bad (100%%)");
    put("VAL", "V2", big.c_str());
    // This text begins with "ok" and goes on; it adds neither a line nor to the count of 2.
    put("OTHER", "O1", "ok, but more");
    // GEN_validate takes no session argument, so the session it is to work on is selected first.
    UCDB_select(s);
    EXPECT_EQ(GEN_validate(Lines2::record, &got), 2);
    EXPECT_EQ(got.lines, (Lines{"V1|V1: bad (100%)", "V2|" + big}));
    // Without a callback the complaints are still counted.
    EXPECT_EQ(GEN_validate(nullptr, nullptr), 2);
}

}  // namespace
