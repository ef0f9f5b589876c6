// Converter unit tests, user changes: a loaded fixture database for the
// length of one test, and values to hand to the rules.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cdb.h"

// Loads cdbconv/tests/fixtures/changes_rules.cdb into the engine for one test.
class LoadedDatabase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Elements of the loaded database; the test fails when one is missing.
    CDB_Elem module(const char *name);
    CDB_Elem instance(const char *name);
    CDB_Elem field(const CDB_Elem &owner, const char *name);
    // A module or an instance.
    CDB_Elem owner(const std::string &name);
    CDB_Value read(const CDB_Elem &owner, const char *fieldName);
};

// Values as the engine hands them out.
CDB_Value tagValue(int tag);
CDB_Value integerValue(int number);
CDB_Value floatValue(float number);
CDB_Value textValue(int tag, const char *text);
