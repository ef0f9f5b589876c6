// New-configuration dialog tests: the QApplication, platform fixtures and
// bounded waits.
#include "dialogs.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
// Holds the QApplication only when SetUpTestSuite made it. If one already existed this stays null,
// and the tear-down deletes nothing.
QApplication *application = nullptr;
}  // namespace

void QtTest::SetUpTestSuite() {
    // QApplication keeps references to argc and argv for its whole life, so these are static to
    // outlast this call.
    static int argc = 1;
    static char name[] = "cfglaunch_dialog_tests";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) application = new QApplication(argc, argv);
}

void QtTest::TearDownTestSuite() {
    delete application;
    application = nullptr;
}

void writePlatform(const fs::path &folder, const std::string &name, const std::string &key,
                   const std::string &description) {
    writeFile(folder / "platform.tci", "/*\n *  A test platform.\n */\n// !NAME! " + name +
                                           "\n/* !DESCRIPTION " + key + "! " + description +
                                           " */\nvar params = {};\n");
}

bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms at
    // 0.
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
