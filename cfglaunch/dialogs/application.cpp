// User-interface library, dialogs: finds or makes the QApplication the
// dialogs need. Touches Qt's application object only.
#include "application.h"

#include <QApplication>

#include "qtdisplay.h"
#include "runtimedir.h"

namespace cfgdlg {

QApplication *WidgetApplication() {
    if (QCoreApplication::instance()) return qobject_cast<QApplication *>(QCoreApplication::instance());
    if (QApplication *app = cfgui::qt::Application(true)) return app;
    // Qt keeps argc and argv for the application's lifetime: static storage.
    static char program[] = "CfgLaunch";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char *argv[] = {program, platformOption, platform, nullptr};
    static int argc = 3;
    // Made once for the rest of the process, as a host's own would be.
    static QApplication *made = (cfgui::PrepareQtRuntimeFolder(), new QApplication(argc, argv));
    return made;
}

}  // namespace cfgdlg
