// Editor, widgets layer: the main window (see mainwindow.h). Layout, menus
// and keys, and what each action does with the document and the history.
#include "mainwindow.h"

#include "fieldtable.h"
#include "finddialog.h"
#include "messagebar.h"
#include "newinstance.h"
#include "objecttree.h"
#include "problemlist.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include "orv_version.h"

namespace cfgedit {
namespace {

constexpr const char kTitle[] = "Orvane Configuration Editor";
// Sizes a 1280 by 800 screen shows whole.
constexpr int kWidth = 1100, kHeight = 700, kTreeWidth = 280, kProblemsHeight = 150;
// Side effects named one by one in the message; the rest are counted.
constexpr int kNamedSideEffects = 6;

}  // namespace

MainWindow::MainWindow(std::unique_ptr<Prompts> prompts)
    : prompts_(prompts ? std::move(prompts) : std::make_unique<Prompts>()), history_(document_) {
    setObjectName("cfgeditWindow");
    resize(kWidth, kHeight);

    tree_ = new ObjectTree(this);
    objectTitle_ = new QLabel(this);
    objectTitle_->setObjectName("objectTitle");
    objectTitle_->setTextFormat(Qt::PlainText);
    QFont titleFont = objectTitle_->font();
    titleFont.setBold(true);
    objectTitle_->setFont(titleFont);
    bar_ = new MessageBar(this);
    model_ = new FieldModel(document_, this);
    table_ = new QTableView(this);
    table_->setObjectName("fieldTable");
    table_->setModel(model_);
    table_->setItemDelegateForColumn(ValueColumn, new ValueDelegate(document_, *model_, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    table_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Interactive);
    table_->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(NameColumn, 200);
    table_->setColumnWidth(ValueColumn, 260);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(objectTitle_);
    rightLayout->addWidget(bar_);
    rightLayout->addWidget(table_, 1);
    auto *split = new QSplitter(this);
    split->setObjectName("mainSplit");
    split->addWidget(tree_);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({kTreeWidth, kWidth - kTreeWidth});
    setCentralWidget(split);

    problems_ = new ProblemList(this);
    auto *dock = new QDockWidget("Problems", this);
    dock->setObjectName("problemsDock");
    dock->setWidget(problems_);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    resizeDocks({dock}, {kProblemsHeight}, Qt::Vertical);

    problemCount_ = new QLabel(this);
    problemCount_->setObjectName("problemCount");
    statusBar()->addPermanentWidget(problemCount_);

    buildMenus();
    setTabOrder(tree_, table_);
    setTabOrder(table_, problems_);

    connect(tree_, &ObjectTree::objectChosen, this, &MainWindow::showObject);
    connect(tree_, &QTreeWidget::itemActivated, this, [this] { table_->setFocus(); });   // Enter: to the fields
    connect(model_, &FieldModel::editRequested, this, &MainWindow::editValue);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const FieldInfo *f = model_->fieldAt(index.row());
        if (f && !f->writable) bar_->show(MessageBar::Error, "Can't modify read-only field");
    });
    connect(problems_, &ProblemList::goTo, this, &MainWindow::goTo);
    connect(history_.stack(), &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    connect(history_.stack(), &QUndoStack::indexChanged, this, &MainWindow::historyMoved);
    updateTitle();
    updateActions();
}

MainWindow::~MainWindow() {
    history_.stack()->disconnect(this);   // the stack tells of its clearing while it goes
}

QAction *MainWindow::action(const QString &name) const { return findChild<QAction *>(name); }

void MainWindow::buildMenus() {
    auto make = [this](QMenu *menu, const char *name, const QString &text, QList<QKeySequence> keys,
                       auto &&slot) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        return a;
    };
    QMenu *file = menuBar()->addMenu("&File");
    make(file, "actionOpen", "&Open...", {QKeySequence::Open}, [this] {
        if (!maySetAside()) return;
        QString path = prompts_->chooseOpen(this, QFileInfo(document_.path()).absolutePath());
        if (!path.isEmpty()) openFile(path);
    });
    make(file, "actionSave", "&Save", {QKeySequence::Save}, [this] { save(); });
    make(file, "actionSaveAs", "Save &As...", {QKeySequence("Ctrl+Shift+S")}, [this] { saveAs(); });
    file->addSeparator();
    make(file, "actionQuit", "&Quit", {QKeySequence("Ctrl+Q")}, [this] { close(); });

    QMenu *edit = menuBar()->addMenu("&Edit");
    QAction *undo = history_.stack()->createUndoAction(this, "&Undo");
    undo->setObjectName("actionUndo");
    undo->setShortcuts({QKeySequence("Ctrl+Z")});
    QAction *redo = history_.stack()->createRedoAction(this, "&Redo");
    redo->setObjectName("actionRedo");
    redo->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    make(edit, "actionEditValue", "&Edit Value", {QKeySequence("F2")}, [this] { editCurrent(); });
    make(edit, "actionNewInstance", "&New Instance...", {QKeySequence("Ctrl+N"), QKeySequence("Insert")},
         [this] { showNewInstance(); });
    QAction *remove = make(edit, "actionRemoveInstance", "&Remove Instance", {QKeySequence("Ctrl+Delete")},
                           [this] { removeInstance(tree_->current()); });
    // Delete removes the instance only where instances are: in the tree.
    auto *removeHere = new QAction(this);
    removeHere->setShortcut(QKeySequence::Delete);
    removeHere->setShortcutContext(Qt::WidgetShortcut);
    connect(removeHere, &QAction::triggered, remove, &QAction::trigger);
    tree_->addAction(removeHere);
    edit->addSeparator();
    make(edit, "actionFind", "&Find...", {QKeySequence::Find}, [this] { showFind(); });

    QMenu *view = menuBar()->addMenu("&View");
    showHidden_ = make(view, "actionShowHidden", "Show &Hidden Fields", {QKeySequence("Ctrl+H")},
                       [this] { showObject(tree_->current()); });
    showHidden_->setCheckable(true);
    make(view, "actionNextProblem", "Next &Problem", {QKeySequence("F8")}, [this] { nextProblem(); });
    make(view, "actionNextPane", "Next Pa&ne", {QKeySequence("F6")}, [this] {
        QWidget *order[] = {tree_, table_, problems_};
        int at = 0;
        for (int i = 0; i < 3; i++)
            if (order[i]->hasFocus()) at = i + 1;
        order[at % 3]->setFocus();
    });

    QMenu *tools = menuBar()->addMenu("&Tools");
    make(tools, "actionGenerate", "&Generate", {QKeySequence("F9")}, [this] { generate(); });

    QMenu *help = menuBar()->addMenu("&Help");
    make(help, "actionAbout", "&About", {}, [this] {
        prompts_->tell(this, QString("%1\n%2 %3").arg(kTitle, ORV_TOOLSET_NAME, ORV_VERSION), false);
    });
}

bool MainWindow::openFile(const QString &path) {
    if (!maySetAside()) return false;
    QString why;
    QString status = document_.open(path, &why);
    if (status == "Can't load CDB file" || status == "out of memory") {
        bar_->show(MessageBar::Error, QString("%1: %2").arg(path, status) + (why.isEmpty() ? QString() : "\n" + why));
        return false;
    }
    recording_ = true;   // a new history, nothing undone
    history_.clear();
    recording_ = false;
    historyIndex_ = 0;
    tree_->rebuild(document_);
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    changed({}, false);
    if (status == "ok") bar_->clear();
    else bar_->show(MessageBar::Warning, QString("%1 loads with a problem: %2").arg(QFileInfo(path).fileName(), status));
    statusBar()->showMessage("Opened " + path, 5000);
    return true;
}

void MainWindow::showObject(uint32_t object) {
    model_->showObject(object, showHidden_ && showHidden_->isChecked());
    model_->markProblems(currentProblems_);
    if (object == 0) objectTitle_->clear();
    else if (document_.isInstance(object))
        objectTitle_->setText(QString("%1 (%2 instance)").arg(document_.objectName(object),
                                                              document_.objectName(document_.moduleOf(object))));
    else objectTitle_->setText(QString("%1 (module: global fields)").arg(document_.objectName(object)));
    updateActions();
}

void MainWindow::changed(const QList<Change> &changes, bool structure) {
    if (structure) tree_->rebuild(document_);
    else model_->refresh();
    model_->markChanged(changes);
    currentProblems_ = document_.problems();
    problems_->show(document_, currentProblems_);
    model_->markProblems(currentProblems_);
    problemCount_->setText(currentProblems_.isEmpty() ? QString("No problems")
                                                      : QString("%1 problem%2").arg(currentProblems_.size())
                                                            .arg(currentProblems_.size() == 1 ? "" : "s"));
    updateTitle();
    updateActions();
}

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

bool MainWindow::maySetAside() {
    if (!document_.isOpen() || history_.stack()->isClean()) return true;
    switch (prompts_->askToSave(this, QFileInfo(document_.path()).fileName())) {
    case Prompts::Save: return save();
    case Prompts::Discard: return true;
    default: return false;
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    if (maySetAside()) event->accept();
    else event->ignore();
}

void MainWindow::updateTitle() {
    setWindowModified(!history_.stack()->isClean());
    if (!document_.isOpen()) setWindowTitle(kTitle);
    else setWindowTitle(QString("%1[*] - %2").arg(QFileInfo(document_.path()).fileName(), kTitle));
}

void MainWindow::updateActions() {
    bool open = document_.isOpen();
    for (const char *name : {"actionSave", "actionSaveAs", "actionGenerate", "actionNewInstance", "actionFind",
                             "actionEditValue", "actionNextProblem"})
        if (QAction *a = action(name)) a->setEnabled(open);
    if (QAction *a = action("actionRemoveInstance")) a->setEnabled(open && document_.isInstance(tree_->current()));
}

}  // namespace cfgedit
