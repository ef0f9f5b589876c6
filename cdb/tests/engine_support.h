// Engine tests: helpers shared by the tests of the model, the evaluator and
// the interface. Everything goes through cdb.h and libcdb.so.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb.h"

namespace enginetest {

inline const std::string kFixtures = std::string(CDB_FIXTURES) + "/engine/";

// Loads a .cdb text through CDB_load on an fmemopen stream, named "t.cdb".
// The load messages are returned through `messages` when asked for.
inline int loadText(const std::string &text, std::string *messages = nullptr) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    int status = CDB_load(stream, "t.cdb");
    std::string captured = testing::internal::GetCapturedStderr();
    if (messages) *messages = captured;
    std::fclose(stream);
    return status;
}

// Loads a fixture of fixtures/engine/ by name.
inline int loadFixture(const std::string &name, std::string *messages = nullptr) {
    testing::internal::CaptureStderr();
    int status = CDB_namedLoad((kFixtures + name).c_str());
    std::string captured = testing::internal::GetCapturedStderr();
    if (messages) *messages = captured;
    return status;
}

// A value as a short text: "int 5", "float 3.500000", "str abc",
// "extern sym", "ref NAME", "seq", "nil", "err".
inline std::string show(const CDB_Value &v) {
    char buffer[64];
    switch (v.tag) {
    case CDB_TAG_ERR: return "err";
    case CDB_TAG_INTEGER: return "int " + std::to_string(v.ival);
    case CDB_TAG_FLOAT: std::snprintf(buffer, sizeof buffer, "float %f", double(v.fval)); return buffer;
    case CDB_TAG_EXTERN: return std::string("extern ") + (v.sval ? v.sval : "(null)");
    case CDB_TAG_NIL: return "nil";
    case CDB_TAG_REFERENCE: return std::string("ref ") + (v.sval ? v.sval : "(null)");
    case CDB_TAG_SEQUENCE: return "seq";
    case CDB_TAG_STRING: return std::string("str ") + (v.sval ? v.sval : "(null)");
    default: return "tag " + std::to_string(v.tag);
    }
}

// Runs `body` with standard error (or output) captured; returns the text.
template <typename F> std::string stderrOf(F body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}
template <typename F> std::string stdoutOf(F body) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A fixture with the engine started and helpers over the current database.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { CDB_init(); }
    void TearDown() override { CDB_exit(); }

    CDB_Elem find(const char *name, const CDB_Elem *scope = nullptr) {
        CDB_Elem out{};
        EXPECT_EQ(CDB_find(name, const_cast<CDB_Elem *>(scope), &out), 0) << name;
        return out;
    }

    // The module of an element: itself, or an instance's type.
    CDB_Elem moduleOf(CDB_Elem element) {
        if (element.kind != CDB_KIND_INSTANCE) return element;
        CDB_Elem module{};
        EXPECT_EQ(CDB_getType(&element, &module), 0);
        return module;
    }

    // OWNER.FIELD through CDB_get.
    CDB_Value get(const char *owner, const char *field) {
        CDB_Elem ownerElem = find(owner);
        CDB_Elem module = moduleOf(ownerElem);
        CDB_Elem fieldElem = find(field, &module);
        CDB_Value value{};
        EXPECT_EQ(CDB_get(&ownerElem, &fieldElem, &value), 0) << owner << "." << field;
        return value;
    }

    void set(const char *owner, const char *field, CDB_Value value) {
        CDB_Elem ownerElem = find(owner);
        CDB_Elem module = moduleOf(ownerElem);
        CDB_Elem fieldElem = find(field, &module);
        EXPECT_EQ(CDB_set(&ownerElem, &fieldElem, &value), 0) << owner << "." << field;
    }

    // Property `name` of OWNER's module (or OWNER itself) computed for SELF
    // (default: OWNER).
    CDB_Value prop(const char *name, const char *owner, const char *self = nullptr) {
        CDB_Elem ownerElem = moduleOf(find(owner));
        CDB_Elem selfElem = find(self ? self : owner);
        CDB_Value value{};
        EXPECT_EQ(CDB_prop(name, &ownerElem, &selfElem, &value), 0) << name;
        return value;
    }

    // The names a scan of `kind` delivers, each followed by a blank.
    std::string scanNames(int kind, const CDB_Elem *scope = nullptr) {
        std::string names;
        CDB_scan(kind, const_cast<CDB_Elem *>(scope));
        CDB_Elem out{};
        while (CDB_next(kind, &out) > 0) names += std::string(out.name) + " ";
        return names;
    }
};

inline CDB_Value intValue(int i) {
    CDB_Value v{};
    v.tag = CDB_TAG_INTEGER;
    v.ival = i;
    return v;
}
inline CDB_Value textValue(int tag, const char *text) {
    CDB_Value v{};
    v.tag = tag;
    v.sval = text;
    return v;
}

} // namespace enginetest
