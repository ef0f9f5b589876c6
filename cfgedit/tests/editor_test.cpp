// Editor tests on a small database with every rule of the checked session
// (fixtures/editor.cdb): the window driven as a user drives it, with keys,
// the table's cell editors, the dialogs and the menus' actions, offscreen.
#include "editor_support.h"

#include "fieldtable.h"
#include "generatorpath.h"
#include "finddialog.h"
#include "messagebar.h"
#include "newinstance.h"
#include "objecttree.h"
#include "problemlist.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include "orv_version.h"

using cfgedittest::Session;
using cfgedittest::childrenOf;
using cfgedittest::createThroughDialog;
using cfgedittest::stored;
using cfgedit::Prompts;

namespace {

// Drives the main window through gestures and checks what it shows, what it records for undo and
// what it writes. Apart from generatorFolders() and program(), each test slot works on a Session
// with its own copy of the fixture, so no slot depends on another. Within a slot the steps build
// on each other: expected names, counts and undo depth rest on the edits before them. Saved files
// are read back with cdbtool, so a mistake in the editor's own reading cannot hide one in its
// writing.
const QString kFixture = QStringLiteral(CFGEDIT_FIXTURES "/editor.cdb");
const QString kCdbtool = QStringLiteral(CDBTOOL_PROGRAM);

QStringList topLevel(QTreeWidget *tree) {
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); i++) names.append(tree->topLevelItem(i)->text(0));
    return names;
}

QStringList column(QAbstractItemModel *model, int col) {
    QStringList cells;
    for (int r = 0; r < model->rowCount(); r++) cells.append(model->index(r, col).data().toString());
    return cells;
}

// The rows of a tree widget as "a | b | c".
QStringList rows(QTreeWidget *tree) {
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); i++) {
        QStringList cells;
        for (int c = 0; c < tree->columnCount(); c++) cells.append(tree->topLevelItem(i)->text(c));
        lines.append(cells.join(" | "));
    }
    return lines;
}

}  // namespace

// Qt Test runs each private slot declared here as a test, in this order. A new test needs its
// declaration in this list as well as its body below.
class EditorTest : public QObject {
    Q_OBJECT

private slots:
    void listsByVisibleNames();
    void changeShowsSideEffects();
    void refusalsKeepTheOldValue();
    void enumerationChoices();
    void referenceChoicesFollowTheMemberTest();
    void createAndRemoveInstances();
    void undoAndRedoEdits();
    void undoAndRedoInstances();
    void titleAndClosing();
    void saveAndReadBack();
    void findsFields();
    void problemsListGoesToTheObject();
    void generates();
    void generatorFolders();
    void keyboardMovesBetweenPanes();
    void openingAnother();
    void program();
};

void EditorTest::listsByVisibleNames() {
    Session s(kFixture);
    // The comparison is exact, so it also shows that GlobalStatus, which generates() reads from
    // the saved file, is kept out of the tree.
    QCOMPARE(topLevel(s.window().tree()), (QStringList{"GBL", "MEM", "TSK", "HWI", "LOG", "PIPE", "NEWNAME"}));
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM"}));
    // windowTitle() returns the text with its [*] mark still in it; Qt fills the mark in only for
    // display. The string is therefore the same before and after an edit, and isWindowModified()
    // has to tell the two apart.
    QCOMPARE(s.window().windowTitle(), QString("editor.cdb[*] - Orvane Configuration Editor"));
    QVERIFY(!s.window().isWindowModified());

    s.choose("GBL");
    // Fetched once and used after later choose() calls too, so the window has to refill this model
    // and not put another in its place.
    QAbstractItemModel *table = s.window().fieldModel();
    QCOMPARE(column(table, cfgedit::NameColumn),
             (QStringList{"CHIPTYPE", "CLOCK", "PERIOD", "CLKOUT", "ENABLEINST", "ENABLEALLTRC", "TIMERID", "PRESCALE"}));
    QCOMPARE(column(table, cfgedit::ValueColumn),
             (QStringList{"\"9579\"", "100", "10", "150.000000", "0", "0", "2", "1"}));
    QCOMPARE(column(table, cfgedit::TypeColumn),
             (QStringList{"text: \"9579\", \"9577\" or \"other\"", "integer", "integer, read-only", "number",
                          "yes/no (1 or 0)", "yes/no (1 or 0), read-only", "integer: 0, 1 or 2", "integer"}));
    QCOMPARE(s.window().findChild<QLabel *>("objectTitle")->text(), QString("GBL (module: global fields) - Global Settings"));
    QCOMPARE(s.window().tree()->topLevelItem(0)->toolTip(0), QString("Global Settings"));

    // With hidden fields on, BOARD comes in before CHIPTYPE. The action is not triggered again, so
    // the lists below are taken after the switch.
    s.window().action("actionShowHidden")->trigger();
    QCOMPARE(column(table, cfgedit::NameColumn).first(), QString("BOARD"));
    QCOMPARE(s.shown("BOARD"), QString("\"editor\""));

    s.choose("NEWNAME");
    QCOMPARE(column(table, cfgedit::NameColumn), QStringList{"flag"});
    s.choose("TSK_idle");
    QCOMPARE(column(table, cfgedit::NameColumn), (QStringList{"comment", "priority", "stackSize", "stackMemSeg"}));
    QCOMPARE(table->index(s.row("stackMemSeg"), cfgedit::TypeColumn).data().toString(), QString("reference to MEM"));
    // The table shows stackMemSeg, but the file's name for the field is iStackSeg. Messages from
    // the session and stored() use the file's name, as refusalsKeepTheOldValue() does.
    QCOMPARE(table->index(s.row("stackMemSeg"), cfgedit::NameColumn).data(Qt::ToolTipRole).toString(),
             QString("stack memory segment (iStackSeg in the file)"));
}

void EditorTest::changeShowsSideEffects() {
    Session s(kFixture);
    s.choose("GBL");
    s.type("CLOCK", "50");
    QCOMPARE(s.shown("CLOCK"), QString("50"));
    // The fixture keeps CLOCK times PERIOD at 1000: 100 goes with 10, 50 with 20, and in
    // keyboardMovesBetweenPanes() 40 with 25.
    QCOMPARE(s.shown("PERIOD"), QString("20"));
    QCOMPARE(s.message(), QString("GBL.CLOCK is 50. Also changed: GBL.PERIOD = 20."));
    QCOMPARE(s.window().messageBar()->kind(), cfgedit::MessageBar::Information);
    QCOMPARE(s.window().fieldModel()->index(s.row("PERIOD"), cfgedit::ValueColumn).data(Qt::BackgroundRole).isValid(),
             true);   // the side effect is marked
    QVERIFY(s.window().isWindowModified());

    // A value that follows another: the read-only state follows too.
    QVERIFY(s.pick("ENABLEINST", "1"));
    QCOMPARE(s.window().fieldModel()->index(s.row("ENABLEALLTRC"), cfgedit::TypeColumn).data().toString(),
             QString("yes/no (1 or 0)"));
    // A "Set" that refuses after changing another field: the refusal, what
    // it changed all the same, and one undo for both.
    s.type("PRESCALE", "9");
    QCOMPARE(s.message(), QString("The prescaler is 1 to 8\nAlso changed: GBL.ENABLEINST = 0."));
    QCOMPARE(s.window().messageBar()->kind(), cfgedit::MessageBar::Error);
    QCOMPARE(s.shown("PRESCALE"), QString("1"));
    QCOMPARE(s.shown("ENABLEINST"), QString("0"));
    // PRESCALE itself never changed, yet there is a step to undo, because the refused edit had
    // already set ENABLEINST to 0. Refusals without such a side effect leave the stack empty, as
    // refusalsKeepTheOldValue() checks.
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.message(), QString("Undone: Set GBL.PRESCALE."));
    QCOMPARE(s.shown("ENABLEINST"), QString("1"));

    s.choose("FLASHA");
    // A string field takes its text as typed; quoted, it is read as printed.
    struct Typed {
        const char *typed, *shown;
    } texts[] = {{"boot flash", "\"boot flash\""}, {"5", "\"5\""}, {"FLASHA", "\"FLASHA\""},
                 {"\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\""}, {"a \"b\"", "\"a \\\"b\\\"\""}};
    // 5 and FLASHA would be a number and a reference in other fields; here they must stay text. A
    // text that begins with a quote is read in printed form and is not quoted a second time, while
    // a "b" begins with a letter, so its quotes are taken as typed and escaped.
    for (const Typed &t : texts) {
        s.type("comment", t.typed);
        QCOMPARE(s.shown("comment"), QString(t.shown));
    }
    // Hexadecimal is accepted, but the cell prints decimal: 0x3f8000 is 0x400000 less 0x8000, so
    // 4194304 - 32768 = 4161536.
    s.type("base", "0x3f8000");
    QCOMPARE(s.shown("base"), QString("4161536"));
}

void EditorTest::refusalsKeepTheOldValue() {
    Session s(kFixture);
    struct Case {
        const char *object, *field, *typed, *message, *shown;
    } cases[] = {
        {"TSK_idle", "stackMemSeg", "FLASHA",
         "Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(FLASHA) failed", "L1SARAM"},
        {"GBL", "CLOCK", "0", "The clock needs a positive rate", "100"},
        {"GBL", "CLOCK", "\"fast\"", "Can't set field", "100"},
        {"FLASHA", "len", "0", "A segment needs a positive length", "32768"},
        {"FLASHA", "base", "\"x\"", "Illegal type change: FLASHA.base changed from type integer to type string",
         "4128768"},
        {"MEM", "STACKSEG", "FLASHA", "Reference constraint violation: FLASHA is an illegal value for MEM.STACKSEG",
         "L1SARAM"},
        {"FLASHA", "base", "1 2", "'1 2' is not a constant (5, 0x10, 2.5, \"text\", @sym, nil, NAME)", "4128768"},
        {"FLASHA", "base", "NOSUCH", "no module or instance named 'NOSUCH'", "4128768"},
    };
    // The cases share one window, and several use the same field, so each also relies on the one
    // before having left the old value in place. The last two fail while the text is being read,
    // the others on the value it gives.
    for (const Case &c : cases) {
        s.choose(c.object);
        s.type(c.field, c.typed);
        QCOMPARE(s.message(), QString(c.message));
        QCOMPARE(s.window().messageBar()->kind(), cfgedit::MessageBar::Error);
        QCOMPARE(s.shown(c.field), QString(c.shown));
        QCOMPARE(s.window().table()->currentIndex().row(), s.row(c.field));   // where the user looks
    }
    // Old values in the cells would not be enough: a refusal that set a value and put it back
    // through an undo step would show here.
    QCOMPARE(s.window().history().stack()->count(), 0);
    QVERIFY(!s.window().isWindowModified());

    // A read-only field opens no editor and says why.
    s.choose("TSK_idle");
    // F2 opens nothing, so openEditor() gives null, and the same key press has to bring up the
    // message.
    QVERIFY(s.openEditor("priority") == nullptr);
    QCOMPARE(s.message(), QString("Can't modify read-only field"));
    QCOMPARE(stored(s.file(), "TSK_idle.iStackSeg"), QString("L1SARAM"));
}

void EditorTest::enumerationChoices() {
    Session s(kFixture);
    s.choose("FLASHA");
    // Strings are listed in printed form, quotes included, so pick() has to be given the quotes
    // too.
    QCOMPARE(s.choices("space"), (QStringList{"\"code\"", "\"data\"", "\"code/data\""}));
    QVERIFY(s.pick("space", "\"code/data\""));
    QCOMPARE(s.shown("space"), QString("\"code/data\""));
    s.choose("GBL");
    QCOMPARE(s.choices("TIMERID"), (QStringList{"0", "1", "2"}));
    QVERIFY(s.pick("TIMERID", "1"));
    QCOMPARE(s.shown("TIMERID"), QString("1"));
    QCOMPARE(s.choices("ENABLEINST"), (QStringList{"0", "1"}));
    // A value outside the range is shown in the list, and still refused.
    s.choose("LOG_system");
    // The range is "circular,fixed", as the message in problemsListGoesToTheObject() says; "ring"
    // is the value the fixture holds, added in front of the two.
    QCOMPARE(s.choices("logType"), (QStringList{"\"ring\"", "\"circular\"", "\"fixed\""}));
    QVERIFY(s.pick("logType", "\"fixed\""));
    QCOMPARE(s.shown("logType"), QString("\"fixed\""));
    // Three picks make three steps. The four choices() calls opened an editor as well, but left it
    // with Escape and add nothing.
    QCOMPARE(s.window().history().stack()->count(), 3);
}

void EditorTest::referenceChoicesFollowTheMemberTest() {
    Session s(kFixture);
    s.choose("TSK_idle");
    QCOMPARE(s.choices("stackMemSeg"), QStringList{"L1SARAM"});   // no code segment, none too small
    // 0x80 is 128, which is exactly the len of M0SARAM in the fixture, so that segment now passes.
    // The list has to be worked out at each opening from the current stackSize; one kept from the
    // first call would still hold L1SARAM alone.
    s.type("stackSize", "0x80");
    QCOMPARE(s.choices("stackMemSeg"), (QStringList{"L1SARAM", "M0SARAM"}));
    QVERIFY(s.pick("stackMemSeg", "M0SARAM"));
    QCOMPARE(s.shown("stackMemSeg"), QString("M0SARAM"));
    s.choose("MEM");
    // FLASHA is missing for the reason that makes typing it fail in refusalsKeepTheOldValue(): the
    // list and the check on entry have to agree.
    QCOMPARE(s.choices("STACKSEG"), (QStringList{"L1SARAM", "M0SARAM"}));
}

void EditorTest::createAndRemoveInstances() {
    Session s(kFixture);
    s.choose("MEM");
    // The helper's "" compares equal to a null QString, so this says that the dialog closed and
    // the instance was made.
    QCOMPARE(createThroughDialog(s, "MEM", "SARAM2"), QString());
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM", "SARAM2"}));
    QCOMPARE(s.window().tree()->current(), s.object("SARAM2"));
    QCOMPARE(s.shown("len"), QString("256"));   // its module's Create set it
    QCOMPARE(s.message(), QString("Created SARAM2 of MEM."));
    s.choose("MEM");
    QCOMPARE(s.shown("NSEGS"), QString("4"));   // and counted it

    // The modules' own refusals, shown in the dialog.
    QCOMPARE(createThroughDialog(s, "HWI", "HWI_INT9"), QString("Hardware interrupts are fixed by the device"));
    s.choose("TSK");
    // Switched off only to make the next creation fail. It stays off for the rest of this test.
    QVERIFY(s.pick("ENABLETSK", "0"));
    QCOMPARE(createThroughDialog(s, "TSK", "worker"), QString("Enable the task manager first"));
    // A name that begins with a digit and a name already taken end in the same engine message; an
    // empty name gets one of its own.
    QCOMPARE(createThroughDialog(s, "MEM", "2bad"), QString("CDB_new failed to create object"));
    QCOMPARE(createThroughDialog(s, "MEM", "FLASHA"), QString("CDB_new failed to create object"));
    QCOMPARE(createThroughDialog(s, "MEM", ""), QString("The instance needs a name"));

    // Delete in the tree removes the current instance.
    s.window().tree()->choose(s.object("SARAM2"));
    // Session::choose() leaves the focus in the table, so the tree is used directly here and given
    // the focus: press() sends Delete to whatever has it.
    s.window().tree()->setFocus();
    s.press(Qt::Key_Delete);
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM"}));
    QCOMPARE(s.message(), QString("Removed SARAM2."));
    // ObjectTree::rebuild() alone would fall back to the first module, GBL, once the current
    // descriptor is gone. MEM being current means that the window moves to the parent of what it
    // removed.
    QCOMPARE(s.window().tree()->current(), s.object("MEM"));
    QCOMPARE(s.shown("NSEGS"), QString("3"));

    // L1SARAM is the value of MEM.STACKSEG in the fixture, which is why this segment cannot go
    // while M0SARAM can in undoAndRedoInstances().
    s.window().removeInstance(s.object("L1SARAM"));
    QCOMPARE(s.message(), QString("The stack is in this segment"));
    s.window().removeInstance(s.object("TSK_idle"));
    QCOMPARE(s.message(), QString("The idle task stays"));
    s.window().removeInstance(s.object("MEM"));
    QCOMPARE(s.message(), QString("Choose an instance in the tree to remove it."));

    // What "Create" or "Delete" changed is checked at once: a violation
    // undoes it, and the instance is not made (or stays).
    int recorded = s.window().history().stack()->count();
    QCOMPARE(createThroughDialog(s, "PIPE", "pipe1"),
             QString("Illegal enumeration value: pipe1.mode set to a value outside the range \"in,out\""));
    QCOMPARE(childrenOf(s.window().tree(), "PIPE"), QStringList{"PIPE0"});
    s.choose("PIPE0");
    QVERIFY(s.pick("mode", "\"out\""));
    // The removal gets as far as changing PIPE.LAST, and that value breaks the enumeration. All of
    // it is then taken back: PIPE0 is listed again and LAST reads "none" below.
    s.window().removeInstance(s.object("PIPE0"));
    QCOMPARE(s.message(), QString("Illegal enumeration value: PIPE.LAST set to a value outside the range \"none,kept\""));
    QCOMPARE(childrenOf(s.window().tree(), "PIPE"), QStringList{"PIPE0"});
    s.choose("PIPE");
    QCOMPARE(s.shown("LAST"), QString("\"none\""));
    // With "out" here, the creation that was refused above goes through, and the new instance's
    // mode reads "out".
    s.type("NEWMODE", "out");
    QCOMPARE(createThroughDialog(s, "PIPE", "pipe1"), QString());
    QCOMPARE(s.shown("mode"), QString("\"out\""));
    // The three are the pick on PIPE0, the edit of NEWMODE and the creation of pipe1. The refused
    // creation and the refused removal between them count for nothing.
    QCOMPARE(s.window().history().stack()->count(), recorded + 3);   // the refusals recorded nothing
    // Taken back in reverse: pipe1 goes, NEWMODE gets its old value, then PIPE0's mode returns
    // from "out" to "in".
    s.window().history().stack()->undo();
    s.window().history().stack()->undo();
    s.window().history().stack()->undo();   // the edit of PIPE0 from before it was put back
    s.choose("PIPE0");
    QCOMPARE(s.shown("mode"), QString("\"in\""));
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM"}));
}

void EditorTest::undoAndRedoEdits() {
    Session s(kFixture);
    s.choose("GBL");
    s.type("CLOCK", "50");
    // Two edits of one field in a row stay two steps and are not merged, so the first undo gives
    // 50 and not 100.
    s.type("CLOCK", "25");
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.shown("CLOCK"), QString("50"));
    QCOMPARE(s.shown("PERIOD"), QString("20"));
    QCOMPARE(s.message(), QString("Undone: Set GBL.CLOCK."));
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.shown("CLOCK"), QString("100"));
    QCOMPARE(s.shown("PERIOD"), QString("10"));   // the side effect is undone with its edit
    QVERIFY(!s.window().isWindowModified());   // back where the file was
    s.press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(s.shown("CLOCK"), QString("50"));
    QCOMPARE(s.shown("PERIOD"), QString("20"));
    QCOMPARE(s.message(), QString("Redone: Set GBL.CLOCK."));
    QVERIFY(s.window().isWindowModified());
    // Ctrl+Shift+Z is a second key for redo beside Ctrl+Y; here it repeats the step from 50 to 25.
    s.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.shown("CLOCK"), QString("25"));

    // A refusal records nothing: undo takes back the edit before it.
    s.type("CLOCK", "0");
    // The newest step is still the one from 50 to 25, so undo gives 50. Had the refused 0 been
    // recorded, this would give 25.
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.shown("CLOCK"), QString("50"));
}

void EditorTest::undoAndRedoInstances() {
    Session s(kFixture);
    auto &stack = *s.window().history().stack();
    s.choose("MEM");
    QCOMPARE(createThroughDialog(s, "MEM", "SARAM2"), QString());
    s.choose("SARAM2");
    s.type("len", "512");
    // The first undo takes back len, the second takes SARAM2 out again.
    stack.undo();
    stack.undo();
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM"}));
    s.choose("MEM");
    QCOMPARE(s.shown("NSEGS"), QString("3"));
    // Makes SARAM2 anew. Document::remake() returns the new instance's descriptor, which need not
    // be the one the len edit was recorded with, so the next redo has to be led to the new
    // instance.
    stack.redo();
    stack.redo();   // the edit of an instance made again
    s.choose("SARAM2");
    QCOMPARE(s.shown("len"), QString("512"));
    s.choose("MEM");
    QCOMPARE(s.shown("NSEGS"), QString("4"));

    // A removal takes the instance and what referred to it; undo puts both back.
    s.window().removeInstance(s.object("M0SARAM"));
    // MALLOCSEG pointed at M0SARAM, and a reference to a removed instance reads as nil. Undo
    // brings it back from the referrers in the snapshot.
    QCOMPARE(s.shown("MALLOCSEG"), QString("nil"));
    QCOMPARE(s.shown("NSEGS"), QString("3"));
    stack.undo();
    // M0SARAM returns behind SARAM2 because it is created again: undo restores its contents and
    // the references to it, not its place in the list.
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "SARAM2", "M0SARAM"}));
    s.choose("MEM");
    QCOMPARE(s.shown("MALLOCSEG"), QString("M0SARAM"));
    QCOMPARE(s.shown("NSEGS"), QString("4"));
    s.choose("M0SARAM");
    QCOMPARE(s.shown("comment"), QString("\"on-chip RAM block M0\""));
    // Create gives a new segment a len of 256, so 128 can only come from the values stored back
    // after the instance was made.
    QCOMPARE(s.shown("len"), QString("128"));
    stack.redo();   // removed again
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "SARAM2"}));
    s.choose("MEM");
    QCOMPARE(s.shown("MALLOCSEG"), QString("nil"));
    stack.undo();
    s.choose("M0SARAM");
    s.type("comment", "back");   // an edit of the instance made again; the removal's redo is gone
    stack.undo();
    stack.redo();
    QCOMPARE(s.shown("comment"), QString("\"back\""));
    while (stack.canUndo()) stack.undo();
    // With everything undone SARAM2 is gone too, so M0SARAM is last again and the list matches the
    // fixture's.
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM"}));
    QVERIFY(!s.window().isWindowModified());
    while (stack.canRedo()) stack.redo();
    // Three steps are redone: the creation, its len and the comment. The removal of M0SARAM was
    // dropped when the comment was edited, so M0SARAM keeps its place and SARAM2 comes in behind
    // it.
    QCOMPARE(childrenOf(s.window().tree(), "MEM"), (QStringList{"FLASHA", "L1SARAM", "M0SARAM", "SARAM2"}));
    s.choose("M0SARAM");
    QCOMPARE(s.shown("comment"), QString("\"back\""));
    QVERIFY(s.window().save());
    QCOMPARE(stored(s.file(), "M0SARAM.comment"), QString("\"back\""));
    // Read from the file, this shows that the reference leads to the instance made again and not
    // to the removed one.
    QCOMPARE(stored(s.file(), "MEM.MALLOCSEG"), QString("M0SARAM"));
    QCOMPARE(stored(s.file(), "SARAM2.len"), QString("512"));
}

void EditorTest::titleAndClosing() {
    Session s(kFixture);
    s.choose("GBL");
    s.type("CLOCK", "50");
    QVERIFY(s.window().isWindowModified());
    // Each question uses up an answer, so the queue is filled before every close. Assigning also
    // replaces whatever was left in it.
    s.prompts().answers = {Prompts::Cancel};
    QVERIFY(!s.window().close());
    QVERIFY(s.window().isVisible());
    QCOMPARE(s.prompts().asked, QStringList{"save editor.cdb"});
    s.prompts().answers = {Prompts::Discard};
    QVERIFY(s.window().close());
    QCOMPARE(stored(s.file(), "GBL.CLOCK"), QString("100"));   // nothing written

    // The first window is closed by now, so saving on close gets a Session with its own folder and
    // an unchanged copy.
    Session t(kFixture);
    t.choose("GBL");
    t.type("CLOCK", "50");
    t.prompts().answers = {Prompts::Save};
    QVERIFY(t.window().close());
    QCOMPARE(stored(t.file(), "GBL.CLOCK"), QString("50"));

    // Unattended, the box gives its default: Cancel, and the work stays open.
    Session u(kFixture);
    u.choose("GBL");
    u.type("CLOCK", "50");
    cfgedit::Prompts real;
    QCOMPARE(real.askToSave(&u.window(), "editor.cdb"), Prompts::Cancel);
    // The log is in the folder of u because the Session made last sets ORVANE_UI_LOG.
    QFile log(u.folder() + "/ui.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // A box takes one line: caption, kind and text, parted by tabs, with the line break in the
    // text written as a backslash and an n. The whole log is compared, so no other box may have
    // been shown.
    QCOMPARE(QString::fromUtf8(log.readAll()),
             QString("Config\tquestion\teditor.cdb has unsaved changes.\\nSave them before closing it?\n"));
}

void EditorTest::saveAndReadBack() {
    Session s(kFixture);
    s.choose("GBL");
    s.type("CLOCK", "50");
    QCOMPARE(createThroughDialog(s, "MEM", "SARAM2"), QString());
    s.press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!s.window().isWindowModified());
    QCOMPARE(stored(s.file(), "GBL.CLOCK"), QString("50"));
    QCOMPARE(stored(s.file(), "GBL.PERIOD"), QString("20"));
    // cdbtool lists the new instance after the old ones, in the order the tree shows.
    QCOMPARE(Session::run(kCdbtool, {"instances", s.file(), "MEM"}), QString("FLASHA\nL1SARAM\nM0SARAM\nSARAM2\n"));
    QCOMPARE(stored(s.file(), "SARAM2.len"), QString("256"));

    // Save As: the window goes on with the new file.
    QString copy = s.folder() + "/copy.cdb";
    s.choose("GBL");
    s.type("CLOCK", "25");
    s.prompts().paths = {copy};
    s.window().action("actionSaveAs")->trigger();
    QCOMPARE(s.window().windowTitle(), QString("copy.cdb[*] - Orvane Configuration Editor"));
    QVERIFY(!s.window().isWindowModified());
    QCOMPARE(stored(copy, "GBL.CLOCK"), QString("25"));
    // The first file keeps the 50 saved before; the 25 went to the copy alone.
    QCOMPARE(stored(s.file(), "GBL.CLOCK"), QString("50"));

    // A save that cannot be made says so and keeps the changes.
    s.type("CLOCK", "10");
    QString nowhere = s.folder() + "/no/such/folder/x.cdb";
    s.prompts().paths = {nowhere};
    QVERIFY(!s.window().saveAs());
    QCOMPARE(s.message(), nowhere + ": Can't open database file (CDB file not saved).");
    QVERIFY(s.window().isWindowModified());
    // A Save As that fails must not move the document to the new path, or the next plain save
    // would go there.
    QCOMPARE(s.window().document().path(), copy);
    s.prompts().paths = {"/dev/full"};   // written through, and the disk is full
    QVERIFY(!s.window().saveAs());
    // This device can be opened but refuses every write, so the failure comes later than with the
    // missing folder above, and the message carries the system's reason on a second line.
    QCOMPARE(s.message(), QString("/dev/full: CDB can't save database file\n/dev/full: No space left on device"));
    // After Save As the copy is the document's own file, so taking the write permission off it
    // makes a plain save fail.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QVERIFY(!s.window().save());
    QCOMPARE(s.message(), copy + ": Can't open database file (CDB file not saved).\nThe file is read-only; Save As "
                                 "writes the database under another name.");
    QCOMPARE(stored(copy, "GBL.CLOCK"), QString("25"));   // as it was
    QVERIFY(s.window().isWindowModified());
}

void EditorTest::findsFields() {
    Session s(kFixture);
    s.choose("GBL");
    s.press(Qt::Key_F, Qt::ControlModifier);
    auto *find = s.window().findChild<cfgedit::FindDialog *>("findDialog");
    QVERIFY(find && find->isVisible());
    auto *text = find->findChild<QLineEdit *>("findText");
    auto *results = find->findChild<QTreeWidget *>("findResults");
    // Results follow the typing, with no Return needed, and letter case does not count: "stack"
    // finds STACKSEG as well as stackSize.
    QTest::keyClicks(text, "stack");
    QCOMPARE(rows(results), (QStringList{"STACKSEG | MEM (global field)", "stackSize | TSK TSK_idle",
                                         "stackMemSeg | TSK TSK_idle"}));
    QCOMPARE(find->findChild<QLabel *>("findSummary")->text(), QString("3 found"));
    // The first Down leads from the text into the results, at row one; the next two reach row
    // three, stackMemSeg, and Return goes there.
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
    QVERIFY(!find->isVisible());
    QCOMPARE(s.window().tree()->current(), s.object("TSK_idle"));
    QCOMPARE(s.window().table()->currentIndex().row(), s.row("stackMemSeg"));

    // text and results are used again after this call, so the window has to show the same dialog
    // and not build another.
    s.window().showFind();
    text->clear();
    QTest::keyClicks(text, "sar");
    QCOMPARE(rows(results), (QStringList{"L1SARAM | MEM instance", "M0SARAM | MEM instance"}));
    text->clear();
    QTest::keyClicks(text, "zzz");
    QCOMPARE(find->findChild<QLabel *>("findSummary")->text(), QString("Nothing found"));
    find->reject();
}

void EditorTest::problemsListGoesToTheObject() {
    Session s(kFixture);
    auto *list = s.window().problemList();
    // Both problems are in the fixture and listed as soon as it is open. The first belongs to a
    // field; the second comes from the object's validation and names none.
    QCOMPARE(rows(list),
             (QStringList{"LOG_system | logType | Illegal enumeration value: LOG_system.logType set to a value "
                          "outside the range \"circular,fixed\"",
                          "LOG_system | (validate) | LOG_system: the buffer holds fewer than 8 words"}));
    QCOMPARE(s.window().findChild<QLabel *>("problemCount")->text(), QString("2 problems"));
    s.choose("GBL");
    // An item view takes its mouse events on the viewport, and visualItemRect() gives the row in
    // the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(s.window().tree()->current(), s.object("LOG_system"));
    QCOMPARE(s.window().table()->currentIndex().row(), s.row("logType"));
    // While a field has a problem, its tooltip starts with the problem's message.
    QVERIFY(s.window().fieldModel()->index(s.row("logType"), cfgedit::NameColumn)
                .data(Qt::ToolTipRole).toString().startsWith("Illegal enumeration value"));

    // The click has made LOG_system the current object, so type() finds bufLen in the table. 16
    // meets the minimum of 8 words, the validation row goes and the one for logType stays.
    s.type("bufLen", "16");
    QCOMPARE(rows(list).size(), 1);
    s.choose("GBL");
    // Starting from GBL, F8 leads to the object of the one problem left.
    s.press(Qt::Key_F8);
    QCOMPARE(s.window().tree()->current(), s.object("LOG_system"));
    QVERIFY(s.pick("logType", "\"fixed\""));
    QCOMPARE(rows(list), QStringList{});
    QCOMPARE(s.window().findChild<QLabel *>("problemCount")->text(), QString("No problems"));
    s.window().history().stack()->undo();
    QCOMPARE(rows(list).size(), 1);   // undo brings the problem back
}

void EditorTest::generates() {
    Session s(kFixture);
    s.press(Qt::Key_F9);
    // The fixture's bufLen is 4, under the minimum of 8, so validation stops the run first. No
    // generator folder has been set at this point, and none is needed for this message.
    QCOMPARE(s.message(), QString("Generate: LOG_system: the buffer holds fewer than 8 words"));
    s.choose("LOG_system");
    s.type("bufLen", "16");
    QVERIFY(s.window().isWindowModified());
    // This setting is not part of the Session, so the test puts it back to empty at its end.
    cfgedit::SetGeneratorPath(GENERATOR_DIR);
    s.press(Qt::Key_F9);
    QCOMPARE(s.message(), QString("Generate: ok"));
    QVERIFY(!s.window().isWindowModified());   // a generation saves the database
    QVERIFY(QFile::exists(s.folder() + "/editorcfg.h"));
    QVERIFY(QFile::exists(s.folder() + "/editorcfg.cmd"));
    QCOMPARE(stored(s.file(), "LOG_system.bufLen"), QString("16"));
    QVERIFY(stored(s.file(), "GlobalStatus.DATE") != "\"\"");

    // A database that names its generator by a path is not run, even
    // when the file is there.
    QFile fixture(kFixture);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(fixture.readAll());
    QString named = QString(GENERATOR_DIR) + "/liborvanecfg.so";
    // The variant is made by replacing text in the fixture, so both patterns must match its lines
    // exactly; one that does not match is skipped without notice.
    text.replace("inst GENLIB :: \"orvanecfg\"", "inst GENLIB :: \"" + named + "\"");
    // Without a valid bufLen the validation message would come first and the generator's name
    // would never be looked at.
    text.replace("param bufLen :: 4", "param bufLen :: 16");
    QString other = s.folder() + "/pathgen.cdb";
    QFile out(other);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    // The generation saved the database and nothing has changed since, so there is no question to
    // answer before opening.
    QVERIFY(s.window().openFile(other));
    s.press(Qt::Key_F9);
    QCOMPARE(s.message(), "Generate: Failed to generate config files: GlobalStatus.GENLIB names a file (" + named +
                              "); a generator is named without a folder and found beside the tool set.");
    // Outputs are named after the database, as editorcfg.h was for editor.cdb, so this is the file
    // a run would have left.
    QVERIFY(!QFile::exists(s.folder() + "/pathgencfg.h"));
    cfgedit::SetGeneratorPath("");
}

// The installed editor (in vell/bin) finds the generator on the Java
// bridge's shelf, six folders up and into ynktools; the build's editor in
// lib/ beside bin/.
void EditorTest::generatorFolders() {
    QTemporaryDir scratch;
    QDir root(scratch.path());
    // From bin the steps up are vell, config, orvane, kor, packages and, as the sixth, the root
    // that holds ynktools.
    const QString vellBin = root.filePath("packages/kor/orvane/config/vell/bin");
    const QString shelf = root.filePath("ynktools/packages/ynk/shelf/bin");
    QVERIFY(root.mkpath(vellBin) && root.mkpath(shelf));
    // The folders are joined with semicolons and the editor's own comes first.
    QCOMPARE(QString::fromStdString(cfgedit::GeneratorFolders(vellBin)), vellBin + ";" + shelf);
    const QString buildBin = root.filePath("build/bin");
    QVERIFY(root.mkpath(buildBin) && root.mkpath(root.filePath("build/lib")));
    QCOMPARE(QString::fromStdString(cfgedit::GeneratorFolders(buildBin)), buildBin + ";" + root.filePath("build/lib"));
}

void EditorTest::keyboardMovesBetweenPanes() {
    Session s(kFixture);
    s.window().tree()->setFocus();
    s.press(Qt::Key_Return);   // Enter on an object: to its fields
    QVERIFY(s.window().table()->hasFocus());
    s.window().tree()->setFocus();
    // F6 goes round in a ring: tree, table, problem list and back to the tree.
    s.press(Qt::Key_F6);
    QVERIFY(s.window().table()->hasFocus());
    s.press(Qt::Key_F6);
    QVERIFY(s.window().problemList()->hasFocus());
    s.press(Qt::Key_F6);
    QVERIFY(s.window().tree()->hasFocus());
    // Typing on a value starts editing it.
    s.choose("GBL");
    s.window().table()->setCurrentIndex(s.window().fieldModel()->index(s.row("CLOCK"), cfgedit::ValueColumn));
    // The key that opens the editor is also its first character and replaces the old 100; with the
    // 0 typed next the value is 40.
    QTest::keyClick(s.window().table(), Qt::Key_4);
    QWidget *editor = s.window().table()->indexWidget(s.window().table()->currentIndex());
    QVERIFY(editor);
    QTest::keyClicks(editor, "0");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the cell commits from the event loop
    QCOMPARE(s.message(), QString("GBL.CLOCK is 40. Also changed: GBL.PERIOD = 25."));
    QCOMPARE(s.shown("CLOCK"), QString("40"));
}

void EditorTest::openingAnother() {
    Session s(kFixture);
    s.choose("GBL");
    s.type("CLOCK", "50");
    QString broken = s.folder() + "/broken.cdb";
    QFile out(broken);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The file opens and reads well but breaks off inside its first definition, so it is the
    // parser that refuses it.
    out.write("type {\n");
    out.close();
    // The edit of CLOCK is unsaved, so opening asks first. Discard lets the load begin, but the
    // old document may be given up only once the new one has loaded: after the failure its path
    // and its 50 must still be there.
    s.prompts().answers = {Prompts::Discard};
    QVERIFY(!s.window().openFile(broken));
    QCOMPARE(s.message(), broken + ": Can't load CDB file\n *** ERR " + broken + ", line 1: parse error (\"{\")");
    QCOMPARE(s.window().document().path(), s.file());   // the open document stays
    QCOMPARE(s.shown("CLOCK"), QString("50"));
    struct Refused {
        QString path, reason;
    } refused[] = {{s.folder() + "/missing.cdb", "No such file or directory"},
                   {s.folder(), "Is a directory"},
                   {"/dev/null", "not a regular file"}};
    for (const Refused &r : refused) {
        // The edit is still unsaved after each refusal, so every round is asked again and needs
        // its own answer.
        s.prompts().answers = {Prompts::Discard};
        QVERIFY(!s.window().openFile(r.path));
        QCOMPARE(s.message(), r.path + ": Can't load CDB file\n" + r.reason);
    }
    QCOMPARE(s.window().document().path(), s.file());

    s.prompts().answers = {Prompts::Cancel};
    // Queued although Cancel should stop before it: if the window went on, it would open the
    // fixture and path() would differ.
    s.prompts().paths = {kFixture};
    s.window().action("actionOpen")->trigger();
    QCOMPARE(s.window().document().path(), s.file());   // Cancel keeps the work
    s.prompts().answers = {Prompts::Discard};
    // This opens the fixture itself and not a copy, so nothing may be saved from here on;
    // ~Session() closes with Discard.
    QVERIFY(s.window().openFile(kFixture));
    // The steps of the previous document must not be left to undo in this one.
    QCOMPARE(s.window().history().stack()->count(), 0);
    QVERIFY(!s.window().isWindowModified());
}

void EditorTest::program() {
    int status = -1;
    QString errors;
    QCOMPARE(Session::run(CFGEDIT_PROGRAM, {"--version"}, &status), QString("cfgedit (Orvane host tools) " ORV_VERSION "\n"));
    QCOMPARE(status, 0);
    QVERIFY(Session::run(CFGEDIT_PROGRAM, {"--help"}, &status).startsWith("usage: cfgedit [--screenshots DIR] [FILE.cdb]\n"));
    QCOMPARE(status, 0);
    Session::run(CFGEDIT_PROGRAM, {"--bogus"}, &status, &errors);
    QCOMPARE(status, 2);
    QCOMPARE(errors, QString("cfgedit: unknown option --bogus\nusage: cfgedit [--screenshots DIR] [FILE.cdb]\n"));
    // The usage line allows one file, so a second is an error like the unknown option.
    Session::run(CFGEDIT_PROGRAM, {"a.cdb", "b.cdb"}, &status, &errors);
    QCOMPARE(status, 2);
    // Entries without an equals sign remove the variable, as Session::run() does it. The program
    // is left with the offscreen platform and no display, and has to say so and end, not open a
    // window nobody can see.
    Session::run(CFGEDIT_PROGRAM, {kFixture}, &status, &errors,
                 {"QT_QPA_PLATFORM=offscreen", "DISPLAY", "WAYLAND_DISPLAY"});
    QCOMPARE(status, 2);
    QVERIFY2(errors.endsWith("cfgedit: no display to show the editor on (set DISPLAY or WAYLAND_DISPLAY)\n"),
             qPrintable(errors));
    // Here the platform variable is removed too, so the refusal must not depend on the offscreen
    // setting.
    Session::run(CFGEDIT_PROGRAM, {kFixture}, &status, &errors, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    QCOMPARE(status, 2);
    QTemporaryDir scratch;
    Session::run(CFGEDIT_PROGRAM, {"--screenshots", scratch.path(), scratch.path() + "/missing.cdb"}, &status, &errors,
                 {"QT_QPA_PLATFORM=offscreen"});
    QCOMPARE(status, 2);   // no display: nothing is tried
}

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(EditorTest)
#include "editor_test.moc"
