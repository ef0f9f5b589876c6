// User-interface services: what the tool set's Qt programs (newconfig,
// cfgedit) share: choosing Qt's platform before the application is made,
// telling a platform nobody can see, and waiting for windows to come up
// for the documentation's pictures. Touches the environment and Qt only.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace cfgui::qt {

// Platforms on which nobody can see or answer a window ("offscreen",
// "minimal").
bool IsHeadless(const std::string &platform);
// Sets QT_QPA_PLATFORM for a program's QApplication: what the environment
// names (or the display's platform), with "offscreen" behind it, so that a
// display that cannot be reached gives a headless application, which the
// program can report, instead of Qt ending it.
void ChooseProgramPlatform();

// How long the pictures wait for a window to come up; a display that never
// shows it fails the run instead of hanging it.
inline constexpr int kWindowWaitMs = 10000;
// Time given to a shown window to finish painting and laying out.
inline constexpr int kSettleMs = 300;

// Runs Qt's events until `done` holds (true) or `ms` have passed (false).
bool WaitFor(const std::function<bool()> &done, int ms = kWindowWaitMs);
// Runs Qt's events for kSettleMs.
void Settle();
// True when the window is shown and exposed on the display.
bool IsShown(QWidget *window);
// Writes the window's picture as a PNG file; "" or "cannot write FILE".
std::string SavePicture(QWidget *window, const std::string &file);

}  // namespace cfgui::qt
