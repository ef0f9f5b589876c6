// Converter unit tests, user changes: a loaded fixture database for the
// length of one test, and a text stream whose text can be read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cdb.h"
#include "text_stream.h"

// Loads cdbconv/tests/fixtures/<name> into the engine for one test.
class LoadedDatabase : public ::testing::Test {
protected:
    explicit LoadedDatabase(const char *fixtureName = "changes_rules.cdb") : name_(fixtureName) {}
    void SetUp() override;
    void TearDown() override;

    // Elements of the loaded database; the test fails when one is missing.
    CDB_Elem module(const char *name);
    CDB_Elem instance(const char *name);
    CDB_Elem field(const CDB_Elem &owner, const char *name);
    // The element an owner of "MODULE", "INSTANCE" or "MODULE.FIELD" names.
    CDB_Elem owner(const std::string &name);
    CDB_Value read(const CDB_Elem &owner, const char *fieldName);

private:
    const char *name_;
};

// A text stream over memory.
class MemoryStream {
public:
    MemoryStream();
    ~MemoryStream();
    TextStream &stream() { return stream_; }
    std::string text();

private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *file_;
    TextStream stream_;
};

CDB_Value integerValue(int number);
CDB_Value floatValue(float number);
CDB_Value textValue(int tag, const char *text);
CDB_Value tagValue(int tag);
