// Device identification: from the seed name and the application's GBL values
// to the device name, its catalog, the warnings printed on the way, the kept
// chip type of the 8xxx seed and the new seed path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device.h"
#include "platform_parts.h"
#include "platform_support.h"

using namespace cdbconv;

namespace {

// The warnings are kept whole, with their line ends, because the tests compare standard output
// exactly. This one is expected for k33xx and k8xxx when neither field yields a device, which
// includes a CHIPTYPE of "custom" with no subtype beside it, and fields of the wrong type.
const std::string kW1 =
    "Warning: GBL.CHIPTYPE or GBL.DSPSUBTYPE not found. The application database might be too old or "
    "corrupted\n";
// Expected for k86xx and k36xx, which do not fall back on the subtype.
const std::string kW2 = "Warning: GBL.CHIPTYPE not found. The application database might be too old or corrupted\n";
// Expected for k8x7x and k8977 when the chip type does not settle the device and the subtype is
// missing too.
const std::string kW3 =
    "Warning: GBL.DSPSUBTYPE not found. The application database might be too old or corrupted\n";

struct DeviceCase {
    const char *seed;
    std::string gbl;       // the application's GBL
    const char *device;    // expected device name
    const char *catalog;   // expected catalog
    std::string printed;   // expected standard output
    // Null also means that the flag keptOriginalChipType must be false.
    const char *original;  // expected kept chip type (null: none)
    const char *newSeed;   // expected new seed file in the installation's cdb folder
};

// The temporary string lives until the end of the full expression, so the pointer handed to
// gblText stays valid during the call.
std::string chip(const char *type) { return gblText({(std::string("CHIPTYPE :: \"") + type + "\"").c_str()}); }
// The number is written without quotes, so a row can give an integer such as 3342 or a float such
// as 3342.75 or 1e20. A null type leaves CHIPTYPE out altogether. The field texts are named
// variables because gblText gets pointers into them.
std::string subtype(const char *type, const char *number) {
    std::string subtypeField = std::string("DSPSUBTYPE :: ") + number;
    if (type == nullptr) return gblText({subtypeField.c_str()});
    std::string chipField = std::string("CHIPTYPE :: \"") + type + "\"";
    return gblText({chipField.c_str(), subtypeField.c_str()});
}
std::string onlySubtype(const char *number) { return subtype(nullptr, number); }
const std::string kNoGbl = gblText({});
// This GBL has a field, but neither of the two that identify the device.
const std::string kEmptyGbl = gblText({"MIPS :: 100"});

// Catalog names shared by many rows. They are easily mistaken for the quoted seed names, which
// look alike.
const char *const k3344 = "kor.catalog.k3344";
const char *const k8444 = "kor.catalog.k8444";

// Chip type and subtype are not interchangeable. For k8977 a chip type "8944" stays 8944 and leads
// to k8xxx.cdb, while a subtype 8944 becomes 8977 and leads to k8x7x.cdb. A float subtype loses
// its fraction: for k8xxx, 8044.9 counts as 8044 and gives 8047. The chip type is kept only for
// 8977, 8077 and 8079, so k8xxx with subtype 8977 gives device 8947 and keeps "8977".
std::vector<DeviceCase> deviceCases() {
    return {
        // Families with one device, whatever GBL says.
        {"k95xx", chip("9577"), "9579", "kor.catalog.k9544", "", nullptr, "k95xx.cdb"},
        {"k95xx", kNoGbl, "9579", "kor.catalog.k9544", "", nullptr, "k95xx.cdb"},
        {"k33ulka7374", chip("3374PG2_2"), "7374", k3344, "", nullptr, "k33ulka7374.cdb"},
        {"k33ulka7374pg2", kNoGbl, "7374", k3344, "", nullptr, "k33ulka7374.cdb"},
        {"k3349", kNoGbl, "3349", k3344, "", nullptr, "k3349.cdb"},
        {"k3387", chip("3349"), "3387", k3344, "", nullptr, "k3387.cdb"},

        // k33xx: chip type with the PG renamings, else the subtype.
        {"k33xx", chip("3374PG1_2"), "3374v1_2", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", chip("3374PG2_0"), "3374v2_0", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", chip("3374PG2_1"), "3374v2_1", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", chip("3374PG2_2"), "3374v2_2", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", chip("3374PG3_0"), "3374PG3_0", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", subtype("custom", "3342"), "3342", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", subtype("other", "3374"), "3374", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", subtype("other", "3349"), "3374", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", onlySubtype("3342.75"), "3342", k3344, "", nullptr, "k33xx.cdb"},
        {"k33xx", chip("custom"), "3374", k3344, kW1, nullptr, "k33xx.cdb"},
        {"k33xx", gblText({"CHIPTYPE :: 3342", "DSPSUBTYPE :: \"3342\""}), "3374", k3344, kW1, nullptr,
         "k33xx.cdb"},

        // k8xxx: devices the new seed knows by their base device keep the chip type.
        {"k8xxx", chip("8977"), "8947", k8444, "", "8977", "k8xxx.cdb"},
        {"k8xxx", chip("8077"), "8047", k8444, "", "8077", "k8xxx.cdb"},
        {"k8xxx", chip("8079"), "8047", k8444, "", "8079", "k8xxx.cdb"},
        {"k8xxx", chip("8944"), "8944", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", chip("EB874"), "EB874", "", "", nullptr, "k8xxx.cdb"},
        {"k8xxx", subtype("custom", "8944"), "8947", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", subtype("other", "8644"), "8947", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", onlySubtype("8044"), "8047", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", onlySubtype("8044.9"), "8047", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", onlySubtype("8977"), "8947", k8444, "", "8977", "k8xxx.cdb"},
        {"k8xxx", onlySubtype("8079"), "8047", k8444, "", "8079", "k8xxx.cdb"},
        {"k8xxx", onlySubtype("8713"), "8713", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8xxx", onlySubtype("-12"), "-12", "", "", nullptr, "k8xxx.cdb"},
        {"k8xxx", onlySubtype("1e20"), "8947", k8444, kW1, nullptr, "k8xxx.cdb"},
        {"k8xxx", kNoGbl, "8947", k8444, kW1, nullptr, "k8xxx.cdb"},

        // k86xx and k36xx: the chip type or the family's device.
        {"k86xx", kEmptyGbl, "8678", k8444, kW2, nullptr, "k86xx.cdb"},
        {"k86xx", chip("custom"), "8678", k8444, "", nullptr, "k86xx.cdb"},
        {"k86xx", chip("8672"), "8672", k8444, "", nullptr, "k86xx.cdb"},
        {"k86xx", chip("EN8672"), "EN8672", k8444, "", nullptr, "k86xx.cdb"},
        {"k36xx", kNoGbl, "3647", "kor.catalog.k3644", kW2, nullptr, "k36xx.cdb"},
        {"k36xx", chip("other"), "3647", "kor.catalog.k3644", "", nullptr, "k36xx.cdb"},
        {"k36xx", chip("3678"), "3678", "kor.catalog.k3644", "", nullptr, "k36xx.cdb"},
        {"k36xx", chip("EB874"), "EB874", "", "", nullptr, "k36xx.cdb"},

        // k8x7x: the chip type other than EB874, else the subtype.
        {"k8x7x", subtype("EB874", "8077"), "8077", k8444, "", nullptr, "k8x7x.cdb"},
        {"k8x7x", chip("EB874"), "8977", k8444, kW3, nullptr, "k8x7x.cdb"},
        {"k8x7x", chip("8071"), "8071", k8444, "", nullptr, "k8x7x.cdb"},
        {"k8x7x", subtype("custom", "8944"), "8944", k8444, "", nullptr, "k8x7x.cdb"},

        // k8977: as k8x7x with two subtypes mapped; the device picks the family seed.
        {"k8977", chip("8944"), "8944", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8977", chip("8045"), "8045", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8977", chip("8977"), "8977", k8444, "", nullptr, "k8x7x.cdb"},
        {"k8977", subtype("custom", "8944"), "8977", k8444, "", nullptr, "k8x7x.cdb"},
        {"k8977", subtype("EB874", "8044"), "8077", k8444, "", nullptr, "k8x7x.cdb"},
        {"k8977", onlySubtype("8043"), "8043", k8444, "", nullptr, "k8xxx.cdb"},
        {"k8977", kNoGbl, "8977", k8444, kW3, nullptr, "k8x7x.cdb"},

        // The longest chip type that fits the device name.
        {"k86xx", chip("8672ABCDEFGHIJKLMNO"), "8672ABCDEFGHIJKLMNO", k8444, "", nullptr, "k86xx.cdb"},
    };
}

// The order of the two calls matters: deviceName fills in the device, and newSeedPath reads it to
// choose the family seed of k8977. The catalog is then looked up from the same device name.
TEST(DeviceName, SeedAndGblGiveDeviceCatalogAndWarnings) {
    for (const DeviceCase &c : deviceCases()) {
        SCOPED_TRACE(std::string(c.seed) + " with\n" + c.gbl);
        // The database has to stay loaded while deviceName reads GBL from it, so it lives as long
        // as the row.
        LoadedApplication app(c.gbl);
        ASSERT_TRUE(app.loaded());
        Conversion conv;
        startConversion(conv, c.seed);
        // Neither status starts at 0, so a call that did not run cannot pass for a success.
        int status = -1, seedStatus = -1;
        // Both calls run inside the capture, so newSeedPath is held to printing nothing of its
        // own.
        std::string printed = printedBy([&] {
            status = cdbconv::deviceName(conv);
            seedStatus = cdbconv::newSeedPath(conv);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(seedStatus, 0);
        EXPECT_STREQ(conv.deviceName, c.device);
        EXPECT_STREQ(cdbconv::catalogName(conv.deviceName), c.catalog);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(conv.keptOriginalChipType, c.original != nullptr);
        // EXPECT_STREQ accepts two null pointers as equal and null against a text as different, so
        // rows without a kept chip type require the pointer to be unset.
        EXPECT_STREQ(conv.originalChipType.get(), c.original);
        EXPECT_STREQ(conv.newSeed.get(), (std::string("/prod/packages/kor/orvane/config/cdb/") + c.newSeed).c_str());
    }
}

// Seeds no row names, and chip types that do not fit the device name, stop
// the conversion with 34 and leave no device behind.
TEST(DeviceName, RefusesUnsupportedSeedsAndOverlongChipTypes) {
    struct Refusal {
        const char *seed;
        std::string gbl;
        std::string printed;
    };
    // The limit is sharp: "8672ABCDEFGHIJKLMNO" has 19 characters and is accepted in the table
    // above, while the same text with a P added has 20 and is refused here. This line is printed
    // first and the line about the seed follows it.
    const std::string tooLong = "Error: GBL.CHIPTYPE is longer than 19 characters.\n";
    // Seed names are matched with their case and without stray endings: "K95XX", "k95xxb" and the
    // shortened "k33ulka737" are all refused, though "k33ulka7374pg2" is accepted above. With a
    // supported seed, the chip type alone causes the refusal.
    const std::vector<Refusal> refusals = {
        {"k54xx", chip("5416"), "Error: k54xx CDB is not supported.\n"},
        {"k95xxb", kNoGbl, "Error: k95xxb CDB is not supported.\n"},
        {"k33ulka737", kNoGbl, "Error: k33ulka737 CDB is not supported.\n"},
        {"K95XX", kNoGbl, "Error: K95XX CDB is not supported.\n"},
        {"", kNoGbl, "Error:  CDB is not supported.\n"},
        {"k33xx", chip("3374PG2_2-revision-B"), tooLong + "Error: k33xx CDB is not supported.\n"},
        {"k8xxx", chip("89770000000000000000000000000000000000"), tooLong + "Error: k8xxx CDB is not supported.\n"},
        {"k86xx", chip("8672ABCDEFGHIJKLMNOP"), tooLong + "Error: k86xx CDB is not supported.\n"},
        {"k8x7x", chip("8077 rev. 2 (early samples)"), tooLong + "Error: k8x7x CDB is not supported.\n"},
        {"k8977", chip("8977 rev. 2 (early samples)"), tooLong + "Error: k8977 CDB is not supported.\n"},
        {"k36xx", chip(std::string(300, '3').c_str()), tooLong + "Error: k36xx CDB is not supported.\n"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(std::string(r.seed) + " with\n" + r.gbl);
        LoadedApplication app(r.gbl);
        ASSERT_TRUE(app.loaded());
        Conversion conv;
        startConversion(conv, r.seed);
        // Starts at the success value, so the test passes only if the call really returns 34.
        int status = 0;
        std::string printed = printedBy([&] { status = cdbconv::deviceName(conv); });
        EXPECT_EQ(status, 34);
        EXPECT_EQ(printed, r.printed);
        // One refused chip type begins with 8977, which k8xxx would keep if it stood alone. The
        // refusal must come before anything is kept.
        EXPECT_FALSE(conv.keptOriginalChipType);
    }
}

// A chip type too long for the device name is harmless where the device does
// not come from it.
TEST(DeviceName, OverlongChipTypeOfAFixedDeviceFamilyIsIgnored) {
    // The chip type has 28 characters, well over the limit of 19, but k3349 names its device
    // without asking GBL.
    LoadedApplication app(chip("3349 with a long description"));
    ASSERT_TRUE(app.loaded());
    Conversion conv;
    startConversion(conv, "k3349");
    // The empty output matters as much as the status: not even the message about the length may
    // appear.
    EXPECT_EQ(printedBy([&] { EXPECT_EQ(cdbconv::deviceName(conv), 0); }), "");
    EXPECT_STREQ(conv.deviceName, "3349");
}

// How much of the name is needed differs by family: "9" alone finds a catalog, "3" and "7" do not,
// and "36" does. The EN prefix counts only with a matching number behind it, so "EN8672" is found
// and "EN9" is not. No match gives an empty text, not null, and case matters.
TEST(Catalog, FirstMatchingBeginningOfTheDeviceName) {
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"9579", "kor.catalog.k9544"}, {"9", "kor.catalog.k9544"},   {"8947", "kor.catalog.k8444"},
        {"86", "kor.catalog.k8444"},   {"3374v2_2", k3344},          {"3349", k3344},
        {"3647", "kor.catalog.k3644"}, {"36", "kor.catalog.k3644"},  {"7374", k3344},
        {"3205", k3344},               {"EN8672", k8444},            {"EN9", ""},
        {"EN", ""},                    {"3", ""},                    {"3478", ""},
        {"7", ""},                     {"", ""},                     {"en86", ""},
    };
    for (const auto &[device, catalog] : cases) EXPECT_STREQ(cdbconv::catalogName(device), catalog) << device;
}

// No database is loaded, because the path depends only on the seed and the device name. For k8977
// the device picks the family seed, which then replaces the seed in the path. For other seeds
// familySeed stays empty, and "k33ulka7374pg2_rev3" is cut to k33ulka7374.
TEST(NewSeedPath, FamilySeedOnlyForTheBoardSeed) {
    struct SeedCase {
        const char *seed, *device, *familySeed, *path;
    };
    const std::vector<SeedCase> cases = {
        {"k8977", "8944", "k8xxx", "/prod/packages/kor/orvane/config/cdb/k8xxx.cdb"},
        {"k8977", "8047", "k8xxx", "/prod/packages/kor/orvane/config/cdb/k8xxx.cdb"},
        {"k8977", "8977", "k8x7x", "/prod/packages/kor/orvane/config/cdb/k8x7x.cdb"},
        {"k8977", "89", "k8x7x", "/prod/packages/kor/orvane/config/cdb/k8x7x.cdb"},
        {"k8xxx", "8944", "", "/prod/packages/kor/orvane/config/cdb/k8xxx.cdb"},
        {"k33ulka7374pg2_rev3", "7374", "", "/prod/packages/kor/orvane/config/cdb/k33ulka7374.cdb"},
        {"k33ulka7374", "7374", "", "/prod/packages/kor/orvane/config/cdb/k33ulka7374.cdb"},
    };
    for (const SeedCase &c : cases) {
        Conversion conv;
        startConversion(conv, c.seed);
        // Takes the place of deviceName, which would need a loaded GBL. snprintf is bounded by the
        // size of the field and ends the text with a zero.
        std::snprintf(conv.deviceName, sizeof conv.deviceName, "%s", c.device);
        // The path is read below, so a failed call ends the test here.
        ASSERT_EQ(cdbconv::newSeedPath(conv), 0);
        EXPECT_STREQ(conv.familySeed, c.familySeed) << c.seed << " " << c.device;
        EXPECT_STREQ(conv.newSeed.get(), c.path);
    }
}

}  // namespace
