// Session layer tests: helpers shared by the tests of sessions, the checked
// write and generator runs. Everything goes through ucdb.h, gen.h, cdb.h and
// the runtime's trace facility.
#pragma once

#include "cdb.h"
#include "engine_support.h"
#include "gt.h"
#include "ucdb.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace sessiontest {

inline const std::string kFixtures = std::string(JCDB_FIXTURES) + "/";

// Trace lines printed while a Traces object lives (the hooks go back after).
class Traces {
public:
    explicit Traces(const char *mask) {
        text().clear();
        GT_Hooks hooks = {capture, nullptr, nullptr, capture};
        GT_setHooks(&hooks);
        GT_set(mask);
    }
    ~Traces() {
        GT_set("UC=,GN=,GD=");
        GT_setHooks(GT_engineHooks());
    }
    const std::string &lines() const { return text(); }

private:
    static std::string &text() {
        static std::string captured;
        return captured;
    }
    static int capture(const char *format, va_list args) {
        char buffer[4096];
        int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        text() += buffer;
        return n;
    }
};

// A value as a short text: "int 5", "float 5.000000", "str abc", ... (the
// engine tests' form).
using enginetest::show;

inline CDB_Value intValue(int i) {
    CDB_Value v{};
    v.tag = CDB_TAG_INTEGER;
    v.ival = i;
    return v;
}

inline CDB_Value textValue(int tag, const char *s) {
    CDB_Value v{};
    v.tag = tag;
    v.sval = s;
    return v;
}

// A session over a fixture, started and stopped with the layer.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { UCDB_init(); }
    void TearDown() override {
        for (UCDB_Session *s : sessions_) UCDB_delete(s);
        UCDB_exit();
    }

    // A new session (flags as JCDB_create takes them: 1 check, 2 error,
    // 4 level) with `fixture` loaded; the load status in *status.
    UCDB_Session *open(const char *fixture, int flags = 3, std::string *status = nullptr) {
        UCDB_Opts opts{};
        opts.check = int16_t(flags & 1);
        opts.error = int16_t((flags >> 1) & 1);
        opts.level = (flags >> 2) & 1;
        UCDB_Session *s = UCDB_create(&opts);
        EXPECT_NE(s, nullptr);
        sessions_.push_back(s);
        testing::internal::CaptureStderr();
        std::string loaded = UCDB_load(s, (kFixtures + fixture).c_str());
        testing::internal::GetCapturedStderr();
        if (status) *status = loaded;
        else EXPECT_EQ(loaded, "ok") << fixture;
        return s;
    }

    // The descriptor of a module (visible name) or of one of its instances.
    uint32_t desc(UCDB_Session *s, const char *module, const char *instance = nullptr) {
        CDB_Elem e{};
        EXPECT_EQ(UCDB_getElem(s, module, instance, &e), 1) << module << "." << (instance ? instance : "");
        return e.desc;
    }

    // The descriptor of a field by engine name, found in its module.
    uint32_t field(UCDB_Session *s, const char *module, const char *name) {
        CDB_Elem m{}, f{};
        UCDB_getElem(s, module, nullptr, &m);
        EXPECT_EQ(CDB_find(name, &m, &f), CDB_OK) << module << "." << name;
        return f.desc;
    }

    // "OWNER.FIELD" read through the session: an instance when `instance`
    // is given, the module otherwise.
    std::string read(UCDB_Session *s, const char *module, const char *instance, const char *name) {
        CDB_Value v{};
        UCDB_get(s, instance ? desc(s, module, instance) : desc(s, module), field(s, module, name), &v);
        return show(v);
    }

    std::string write(UCDB_Session *s, const char *module, const char *instance, const char *name, CDB_Value v) {
        uint32_t object = instance ? desc(s, module, instance) : desc(s, module);
        return UCDB_set(s, object, field(s, module, name), &v);
    }

private:
    std::vector<UCDB_Session *> sessions_;
};

}  // namespace sessiontest
