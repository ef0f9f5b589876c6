// newconfig: driving the New Orvane Configuration dialog without a person —
// selecting a platform by name, and taking the documentation's screenshots.
// Works on the dialog's widgets through their object names (NewDialog.h).
#pragma once

#include <string>

class GCT_NewDialog;

namespace newconfig {

// Selects the platform whose logical name is `name` (on whichever tab
// lists it) as a click does; false when no tab lists it. The dialog must
// have been filled (OnInitDialog).
bool SelectPlatform(GCT_NewDialog &dialog, const std::string &name);

// Shows the filled dialog, writes it to `folder`/newconfig.png, opens its
// folder dialog ("Browse Platforms..."), writes that to
// `folder`/folderdialog.png and cancels it. An empty text, or what went
// wrong.
std::string TakeScreenshots(GCT_NewDialog &dialog, const std::string &folder);

}  // namespace newconfig
