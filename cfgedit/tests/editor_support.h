// Editor tests: what every test case shares. A scratch folder with a copy
// of a database (and the registry and message-box log of its own), the
// main window over it with prompts that answer as the test says, and the
// user's gestures on the window: choosing objects, typing into a value
// cell, pressing keys.
#pragma once

#include "document.h"
#include "mainwindow.h"
#include "prompts.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

class QComboBox;
class QTreeWidget;
class QWidget;

namespace cfgedittest {

// Prompts that answer from queues (Cancel, "" once empty) and remember
// what they were asked.
class ScriptedPrompts : public cfgedit::Prompts {
public:
    std::deque<Answer> answers;
    std::deque<QString> paths;
    QStringList asked;

    Answer askToSave(QWidget *, const QString &file) override;
    QString chooseOpen(QWidget *, const QString &) override;
    QString chooseSave(QWidget *, const QString &) override;
    void tell(QWidget *, const QString &text, bool) override;

private:
    QString nextPath(const QString &question);
};

// A scratch copy of `fixture` (a path) and the window on it.
class Session {
public:
    explicit Session(const QString &fixture);
    ~Session();

    cfgedit::MainWindow &window() { return *window_; }
    cfgedit::Document &doc() { return window_->document(); }
    ScriptedPrompts &prompts() { return *prompts_; }
    QString file() const { return file_; }
    QString folder() const { return dir_.path(); }

    // Objects and fields by the names the tree and the table show.
    uint32_t object(const QString &name);
    uint32_t field(uint32_t object, const QString &name);
    // Chooses an object in the tree as a click would.
    void choose(const QString &name);
    // The row of a field in the table (after choose).
    int row(const QString &field);
    // The value cell as the table shows it.
    QString shown(const QString &field);
    // Opens the value cell's editor (F2 on its row); null when none opens.
    QWidget *openEditor(const QString &field);
    // Types `text` into the value cell and presses Enter.
    void type(const QString &field, const QString &text);
    // Opens the cell's choice list and picks `item`; false when not offered.
    bool pick(const QString &field, const QString &item);
    // The choices the cell offers.
    QStringList choices(const QString &field);
    // Presses a key on the focused widget of the window.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QString message();

    // A program's standard output (a bounded run of testutil.h); its exit
    // status in *status. `env` holds "NAME=VALUE" to set and "NAME" to remove.
    static QString run(const QString &program, const QStringList &args, int *status = nullptr,
                       QString *errors = nullptr, const QStringList &env = {});

private:
    QTemporaryDir dir_;
    QString file_;
    ScriptedPrompts *prompts_;
    std::unique_ptr<cfgedit::MainWindow> window_;
};

// What cdbtool reads in a saved file: `cdbtool get FILE WHAT`, trimmed.
QString stored(const QString &file, const QString &what);
// The instances the tree shows under a module.
QStringList childrenOf(QTreeWidget *tree, const QString &module);
// Creates through the New Instance dialog as a user would: "" when the
// dialog closed (the instance is made), else the error it shows.
QString createThroughDialog(Session &session, const QString &module, const QString &name);

}  // namespace cfgedittest
