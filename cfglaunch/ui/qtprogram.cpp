// User-interface services: the Qt programs' shared helpers (see
// qtprogram.h). Touches the environment, Qt's event loop and the picture
// files it is asked to write.
#include "qtprogram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace cfgui::qt {
namespace {

bool isSet(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

}  // namespace

// Only the start is compared, so a list such as "xcb;offscreen" does not count as headless.
bool IsHeadless(const std::string &platform) {
    return platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0;
}

void ChooseProgramPlatform() {
    std::string platform;
    if (isSet("QT_QPA_PLATFORM")) platform = std::getenv("QT_QPA_PLATFORM");
    else if (isSet("WAYLAND_DISPLAY")) platform = isSet("DISPLAY") ? "wayland;xcb" : "wayland";
    else if (isSet("DISPLAY")) platform = "xcb";
    // DISPLAY alone gives "xcb;offscreen", nothing set gives plain "offscreen", and a value that
    // starts headless stays as it is.
    if (!IsHeadless(platform)) platform = platform.empty() ? "offscreen" : platform + ";offscreen";
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

bool WaitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit.
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        // This returns early when no events wait; the sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void Settle() {
    QElapsedTimer timer;
    timer.start();
    // Ends by its own clock after 300 ms, well inside WaitFor's default limit of 10000.
    WaitFor([&] { return timer.elapsed() > kSettleMs; });
}

bool IsShown(QWidget *window) {
    // windowHandle() is null until the widget has a native window, hence the test before
    // isExposed().
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

std::string SavePicture(QWidget *window, const std::string &file) {
    if (!window->grab().save(QString::fromStdString(file), "PNG")) return "cannot write " + file;
    return "";
}

}  // namespace cfgui::qt
