// User-interface library, update part: the two kinds of message box that
// Update and Extension show (internal). Caption "Config", OK button.
#pragma once

#include <string>

#include "uiservices.h"

namespace cfgupd {

// A plain box: no icon.
inline void PlainBox(const std::string &text) { cfgui::MessageBox(nullptr, text.c_str(), nullptr, cfgui::MB_OK); }

// A box with the error icon.
inline void ErrorBox(const std::string &text) {
    cfgui::MessageBox(nullptr, text.c_str(), nullptr, cfgui::MB_OK | cfgui::MB_ICONERROR);
}

}  // namespace cfgupd
