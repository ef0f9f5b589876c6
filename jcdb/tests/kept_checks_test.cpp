// Checks that keep the member tests' results between writes: every write
// that can change a result is seen, whether it is the checked value, a field
// of the object it references, a side effect of "Set", an instance made under
// a name a test looks up, or a removal. Each step is a write or an operation
// and the text it gives; the program sets ORVANE_UCDB_CHECK_KEPT before any
// check, so every check is also compared with running every test.
#include "session_support.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace sessiontest;

namespace {

const int kCompareEveryCheck = setenv("ORVANE_UCDB_CHECK_KEPT", "1", 1);

constexpr int kCheck = 1, kStrict = 3;

struct Step {
    const char *module;     // a write of module.instance.field; "new"/"remove": an operation
    const char *instance;
    const char *field;
    CDB_Value value;
    const char *status;
};

CDB_Value ref(const char *name) { return textValue(CDB_TAG_REFERENCE, name); }

struct Case {
    const char *name;
    int flags;
    std::vector<Step> steps;
    std::vector<std::pair<std::string, std::string>> after;   // "module.instance.field", value
};

#define VIOLATION(obj, field, value) "Reference constraint violation: LOG::" obj "." field ".MemberTest(" value ") failed"

const std::vector<Case> kCases = {
    {"AWriteToTheReferencedSegment", kStrict,
     {{"MEM", "DATA0", "len", intValue(16), VIOLATION("LOG_a", "bufSeg", "DATA0")},
      {"MEM", "DATA0", "len", intValue(32), "ok"}},
     {{"MEM.DATA0.len", "int 32"}}},
    {"ASideEffectOfSetOnTheObject", kStrict,
     {{"LOG", "LOG_b", "bufLen", intValue(256), VIOLATION("LOG_b", "bufSeg", "DATA0")},
      {"LOG", "LOG_b", "bufLen", intValue(128), "ok"}},
     {{"LOG.LOG_b.bufLen", "int 128"}}},
    {"ANameThatAppears", kStrict,
     {{"new", "LIMIT", "MEM", {}, "ok"},
      {"MEM", "LIMIT", "len", intValue(100), VIOLATION("LOG_a", "guard", "DATA1")},
      {"MEM", "LIMIT", "len", intValue(64), "ok"}},
     {{"MEM.LIMIT.len", "int 64"}}},
    {"ARemovalForgetsTheName", kStrict,
     {{"new", "LIMIT", "MEM", {}, "ok"},
      {"MEM", "LIMIT", "len", intValue(64), "ok"},
      {"remove", "LIMIT", nullptr, {}, "ok"},
      {"MEM", "DATA1", "len", intValue(1), "ok"}},
     {{"MEM.DATA1.len", "int 1"}}},
    {"ANewInstanceIsChecked", kStrict,
     {{"new", "LOG_c", "LOG", {}, "ok"},
      {"LOG", "LOG_c", "bufLen", intValue(200), VIOLATION("LOG_c", "bufSeg", "DATA0")}},
     {{"LOG.LOG_c.bufLen", "int 32"}}},
    {"AWarningStaysTheFirstViolation", kCheck,
     {{"LOG", "LOG_b", "bufSeg", ref("CODE0"), "Warning: " VIOLATION("LOG_b", "bufSeg", "CODE0")},
      {"MEM", "DATA1", "len", intValue(65), "Warning: " VIOLATION("LOG_b", "bufSeg", "CODE0")},
      {"LOG", "LOG_a", "bufSeg", ref("CODE0"), "Warning: " VIOLATION("LOG_a", "bufSeg", "CODE0")},
      {"LOG", "LOG_a", "bufSeg", ref("DATA0"), "Warning: " VIOLATION("LOG_b", "bufSeg", "CODE0")},
      {"LOG", "LOG_b", "bufSeg", ref("DATA1"), "ok"}},
     {{"LOG.LOG_b.bufSeg", "ref DATA1"}}},
};

class KeptChecks : public SessionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(KeptChecks, EveryWriteThatMattersIsSeen) {
    const Case &c = GetParam();
    UCDB_Session *s = open("kept_checks.cdb", c.flags);
    int n = 0;
    for (const Step &step : c.steps) {
        std::string what = std::string(c.name) + " step " + std::to_string(++n);
        std::string module = step.module;
        if (module == "new") {
            EXPECT_STREQ(UCDB_new(s, step.instance, step.field), "ok") << what;
            EXPECT_STREQ(UCDB_check(s), step.status) << what;
        } else if (module == "remove") {
            EXPECT_STREQ(UCDB_remove(s, step.instance), "ok") << what;
            EXPECT_STREQ(UCDB_check(s), step.status) << what;
        } else {
            CDB_Value value = step.value;
            if (value.tag == CDB_TAG_REFERENCE) value.desc = desc(s, "MEM", value.sval);
            EXPECT_EQ(write(s, step.module, step.instance, step.field, value), step.status) << what;
        }
    }
    for (const auto &[where, value] : c.after) {
        size_t first = where.find('.'), second = where.find('.', first + 1);
        std::string module = where.substr(0, first), instance = where.substr(first + 1, second - first - 1);
        EXPECT_EQ(read(s, module.c_str(), instance.c_str(), where.substr(second + 1).c_str()), value) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptChecks, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
