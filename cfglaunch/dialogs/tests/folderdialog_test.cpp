// The folder dialog on Qt's own file dialog: what it lists, confirming with
// nothing, a subfolder or platform.tci selected, typing platform.tci, a
// whole modal run answered by a timer, and recorded answers
// (ORVANE_UI_FOLDER).
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "dialogs.h"

namespace {

// Drives CFolderDialog through the widgets of its Qt file dialog, found by object name, and checks
// the folder path and platform-file flag it ends with. Each test starts from a scratch folder
// written afresh by the constructor; open() points a dialog at it and waits for the list, and
// listed() and select() then read or change that list. Choices are confirmed by calling OnOK
// directly, by a timer inside a modal run, or by an answer taken from the environment. Selecting
// and typing both feed the same result, so the order of those two steps matters in the tests.
class FolderDialog : public QtTest {
protected:
    // Two entries the dialog must list and two it must leave out: notes.txt, which is no platform
    // file, and the hidden folder.
    FolderDialog() {
        writeFile(shown / "platform.tci", "// !NAME! shown\n");
        writeFile(shown / "notes.txt", "");
        writeFile(shown / "sub/readme", "");
        writeFile(shown / ".hidden/x", "");
    }

    // The Qt dialog of `dialog`, showing `shown` with its list loaded.
    QAbstractItemView *open(CFolderDialog &dialog) {
        dialog.SetInitialDir(shown.string().c_str());
        QFileDialog *files = dialog.GetFileDialog();
        EXPECT_NE(files, nullptr);
        auto *list = files->findChild<QAbstractItemView *>("listView");
        EXPECT_NE(list, nullptr);
        // Qt reads folders in the background, so rows appear only after events have run. The wait
        // is for at least two rows, not exactly two, so an entry wrongly listed shows up in the
        // comparison of names instead of as a timeout.
        EXPECT_TRUE(waitFor([&] { return listed(list).size() >= 2; })) << "the folder never loaded";
        return list;
    }

    // Reads only the rows below the view's root index, because the model holds other folders too.
    // Sorting makes the result independent of the order the view shows.
    static std::vector<std::string> listed(QAbstractItemView *list) {
        std::vector<std::string> names;
        QAbstractItemModel *model = list->model();
        QModelIndex root = list->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names.push_back(model->index(row, 0, root).data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Replaces the selection through the selection model, without a mouse event or activation. A
    // name that is not listed leaves the selection as it was.
    static void select(QAbstractItemView *list, const std::string &name) {
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString().toStdString() == name)
                list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }

    // Must stay declared before the path below, which is built from it; members are initialised in
    // declaration order.
    Scratch scratch;
    fs::path shown = scratch / "platforms";
    EnvVar noAnswer{"ORVANE_UI_FOLDER", nullptr};
};

TEST_F(FolderDialog, ListsFoldersAndPlatformFilesUnderItsTitle) {
    CFolderDialog dialog("Select platforms search directory");
    QAbstractItemView *list = open(dialog);
    EXPECT_EQ(listed(list), (std::vector<std::string>{"platform.tci", "sub"}));
    QFileDialog *files = dialog.GetFileDialog();
    EXPECT_EQ(files->windowTitle().toStdString(), "Select platforms search directory");
    // The tests find the list, name box and button as child widgets, which a native dialog would
    // not offer.
    EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
    auto *ok = files->findChild<QPushButton *>("folderOkButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), "OK");
    EXPECT_TRUE(dialog.GetFolderPath().IsEmpty());
    EXPECT_FALSE(dialog.m_bPlatformFileChosen);
}

// A selected platform.tci gives the folder that holds it and sets the flag; a selected subfolder
// gives that subfolder and leaves the flag false.
TEST_F(FolderDialog, ConfirmTakesTheFolderShownOrTheSelectedItem) {
    struct Case {
        const char *select;  // null: nothing selected
        std::string folder;
        bool platformFile;
    };
    const Case cases[] = {
        {nullptr, shown.string(), false},
        {"sub", (shown / "sub").string(), false},
        {"platform.tci", shown.string(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.select ? c.select : "(nothing)");
        CFolderDialog dialog("t");
        QAbstractItemView *list = open(dialog);
        if (c.select) select(list, c.select);
        dialog.OnOK();
        EXPECT_EQ(dialog.GetFileDialog()->result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetFolderPath().str(), c.folder);
        EXPECT_EQ(dialog.m_bPlatformFileChosen, c.platformFile);
    }
}

TEST_F(FolderDialog, TypingThePlatformFileInAnyCaseChoosesTheFolderShown) {
    for (const char *typed : {"platform.tci", "PLATFORM.TCI", "Platform.Tci"}) {
        CFolderDialog dialog("t");
        open(dialog);
        auto *name = dialog.GetFileDialog()->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // Setting the text emits the change signal at once, so the choice can be checked on the
        // next line without running events or confirming.
        name->setText(typed);  // as typing does
        EXPECT_EQ(dialog.GetFolderPath().str(), shown.string()) << typed;
        EXPECT_TRUE(dialog.m_bPlatformFileChosen) << typed;
    }
    // A new dialog is needed here, since those above already hold a choice. One differing letter
    // must leave both results untouched.
    CFolderDialog other("t");
    open(other);
    other.OnFileNameChange("platform.tcx");
    EXPECT_TRUE(other.GetFolderPath().IsEmpty());
    EXPECT_FALSE(other.m_bPlatformFileChosen);
}

TEST_F(FolderDialog, AModalRunEndsWithOkOrCancel) {
    // The dialog is answered once it is up; a dialog that never comes up
    // is closed after 10 s, so the test fails instead of hanging.
    struct Case {
        bool confirm;
        int result;
    };
    for (const Case c : {Case{true, 1}, Case{false, 2}}) {
        CFolderDialog dialog("t");
        QAbstractItemView *list = open(dialog);
        QFileDialog *files = dialog.GetFileDialog();
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        // DoModal blocks until the dialog closes, so the answer has to come from a timer that
        // fires inside its event loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (files->isVisible()) {
                auto *name = files->findChild<QLineEdit *>("fileNameEdit");
                name->setText("platform.tci");
                // Selecting after typing matters: on OK the later selection wins, giving the
                // subfolder with the flag false. On Cancel the selection is never taken up, so the
                // typed choice is what remains.
                select(list, "sub");
                if (c.confirm) files->findChild<QPushButton *>("folderOkButton")->click();
                else files->reject();
            } else if (waited.elapsed() > 10000) {
                QApplication::closeAllWindows();
            }
        });
        poll.start(10);
        EXPECT_EQ(dialog.DoModal(), c.result);
        poll.stop();
        if (c.confirm) {
            EXPECT_EQ(dialog.GetFolderPath().str(), (shown / "sub").string());
            EXPECT_FALSE(dialog.m_bPlatformFileChosen);
        } else {
            // Cancelled after typing: the typed choice stays, for nobody.
            EXPECT_EQ(dialog.GetFolderPath().str(), shown.string());
            EXPECT_TRUE(dialog.m_bPlatformFileChosen);
        }
    }
}

TEST_F(FolderDialog, RecordedAnswers) {
    // One log spans all the cases and is read after the loop, so the missing folder must be the
    // only case that shows a box.
    UiLog log;
    const std::string p = shown.string();
    struct Case {
        std::string answer;
        int result;
        std::string folder;
        bool platformFile;
    };
    // Answers are normalised before use: a trailing slash goes and "/sub/.." collapses to the
    // folder itself. "/Platform.TCI" is cut to its folder and sets the flag, whatever its letter
    // case.
    const Case cases[] = {
        {"", 2, "", false},
        {p, 1, p, false},
        {p + "/", 1, p, false},
        {p + "/sub/..", 1, p, false},
        {p + "/Platform.TCI", 1, p, true},
        {"sub", 1, p + "/sub", false},  // relative to the folder the dialog starts in
        {"platform.tci", 1, p, true},
        {p + "/missing", 2, "", false},  // refused: no such folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        EnvVar answer("ORVANE_UI_FOLDER", c.answer.c_str());
        CFolderDialog dialog("t");
        dialog.SetInitialDir(p.c_str());
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetFolderPath().str(), c.folder);
        EXPECT_EQ(dialog.m_bPlatformFileChosen, c.platformFile);
    }
    EXPECT_EQ(log.only(), "Config\terror\tThe folder " + p + "/missing does not exist.");
}

// A path typed into the name box means that path, whatever the list shows
// or has selected: absolute, or relative to the folder shown.
TEST_F(FolderDialog, ATypedPathIsThatPath) {
    // Lies beside the folder shown, so it can be reached both by its absolute path and as
    // "../elsewhere/board".
    writeFile(scratch / "elsewhere/board/platform.tci", "// !NAME! board\n");
    const std::string elsewhere = (scratch / "elsewhere").string();
    struct Case {
        std::string typed;
        std::string folder;  // "" : refused, the dialog stays open
        bool platformFile;
    };
    const Case cases[] = {
        {elsewhere, elsewhere, false},
        {elsewhere + "/", elsewhere, false},
        {elsewhere + "/board/platform.tci", elsewhere + "/board", true},
        {elsewhere + "/board/PLATFORM.TCI", elsewhere + "/board", true},
        {"sub", (shown / "sub").string(), false},
        {"../elsewhere/board", elsewhere + "/board", false},
        {" " + elsewhere + " ", elsewhere, false},  // blanks around it are no part of it
        {elsewhere + "/nosuch", "", false},
        {elsewhere + "/nosuch/platform.tci", "", false},
        {(shown / "notes.txt").string(), "", false},  // a file is no folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        UiLog log;
        CFolderDialog dialog("t");
        QAbstractItemView *list = open(dialog);
        // A competing selection is made first; the typed path must win over it, and a refused path
        // must not fall back to it.
        select(list, "sub");
        auto *name = dialog.GetFileDialog()->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(c.typed));
        dialog.OnOK();
        if (c.folder.empty()) {
            EXPECT_NE(dialog.GetFileDialog()->result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.GetFolderPath().IsEmpty());
            // Rebuilds the path the message should name: an absolute text as typed, a relative one
            // joined to the folder shown.
            std::string path = c.typed[0] == '/' ? c.typed : (shown / c.typed).string();
            // For a platform file the message names its folder, so "/nosuch/platform.tci" is
            // reported as "/nosuch". The notes.txt case keeps its full path.
            if (fs::path(path).filename() == "platform.tci") path = fs::path(path).parent_path().string();
            EXPECT_EQ(log.only(), "Config\terror\tThe folder " + path + " does not exist.");
        } else {
            EXPECT_EQ(dialog.GetFileDialog()->result(), QDialog::Accepted);
            EXPECT_EQ(dialog.GetFolderPath().str(), c.folder);
            EXPECT_TRUE(log.lines().empty());
        }
        // Checked for refused paths too: typing "/nosuch/platform.tci" must not leave the flag
        // set.
        EXPECT_EQ(dialog.m_bPlatformFileChosen, c.platformFile);
    }
}

}  // namespace
