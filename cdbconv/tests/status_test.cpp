// Converter tests: the statuses of UPD_cdbupd2 keep the product's numbers
// (as C sees them too), the set the converter gives is exactly those, and
// each keeps the words the legacy update shows for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdbconv.h"
#include "cdbconv_status.h"

// Checks the converter's status numbers and texts against one table of expected values. The
// numbers come from an array built in a C source, so the test sees the values a C caller gets. The
// first test compares that array with the table entry by entry, the second asks UPD_isStatus about
// a whole range of numbers, and the third compares the texts.
extern "C" const int kStatusesSeenFromC[];
// The array is declared without a size, so sizeof cannot be used on it here and its length has to
// come from the C side.
extern "C" const int kStatusCountSeenFromC;

namespace {

struct StatusCase {
    int number;
    const char *text;
};

// The order matters as well as the content: it must match the array in statuses_c.c, where -2
// comes second. A new status goes into both at the same position.
const StatusCase kProductStatuses[] = {
    {0, "Internal error, possible bug"},
    {-2, "Out of memory"},
    {1, "Internal error, possible bug"},
    {3, "Error reading/writing configuration files"},
    {4, "Corrupt original application CDB file"},
    {20, "Old seed CDB not found"},
    {21, "Old seed CDB cannot be loaded"},
    {22, "Original app CDB not found"},
    {23, "App CDB cannot be loaded"},
    {24, "New CDB seed cannot be found"},
    {25, "New CDB seed cannot be loaded"},
    {26, "CDB has incorrect version string"},
    {27, "Seed and app versions don't match"},
    {28, "App CDB is ORVANE 5.x CDB"},
    {29, "TCF file already exists"},
    {30, "Cannot open TCF file"},
    {31, "Cannot open configuration file"},
    {32, "App file doesn't have extension"},
    {33, "Quarn execution failed"},
    {34, "Seed CDB not supported"},
    {35, "Required parameter is missing"},
    {36, "Internal error, possible bug"},
};

TEST(Statuses, HaveTheProductsNumbersSeenFromC) {
    std::vector<int> expected, seen(kStatusesSeenFromC, kStatusesSeenFromC + kStatusCountSeenFromC);
    for (const StatusCase &status : kProductStatuses) expected.push_back(status.number);
    EXPECT_EQ(seen, expected);
}

TEST(Statuses, TheConverterGivesTheseAndNoOthers) {
    // The range reaches past both ends of the table, so the gaps are probed too: -1, 2 and 5 to 19
    // must be refused.
    for (int number = -50; number <= 100; number++) {
        bool product = false;
        for (const StatusCase &status : kProductStatuses) product |= status.number == number;
        EXPECT_EQ(UPD_isStatus(number), product) << number;
    }
}

TEST(Statuses, EachKeepsItsWords) {
    for (const StatusCase &status : kProductStatuses)
        EXPECT_EQ(std::string(UPD_statusText(status.number)), status.text) << status.number;
    // Numbers that are no status get the same words as 0, 1 and 36, so the text alone does not
    // tell them apart.
    EXPECT_EQ(std::string(UPD_statusText(37)), "Internal error, possible bug");
    EXPECT_EQ(std::string(UPD_statusText(-1)), "Internal error, possible bug");
}

}  // namespace
