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
#include <QPixmap>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "CfgLaunch.h"

namespace newconfig {
namespace {

// How long the screenshots wait for a window to come up and fill in; a
// display that never shows it fails the run instead of hanging it.
constexpr int kWaitMs = 10000;
// Time given to a shown window to finish painting and laying out.
constexpr int kSettleMs = 300;

// Runs Qt's events until `done` holds or the wait is over.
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

bool shown(QWidget *window) {
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

std::string save(QWidget *window, const std::string &file) {
    if (!window->grab().save(QString::fromStdString(file), "PNG")) return "cannot write " + file;
    return "";
}

}  // namespace

bool SelectPlatform(GCT_NewDialog &dialog, const std::string &name) {
    QDialog *window = dialog.GetDialog();
    if (!window) return false;
    auto *tabs = window->findChild<QTabBar *>("familyTabs");
    auto *list = window->findChild<QListView *>("platformIcons");
    if (!tabs || !list) return false;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QModelIndex index = model->index(row, 0);
            if (index.data().toString().toStdString() != name) continue;
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            list->scrollTo(index);
            dialog.OnClickList();
            return true;
        }
    }
    return false;
}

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
        QString all = note->toolTip();
        if (!all.isEmpty())
            for (const QString &line : all.split('\n'))
                std::fprintf(notes, "newconfig: not listed: %s\n", line.toUtf8().constData());
    }
}

std::string TakeScreenshots(GCT_NewDialog &dialog, const std::string &folder) {
    QDialog *window = dialog.GetDialog();
    if (!window) return "no dialog";
    window->show();
    if (!waitFor([&] { return shown(window); })) return "the dialog did not come up";
    settle();
    std::string problem = save(window, folder + "/newconfig.png");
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
            if (waited.elapsed() > kWaitMs) QApplication::closeAllWindows();
            return;
        }
        poll.stop();
        auto *list = files->findChild<QAbstractItemView *>("listView");
        if (list && waitFor([&] { return shown(files) && list->model()->rowCount(list->rootIndex()) > 0; })) {
            list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
            settle();
            problem = save(files, folder + "/folderdialog.png");
        }
        files->reject();
    });
    poll.start(20);
    dialog.OnBrowsePlatforms();
    poll.stop();
    window->hide();
    return problem;
}

}  // namespace newconfig
