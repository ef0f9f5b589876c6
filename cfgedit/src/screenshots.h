// Editor, widgets layer: the documentation's pictures. Shows the window
// with a task chosen, then a refused edit, and writes both as PNG files.
// Changes nothing on disk but the two pictures.
#pragma once

#include <string>

namespace cfgedit {

class MainWindow;

// Writes DIR/cfgedit.png and DIR/cfgedit-refusal.png; "" or what failed.
std::string TakeScreenshots(MainWindow &window, const std::string &folder);

}  // namespace cfgedit
