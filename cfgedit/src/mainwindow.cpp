// Editor, widgets layer: the main window (see mainwindow.h). Layout, menus
// and keys, showing objects and what changed, the title, closing; the
// actions themselves are in actions.cpp.
#include "mainwindow.h"

#include "fieldtable.h"
#include "messagebar.h"
#include "objecttree.h"
#include "problemlist.h"

#include <QAction>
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

// Builds the window, wires its parts together and keeps them in step with the document. A choice
// in the tree arrives at showObject, which fills the table; an edit in the table leaves the model
// as a signal to editValue. What an action altered is shown through changed, which refreshes tree
// or table, problems list, counter, title and actions in one go. The clean state of the undo stack
// is the one measure of unsaved changes, used by the title and by the question asked before
// closing or opening.
constexpr const char kTitle[] = "Orvane Configuration Editor";
// Sizes a 1280 by 800 screen shows whole.
constexpr int kWidth = 1100, kHeight = 700, kTreeWidth = 280, kProblemsHeight = 150;

}  // namespace

// Without prompts given, the default Prompts are made. history_ holds a reference to document_, so
// document_ has to stay declared before it in the class: it is then built first and destroyed
// last. The widgets come first here, then the menus, which use the tree and the undo stack, and
// the connections last.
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
    // A view does not take ownership of a delegate, so the table is also given as its parent and
    // deletes it.
    table_->setItemDelegateForColumn(ValueColumn, new ValueDelegate(document_, *model_, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // Tab leaves the table instead of walking through its cells, which lets the tab order set
    // below carry on to the problems list.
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
    // Index 1 is the right side: it takes the extra width when the window grows, while the tree
    // keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({kTreeWidth, kWidth - kTreeWidth});
    setCentralWidget(split);

    problems_ = new ProblemList(this);
    auto *dock = new QDockWidget("Problems", this);
    dock->setObjectName("problemsDock");
    dock->setWidget(problems_);
    // Closable is left out on purpose of the feature set: the menus have no entry that would bring
    // a closed problems list back.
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
    // Answers a double click on a read-only field with a message. fieldAt may give null for a row,
    // hence the test before writable is read.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const FieldInfo *f = model_->fieldAt(index.row());
        if (f && !f->writable) bar_->show(MessageBar::Error, "Can't modify read-only field");
    });
    connect(problems_, &ProblemList::goTo, this, &MainWindow::goTo);
    connect(history_.stack(), &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    // Each move of the stack's index, by undo, redo, a new command or clearing, runs historyMoved.
    connect(history_.stack(), &QUndoStack::indexChanged, this, &MainWindow::historyMoved);
    updateTitle();
    // Needs buildMenus to have run, since it looks the actions up by name.
    updateActions();
}

MainWindow::~MainWindow() {
    // This body runs while the members still exist. Without it, a signal sent as history_ is
    // destroyed would run slots that use members already gone, such as currentProblems_, which is
    // declared later and so destroyed earlier. Qt itself would cut the connections only in the
    // QObject destructor, after that.
    history_.stack()->disconnect(this);   // the stack tells of its clearing while it goes
}

// Searches the window's descendants by object name and gives null when none matches, so the names
// set in buildMenus must stay in line with those asked for elsewhere.
QAction *MainWindow::action(const QString &name) const { return findChild<QAction *>(name); }

void MainWindow::buildMenus() {
    // Makes an action owned by the window, names it for action(), connects it and adds it to the
    // menu. It is returned for the few callers that go on to use it.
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
    // The stack itself keeps the text and the enabled state of these two actions current, which is
    // why updateActions leaves them alone.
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
    // The shortcut works only while the tree itself has the focus, so Delete keeps its usual
    // meaning in a text field. It triggers the menu's action, so both keys take the same path.
    removeHere->setShortcutContext(Qt::WidgetShortcut);
    connect(removeHere, &QAction::triggered, remove, &QAction::trigger);
    tree_->addAction(removeHere);
    edit->addSeparator();
    make(edit, "actionFind", "&Find...", {QKeySequence::Find}, [this] { showFind(); });

    QMenu *view = menuBar()->addMenu("&View");
    // The check mark has already changed when triggered is sent, so showing the same object again
    // picks up the new setting.
    showHidden_ = make(view, "actionShowHidden", "Show &Hidden Fields", {QKeySequence("Ctrl+H")},
                       [this] { showObject(tree_->current()); });
    showHidden_->setCheckable(true);
    make(view, "actionNextProblem", "Next &Problem", {QKeySequence("F8")}, [this] { nextProblem(); });
    make(view, "actionNextPane", "Next Pa&ne", {QKeySequence("F6")}, [this] {
        QWidget *order[] = {tree_, table_, problems_};
        // Holds the place after the focused pane: with the table focused (i = 1) it becomes 2, the
        // problems list; with the problems list it becomes 3, and 3 % 3 leads back to the tree.
        // When none of the three has the focus it stays 0, the tree.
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
    // These two statuses mean nothing was opened, and the return comes before history, tree and
    // table are touched. Any other status but "ok" still opens the file and ends in a warning
    // below.
    if (status == "Can't load CDB file" || status == "out of memory") {
        bar_->show(MessageBar::Error, QString("%1: %2").arg(path, status) + (why.isEmpty() ? QString() : "\n" + why));
        return false;
    }
    recording_ = true;   // a new history, nothing undone
    history_.clear();
    recording_ = false;
    // 0 is the index of an empty stack.
    historyIndex_ = 0;
    tree_->rebuild(document_);
    // Starts on the first object; an empty tree has no item to choose.
    if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
    tree_->setFocus();   // the keys work from the first moment
    // The tree was rebuilt just above, so structure is false; the call is for the problems, the
    // title and the actions.
    changed({}, false);
    if (status == "ok") bar_->clear();
    else bar_->show(MessageBar::Warning, QString("%1 loads with a problem: %2").arg(QFileInfo(path).fileName(), status));
    statusBar()->showMessage("Opened " + path, 5000);
    return true;
}

// Fills the table and the heading for one object; 0 means none and clears the heading. An instance
// reads like "task0 (Task instance)", a module like "Task (module: global fields)" with its label
// after a dash if it has one. The problem marks come from the list kept by the last changed(), so
// browsing does not work the problems out again. showHidden_ is null until the menus are built,
// hence the guard.
void MainWindow::showObject(uint32_t object) {
    model_->showObject(object, showHidden_ && showHidden_->isChecked());
    model_->markProblems(currentProblems_);
    if (object == 0) objectTitle_->clear();
    else if (document_.isInstance(object))
        objectTitle_->setText(QString("%1 (%2 instance)").arg(document_.objectName(object),
                                                              document_.objectName(document_.moduleOf(object))));
    else {
        QString label = document_.moduleLabel(object);
        objectTitle_->setText(QString("%1 (module: global fields)").arg(document_.objectName(object)) +
                              (label.isEmpty() ? QString() : " - " + label));
    }
    updateActions();
}

// The order matters: the views are brought up to date first and the marks set on them after, and
// currentProblems_ is renewed before the list, the marks and the counter read it. Pass structure
// as true when instances came or went, since only then is the tree rebuilt.
void MainWindow::changed(const QList<Change> &changes, bool structure) {
    if (structure) tree_->rebuild(document_);
    else model_->refresh();
    model_->markChanged(changes);
    currentProblems_ = document_.problems();
    problems_->show(document_, currentProblems_);
    model_->markProblems(currentProblems_);
    // 0 gives "No problems", 1 gives "1 problem", 3 gives "3 problems".
    problemCount_->setText(currentProblems_.isEmpty() ? QString("No problems")
                                                      : QString("%1 problem%2").arg(currentProblems_.size())
                                                            .arg(currentProblems_.size() == 1 ? "" : "s"));
    updateTitle();
    updateActions();
}

// True means the caller may drop the current document. A clean stack needs no question, and
// undoing back to the clean point makes it clean again. Choosing to save returns save()'s own
// result, so a save that fails keeps the document; any answer other than Save or Discard counts as
// staying.
bool MainWindow::maySetAside() {
    if (!document_.isOpen() || history_.stack()->isClean()) return true;
    switch (prompts_->askToSave(this, QFileInfo(document_.path()).fileName())) {
    case Prompts::Save: return save();
    case Prompts::Discard: return true;
    default: return false;
    }
}

// Quit in the menu calls close() and so comes through here too; ignoring the event keeps the
// window open.
void MainWindow::closeEvent(QCloseEvent *event) {
    if (maySetAside()) event->accept();
    else event->ignore();
}

void MainWindow::updateTitle() {
    setWindowModified(!history_.stack()->isClean());
    // Qt replaces "[*]" with a modified mark, or with nothing, according to setWindowModified:
    // "plant.cdb[*]" shows as "plant.cdb*" while changes are unsaved.
    if (!document_.isOpen()) setWindowTitle(kTitle);
    else setWindowTitle(QString("%1[*] - %2").arg(QFileInfo(document_.path()).fileName(), kTitle));
}

// Has to run again whenever the document or the current object changes, because removal is offered
// only while the tree stands on an instance. A name without an action is skipped silently.
void MainWindow::updateActions() {
    bool open = document_.isOpen();
    for (const char *name : {"actionSave", "actionSaveAs", "actionGenerate", "actionNewInstance", "actionFind",
                             "actionEditValue", "actionNextProblem"})
        if (QAction *a = action(name)) a->setEnabled(open);
    if (QAction *a = action("actionRemoveInstance")) a->setEnabled(open && document_.isInstance(tree_->current()));
}

}  // namespace cfgedit
