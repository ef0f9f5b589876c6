// Converter unit tests, user changes: fixture database and values.
#include "changes_support.h"

#include <filesystem>

// Puts one fixture database in the engine for the length of a test and looks up its elements and
// values. Initialisation comes before the load, and TearDown closes the engine again. A failed
// load is a fatal assertion, so googletest skips the test body. The lookups record a failure
// without stopping the test, and read() builds on field().
void LoadedDatabase::SetUp() {
    CDB_init();
    std::string path = (std::filesystem::path(CDBCONV_FIXTURES) / "changes_rules.cdb").string();
    ASSERT_EQ(CDB_namedLoad(path.c_str()), 0) << path;
}

void LoadedDatabase::TearDown() { CDB_exit(); }

CDB_Elem LoadedDatabase::module(const char *name) {
    CDB_Elem out{};
    EXPECT_EQ(CDB_find(name, nullptr, &out), 0) << name;
    EXPECT_EQ(out.kind, CDB_KIND_MODULE) << name;
    return out;
}

CDB_Elem LoadedDatabase::instance(const char *name) {
    CDB_Elem out{};
    EXPECT_EQ(CDB_find(name, nullptr, &out), 0) << name;
    EXPECT_EQ(out.kind, CDB_KIND_INSTANCE) << name;
    return out;
}

CDB_Elem LoadedDatabase::field(const CDB_Elem &owner, const char *name) {
    CDB_Elem scope = owner, out{};
    // Fields belong to a module, so an instance is first exchanged for its type, which then serves
    // as the scope. A module is used as it stands.
    if (owner.kind == CDB_KIND_INSTANCE) {
        EXPECT_EQ(CDB_getType(&scope, &scope), 0);
    }
    EXPECT_EQ(CDB_find(name, &scope, &out), 0) << name;
    return out;
}

CDB_Elem LoadedDatabase::owner(const std::string &name) {
    CDB_Elem out{};
    EXPECT_EQ(CDB_find(name.c_str(), nullptr, &out), 0) << name;
    return out;
}

CDB_Value LoadedDatabase::read(const CDB_Elem &owner, const char *fieldName) {
    // The engine takes pointers to modifiable elements, hence the copy of the const owner.
    CDB_Elem ownerElem = owner, fieldElem = field(owner, fieldName);
    CDB_Value value{};
    EXPECT_EQ(CDB_get(&ownerElem, &fieldElem, &value), 0);
    return value;
}

CDB_Value tagValue(int tag) {
    CDB_Value value{};
    value.tag = tag;
    return value;
}

CDB_Value integerValue(int number) {
    CDB_Value value = tagValue(CDB_TAG_INTEGER);
    value.ival = number;
    return value;
}

CDB_Value floatValue(float number) {
    CDB_Value value = tagValue(CDB_TAG_FLOAT);
    value.fval = number;
    return value;
}

CDB_Value textValue(int tag, const char *text) {
    CDB_Value value = tagValue(tag);
    value.sval = text;
    return value;
}
