// newconfig: driving the New Orvane Configuration dialog without a person —
// selecting a platform by name, and taking the documentation's screenshots.
// Works on the dialog's widgets through their object names (NewDialog.h).
#pragma once

#include <cstdio>
#include <string>

class GCT_NewDialog;

namespace newconfig {

// Selects the platform whose logical name is `name` (on whichever tab
// lists it) as a click does; false when no tab lists it. The dialog must
// have been filled (OnInitDialog).
bool SelectPlatform(GCT_NewDialog &dialog, const std::string &name);

// Writes every platform the filled dialog lists to `out`, one line each:
// name, family tab and folder, separated by tabs, tab by tab; and to `notes`
// the platform folders it left out ("not listed: FOLDER: why").
void ListPlatforms(GCT_NewDialog &dialog, std::FILE *out, std::FILE *notes);

// Shows the filled dialog, writes it to `folder`/newconfig.png, opens its
// folder dialog ("Browse Platforms..."), writes that to
// `folder`/folderdialog.png and cancels it. An empty text, or what went
// wrong.
std::string TakeScreenshots(GCT_NewDialog &dialog, const std::string &folder);

}  // namespace newconfig
