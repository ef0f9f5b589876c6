// Editor tests on the sample installation: a scratch copy of its current
// 95xx seed (k95xx.cdb, which needs no other file) and of a legacy 95xx
// application that breaks member tests as it stands, driven as a user
// drives the editor, offscreen.
#include "editor_support.h"

#include "fieldtable.h"
#include "finddialog.h"
#include "messagebar.h"
#include "newinstance.h"
#include "objecttree.h"
#include "problemlist.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using cfgedittest::Session;
using cfgedittest::childrenOf;
using cfgedittest::createThroughDialog;
using cfgedittest::stored;

namespace {

// CFGEDIT_EXAMPLES and CDBTOOL_PROGRAM must be defined as string literals when this is compiled,
// since the paths are joined to them by literal concatenation.
const QString kSeed = QStringLiteral(CFGEDIT_EXAMPLES "/install/packages/kor/orvane/config/cdb/k95xx.cdb");
const QString kBrokenApp = QStringLiteral(CFGEDIT_EXAMPLES "/apps/changes_segments.cdb");
const QString kCdbtool = QStringLiteral(CDBTOOL_PROGRAM);

// Reads the type column of the row that Session::row finds for the field, so the object that owns
// the field has to be chosen first.
QString typeOf(Session &s, const QString &field) {
    return s.window().fieldModel()->index(s.row(field), cfgedit::TypeColumn).data().toString();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each one opens its own Session, so edits in
// one test can't reach the next and the order of the slots doesn't matter. The tests act through
// keys, pickers and dialogs, then read back what the table, tree and message bar show. Where
// saving matters, they save and let the separate cdbtool program read the file, so the editor
// isn't the only judge of its own output.
class SampleTest : public QObject {
    Q_OBJECT

private slots:
    void opensTheSeed();
    void changesAndWhatFollows();
    void codeSegmentAsATaskStackIsRefused();
    void createRemoveUndoRedo();
    void findsAField();
    void problemsOfALegacyApplication();
};

void SampleTest::opensTheSeed() {
    Session s(kSeed);
    QStringList modules;
    for (int i = 0; i < s.window().tree()->topLevelItemCount(); i++)
        modules.append(s.window().tree()->topLevelItem(i)->text(0));
    // The comparison covers order as well as names. The extra parentheses keep the preprocessor
    // from splitting the braced list at its commas.
    QCOMPARE(modules, (QStringList{"GBL", "MEM", "SYS", "HWI", "SWI", "CLK", "PRD", "IDL", "TSK", "LOG", "HST",
                                   "SEM", "MBX", "QUE", "QLNK"}));
    QCOMPARE(childrenOf(s.window().tree(), "MEM"),
             (QStringList{"MEM_NULL", "FLASHA", "H0SARAM", "L0SARAM", "L1SARAM", "M0SARAM"}));
    QCOMPARE(s.window().findChild<QLabel *>("problemCount")->text(), QString("No problems"));
    s.choose("MEM");
    // A row of -1 means the table doesn't list the name.
    QCOMPARE(s.row("NOHEAPS"), -1);   // listed under its script name
    QCOMPARE(s.shown("NOMEMORYHEAPS"), QString("1"));
    QCOMPARE(typeOf(s, "ORVANEOBJSEG"), QString("reference to MEM, read-only"));
    s.choose("M0SARAM");
    QCOMPARE(s.shown("createHeap"), QString("1"));
    QCOMPARE(s.shown("space"), QString("\"data\""));
    QCOMPARE(typeOf(s, "space"), QString("text: \"code\", \"data\" or \"code/data\""));
}

void SampleTest::changesAndWhatFollows() {
    Session s(kSeed);
    s.choose("GBL");
    s.type("CLKOUT", "300");   // an integer into a float field is stored as a float
    QCOMPARE(s.shown("CLKOUT"), QString("300.000000"));
    QCOMPARE(s.message(), QString("GBL.CLKOUT is 300.000000."));

    // Real-time analysis on: the trace of all events may be set now.
    QVERIFY(s.openEditor("ENABLEALLTRC") == nullptr);
    // The refused editor leaves its reason in the message bar. ENABLEINST has to be set before
    // ENABLEALLTRC turns from read-only into a yes/no field, so the order of these steps matters.
    QCOMPARE(s.message(), QString("Can't modify read-only field"));
    QVERIFY(s.pick("ENABLEINST", "1"));
    QCOMPARE(typeOf(s, "ENABLEALLTRC"), QString("yes/no (1 or 0)"));
    QVERIFY(s.pick("ENABLEALLTRC", "1"));
    QCOMPARE(s.shown("ENABLEALLTRC"), QString("1"));

    // An enumeration value chosen from its range.
    QCOMPARE(s.choices("CHIPTYPE"), (QStringList{"\"9579\"", "\"9577\"", "\"other\""}));
    QVERIFY(s.pick("CHIPTYPE", "\"9577\""));
    QCOMPARE(s.shown("CHIPTYPE"), QString("\"9577\""));
    s.choose("CLK");
    QCOMPARE(s.choices("TIMERID"), (QStringList{"0", "1", "2"}));
    QVERIFY(s.pick("TIMERID", "0"));

    // The seed's own refusals keep the old values.
    s.type("MICROSECONDS", "5");
    // 5 is below the lower bound of 10, so the entry is refused and 1000 stays.
    QCOMPARE(s.message(), QString("The clock interrupts every 10 to 100000 microseconds"));
    QCOMPARE(s.shown("MICROSECONDS"), QString("1000"));
    s.choose("FLASHA");
    s.type("len", "0");
    QCOMPARE(s.message(), QString("A segment needs a positive length"));
    s.choose("L1SARAM");
    s.type("len", "0x10");   // too short for a buffer placed there
    // The length itself parses (0x10 is 16), but another object refuses it: the buffer of HST's
    // RTA_toHost lies in L1SARAM and its member test runs again when the segment changes. The
    // whole edit is then dropped and 4096 remains.
    QCOMPARE(s.message(), QString("Reference constraint violation: HST::RTA_toHost.iBufSeg.MemberTest(L1SARAM) failed"));
    QCOMPARE(s.shown("len"), QString("4096"));

    // Saving comes before the checks below because stored and cdbtool read the file, not the
    // editor's memory.
    s.press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!s.window().isWindowModified());
    // The value typed into CLKOUT is stored under the name MIPS.
    QCOMPARE(stored(s.file(), "GBL.MIPS"), QString("300.000000"));
    QCOMPARE(stored(s.file(), "GBL.ENABLEALLTRC"), QString("1"));
    QCOMPARE(stored(s.file(), "GBL.CHIPTYPE"), QString("\"9577\""));
    QCOMPARE(stored(s.file(), "CLK.TIMERID"), QString("0"));
    // Starting at -1 keeps an exit status that was never filled in from passing as success.
    int status = -1;
    QCOMPARE(Session::run(kCdbtool, {"check", s.file()}, &status), QString());
    QCOMPARE(status, 0);
    // Five fields were changed: CLKOUT, ENABLEINST, ENABLEALLTRC, CHIPTYPE and TIMERID. A sixth
    // line would mean that a refused edit had leaked into the file. The status is 1 when the files
    // differ.
    QCOMPARE(Session::run(kCdbtool, {"diff", kSeed, s.file()}, &status).count('\n'), 5);
    QCOMPARE(status, 1);
}

void SampleTest::codeSegmentAsATaskStackIsRefused() {
    Session s(kSeed);
    s.choose("TSK_idle");
    QCOMPARE(s.choices("stackMemSeg"), (QStringList{"L0SARAM", "L1SARAM", "M0SARAM"}));
    // FLASHA isn't among the choices, so it is typed in to reach the member test behind the list.
    s.type("stackMemSeg", "FLASHA");
    QCOMPARE(s.message(), QString("Reference constraint violation: TSK::TSK_idle.iStackSeg.MemberTest(FLASHA) failed"));
    QCOMPARE(s.window().messageBar()->kind(), cfgedit::MessageBar::Error);
    QCOMPARE(s.shown("stackMemSeg"), QString("L1SARAM"));
    // After a refusal the cursor stays on the field, and the window isn't marked modified because
    // nothing was changed.
    QCOMPARE(s.window().table()->currentIndex().row(), s.row("stackMemSeg"));
    QVERIFY(!s.window().isWindowModified());
    QVERIFY(s.pick("stackMemSeg", "M0SARAM"));
    QCOMPARE(s.shown("stackMemSeg"), QString("M0SARAM"));
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(s.shown("stackMemSeg"), QString("L1SARAM"));
}

void SampleTest::createRemoveUndoRedo() {
    Session s(kSeed);
    auto &stack = *s.window().history().stack();
    s.choose("TSK");
    // createThroughDialog returns the refusal text, or an empty string once the object exists.
    QCOMPARE(createThroughDialog(s, "TSK", "blinker"), QString("Enable the task manager first"));
    QCOMPARE(createThroughDialog(s, "HWI", "HWI_INT9"), QString("Hardware interrupts are fixed by the device"));
    s.choose("TSK");
    QVERIFY(s.pick("ENABLETSK", "1"));
    QCOMPARE(createThroughDialog(s, "TSK", "blinker"), QString());
    QCOMPARE(childrenOf(s.window().tree(), "TSK"), (QStringList{"TSK_idle", "blinker"}));
    // The new object becomes the current one, so these reads and the priority typed below apply to
    // blinker without choosing it.
    QCOMPARE(s.shown("stackSize"), QString("512"));
    QCOMPARE(s.shown("stackMemSeg"), QString("L1SARAM"));
    s.type("priority", "5");
    QCOMPARE(createThroughDialog(s, "MEM", "SDRAM"), QString());
    QCOMPARE(s.shown("createHeap"), QString("0"));   // set by the module's Create

    s.window().tree()->choose(s.object("blinker"));
    // The Delete key must reach the tree, and typing the priority worked in the table.
    s.window().tree()->setFocus();
    s.press(Qt::Key_Delete);
    QCOMPARE(childrenOf(s.window().tree(), "TSK"), QStringList{"TSK_idle"});
    s.press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(childrenOf(s.window().tree(), "TSK"), (QStringList{"TSK_idle", "blinker"}));
    s.choose("blinker");
    // Undoing the removal has to bring back the edited value as well as the object.
    QCOMPARE(s.shown("priority"), QString("5"));
    s.press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(childrenOf(s.window().tree(), "TSK"), QStringList{"TSK_idle"});

    // Everything undone and saved: the same values as the seed.
    while (stack.canUndo()) stack.undo();
    // Undoing every step returns to the state that was loaded, which counts as unmodified.
    QVERIFY(!s.window().isWindowModified());
    QCOMPARE(childrenOf(s.window().tree(), "MEM"),
             (QStringList{"MEM_NULL", "FLASHA", "H0SARAM", "L0SARAM", "L1SARAM", "M0SARAM"}));
    QVERIFY(s.window().save());
    int status = -1;
    QCOMPARE(Session::run(kCdbtool, {"diff", kSeed, s.file()}, &status), QString());
    QCOMPARE(status, 0);

    while (stack.canRedo()) stack.redo();
    // Saving at the bottom of the stack must not discard the redo steps. Replaying them ends with
    // blinker created and removed again, so TSK holds only TSK_idle, while SDRAM and the enabled
    // task manager remain.
    QVERIFY(s.window().save());
    QCOMPARE(Session::run(kCdbtool, {"instances", s.file(), "TSK"}), QString("TSK_idle\n"));
    QCOMPARE(Session::run(kCdbtool, {"instances", s.file(), "MEM"}),
             QString("MEM_NULL\nFLASHA\nH0SARAM\nL0SARAM\nL1SARAM\nM0SARAM\nSDRAM\n"));
    QCOMPARE(stored(s.file(), "TSK.USETSK"), QString("1"));
}

void SampleTest::findsAField() {
    Session s(kSeed);
    s.press(Qt::Key_F, Qt::ControlModifier);
    auto *find = s.window().findChild<cfgedit::FindDialog *>("findDialog");
    QVERIFY(find && find->isVisible());
    auto *text = find->findChild<QLineEdit *>("findText");
    auto *results = find->findChild<QTreeWidget *>("findResults");
    // Lower case has to match heapSize, and the results fill in as the text is typed, with no
    // Return.
    QTest::keyClicks(text, "heapsize");
    QStringList found;
    for (int i = 0; i < results->topLevelItemCount(); i++)
        found.append(results->topLevelItem(i)->text(0) + " | " + results->topLevelItem(i)->text(1));
    QCOMPARE(found, (QStringList{"heapSize | MEM MEM_NULL", "heapSize | MEM FLASHA", "heapSize | MEM H0SARAM",
                                 "heapSize | MEM L0SARAM", "heapSize | MEM L1SARAM", "heapSize | MEM M0SARAM"}));
    // Index 5 is the last of the six results, M0SARAM. Return acts on the current item, so that is
    // set first.
    results->setCurrentItem(results->topLevelItem(5));
    QTest::keyClick(results, Qt::Key_Return);
    QVERIFY(!find->isVisible());
    QCOMPARE(s.window().tree()->current(), s.object("M0SARAM"));
    QCOMPARE(s.window().table()->currentIndex().row(), s.row("heapSize"));
    QCOMPARE(s.shown("heapSize"), QString("512"));
}

void SampleTest::problemsOfALegacyApplication() {
    Session s(kBrokenApp);
    QCOMPARE(s.message(), QString("changes_segments.cdb loads with a problem: Reference constraint violation: "
                                  "L1SARAM is an illegal value for QLNK.QLNKDATASEG"));
    // A warning, not an error: the file opens in spite of its broken reference.
    QCOMPARE(s.window().messageBar()->kind(), cfgedit::MessageBar::Warning);
    auto *list = s.window().problemList();
    QTreeWidgetItem *link = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); i++)
        if (list->topLevelItem(i)->text(1) == "QLNKDATASEG") link = list->topLevelItem(i);
    QVERIFY(link);
    QCOMPARE(link->text(0), QString("QLNK"));
    QCOMPARE(link->text(2), QString("Reference constraint violation: L1SARAM is an illegal value for QLNK.QLNKDATASEG"));
    // More than one problem is required, which also makes the plural label below the right one.
    QVERIFY(list->topLevelItemCount() > 1);
    QCOMPARE(s.window().findChild<QLabel *>("problemCount")->text(),
             QString("%1 problems").arg(list->topLevelItemCount()));
    // The click is aimed at the item's rectangle in the viewport, so the item must be scrolled
    // into view first.
    list->scrollToItem(link);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(link).center());
    QCOMPARE(s.window().tree()->current(), s.object("QLNK"));
    QCOMPARE(s.window().table()->currentIndex().row(), s.row("QLNKDATASEG"));
    // The illegal value is shown as it stands, ready to be corrected in the focused table.
    QCOMPARE(s.shown("QLNKDATASEG"), QString("L1SARAM"));
    QVERIFY(s.window().table()->hasFocus());
}

QTEST_MAIN(SampleTest)
#include "sample_test.moc"
