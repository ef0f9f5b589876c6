// User-interface library, services layer: the Qt side (real message boxes,
// the busy cursor, the foreground window). Used by msgbox.cpp and
// cursor code only; the rest of the library goes through uiservices.h.
#pragma once

#include <string>

class QApplication;
class QWidget;

namespace cfgui::qt {

// The host's QApplication, or one made now when `mayCreate` and a display
// is named (see uiservices.h); null when there is none.
QApplication *Application(bool mayCreate);
// True when boxes can be shown to a person: a QApplication runs (made on
// demand) on a platform other than "offscreen" or "minimal".
bool DisplayReady();
// A real, modal Qt message box; returns the button that closed it.
int ShowBox(QWidget *owner, const char *text, const char *caption, unsigned style);
// Context help for a person: a box under `caption` with the note (may be
// null), the topic and the help file's name, and the help file's text
// (its first kHelpShown bytes) to read in the box.
void ShowHelp(unsigned topic, const std::string &helpFile, const char *caption, const char *note);

}  // namespace cfgui::qt
