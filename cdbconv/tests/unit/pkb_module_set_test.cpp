// The chip-support module set: PKB and every module contained in it, round
// by round, with containment cycles and a full table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkb_module_set.h"
#include "pkb_support.h"

using namespace cdbconv;

namespace {

// The names are gathered in index order, so comparing the vector checks the order in which modules
// entered the set as well as which ones did.
std::vector<std::string> namesOf(const PkbModuleSet &set) {
    std::vector<std::string> names;
    for (int i = 0; i < set.size(); i++) names.push_back(set.name(i));
    return names;
}

TEST(PkbModuleSet, HoldsPkbAndWhatIsContainedInIt) {
    using Names = std::vector<std::string>;
    // Each text is a whole database, and names is the set in its expected order. In the chain case
    // QDMA stands before EDMA in the text, yet EDMA enters first because PKB itself contains it;
    // QDMA follows through EDMA, and XBUS through QDMA.
    const struct {
        const char *what;
        std::string text;
        Names names;
    } cases[] = {
        {"no PKB module", "type ADC { prop IsContainedIn :: GBL }\ntype GBL { global X :: 1 }", {}},
        {"PKB names an instance", "type ADC { prop IsContainedIn :: PKB }\nobject PKB :: ADC {}", {}},
        {"PKB alone", "type PKB { prop Visible :: 0 }", {"PKB"}},
        {"direct members in database order",
         "type TIMER { prop IsContainedIn :: PKB }\ntype GBL { global X :: 1 }\n"
         "type PKB { prop Visible :: 0 }\ntype ADC { prop IsContainedIn :: PKB }",
         {"PKB", "TIMER", "ADC"}},
        {"members of members, one round later",
         "type QDMA { prop IsContainedIn :: EDMA }\ntype EDMA { prop IsContainedIn :: PKB }\n"
         "type PKB { prop Visible :: 0 }\ntype XBUS { prop IsContainedIn :: QDMA }",
         {"PKB", "EDMA", "QDMA", "XBUS"}},
        {"a cycle through PKB ends",
         "type PKB { prop IsContainedIn :: ADC }\ntype ADC { prop IsContainedIn :: PKB }", {"PKB", "ADC"}},
        {"answers that are not references",
         "type PKB { prop Visible :: 0 }\ntype ADC { prop IsContainedIn :: \"PKB\" }\n"
         "type DMA { prop IsContainedIn :: 1 + \"x\" }\ntype MCBSP { prop IsContainedIn :: pkb }",
         {"PKB"}},
    };
    for (const auto &c : cases) {
        // build() takes no argument, so the database has to be loaded by db before the call.
        PkbDb db(c.text);
        PkbModuleSet set;
        EXPECT_TRUE(set.build()) << c.what;
        EXPECT_EQ(namesOf(set), c.names) << c.what;
        for (const std::string &name : c.names) EXPECT_TRUE(set.contains(name.c_str())) << c.what;
        EXPECT_FALSE(set.contains("GBL")) << c.what;
    }
}

TEST(PkbModuleSet, KeepsTheFirstNamesWhenTheTableIsFull) {
    std::string text = "type PKB { prop Visible :: 0 }\n";
    // PKB takes index 0, so M0 lands at 1 and M101 at 102, the last slot: the limit is 103 names.
    // The loop makes M0 to M107, so M102 is the first left out, and build() reports the overflow
    // as false while keeping what fitted.
    for (int i = 0; i < kMaxPkbModules + 5; i++)
        text += "type M" + std::to_string(i) + " { prop IsContainedIn :: PKB }\n";
    PkbDb db(text);
    PkbModuleSet set;
    EXPECT_FALSE(set.build());
    EXPECT_EQ(set.size(), kMaxPkbModules);
    EXPECT_STREQ(set.name(kMaxPkbModules - 1), "M101");
    EXPECT_FALSE(set.contains("M102"));

    // a rebuild starts afresh
    EXPECT_FALSE(set.build());
    EXPECT_EQ(set.size(), kMaxPkbModules);
}

}  // namespace
