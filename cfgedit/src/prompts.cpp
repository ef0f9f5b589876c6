// Editor, widgets layer: the real prompts (see prompts.h).
#include "prompts.h"

#include "uiservices.h"

#include <QFileDialog>

namespace cfgedit {

// Puts the window's questions to a person, with message boxes for decisions and notices and Qt's
// file dialogs for paths. Each question returns only with its answer, reduced to an enum value or
// a path, so the caller deals with no box codes.
Prompts::Answer Prompts::askToSave(QWidget *owner, const QString &file) {
    QString text = QString("%1 has unsaved changes.\nSave them before closing it?").arg(file);
    // The default button is Cancel: a box nobody answers keeps the work open.
    int answer = cfgui::MessageBox(owner, text.toUtf8().constData(), kCaption,
                                   cfgui::MB_YESNOCANCEL | cfgui::MB_ICONQUESTION | cfgui::MB_DEFBUTTON3);
    if (answer == cfgui::IDYES) return Save;
    if (answer == cfgui::IDNO) return Discard;
    // Any result other than Yes or No lands here, so an unexpected one cannot throw work away.
    return Cancel;
}

QString Prompts::chooseOpen(QWidget *owner, const QString &folder) {
    return QFileDialog::getOpenFileName(owner, "Open Configuration Database", folder,
                                        "Configuration databases (*.cdb);;All files (*)");
}

QString Prompts::chooseSave(QWidget *owner, const QString &current) {
    return QFileDialog::getSaveFileName(owner, "Save Configuration Database As", current,
                                        "Configuration databases (*.cdb);;All files (*)");
}

void Prompts::tell(QWidget *owner, const QString &text, bool isError) {
    // The bytes made by toUtf8() live until the whole call has ended, long enough for the box to
    // read them.
    cfgui::MessageBox(owner, text.toUtf8().constData(), kCaption,
                      cfgui::MB_OK | (isError ? cfgui::MB_ICONERROR : cfgui::MB_ICONINFORMATION));
}

}  // namespace cfgedit
