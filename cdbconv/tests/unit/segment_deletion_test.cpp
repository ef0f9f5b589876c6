// Converter unit tests, removed segments: every reference to a segment the
// user removed moves to a replacement first, in the script and in the new
// seed; the two forced MEM parameters take the first replacement even when
// their member tests refuse both, behind a guard in the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cdb.h"
#include "memory_rules.h"
#include "platform_support.h"

using namespace cdbconv;

namespace {

class SegmentDeletion : public ::testing::Test {
protected:
    void SetUp() override {
        CDB_init();
        std::string path = (std::filesystem::path(CDBCONV_FIXTURES) / "segment_deletion.cdb").string();
        ASSERT_EQ(CDB_namedLoad(path.c_str()), 0) << path;
    }
    void TearDown() override { CDB_exit(); }

    static CDB_Elem find(const char *name, CDB_Elem *scope = nullptr) {
        CDB_Elem out{};
        EXPECT_EQ(CDB_find(name, scope, &out), 0) << name;
        return out;
    }
    // The segment a reference field of `owner` names now.
    static std::string names(const char *owner, const char *fieldName) {
        CDB_Elem o = find(owner), module = o;
        if (o.kind == CDB_KIND_INSTANCE) CDB_getType(&o, &module);
        CDB_Elem f = find(fieldName, &module);
        CDB_Value v{};
        if (CDB_get(&o, &f, &v) != 0 || v.tag != CDB_TAG_REFERENCE) return "(no reference)";
        return v.sval;
    }
};

TEST_F(SegmentDeletion, ForcedParametersTakeTheFirstReplacementWhenBothAreRefused) {
    CDB_Elem gone = find("GONE");
    ScriptCapture script;
    ASSERT_TRUE(cdbconv::prepareSegmentDeletion(script.stream(), gone));
    EXPECT_EQ(script.text(),
              "if (orvane.MEM.SYSMEMSEG == prog.get(\"GONE\")) {\n"
              "    orvane.MEM.SYSMEMSEG = prog.get(\"CODE\");\n"
              "}\n\n"
              "if (orvane.MEM.LOADTRCINITSEG == prog.get(\"GONE\")) {\n"
              "    orvane.MEM.LOADTRCINITSEG = prog.get(\"CODE\");\n"
              "}\n\n"
              "orvane.MEM.BSSSEG = prog.get(\"DATA\");\n\n"
              "orvane.logUser.bufSeg = prog.get(\"CODE\");\n\n"
              "orvane.logUser.bufSeg = prog.get(\"DATA\");\n\n");
    // The new seed follows the script: the forced parameter that named the
    // segment now names the first replacement, the one that named another
    // keeps it, and a parameter that refused both stays as it was.
    EXPECT_EQ(names("MEM", "SYSMEMSEG"), "CODE");
    EXPECT_EQ(names("MEM", "LOADTRCINITSEG"), "DATA");
    EXPECT_EQ(names("MEM", "TEXTSEG"), "GONE");
    EXPECT_EQ(names("MEM", "BSSSEG"), "DATA");
    EXPECT_EQ(names("logUser", "bufSeg"), "DATA");
}

}  // namespace
