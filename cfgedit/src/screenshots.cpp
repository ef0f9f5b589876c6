// Editor, widgets layer: screenshots for the documentation (see
// screenshots.h). Drives the window as a user would.
#include "screenshots.h"

#include "document.h"
#include "fieldtable.h"
#include "mainwindow.h"
#include "objecttree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTableView>
#include <QThread>
#include <QWindow>

#include <functional>

namespace cfgedit {
namespace {

// How long the window may take to come up; a display that never shows it
// fails the run instead of hanging it.
constexpr int kWaitMs = 10000;
// Time given to a shown window to finish painting and laying out.
constexpr int kSettleMs = 300;

bool waitFor(const std::function<bool()> &done, int ms = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void settle() {
    QElapsedTimer timer;
    timer.start();
    waitFor([&] { return timer.elapsed() > kSettleMs; });
}

std::string save(QWidget *window, const std::string &file) {
    if (!window->grab().save(QString::fromStdString(file), "PNG")) return "cannot write " + file;
    return "";
}

// The first instance of a module with a field of that name, and the field.
bool findField(MainWindow &w, const QString &module, const QString &fieldName, uint32_t &object, uint32_t &field) {
    Document &d = w.document();
    for (const Entry &m : d.modules()) {
        if (m.name != module) continue;
        for (const Entry &i : d.instances(m.desc))
            for (const FieldInfo &f : d.fields(i.desc))
                if (f.name == fieldName) {
                    object = i.desc;
                    field = f.desc;
                    return true;
                }
    }
    return false;
}

}  // namespace

std::string TakeScreenshots(MainWindow &window, const std::string &folder) {
    uint32_t task = 0, stack = 0;
    if (!findField(window, "TSK", "stackMemSeg", task, stack)) return "the database has no task with a stackMemSeg";
    window.show();
    if (!waitFor([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }))
        return "the window did not come up";
    window.goTo(task, stack);
    settle();
    std::string problem = save(&window, folder + "/cfgedit.png");
    if (!problem.empty()) return problem;
    // A code segment as the task's stack: the session refuses it.
    window.editValue(task, stack, "FLASHA");
    settle();
    return save(&window, folder + "/cfgedit-refusal.png");
}

}  // namespace cfgedit
