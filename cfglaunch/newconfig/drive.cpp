// newconfig: selects platforms by name and takes screenshots of the dialog
// and its folder dialog. Touches the dialog's widgets and writes the two
// PNG files it is asked for.
#include "drive.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTabBar>
#include <QTimer>

#include "CfgLaunch.h"
#include "qtprogram.h"

namespace newconfig {

using cfgui::qt::kWindowWaitMs;
using cfgui::qt::Settle;
using cfgui::qt::WaitFor;

// Makes each family tab current in turn, because the list shows the platforms of one tab, and
// compares column 0 with `name`, letter case included. The first match wins and its tab stays
// current; without a match the last tab is left current.
bool SelectPlatform(GCT_NewDialog &dialog, const std::string &name) {
    QDialog *window = dialog.GetDialog();
    if (!window) return false;
    auto *tabs = window->findChild<QTabBar *>("familyTabs");
    auto *list = window->findChild<QListView *>("platformIcons");
    if (!tabs || !list) return false;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        // Fetched again after every tab change, so that a model replaced by the switch is not read
        // through an old pointer.
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QModelIndex index = model->index(row, 0);
            if (index.data().toString().toStdString() != name) continue;
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            list->scrollTo(index);
            // Selecting through the selection model is not a click, so the click handler is called
            // to take the row.
            dialog.OnClickList();
            return true;
        }
    }
    return false;
}

// Walks the tabs as SelectPlatform does, but puts the user's tab back afterwards. Each platform
// becomes one line on `out`: name, tab text and column 1, separated by tabs.
void ListPlatforms(GCT_NewDialog &dialog, std::FILE *out, std::FILE *notes) {
    QDialog *window = dialog.GetDialog();
    if (!window) return;
    auto *tabs = window->findChild<QTabBar *>("familyTabs");
    auto *list = window->findChild<QListView *>("platformIcons");
    if (!tabs || !list) return;
    int current = tabs->currentIndex();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            std::fprintf(out, "%s\t%s\t%s\n", model->index(row, 0).data().toString().toUtf8().constData(),
                         tabs->tabText(tab).toUtf8().constData(),
                         model->index(row, 1).data().toString().toUtf8().constData());
    }
    tabs->setCurrentIndex(current);
    if (auto *note = window->findChild<QLabel *>("skippedNote")) {
        // Splitting an empty text would still give one empty entry, hence the test before the
        // loop.
        QString all = note->toolTip();
        if (!all.isEmpty())
            for (const QString &line : all.split('\n'))
                std::fprintf(notes, "newconfig: not listed: %s\n", line.toUtf8().constData());
    }
}

// Returns an empty string when both pictures were saved, otherwise the first problem met.
std::string TakeScreenshots(GCT_NewDialog &dialog, const std::string &folder) {
    QDialog *window = dialog.GetDialog();
    if (!window) return "no dialog";
    window->show();
    if (!WaitFor([&] { return cfgui::qt::IsShown(window); })) return "the dialog did not come up";
    Settle();
    std::string problem = cfgui::qt::SavePicture(window, folder + "/newconfig.png");
    if (!problem.empty()) return problem;

    // The folder dialog is modal: it is taken (and cancelled) from a timer
    // while "Browse Platforms..." runs it.
    problem = "the folder dialog did not come up";
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!files) {
            // Closing the windows lets OnBrowsePlatforms return instead of blocking for good;
            // `problem` then keeps the text set before the timer started.
            if (waited.elapsed() > kWindowWaitMs) QApplication::closeAllWindows();
            return;
        }
        // Stopped before the waits below, so that no further tick can enter this handler while
        // they run.
        poll.stop();
        auto *list = files->findChild<QAbstractItemView *>("listView");
        if (list && WaitFor([&] { return cfgui::qt::IsShown(files) && list->model()->rowCount(list->rootIndex()) > 0; })) {
            list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
            Settle();
            problem = cfgui::qt::SavePicture(files, folder + "/folderdialog.png");
        }
        // Reached with or without a picture, since the modal call returns only once the dialog
        // ends.
        files->reject();
    });
    poll.start(20);
    dialog.OnBrowsePlatforms();
    poll.stop();
    window->hide();
    return problem;
}

}  // namespace newconfig
