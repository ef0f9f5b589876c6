// Engine tests (internal): every allocation of a load, a named load, an
// instance creation, a store, a cell computation and a property call fails
// in turn (once, and from that point on). Each call ends with its documented
// status, the database is then either as before or as after a clean call and
// takes further work, and once it is deleted the engine holds exactly the
// memory it held before it was made.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "../robust_dump.h"
#include "eval.h"
#include "gs.h"
#include "memory.h"

namespace {

using namespace enginetest;

const char *const kDatabase =
    "//# oom.cdb 1.00\n"
    "class Named { prop Label :: \"item\" }\n"
    "type C {\n"
    "  isa Named\n"
    "  global total :: 0\n"
    "  global first :: new(C)\n"
    "  inst v :: 1\n"
    "  inst w :: = .v + 1\n"
    "  inst s :: \"text\"\n"
    "  inst x :: @ext\n"
    "  inst q :: {1, \"two\", @three}\n"
    "  inst made :: nil\n"
    "  prop Make :: (.made = new(C), .total += 1, $a = new(C), remove($a), .made)\n"
    "  prop Count :: ($a = 0, scan ($b; C) { $a += 1 }, $a)\n"
    "}\n"
    "object o1 :: C { }\n"
    "object o2 :: C { param v :: 5 param s :: \"other\" }\n";

// How a call may end: the statuses it may return, and whether the database
// is then exactly as before or as after the call without failures. `prepare`
// looks up what the call needs before failures are switched on, and gives
// back the call.
using Call = std::function<int()>;
struct Operation {
    const char *name;
    std::function<Call()> prepare;
    std::vector<int> statuses;
    bool wholeOrNothing;
};

class EngineOom : public ::testing::Test {
protected:
    size_t baseline = 0;
    std::string path;

    void SetUp() override {
        cdb::memSetBlockPerAllocation(true);   // so that every allocation can fail
        CDB_init();
        path = ::testing::TempDir() + "engine_oom.cdb";
        FILE *file = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs(kDatabase, file);
        std::fclose(file);
        baseline = GS_size();
    }
    void TearDown() override {
        GS_failAfter(-1, 0);
        CDB_exit();
        cdb::memSetBlockPerAllocation(false);
        std::remove(path.c_str());
    }

    static CDB_Elem element(const char *name, CDB_Elem *scope = nullptr) {
        CDB_Elem out{};
        CDB_find(name, scope, &out);
        return out;
    }
    static int loadText() {
        std::string text = kDatabase;
        FILE *stream = fmemopen(text.data(), text.size(), "r");
        int status = CDB_load(stream, "oom.cdb");
        std::fclose(stream);
        return status;
    }

    std::vector<Operation> operations() {
        return {
            {"load", [] { return Call(loadText); }, {0, -1}, true},
            {"named load", [this] { return Call([this] { return CDB_namedLoad(path.c_str()); }); }, {0, -1}, true},
            {"new",
             [] {
                 CDB_Elem c = element("C");
                 return Call([c]() mutable {
                     CDB_Elem out{};
                     return CDB_new("fresh", &c, &out);
                 });
             },
             {0, CDB_NOMEMORY}, true},
            {"set a string",
             [] {
                 CDB_Elem c = element("C"), o1 = element("o1"), s = element("s", &c);
                 return Call([o1, s]() mutable {
                     CDB_Value text = textValue(CDB_TAG_STRING, "a text never seen");
                     return CDB_set(&o1, &s, &text);
                 });
             },
             {0, CDB_NOMEMORY}, true},
            {"set an extern",
             [] {
                 CDB_Elem c = element("C"), o1 = element("o1"), x = element("x", &c);
                 return Call([o1, x]() mutable {
                     CDB_Value name = textValue(CDB_TAG_EXTERN, "_neverSeen");
                     return CDB_set(&o1, &x, &name);
                 });
             },
             {0, CDB_NOMEMORY}, true},
            {"bind",
             [] {
                 return Call([] {
                     CDB_Value args[2] = {textValue(CDB_TAG_STRING, "bound text"),
                                          textValue(CDB_TAG_EXTERN, "_arg")};
                     return CDB_bind(2, args);
                 });
             },
             {0, CDB_NOMEMORY}, false},
            // An instance's cells are made when it is first read.
            {"get an instance field",
             [] {
                 CDB_Elem c = element("C"), o2 = element("o2"), v = element("v", &c);
                 return Call([o2, v]() mutable {
                     CDB_Value out{};
                     return CDB_get(&o2, &v, &out);
                 });
             },
             {0, CDB_NOMEMORY}, false},
            {"get",
             [] {
                 CDB_Elem c = element("C"), first = element("first", &c);
                 return Call([c, first]() mutable {
                     CDB_Value out{};
                     return CDB_get(&c, &first, &out);
                 });
             },
             {0}, false},
            {"prop",
             [] {
                 CDB_Elem c = element("C"), o1 = element("o1");
                 return Call([c, o1]() mutable {
                     CDB_Value out{};
                     return CDB_prop("Make", &c, &o1, &out);
                 });
             },
             {0}, false},
        };
    }

    // A fresh database, loaded unless the operation is the load; a dump taken
    // before the operation runs with allocation `after` (and `count` more)
    // failing. False once a run met no injected failure. Names made by "new"
    // count from 0 in every round, so that rounds compare.
    bool round(const Operation &op, long after, long count, std::string *reference = nullptr) {
        CDB_Handle db = CDB_create();
        if (!db) return true;   // the test switches injection on only after this
        CDB_setHandle(db);
        CDB_setDiagLevel(0);
        cdb::gNewCounter = 0;
        bool loads = std::string(op.name).find("load") != std::string::npos;
        if (!loads) {
            EXPECT_EQ(loadText(), 0);
        }
        // Reading computes cells, so operations that read are not dumped first.
        std::string before = loads || !op.wholeOrNothing ? "" : dumpDatabase(false);

        Call call = op.prepare();
        GS_failAfter(after, count);
        int status = 0;
        std::string messages = stderrOf([&] { status = call(); });
        long injected = GS_failuresInjected();
        GS_failAfter(-1, 0);

        bool documented = false;
        for (int allowed : op.statuses) documented |= status == allowed;
        EXPECT_TRUE(documented) << op.name << " returned " << status << " with failure " << after;
        if (loads && status != 0) {
            EXPECT_NE(messages, "") << op.name << " failed silently at " << after;
            EXPECT_EQ(loadText(), 0) << "no load after a failed " << op.name;
        }
        std::string now = dumpDatabase(false);
        if (reference && injected == 0) *reference = now;
        if (op.wholeOrNothing && reference && !reference->empty() && !(loads && status != 0)) {
            EXPECT_TRUE(now == before || now == *reference) << op.name << " half done at " << after << ":\n" << now;
        }
        // Further work goes on: an instance is made, scripts walk every instance.
        CDB_Elem c = element("C"), made{}, o1 = element("o1");
        EXPECT_EQ(CDB_new("afterwards", &c, &made), 0) << op.name << " at " << after;
        CDB_Value counted{};
        EXPECT_EQ(CDB_prop("Count", &c, &o1, &counted), 0);
        EXPECT_EQ(counted.tag, CDB_TAG_INTEGER) << op.name << " at " << after;
        CDB_delete(db);
        return injected != 0;
    }
};

TEST_F(EngineOom, EveryAllocationFailsOnceAndFromThereOn) {
    for (const Operation &op : operations()) {
        std::string reference;
        round(op, -1, 0, &reference);   // the database after a clean call
        EXPECT_EQ(GS_size(), baseline) << op.name << " without failures";
        for (long count : {1L, -1L}) {
            long after = 0;
            while (round(op, after, count, &reference)) {
                EXPECT_EQ(GS_size(), baseline) << op.name << " failing at " << after << " (count " << count << ")";
                ++after;
            }
            EXPECT_EQ(GS_size(), baseline) << op.name;
            EXPECT_GT(after, 0) << op.name << " allocates nothing?";
        }
    }
}

} // namespace
