// User-interface library: CFolderDialog, the folder chooser, on Qt's own
// file dialog. The widgets show folders and platform.tci files; the rules
// of a choice are in folderchoice.cpp. Touches its own widgets; reads the
// environment variable ORVANE_UI_FOLDER for a recorded answer.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "application.h"
#include "folderchoice.h"
#include "paths.h"
#include "platforms.h"
#include "uiservices.h"

namespace {

// What the dialog lists: folders, and files named platform.tci.
constexpr char kPlatformFilter[] = "Directories (platform.tci)";
constexpr char kRecordedAnswer[] = "ORVANE_UI_FOLDER";

// Qt's file dialog with its confirm step taken over: whatever confirms
// (the OK button, Enter, a double click on a file) comes to OnOK.
class FolderFileDialog : public QFileDialog {
public:
    FolderFileDialog(CFolderDialog *owner, QWidget *parent) : QFileDialog(parent), owner_(owner) {}
    void accept() override { owner_->OnOK(); }
    // Ends the dialog with the folder confirmed.
    void confirm() { QFileDialog::done(QDialog::Accepted); }

private:
    CFolderDialog *owner_;
};

std::string text(const QString &s) { return s.toUtf8().toStdString(); }

}  // namespace

struct CFolderDialog::Impl {
    QPointer<FolderFileDialog> dialog;
    cfgdlg::FolderChoice choice;
    std::string title;
    std::string initialDir;
};

CFolderDialog::CFolderDialog(CString title, QWidget *parent) : d_(new Impl) {
    d_->title = title.str();
    if (!cfgdlg::WidgetApplication()) return;
    auto *dialog = new FolderFileDialog(this, parent);
    d_->dialog = dialog;
    dialog->setObjectName("folderDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(kPlatformFilter);
    // platform.tci in any letter case, as the name rule has it.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    dialog->setWindowTitle(QString::fromStdString(d_->title));

    // The file type is fixed: its label and list go. The name box stays,
    // so that platform.tci can be typed.
    for (const char *name : {"fileTypeLabel", "fileTypeCombo"})
        if (QWidget *w = dialog->findChild<QWidget *>(name)) w->hide();
    if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
        QObject::connect(edit, &QLineEdit::textChanged,
                         [this](const QString &typed) { OnFileNameChange(text(typed).c_str()); });

    // Qt's own buttons enable themselves only for what an open dialog
    // accepts, and Qt makes them anew when it likes; ours replace them in
    // the same place: OK, which confirms the folder, and Cancel.
    auto *layout = qobject_cast<QGridLayout *>(dialog->layout());
    auto *qtButtons = dialog->findChild<QDialogButtonBox *>("buttonBox");
    auto *buttons = new QDialogButtonBox(Qt::Vertical, dialog);
    buttons->setObjectName("folderButtons");
    QPushButton *ok = buttons->addButton("OK", QDialogButtonBox::ActionRole);
    ok->setObjectName("folderOkButton");
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QObject::connect(ok, &QPushButton::clicked, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    int row = 0, column = 0, rows = 1, columns = 1;
    if (layout && qtButtons) layout->getItemPosition(layout->indexOf(qtButtons), &row, &column, &rows, &columns);
    if (qtButtons) qtButtons->hide();
    if (layout) layout->addWidget(buttons, row, column, rows, columns);
}

CFolderDialog::~CFolderDialog() { delete d_->dialog.data(); }

void CFolderDialog::SetInitialDir(CString folder) {
    d_->initialDir = folder.str();
    if (d_->dialog && !d_->initialDir.empty()) d_->dialog->setDirectory(QString::fromStdString(d_->initialDir));
}

int CFolderDialog::DoModal() {
    if (const char *answer = std::getenv(kRecordedAnswer)) {
        // A recorded answer: what typing it and confirming would have given
        // (a folder that does not exist is refused; nobody is there to try
        // again, so the dialog counts as cancelled).
        std::string path = answer;
        if (path.empty()) return cfgui::IDCANCEL;
        std::string shown = d_->initialDir.empty() ? "." : d_->initialDir;
        if (cfgdlg::IsPlatformFileName(path)) {
            cfgdlg::FileNameTyped(shown, path, d_->choice);
        } else if (!confirmTyped(shown, path)) {
            return cfgui::IDCANCEL;
        }
        m_bPlatformFileChosen = d_->choice.platformFile;
        return cfgui::IDOK;
    }
    if (!d_->dialog) return -1;
    return d_->dialog->exec() == QDialog::Accepted ? cfgui::IDOK : cfgui::IDCANCEL;
}

// A typed path confirmed: the choice it makes, or the reason it makes none
// shown in a box (false).
bool CFolderDialog::confirmTyped(const std::string &shown, const std::string &typed) {
    std::string problem;
    if (cfgdlg::ConfirmTypedPath(shown, typed, d_->choice, problem)) return true;
    cfgui::MessageBox(d_->dialog, problem.c_str(), nullptr, cfgui::MB_OK | cfgui::MB_ICONSTOP);
    return false;
}

CString CFolderDialog::GetFolderPath() const { return d_->choice.folder; }

void CFolderDialog::OnOK() {
    if (!d_->dialog) return;
    std::string shown = text(d_->dialog->directory().absolutePath());
    // A path typed into the name box means that path; the dialog stays
    // open when it names no folder.
    auto *edit = d_->dialog->findChild<QLineEdit *>("fileNameEdit");
    std::string typed = edit ? text(edit->text().trimmed()) : "";
    if (cfgdlg::IsTypedPath(typed)) {
        if (!confirmTyped(shown, typed)) return;
    } else {
        std::vector<std::string> selected;
        auto *list = d_->dialog->findChild<QAbstractItemView *>("listView");
        if (list && list->selectionModel())
            for (const QModelIndex &index : list->selectionModel()->selectedRows())
                selected.push_back(text(index.data().toString()));
        cfgdlg::ConfirmFolder(shown, selected, d_->choice);
    }
    m_bPlatformFileChosen = d_->choice.platformFile;
    d_->dialog->confirm();
}

void CFolderDialog::OnFileNameChange(CString typed) {
    if (!d_->dialog) return;
    cfgdlg::FileNameTyped(text(d_->dialog->directory().absolutePath()), typed.str(), d_->choice);
    m_bPlatformFileChosen = d_->choice.platformFile;
}

QFileDialog *CFolderDialog::GetFileDialog() const { return d_->dialog.data(); }
