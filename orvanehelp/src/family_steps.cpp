// Help registration control: the families this library registers — the six
// of the string table, in their standard order.
#include "help_families.h"

namespace orvanehelp {

std::vector<HelpFamilyStep> HelpFamilySteps() { return StandardHelpFamilySteps(); }

}  // namespace orvanehelp
