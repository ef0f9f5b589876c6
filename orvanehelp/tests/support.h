// Help registration control tests: readers of registry keys and values, and
// a sample plug-in description. Scratch folders with their own registry
// (ORVANE_REGISTRY never names the user's), files and bounded program runs
// come from the shared test support (testutil.h).
#ifndef ORVANEHELP_TEST_SUPPORT_H
#define ORVANEHELP_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "orvreg.h"
#include "testutil.h"
#include "tlx_registry.h"

namespace helptest {

// The values of root\path, one "name=text" or "name=dword:N" each, in the
// order the registry keeps them; {"<missing>"} when the key does not exist.
std::vector<std::string> Values(HKEY root, const std::string &path);
// The names of the subkeys of root\path; {"<missing>"} when it does not exist.
std::vector<std::string> SubKeys(HKEY root, const std::string &path);
bool KeyExists(HKEY root, const std::string &path);
// Sets a text value, creating the key.
void SetText(HKEY root, const std::string &path, const char *name, const std::string &text);

// Whether text is a time stamp "month-day-year hour:minute:second" with
// numbers in their ranges and no leading zeros.
bool IsInstallTime(const std::string &text);

// CLSIDs of the test descriptions.
extern const char kClsid[];
extern const char kCommandClsid[];

// A command tool description with every part present and valid: key
// "Probe Tool", families "VQ900K95XX;VQ900K36XX".
TLXRegistry::CommandToolRegistration FullDescription();

}  // namespace helptest

#endif
