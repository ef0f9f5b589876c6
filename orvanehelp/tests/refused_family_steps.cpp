// Help registration control tests: the standard family order with a third
// family whose name is longer than the registry allows for a key, so that
// registering it fails after the first two families are written.
#include "help_families.h"

namespace orvanehelp {

std::vector<HelpFamilyStep> HelpFamilySteps() {
    std::vector<HelpFamilyStep> steps = StandardHelpFamilySteps();
    steps[2].family = std::string(300, 'R');
    return steps;
}

}  // namespace orvanehelp
