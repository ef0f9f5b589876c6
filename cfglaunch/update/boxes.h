// User-interface library, update part: the two kinds of message box that
// Update and Extension show (internal). Caption "Config", OK button. And
// the collection of what they said, for the migration report.
#pragma once

#include <string>
#include <vector>

#include "uiservices.h"

namespace cfgupd {

// A plain box: no icon.
inline void PlainBox(const std::string &text) { cfgui::MessageBox(nullptr, text.c_str(), nullptr, cfgui::MB_OK); }

// A box with the error icon.
inline void ErrorBox(const std::string &text) {
    cfgui::MessageBox(nullptr, text.c_str(), nullptr, cfgui::MB_OK | cfgui::MB_ICONERROR);
}

// Collects the text of every box shown while it lives into `texts`.
class CollectBoxes {
public:
    explicit CollectBoxes(std::vector<std::string> &texts) { cfgui::CollectMessages(&texts); }
    ~CollectBoxes() { cfgui::CollectMessages(nullptr); }
    CollectBoxes(const CollectBoxes &) = delete;
    CollectBoxes &operator=(const CollectBoxes &) = delete;
};

}  // namespace cfgupd
