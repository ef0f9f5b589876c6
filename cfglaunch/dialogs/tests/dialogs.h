// New-configuration dialog tests: the QApplication the widgets need (on the
// offscreen platform support.cpp sets), platform folders written as small
// fixtures, and bounded waits for Qt's background work.
#pragma once

#include <QApplication>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

// A test whose widgets need a QApplication: made for each suite and
// deleted after it (which also lets Qt release its fonts).
class QtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};

// Writes folder/platform.tci naming itself `name` with family key `key`
// and the description `description`.
void writePlatform(const fs::path &folder, const std::string &name, const std::string &key,
                   const std::string &description);

// Runs Qt's events until `done` holds or `ms` milliseconds have passed;
// whether it held.
bool waitFor(const std::function<bool()> &done, int ms = 10000);
