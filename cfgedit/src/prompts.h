// Editor, widgets layer: the questions the window asks a person (save the
// changes?, which file?) and the boxes it shows. The real ones go through
// the user-interface library's message boxes (ORVANE_UI_LOG answers them
// unattended) and Qt's file dialogs; tests put answers of their own in.
#pragma once

#include <QString>

class QWidget;

namespace cfgedit {

class Prompts {
public:
    enum Answer { Save, Discard, Cancel };
    virtual ~Prompts() = default;

    // Unsaved changes to `file`: save them, throw them away, or stay.
    virtual Answer askToSave(QWidget *owner, const QString &file);
    // A database to open, or "" (cancelled).
    virtual QString chooseOpen(QWidget *owner, const QString &folder);
    // Where to save, or "" (cancelled).
    virtual QString chooseSave(QWidget *owner, const QString &current);
    // A message for the user in a box.
    virtual void tell(QWidget *owner, const QString &text, bool isError);
};

// The caption of the editor's boxes, the tool set's own.
inline constexpr const char kCaption[] = "Config";

}  // namespace cfgedit
