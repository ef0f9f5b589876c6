// User-interface library, dialogs: the QApplication the dialogs' widgets
// need. Internal to the library.
#pragma once

class QApplication;

namespace cfgdlg {

// The host's QApplication; without one, one made for the display the
// environment names, or else on the "offscreen" platform (widgets then work
// for code and tests, though nobody sees them). Null when the host runs a
// QCoreApplication, which cannot carry widgets.
QApplication *WidgetApplication();

}  // namespace cfgdlg
