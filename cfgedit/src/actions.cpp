// Editor, widgets layer: what each of the window's actions does (see
// mainwindow.h): edits, instances made and removed, saving, generating,
// going to an object, and showing what undo and redo did. Goes through the
// Document and records in the History.
#include "mainwindow.h"

#include "fieldtable.h"
#include "finddialog.h"
#include "messagebar.h"
#include "newinstance.h"
#include "objecttree.h"
#include "problemlist.h"

#include <QAction>
#include <QHash>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>

namespace cfgedit {
namespace {

// Side effects named one by one in the message; the rest are counted.
constexpr int kNamedSideEffects = 6;

}  // namespace

QString MainWindow::describe(uint32_t object, uint32_t field) const {
    return document_.objectName(object) + "." + document_.fieldName(object, field);
}

QString MainWindow::sideEffects(uint32_t object, uint32_t field, const QList<Change> &kept) const {
    QList<QPair<uint32_t, uint32_t>> order;
    QHash<QPair<uint32_t, uint32_t>, Value> last;
    for (const Change &c : kept) {
        auto key = qMakePair(c.object, c.field);
        if (c.object == object && c.field == field) continue;
        if (!last.contains(key)) order.append(key);
        last.insert(key, c.newValue);
    }
    if (order.isEmpty()) return QString();
    QStringList named;
    for (int i = 0; i < order.size() && i < kNamedSideEffects; i++)
        named.append(describe(order[i].first, order[i].second) + " = " + last.value(order[i]).printed());
    QString text = " Also changed: " + named.join(", ");
    if (order.size() > kNamedSideEffects) text += QString(" and %1 more").arg(order.size() - kNamedSideEffects);
    return text + ".";
}

void MainWindow::editValue(uint32_t object, uint32_t field, const QString &typed) {
    int row = model_->rowOf(field);
    const FieldInfo *f = model_->object() == object ? model_->fieldAt(row) : nullptr;
    Value current = document_.value(object, field);
    bool asText = current.tag() == CDB_TAG_STRING || (f && (f->choice == Choice::StringEnum || f->typeText == "string"));
    Value value;
    QString error;
    if (!document_.parse(typed, asText, value, error)) {
        bar_->show(MessageBar::Error, error);
        return;
    }
    QString who = describe(object, field);
    Outcome outcome = document_.set(object, field, value);
    recording_ = true;
    history_.recordEdit("Set " + who, outcome.kept);
    recording_ = false;
    historyIndex_ = history_.stack()->index();
    changed(outcome.kept, false);
    if (outcome.ok()) {
        QString now = document_.value(object, field).printed();
        bar_->show(MessageBar::Information, QString("%1 is %2.").arg(who, now) + sideEffects(object, field, outcome.kept));
    } else {
        QString kept = sideEffects(object, field, outcome.kept);
        bar_->show(MessageBar::Error, outcome.status + (kept.isEmpty() ? QString() : "\n" + kept.trimmed()));
    }
    if (row >= 0 && model_->object() == object) table_->setCurrentIndex(model_->index(row, ValueColumn));
}

QString MainWindow::createInstance(const QString &module, const QString &name) {
    uint32_t made = 0;
    Outcome outcome = document_.create(name, module, &made);
    recording_ = true;
    if (outcome.ok()) history_.recordCreate("Create " + name, made, outcome.kept);
    else history_.recordEdit("Create " + name, outcome.kept);   // what a refusing "Create" kept
    recording_ = false;
    historyIndex_ = history_.stack()->index();
    changed(outcome.kept, true);
    if (outcome.ok()) {
        tree_->choose(made);
        bar_->show(MessageBar::Information, QString("Created %1 of %2.").arg(name, module));
    } else {
        bar_->show(MessageBar::Error, outcome.status);
    }
    return outcome.status;
}

void MainWindow::removeInstance(uint32_t instance) {
    if (!document_.isInstance(instance)) {
        bar_->show(MessageBar::Error, "Choose an instance in the tree to remove it.");
        return;
    }
    QString name = document_.objectName(instance);
    uint32_t module = document_.moduleOf(instance);
    Snapshot before;
    Outcome outcome = document_.remove(instance, &before);
    recording_ = true;
    if (outcome.ok()) history_.recordRemove("Remove " + name, before, outcome.kept);
    else history_.recordEdit("Remove " + name, outcome.kept);
    if (outcome.remade) history_.rebind(history_.identify(instance), outcome.remade);   // earlier edits follow it
    recording_ = false;
    historyIndex_ = history_.stack()->index();
    if (outcome.ok()) tree_->choose(module);
    changed(outcome.kept, true);   // a refused removal may have put the instance back anew
    if (outcome.ok()) bar_->show(MessageBar::Information, QString("Removed %1.").arg(name));
    else bar_->show(MessageBar::Error, outcome.status);
}

bool MainWindow::save() {
    if (!document_.isOpen()) return false;
    QString status = document_.save(document_.path());
    if (status != "ok") {
        bar_->show(MessageBar::Error, QString("%1: %2").arg(document_.path(), status));
        return false;
    }
    history_.stack()->setClean();
    updateTitle();
    statusBar()->showMessage("Saved " + document_.path(), 5000);
    return true;
}

bool MainWindow::saveAs() {
    if (!document_.isOpen()) return false;
    QString path = prompts_->chooseSave(this, document_.path());
    if (path.isEmpty()) return false;
    QString status = document_.save(path);
    if (status != "ok") {
        bar_->show(MessageBar::Error, QString("%1: %2").arg(path, status));
        return false;
    }
    history_.stack()->setClean();
    updateTitle();
    statusBar()->showMessage("Saved " + path, 5000);
    return true;
}

void MainWindow::generate() {
    if (!document_.isOpen()) return;
    QString status = document_.generate();
    // A generation that succeeds saves the database with its new stamps.
    if (status == "ok") history_.stack()->setClean();
    changed({}, false);
    bar_->show(status == "ok" ? MessageBar::Information : MessageBar::Error, "Generate: " + status.trimmed());
}

void MainWindow::goTo(uint32_t object, uint32_t field) {
    if (!tree_->choose(object)) {
        bar_->show(MessageBar::Warning, QString("%1 is not in the tree: its module is hidden.")
                                            .arg(document_.objectName(object)));
        return;
    }
    int row = model_->rowOf(field);
    if (field != 0 && row < 0 && showHidden_ && !showHidden_->isChecked()) {
        showHidden_->setChecked(true);   // a field its "Visible" hides
        showObject(object);
        row = model_->rowOf(field);
    }
    if (row >= 0) {
        QModelIndex index = model_->index(row, ValueColumn);
        table_->setCurrentIndex(index);
        table_->scrollTo(index);
        table_->setFocus();
    } else {
        tree_->setFocus();
    }
}

FindDialog *MainWindow::showFind() {
    if (!document_.isOpen()) return nullptr;
    if (!find_) {
        find_ = new FindDialog(document_, this);
        connect(find_, &FindDialog::goTo, this, &MainWindow::goTo);
    }
    find_->search();
    find_->show();
    find_->raise();
    find_->activateWindow();
    return find_;
}

NewInstanceDialog *MainWindow::showNewInstance() {
    if (!document_.isOpen()) return nullptr;
    auto *dialog = new NewInstanceDialog(document_, document_.moduleOf(tree_->current()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NewInstanceDialog::createRequested, this, [this, dialog](const QString &m, const QString &n) {
        dialog->answer(createInstance(m, n));
    });
    dialog->open();
    return dialog;
}

void MainWindow::editCurrent() {
    QModelIndex index = model_->index(table_->currentIndex().isValid() ? table_->currentIndex().row() : 0, ValueColumn);
    const FieldInfo *f = model_->fieldAt(index.row());
    if (!f) return;
    if (!(model_->flags(index) & Qt::ItemIsEditable)) {
        bar_->show(MessageBar::Error, f->writable ? QString("A sequence cannot be edited here.")
                                                  : QString("Can't modify read-only field"));
        return;
    }
    table_->setFocus();
    table_->setCurrentIndex(index);
    table_->edit(index);
}

void MainWindow::nextProblem() {
    int count = problems_->topLevelItemCount();
    if (count == 0) return;
    int at = problems_->currentItem() ? problems_->indexOfTopLevelItem(problems_->currentItem()) + 1 : 0;
    QTreeWidgetItem *item = problems_->topLevelItem(at % count);
    problems_->setCurrentItem(item);
    emit problems_->itemActivated(item, 0);
}

void MainWindow::historyMoved(int index) {
    if (recording_) return;   // a push: the operation shows its own outcome
    bool undone = index < historyIndex_;
    int at = undone ? index : index - 1;
    QString text = at >= 0 && at < history_.stack()->count() ? history_.stack()->text(at) : QString();
    historyIndex_ = index;
    const Touched &t = history_.touched();
    changed(t.changes, t.structure);
    bar_->show(MessageBar::Information, QString(undone ? "Undone: %1." : "Redone: %1.").arg(text));
}

}  // namespace cfgedit
