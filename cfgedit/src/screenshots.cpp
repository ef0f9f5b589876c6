// Editor, widgets layer: screenshots for the documentation (see
// screenshots.h). Drives the window as a user would.
#include "screenshots.h"

#include "document.h"
#include "fieldtable.h"
#include "mainwindow.h"
#include "objecttree.h"
#include "qtprogram.h"

namespace cfgedit {
namespace {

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
    if (!cfgui::qt::WaitFor([&] { return cfgui::qt::IsShown(&window); }))
        return "the window did not come up";
    window.goTo(task, stack);
    cfgui::qt::Settle();
    std::string problem = cfgui::qt::SavePicture(&window, folder + "/cfgedit.png");
    if (!problem.empty()) return problem;
    // A code segment as the task's stack: the session refuses it.
    window.editValue(task, stack, "FLASHA");
    cfgui::qt::Settle();
    return cfgui::qt::SavePicture(&window, folder + "/cfgedit-refusal.png");
}

}  // namespace cfgedit
