// Editor tests: the shared session and gestures (see editor_support.h).
#include "editor_support.h"

#include "fieldtable.h"
#include "messagebar.h"
#include "newinstance.h"
#include "objecttree.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace cfgedittest {
namespace {

// A program the tests run may take this long before it counts as hung.
constexpr int kProgramWaitMs = 30000;

}  // namespace

// The question is noted before the queue is looked at, so asked holds it even when an empty queue
// answers Cancel.
cfgedit::Prompts::Answer ScriptedPrompts::askToSave(QWidget *, const QString &file) {
    asked.append("save " + file);
    if (answers.empty()) return Cancel;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompts::nextPath(const QString &question) {
    asked.append(question);
    if (paths.empty()) return QString();
    QString p = paths.front();
    paths.pop_front();
    return p;
}

QString ScriptedPrompts::chooseOpen(QWidget *, const QString &) { return nextPath("open"); }
QString ScriptedPrompts::chooseSave(QWidget *, const QString &) { return nextPath("save as"); }

void ScriptedPrompts::tell(QWidget *, const QString &text, bool) { asked.append("tell " + text); }

Session::Session(const QString &fixture) {
    // Set before the window exists, so that it starts with the scratch folder's registry and log.
    // The variables belong to the whole process: with several Sessions alive, the one made last
    // decides.
    qputenv("ORVANE_REGISTRY", (dir_.path() + "/registry.db").toUtf8());
    qputenv("ORVANE_UI_LOG", (dir_.path() + "/ui.log").toUtf8());
    file_ = dir_.path() + "/" + QFileInfo(fixture).fileName();
    QFile::copy(fixture, file_);
    // QFile::copy() takes the permissions along, so a read-only fixture would give a copy that
    // cannot be saved.
    QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    auto prompts = std::make_unique<ScriptedPrompts>();
    // Taken before the move gives the prompts to the window; the pointer is good only while they
    // live there.
    prompts_ = prompts.get();
    window_ = std::make_unique<cfgedit::MainWindow>(std::move(prompts));
    window_->show();
    window_->activateWindow();
    if (!QTest::qWaitForWindowActive(window_.get(), 2000)) qWarning("the window did not become active");
    window_->openFile(file_);
}

Session::~Session() {
    // A Cancel left in the queue would keep the window open, so the queue is emptied and a single
    // Discard lets an edited document close unsaved.
    prompts_->answers.clear();
    prompts_->answers.push_back(cfgedit::Prompts::Discard);
    window_->close();
    window_.reset();
}

// Each module is tried before its instances, in the document's order, so the first match wins if a
// name occurs twice. 0 means not found.
uint32_t Session::object(const QString &name) {
    for (const cfgedit::Entry &m : doc().modules()) {
        if (m.name == name) return m.desc;
        for (const cfgedit::Entry &i : doc().instances(m.desc))
            if (i.name == name) return i.desc;
    }
    return 0;
}

uint32_t Session::field(uint32_t object, const QString &name) {
    for (const cfgedit::FieldInfo &f : doc().fields(object))
        if (f.name == name) return f.desc;
    return 0;
}

void Session::choose(const QString &name) {
    uint32_t desc = object(name);
    // A failed check leaves only this helper; the calling test runs on, though it counts as
    // failed.
    QVERIFY2(desc != 0, qPrintable("no object " + name));
    QVERIFY(window_->tree()->choose(desc));
    window_->table()->setFocus();
}

int Session::row(const QString &field) {
    cfgedit::FieldModel *m = window_->fieldModel();
    for (int r = 0; r < m->rowCount(); r++)
        if (m->fieldAt(r)->name == field) return r;
    return -1;
}

QString Session::shown(const QString &field) {
    int r = row(field);
    // A marker instead of an empty text, so that a failing comparison names the missing field.
    if (r < 0) return "<no field " + field + ">";
    return window_->fieldModel()->index(r, cfgedit::ValueColumn).data().toString();
}

QWidget *Session::openEditor(const QString &field) {
    int r = row(field);
    if (r < 0) return nullptr;
    QTableView *table = window_->table();
    table->setFocus();
    // The name cell is made current while the editor is looked for in the value cell, so F2 has to
    // work from anywhere in the row.
    table->setCurrentIndex(window_->fieldModel()->index(r, cfgedit::NameColumn));
    press(Qt::Key_F2);
    return table->indexWidget(window_->fieldModel()->index(r, cfgedit::ValueColumn));
}

void Session::type(const QString &field, const QString &text) {
    QWidget *editor = openEditor(field);
    QVERIFY2(editor, qPrintable("no editor for " + field));
    QWidget *line = editor;
    // An editable combo box takes its typing in its line edit; one that only offers a list has
    // none, and the next check reports it.
    if (auto *combo = qobject_cast<QComboBox *>(editor)) line = combo->lineEdit();
    QVERIFY2(line, "the editor takes no typing");
    // Selects the value the editor opened with, so the typed text replaces it.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    // The cell commits from the event loop, so this has to run before the caller reads message()
    // or shown().
    QApplication::processEvents();
}

QStringList Session::choices(const QString &field) {
    QStringList items;
    auto *combo = qobject_cast<QComboBox *>(openEditor(field));
    if (!combo) return {"<no choice list>"};
    for (int i = 0; i < combo->count(); i++) items.append(combo->itemText(i));
    // Escape leaves the editor without committing, so asking for the choices adds no undo step.
    QTest::keyClick(combo, Qt::Key_Escape);
    QApplication::processEvents();
    return items;
}

bool Session::pick(const QString &field, const QString &item) {
    auto *combo = qobject_cast<QComboBox *>(openEditor(field));
    if (!combo) return false;
    int at = combo->findText(item);
    if (at < 0) return false;
    combo->setCurrentIndex(at);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

void Session::press(int key, Qt::KeyboardModifiers modifiers) {
    // Shortcuts reach the active window only; a dialog that closed may
    // have left none active.
    if (!QApplication::activeModalWidget() && QApplication::activeWindow() != window_.get()) {
        window_->activateWindow();
        if (!QTest::qWaitForWindowActive(window_.get(), 2000)) qWarning("the window did not become active");
    }
    // With a dialog open this can be one of the dialog's widgets, which then gets the key.
    QWidget *target = QApplication::focusWidget();
    if (!target) target = window_.get();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

QString Session::message() { return window_->messageBar()->text(); }

QString Session::run(const QString &program, const QStringList &args, int *status, QString *errors,
                     const QStringList &env) {
    std::vector<std::string> argv = {program.toStdString()};
    for (const QString &arg : args) argv.push_back(arg.toStdString());
    testutil::RunOptions options;
    options.timeoutMs = kProgramWaitMs;
    for (const QString &kv : env) {
        // Only the first equals sign splits: "A=b=c" sets A to "b=c".
        int eq = kv.indexOf('=');
        if (eq < 0) options.env[kv.toStdString()] = "";   // removed
        else options.env[kv.left(eq).toStdString()] = kv.mid(eq + 1).toStdString();
    }
    testutil::Result r = testutil::run(argv, options);
    if (status) *status = r.status;
    if (errors) *errors = QString::fromStdString(r.err);
    return QString::fromStdString(r.out);
}

QString stored(const QString &file, const QString &what) {
    // A separate program reads the file, so the test sees what was written and not the document in
    // memory.
    return Session::run(CDBTOOL_PROGRAM, {"get", file, what}).trimmed();
}

QStringList childrenOf(QTreeWidget *tree, const QString &module) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); i++)
        if (tree->topLevelItem(i)->text(0) == module)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); j++)
                names.append(tree->topLevelItem(i)->child(j)->text(0));
    return names;
}

QString createThroughDialog(Session &s, const QString &module, const QString &name) {
    // The steps below need trigger() to return while the dialog is still open; one run with exec()
    // would hold the test here.
    s.window().action("actionNewInstance")->trigger();
    // The pointer turns null when the dialog is deleted, which lets the check after Return
    // recognise a dialog that is gone.
    QPointer<cfgedit::NewInstanceDialog> dialog =
        s.window().findChild<cfgedit::NewInstanceDialog *>("newInstanceDialog");
    if (!dialog) return "<no dialog>";
    auto *modules = dialog->findChild<QComboBox *>("newModule");
    modules->setCurrentIndex(modules->findText(module));
    auto *line = dialog->findChild<QLineEdit *>("newName");
    line->clear();
    QTest::keyClicks(line, name);
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
    if (!dialog || !dialog->isVisible()) return "";   // closed, and gone
    QString error = dialog->findChild<QLabel *>("newError")->text();
    // A dialog that refused stays open, so it is closed before the test's next step.
    dialog->reject();
    QApplication::processEvents();
    return error;
}

}  // namespace cfgedittest
