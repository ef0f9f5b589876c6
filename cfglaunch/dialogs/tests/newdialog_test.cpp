// The New Orvane Configuration dialog over a small installation: tabs and
// the platform list after the search, selection states, sorting with a
// selected row, view modes, features (sorting, Requires, a corrupt file,
// hidden), the starter script and its options file, browsing with recorded
// folder choices and vell.ini, context help, and whole modal runs answered
// by a timer. Message boxes are read from the UI log.
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CfgLaunch.h"
#include "as_user.h"
#include "dialogs.h"

namespace {

constexpr char kPrompt[] = "Select a platform to see its description.";
constexpr char kFeatures[] =
    "// Features of the test installation.\n"
    "// !FEATURE Task Manager! bios.enableTasks(prog)\n"
    "// !FEATURE real-time analysis! bios.enableRta(prog)\n"
    "// !FEATURE Data Exchange (Requires real-time analysis)! bios.enableRtdx(prog, \"host\")\n"
    "// !FEATURE Logs (Requires Task manager)! bios.enableLogs(prog)\n"
    "// !FEATURE Alpha! first()\n";
constexpr char kMarker[] = "// !GRAPHICAL_CONFIG_TOOL_SCRIPT_INSERT_POINT!";

class NewDialog : public QtTest {
protected:
    NewDialog() {
        writePlatform(packages / "halvik/evm9579", "halvik.evm9579", "9XXX", "Halvik EVM9579.");
        writePlatform(packages / "halvik/dsk8977", "halvik.dsk8977", "8XXX", "Halvik DSK8977 board.");
        writePlatform(packages / "tessaro/t86/radio86", "Tessaro.T86.Radio86", "8XXX", "Radio.");  // case only
        writePlatform(packages / "tessaro/t36/modem3678", "tessaro.t36.modem3678", "36XX", "Modem.");
        writePlatform(packages / ".drafts/proto", "drafts.proto", "8XXX", "Hidden.");
        writePlatform(packages / "bad/named", "other.name", "8XXX", "Mismatched.");
        writePlatform(packages / "typo", "typo", "8XXY", "Unknown family.");
        writeFile(packages / "quillon/q3387/platform.tci",
                  "// !NAME! quillon.q3387\n/* !DESCRIPTION 33XX Quillon board without the bang */\n");
        writeFile(packages / "kor/orvane/orvane.tci", kFeatures);
        fs::create_directories(settings);
    }

    std::unique_ptr<GCT_NewDialog> make(bool features = true, bool init = true) {
        auto dialog = std::make_unique<GCT_NewDialog>("ctx", nullptr, root.c_str(), settings.c_str());
        if (!features) dialog->FeaturesOff();
        if (init) {
            EXPECT_EQ(dialog->OnInitDialog(), 1);
        }
        return dialog;
    }

    template <class W>
    static W *widget(const GCT_NewDialog &d, const char *name) {
        W *w = d.GetDialog()->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QTabBar *tabs(const GCT_NewDialog &d) { return widget<QTabBar>(d, "familyTabs"); }
    static QListView *icons(const GCT_NewDialog &d) { return widget<QListView>(d, "platformIcons"); }
    static QListWidget *features(const GCT_NewDialog &d) { return widget<QListWidget>(d, "featureList"); }
    static bool okEnabled(const GCT_NewDialog &d) { return widget<QPushButton>(d, "okButton")->isEnabled(); }
    static std::string description(const GCT_NewDialog &d) {
        return widget<QLabel>(d, "description")->text().toStdString();
    }

    static std::vector<std::string> tabLabels(const GCT_NewDialog &d) {
        std::vector<std::string> labels;
        for (int i = 0; i < tabs(d)->count(); ++i) labels.push_back(tabs(d)->tabText(i).toStdString());
        return labels;
    }
    // The list's rows as "name location" (location relative to packages/).
    std::vector<std::string> rows(const GCT_NewDialog &d) const {
        std::vector<std::string> rows;
        QAbstractItemModel *model = icons(d)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            std::string location = model->index(row, 1).data().toString().toStdString();
            if (location.rfind(packages.string() + "/", 0) == 0) location.erase(0, packages.string().size() + 1);
            rows.push_back(model->index(row, 0).data().toString().toStdString() + " " + location);
        }
        return rows;
    }
    // Selects the row named `name` as a click does (the list reports the
    // changed state, then the click).
    static void click(GCT_NewDialog &d, const std::string &name) {
        QAbstractItemModel *model = icons(d)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString().toStdString() == name)
                icons(d)->selectionModel()->select(model->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        d.OnClickList();
    }
    static void chooseTab(GCT_NewDialog &d, const std::string &label) {
        for (int i = 0; i < tabs(d)->count(); ++i)
            if (tabs(d)->tabText(i).toStdString() == label) tabs(d)->setCurrentIndex(i);
    }
    // The features as "[x] name" / "[ ] name", in list order.
    static std::vector<std::string> featureStates(const GCT_NewDialog &d) {
        std::vector<std::string> states;
        for (int i = 0; i < features(d)->count(); ++i) {
            QListWidgetItem *item = features(d)->item(i);
            states.push_back((item->checkState() == Qt::Checked ? "[x] " : "[ ] ") + item->text().toStdString());
        }
        return states;
    }
    static void setFeature(GCT_NewDialog &d, int row, bool checked) {
        features(d)->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }

    // The starter script's lines end in a carriage return and a line feed.
    std::string starter(const std::string &platform, const std::vector<std::string> &scripts) const {
        std::string text = "utils.loadPlatform(\"" + platform + "\");\r\n\r\n";
        if (!scripts.empty()) text += "/* The following Orvane Features are enabled.  */\r\n";
        for (const std::string &s : scripts) text += s + ";\r\n";
        return text + "\r\n" + kMarker + "\r\n\r\nif (config.hasReportedError == false) {\r\n    prog.gen();\r\n}\r\n\r\n";
    }
    static std::string optionsFileOf(const std::string &script) {
        return script.substr(0, script.size() - 4) + ".tco";
    }

    Scratch scratch;
    UiLog log;
    fs::path root = scratch / "install";
    fs::path packages = root / "packages";
    fs::path settings = scratch / "settings";
    // The user's own settings ($XDG_CONFIG_HOME/orvane/vell.ini, when a test
    // points the variable at `config`), and two more search folders of one
    // platform each (writeOtherAndThird).
    const fs::path config = scratch / "config", user = config / "orvane/vell.ini";
    const fs::path other = scratch / "other", third = scratch / "third";
    void writeOtherAndThird() {
        writePlatform(other / "quillon/q3349", "quillon.q3349", "33XX", "Quillon 3349.");
        writePlatform(third / "halvik/evm9579", "halvik.evm9579", "9XXX", "Halvik EVM9579.");
    }
    fs::path out = scratch / "out";
    EnvVar noAnswer{"ORVANE_UI_FOLDER", nullptr};
};

const std::vector<std::string> kAllChecked = {
    "[x] Alpha", "[x] Data Exchange (Requires real-time analysis)", "[x] Logs (Requires Task manager)",
    "[x] real-time analysis", "[x] Task Manager"};

TEST_F(NewDialog, OpensOnTheK8TabWithNothingSelected) {
    auto d = make();
    EXPECT_EQ(tabLabels(*d), (std::vector<std::string>{"K9XXX", "K36XX", "K8XXX"}));  // no 33XX platform
    EXPECT_EQ(tabs(*d)->tabText(tabs(*d)->currentIndex()).toStdString(), "K8XXX");
    // Hidden, mismatched, unknown-family and key-less platforms are not listed.
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"halvik.dsk8977 halvik/dsk8977",
                                                  "Tessaro.T86.Radio86 tessaro/t86/radio86"}));
    EXPECT_FALSE(okEnabled(*d));
    EXPECT_FALSE(features(*d)->isEnabled());
    EXPECT_EQ(featureStates(*d), kAllChecked);
    EXPECT_EQ(description(*d), kPrompt);
    EXPECT_EQ(d->GetDialog()->windowTitle().toStdString(), "New Orvane Configuration");
    EXPECT_TRUE(d->GetPlatform().IsEmpty());

    ASSERT_NE(d->GetISAList(), nullptr);
    std::vector<std::string> keys;
    for (const CString &key : *d->GetISAList()) keys.push_back(key.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"9XXX", "36XX", "33XX", "8XXX"}));
    EXPECT_EQ(d->GetTemplate().str(), "");
    EXPECT_EQ(d->GetTemplateExt().str(), "*.tpt");
    EXPECT_EQ(d->GetCPUExt().str(), "*.tci");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NewDialog, AnInstallationWithoutPlatformsOrTheControlsAloneShowNothing) {
    fs::remove_all(packages);  // the feature file too: no features, no message
    auto d = make();
    EXPECT_TRUE(tabLabels(*d).empty());
    EXPECT_TRUE(rows(*d).empty());
    EXPECT_EQ(features(*d)->count(), 0);
    EXPECT_FALSE(okEnabled(*d));
    d->OnClickList();
    d->OnOK();  // OK without a platform does nothing
    EXPECT_EQ(d->GetDialog()->result(), 0);
    EXPECT_FALSE(okEnabled(*d));

    GCT_NewDialog controls;
    EXPECT_EQ(controls.OnInitDialog(), 1);
    EXPECT_TRUE(tabLabels(controls).empty());
    EXPECT_EQ(features(controls)->count(), 0);
    EXPECT_TRUE(controls.GetISAList()->empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NewDialog, SelectionEnablesOkAndFeaturesAndClearingItReturns) {
    auto d = make();
    click(*d, "halvik.dsk8977");
    EXPECT_TRUE(okEnabled(*d));
    EXPECT_TRUE(features(*d)->isEnabled());
    EXPECT_EQ(description(*d), "Halvik DSK8977 board.");
    EXPECT_EQ(d->GetPlatform().str(), "halvik.dsk8977");

    // A state change, or a click on the platform already chosen, leaves the
    // boxes as the user set them; choosing another platform checks them all
    // again.
    setFeature(*d, 0, false);
    d->OnNotify();
    EXPECT_EQ(featureStates(*d)[0], "[ ] Alpha");
    d->OnClickList();
    EXPECT_EQ(featureStates(*d)[0], "[ ] Alpha");
    click(*d, "halvik.dsk8977");
    EXPECT_EQ(featureStates(*d)[0], "[ ] Alpha");
    click(*d, "Tessaro.T86.Radio86");
    EXPECT_EQ(featureStates(*d), kAllChecked);
    setFeature(*d, 0, false);
    click(*d, "halvik.dsk8977");
    EXPECT_EQ(featureStates(*d), kAllChecked);

    // A click on empty space clears the selection.
    setFeature(*d, 0, false);
    icons(*d)->selectionModel()->clearSelection();
    d->OnClickList();
    EXPECT_FALSE(okEnabled(*d));
    EXPECT_FALSE(features(*d)->isEnabled());
    EXPECT_EQ(featureStates(*d), kAllChecked);
    EXPECT_EQ(description(*d), kPrompt);
    EXPECT_TRUE(d->GetPlatform().IsEmpty());
}

// What a person sees and uses besides the list: the search folder, a note
// on the platform folders left out (with the reason), the whole name of a
// platform on its icon, the focus in the list, and mnemonics.
TEST_F(NewDialog, SearchFolderNotesTooltipsFocusAndMnemonics) {
    auto d = make();
    EXPECT_EQ(widget<QLabel>(*d, "searchFolder")->text().toStdString(), "Search folder: " + packages.string());
    auto *note = widget<QLabel>(*d, "skippedNote");
    EXPECT_FALSE(note->isHidden());
    const std::string why =
        (packages / "bad/named").string() + ": its !NAME! other.name does not match the folder\n" +
        (packages / "quillon/q3387").string() + ": its family key \"/* !\" is none of 9XXX, 36XX, 33XX, 8XXX\n" +
        (packages / "typo").string() + ": its family key \"8XXY\" is none of 9XXX, 36XX, 33XX, 8XXX";
    EXPECT_EQ(note->toolTip().toStdString(), why);
    EXPECT_EQ(note->text().toStdString(), "Not listed:\n" + why);

    QAbstractItemModel *model = icons(*d)->model();
    EXPECT_EQ(model->index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
              "halvik.dsk8977\n" + (packages / "halvik/dsk8977").string());

    EXPECT_EQ(d->GetDialog()->focusWidget(), icons(*d));
    std::vector<std::string> texts;
    for (const char *name : {"okButton", "cancelButton", "helpButton", "browseButton", "createButton"})
        texts.push_back(widget<QPushButton>(*d, name)->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"&OK", "&Cancel", "&Help", "&Browse Platforms...",
                                               "Create &New Platform"}));
    EXPECT_EQ(widget<QLabel>(*d, "featureLabel")->buddy(), features(*d));

    // A missing search folder says so; a clean one has no note.
    writeFile(settings / "vell.ini", "[Platforms]\nSearch Directory=" + (scratch / "gone").string() + "\n");
    auto gone = make();
    EXPECT_EQ(widget<QLabel>(*gone, "searchFolder")->text().toStdString(),
              "Search folder: " + (scratch / "gone").string() + " (no such folder)");
    EXPECT_TRUE(widget<QLabel>(*gone, "skippedNote")->isHidden());
}

TEST_F(NewDialog, ADoubleClickOnAPlatformAcceptsIt) {
    auto d = make();
    QAbstractItemModel *model = icons(*d)->model();
    icons(*d)->selectionModel()->select(model->index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    d->OnDblclkList();
    EXPECT_EQ(d->GetDialog()->result(), QDialog::Accepted);
    EXPECT_EQ(d->GetPlatform().str(), "halvik.dsk8977");
    EXPECT_EQ(d->GetImportSearchPath().str(), packages.string());

    auto none = make();  // on empty space: nothing to accept
    none->OnDblclkList();
    EXPECT_EQ(none->GetDialog()->result(), 0);
}

TEST_F(NewDialog, MouseClicksOnARowAndOnEmptySpace) {
    auto d = make();
    d->GetDialog()->show();
    QListView *list = icons(*d);
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->visualRect(list->model()->index(0, 0)).isValid(); }));
    QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(waitFor([&] { return okEnabled(*d); }));
    EXPECT_EQ(d->GetPlatform().str(), "halvik.dsk8977");
    QPoint empty(list->viewport()->width() - 5, list->viewport()->height() - 5);
    ASSERT_FALSE(list->indexAt(empty).isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    ASSERT_TRUE(waitFor([&] { return !okEnabled(*d); }));
    EXPECT_TRUE(d->GetPlatform().IsEmpty());
    EXPECT_EQ(description(*d), kPrompt);
    d->GetDialog()->hide();
}

TEST_F(NewDialog, ChangingTheTabReturnsToNoSelectionAndChoosesItsHelpFile) {
    CDspInfo catalogue;
    auto d = make();
    d->OnHelp();
    click(*d, "halvik.dsk8977");
    setFeature(*d, 1, false);
    chooseTab(*d, "K36XX");
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"tessaro.t36.modem3678 tessaro/t36/modem3678"}));
    EXPECT_FALSE(okEnabled(*d));
    EXPECT_FALSE(features(*d)->isEnabled());
    EXPECT_EQ(featureStates(*d), kAllChecked);
    EXPECT_EQ(description(*d), kPrompt);
    d->OnCreateplatform();
    chooseTab(*d, "K9XXX");  // the 95xx family's help file
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"halvik.evm9579 halvik/evm9579"}));
    d->OnHelp();
    const std::string k8 = catalogue.GetHelpFile("VQ900K89XX").str(), k36 = catalogue.GetHelpFile("VQ900K36XX").str(),
                      k95 = catalogue.GetHelpFile("VQ900K95XX").str();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "Help\thelp\ttopic 163 of " + k8,
                  // What creating a platform takes, for a person to read.
                  "Create New Platform\tinformation\tA platform is a folder below the platform search folder (" +
                      packages.string() +
                      ") whose path ends in the platform's dotted name (vendor.board lies in vendor/board). It holds "
                      "a file platform.tci with the lines\\n    // !NAME! vendor.board\\n    /* !DESCRIPTION 8XXX! "
                      "what the board is */\\nwhere 8XXX is the family key (one of 9XXX, 36XX, 33XX, 8XXX) and the "
                      "rest of the file is the Quarn script that loads the platform. Make the folder and the file, "
                      "then choose the search folder with \"Browse Platforms...\".",
                  "Help\thelp\ttopic 178 of " + k36, "Help\thelp\ttopic 163 of " + k95}));
    // The host's help file comes back when the dialog goes.
    d.reset();
    GCT_NewDialog controls;
    controls.OnHelp();
    EXPECT_EQ(log.lines().back(), "Help\thelp\ttopic 163");
}

TEST_F(NewDialog, SortingTogglesEachColumnAndKeepsTheSelectedEntry) {
    writePlatform(packages / "acme/zz", "acme.zz", "8XXX", "Zed.");
    writePlatform(packages / "zeta/aa", "zeta.aa", "8XXX", "Ay.");
    auto d = make();
    d->OnRadioReport();
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"acme.zz acme/zz", "halvik.dsk8977 halvik/dsk8977",
                                                  "Tessaro.T86.Radio86 tessaro/t86/radio86", "zeta.aa zeta/aa"}));
    click(*d, "zeta.aa");
    d->OnColumnclickList(0);  // ascending by name, letter case ignored
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"acme.zz acme/zz", "halvik.dsk8977 halvik/dsk8977",
                                                  "Tessaro.T86.Radio86 tessaro/t86/radio86", "zeta.aa zeta/aa"}));
    d->OnColumnclickList(0);  // then descending
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"zeta.aa zeta/aa", "Tessaro.T86.Radio86 tessaro/t86/radio86",
                                                  "halvik.dsk8977 halvik/dsk8977", "acme.zz acme/zz"}));
    d->OnColumnclickList(1);  // ascending by location
    EXPECT_EQ(rows(*d)[0], "acme.zz acme/zz");
    EXPECT_EQ(rows(*d)[3], "zeta.aa zeta/aa");
    d->OnColumnclickList(1);
    EXPECT_EQ(rows(*d)[0], "zeta.aa zeta/aa");
    d->OnColumnclickList(7);  // no such column: nothing
    EXPECT_EQ(rows(*d)[0], "zeta.aa zeta/aa");

    // The selection moved with its row and still means zeta.aa.
    d->OnClickList();
    EXPECT_EQ(description(*d), "Ay.");
    d->OnOK();
    EXPECT_EQ(d->GetPlatform().str(), "zeta.aa");
    EXPECT_EQ(d->GetImportSearchPath().str(), packages.string());
}

TEST_F(NewDialog, ViewModes) {
    auto d = make();
    auto *views = d->GetDialog()->findChild<QStackedWidget *>();
    auto *large = widget<QToolButton>(*d, "viewLargeIcons");
    auto *details = widget<QToolButton>(*d, "viewDetails");
    EXPECT_EQ(icons(*d)->viewMode(), QListView::IconMode);
    EXPECT_TRUE(large->isChecked());
    d->OnRadioReport();
    EXPECT_EQ(views->currentWidget(), widget<QTreeView>(*d, "platformDetails"));
    EXPECT_TRUE(details->isChecked());
    EXPECT_FALSE(large->isChecked());
    d->OnRadioList();
    EXPECT_EQ(views->currentWidget(), icons(*d));
    EXPECT_EQ(icons(*d)->viewMode(), QListView::ListMode);
    EXPECT_FALSE(details->isChecked() || large->isChecked());
    large->click();
    EXPECT_EQ(icons(*d)->viewMode(), QListView::IconMode);
    EXPECT_TRUE(large->isChecked());
}

TEST_F(NewDialog, RequiredFeaturesAreCheckedAndStayChecked) {
    auto d = make();
    click(*d, "halvik.dsk8977");
    for (int i = 0; i < 5; ++i) setFeature(*d, i, false);
    setFeature(*d, 1, true);  // Data Exchange requires real-time analysis
    setFeature(*d, 2, true);  // Logs asks for "Task manager": no feature has exactly that name
    EXPECT_EQ(featureStates(*d), (std::vector<std::string>{"[ ] Alpha", "[x] Data Exchange (Requires real-time analysis)",
                                                           "[x] Logs (Requires Task manager)",
                                                           "[x] real-time analysis", "[ ] Task Manager"}));
    setFeature(*d, 1, false);  // unchecking leaves what it required
    EXPECT_EQ(featureStates(*d)[3], "[x] real-time analysis");
    d->OnDblclkListFeatures(4);  // a double click toggles
    EXPECT_EQ(featureStates(*d)[4], "[x] Task Manager");
    d->OnDblclkListFeatures(4);
    EXPECT_EQ(featureStates(*d)[4], "[ ] Task Manager");
    d->OnDblclkListFeatures(99);
}

// A feature that requires another can be chosen only with it: while that
// one is unchecked, it is unchecked and disabled.
TEST_F(NewDialog, AFeatureIsDisabledWhileTheOneItRequiresIsOff) {
    auto d = make();
    click(*d, "halvik.dsk8977");
    // Rows: Alpha, Data Exchange (Requires real-time analysis), Logs
    // (Requires Task manager: no such feature), real-time analysis, Task Manager.
    auto enabled = [&](int row) { return (features(*d)->item(row)->flags() & Qt::ItemIsEnabled) != 0; };
    EXPECT_EQ(featureStates(*d), kAllChecked);
    EXPECT_TRUE(enabled(1) && enabled(2));
    setFeature(*d, 3, false);
    EXPECT_EQ(featureStates(*d), (std::vector<std::string>{"[x] Alpha", "[ ] Data Exchange (Requires real-time analysis)",
                                                           "[x] Logs (Requires Task manager)",
                                                           "[ ] real-time analysis", "[x] Task Manager"}));
    EXPECT_FALSE(enabled(1));
    EXPECT_TRUE(enabled(2));
    setFeature(*d, 3, true);  // enabled again, for the user to choose
    EXPECT_TRUE(enabled(1));
    EXPECT_EQ(featureStates(*d)[1], "[ ] Data Exchange (Requires real-time analysis)");
    setFeature(*d, 3, false);
    d->OnOK();
    fs::create_directories(out);
    std::string script = d->GetTCFFile(out.c_str(), "").str();
    EXPECT_EQ(readFile(script),
              starter("halvik.dsk8977", {"first()", "bios.enableLogs(prog)", "bios.enableTasks(prog)"}));
    // Another platform starts again with every feature, all enabled.
    click(*d, "Tessaro.T86.Radio86");
    EXPECT_EQ(featureStates(*d), kAllChecked);
    EXPECT_TRUE(enabled(1));
}

TEST_F(NewDialog, ACorruptFeatureLineStopsReadingWithWhatWasReadUnchecked) {
    writeFile(packages / "kor/orvane/orvane.tci",
              "// !FEATURE Zulu! z()\n// !FEATURE Beta! b()\n// !FEATURE Broken line\n// !FEATURE After! a()\n");
    auto d = make();
    EXPECT_EQ(featureStates(*d), (std::vector<std::string>{"[ ] Beta", "[ ] Zulu"}));
    EXPECT_EQ(log.only(), "Initialize Features\terror\tError: Feature File corrupt.");
}

TEST_F(NewDialog, AFeatureFileWithoutLineEndsOrWithARepeatedNameIsRead) {
    writeFile(packages / "kor/orvane/orvane.tci",
              "// !FEATURE Twice! first()\n" + std::string(200000, '-') + "\n// !FEATURE Twice! second()");
    auto d = make();
    EXPECT_EQ(featureStates(*d), (std::vector<std::string>{"[x] Twice", "[x] Twice"}));
    click(*d, "halvik.dsk8977");
    d->OnOK();
    fs::create_directories(out);
    std::string script = d->GetTCFFile(out.c_str(), "").str();
    EXPECT_EQ(readFile(script), starter("halvik.dsk8977", {"second()", "second()"}));
}

TEST_F(NewDialog, StarterScriptsWithFeaturesShownHiddenOrUnchecked) {
    fs::create_directories(out);
    struct Case {
        bool shown;
        bool uncheckAll;
        std::vector<std::string> scripts;
    };
    const Case cases[] = {
        {true, false,
         {"first()", "bios.enableRtdx(prog, host)", "bios.enableLogs(prog)", "bios.enableRta(prog)",
          "bios.enableTasks(prog)"}},
        {true, true, {}},
        {false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shown ? "shown" : "hidden") + (c.uncheckAll ? ", none checked" : ""));
        auto d = make(c.shown);
        EXPECT_EQ(widget<QListWidget>(*d, "featureList")->isHidden(), !c.shown);
        EXPECT_EQ(widget<QLabel>(*d, "featureLabel")->isHidden(), !c.shown);
        EXPECT_EQ(features(*d)->count(), c.shown ? 5 : 0);
        click(*d, "halvik.dsk8977");
        if (c.uncheckAll)
            for (int i = 0; i < 5; ++i) setFeature(*d, i, false);
        d->OnOK();
        EXPECT_EQ(d->GetDialog()->result(), QDialog::Accepted);
        EXPECT_EQ(d->GetImportSearchPath().str(), packages.string());
        std::string script = d->GetTCFFile(out.c_str(), "/lib/a;\\lib\\b").str();
        ASSERT_FALSE(script.empty());
        EXPECT_EQ(fs::path(script).parent_path(), out);
        std::string name = fs::path(script).filename().string();
        EXPECT_LE(name.size(), 8u);
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), name.size() - 4) << name;
        EXPECT_EQ(readFile(script), starter("halvik.dsk8977", c.scripts));
        EXPECT_EQ(readFile(optionsFileOf(script)),
                  "# GENERATED FILE -- DO NOT EDIT!\n-Dconfig.importPath=/lib/a;/lib/b;\n");
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NewDialog, ACaseOnlyMatchIsListedWithAnEmptyImportPath) {
    auto d = make();
    click(*d, "Tessaro.T86.Radio86");
    d->OnOK();
    EXPECT_EQ(d->GetPlatform().str(), "Tessaro.T86.Radio86");
    EXPECT_EQ(d->GetImportSearchPath().str(), "");
}

TEST_F(NewDialog, ScriptNamesAreNewEveryTime) {
    fs::create_directories(out);
    auto d = make();
    click(*d, "halvik.dsk8977");
    d->OnOK();
    std::vector<std::string> made;
    for (int i = 0; i < 20; ++i) made.push_back(d->GetTCFFile(out.c_str(), "x").str());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 40);
}

TEST_F(NewDialog, ScriptOrOptionsFileThatCannotBeCreated) {
    auto d = make();
    click(*d, "halvik.dsk8977");
    d->OnOK();
    EXPECT_EQ(d->GetTCFFile((scratch / "missing").c_str(), "x").str(), "");
    EXPECT_EQ(log.only(), "Config\terror\tUnable to Create Tcf File\\n" + (scratch / "missing").string() +
                              ": No such file or directory");

    // In a folder x.tcf, the options file belongs in x.tco, which is missing:
    // the script stays, the result is empty.
    fs::create_directories(scratch / "x.tcf");
    UiLog second;
    EXPECT_EQ(d->GetTCFFile((scratch / "x.tcf").c_str(), "x").str(), "");
    std::vector<fs::path> left;
    for (const auto &entry : fs::directory_iterator(scratch / "x.tcf")) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(readFile(left[0]), starter("halvik.dsk8977", {"first()", "bios.enableRtdx(prog, host)",
                                                             "bios.enableLogs(prog)", "bios.enableRta(prog)",
                                                             "bios.enableTasks(prog)"}));
    std::string options = (scratch / "x.tco" / left[0].filename()).string();
    options.replace(options.size() - 4, 4, ".tco");
    EXPECT_EQ(second.only(), "Config\terror\tUnable to create file " + options);
}

TEST_F(NewDialog, ANameWithQuotesIsWrittenAsOneScriptString) {
    writePlatform(packages / "odd/say\"hi\\", "odd.say\"hi\\", "8XXX", "Odd.");
    fs::create_directories(out);
    auto d = make(false);
    click(*d, "odd.say\"hi\\");
    d->OnOK();
    std::string script = d->GetTCFFile(out.c_str(), "").str();
    std::string text = readFile(script);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "utils.loadPlatform(\"odd.say\\\"hi\\\\\");");
}

TEST_F(NewDialog, BrowsingWithRecordedFolderChoices) {
    fs::path other = scratch / "other";
    writePlatform(other / "quillon/q3349", "quillon.q3349", "33XX", "Quillon 3349.");
    const fs::path ini = settings / "vell.ini";
    const std::string searchLine = "Search Directory=";
    struct Case {
        std::string answer;
        std::vector<std::string> tabs;  // afterwards
        std::string written;            // the search folder in vell.ini ("" : no vell.ini)
        std::string box;                // the one box shown ("" : none)
    };
    const Case cases[] = {
        {"", {"K9XXX", "K36XX", "K8XXX"}, "", ""},                                    // cancelled
        {packages.string(), {"K9XXX", "K36XX", "K8XXX"}, "", ""},                      // the same folder
        {other.string(), {"K33XX"}, other.string(), ""},                              // another folder
        {(packages / "halvik/evm9579/PLATFORM.TCI").string(), {"K9XXX"}, (packages / "halvik/evm9579").string(), ""},
        {(packages / "bad/named/platform.tci").string(),
         {"K9XXX", "K36XX", "K8XXX"},
         "",
         "Config\terror\tLogical !NAME \"other.name\" in\\n" + (packages / "bad/named/platform.tci").string() +
             "\\ndoes not match directory structure."},
        {(scratch / "nosuch").string(),  // refused, never saved
         {"K9XXX", "K36XX", "K8XXX"},
         "",
         "Config\terror\tThe folder " + (scratch / "nosuch").string() + " does not exist."},
        {(other / "platform.tci").string(),  // no platform file there at all
         {"K9XXX", "K36XX", "K8XXX"},
         "",
         "Config\terror\tLogical !NAME \"\" in\\n" + (other / "platform.tci").string() +
             "\\ndoes not match directory structure."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(ini);
        UiLog boxes;
        auto d = make();
        click(*d, "halvik.dsk8977");
        EnvVar answer("ORVANE_UI_FOLDER", c.answer.c_str());
        d->OnBrowsePlatforms();
        EXPECT_EQ(tabLabels(*d), c.tabs);
        bool changed = !c.written.empty();
        // A changed folder returns to no selection; anything else keeps it.
        EXPECT_EQ(okEnabled(*d), !changed);
        if (changed) {
            EXPECT_EQ(description(*d), kPrompt);
            EXPECT_NE(readFile(ini).find("[Platforms]\n" + searchLine + c.written + "\n"), std::string::npos)
                << readFile(ini);
            // A new dialog starts where the last one was left.
            auto next = make();
            EXPECT_EQ(tabLabels(*next), c.tabs);
        } else {
            EXPECT_FALSE(fs::exists(ini));
        }
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.lines().empty());
        } else {
            EXPECT_EQ(boxes.only(), c.box);
        }
    }
}

// The user's own vell.ini ($XDG_CONFIG_HOME/orvane) is read first, and
// takes the search folder when the one in the settings folder cannot be
// written; once it holds the key, it keeps taking it.
TEST_F(NewDialog, TheUsersOwnSettingsFile) {
    EnvVar home("XDG_CONFIG_HOME", config.c_str());
    writeOtherAndThird();
    writeFile(settings / "vell.ini", "[Platforms]\nSearch Directory=" + third.string() + "\n");
    EXPECT_EQ(tabLabels(*make()), (std::vector<std::string>{"K9XXX"}));
    writeFile(user, "[Platforms]\nSearch Directory=" + other.string() + "\n");
    EXPECT_EQ(tabLabels(*make()), (std::vector<std::string>{"K33XX"}));  // read first

    // A change goes where it is read from next time: the user's file.
    {
        auto d = make();
        EnvVar answer("ORVANE_UI_FOLDER", packages.c_str());
        d->OnBrowsePlatforms();
    }
    EXPECT_EQ(readFile(user), "[Platforms]\nSearch Directory=" + packages.string() + "\n");
    EXPECT_EQ(readFile(settings / "vell.ini"), "[Platforms]\nSearch Directory=" + third.string() + "\n");

    EXPECT_TRUE(log.lines().empty());
}

// The search folder's vell.ini keeps the mode it had when a browse writes
// it (0644 stays 0644 whatever the umask), and the user's own file, when it
// is made, gets 0666 less the umask; under two umasks, so that neither a
// fixed mode nor a temporary file's 0600 passes.
TEST_F(NewDialog, SettingsFilesKeepOrGetTheirModes) {
    EnvVar home("XDG_CONFIG_HOME", config.c_str());
    writeOtherAndThird();
    auto modeOf = [](const fs::path &file) { return fs::status(file).permissions() & fs::perms::all; };
    for (mode_t mask : {mode_t(002), mode_t(027)}) {
        SCOPED_TRACE(mask);
        const fs::perms fresh = fs::perms(0666 & ~mask);
        fs::remove_all(config);
        writeFile(settings / "vell.ini", "; the installation's settings\n[Platforms]\nSearch Directory=" +
                                             packages.string() + "\n");
        fs::permissions(settings / "vell.ini", fs::perms(0644));
        mode_t old = umask(mask);
        for (const fs::path &answer : {other, packages}) {
            auto d = make();
            EnvVar folder("ORVANE_UI_FOLDER", answer.c_str());
            d->OnBrowsePlatforms();
        }
        EXPECT_EQ(readFile(settings / "vell.ini"),
                  "; the installation's settings\n[Platforms]\nSearch Directory=" + packages.string() + "\n");
        EXPECT_EQ(modeOf(settings / "vell.ini"), fs::perms(0644));
        {
            // A read-only shared file (for root too): the change goes to the
            // user's own file, made for it.
            fs::permissions(settings / "vell.ini", fs::perms(0444));
            auto d = make();
            EnvVar folder("ORVANE_UI_FOLDER", other.c_str());
            d->OnBrowsePlatforms();
            fs::permissions(settings / "vell.ini", fs::perms(0644));
        }
        umask(old);
        EXPECT_EQ(readFile(user), "[Platforms]\nSearch Directory=" + other.string() + "\n");
        EXPECT_EQ(modeOf(user), fresh);
        EXPECT_EQ(modeOf(settings / "vell.ini"), fs::perms(0644));
    }
    EXPECT_TRUE(log.lines().empty());
}

// Settings the user may not write (as a user only: root writes any file in
// any folder).
class NewDialogAsUser : public NewDialog {};

// Without the user's own file, a settings folder or a vell.ini this user
// cannot write sends the change to the user's file (made with its folder);
// the shared file stays as it was.
TEST_F(NewDialogAsUser, SettingsThatCannotBeWrittenGoToTheUsersFile) {
    ORV_SKIP_AS_ROOT();
    EnvVar home("XDG_CONFIG_HOME", config.c_str());
    writeOtherAndThird();
    const std::string shared = "[Platforms]\nSearch Directory=" + third.string() + "\n";
    struct Case {
        const char *what;
        fs::perms folder, file;
    } cases[] = {
        {"a folder that cannot be written", fs::perms::owner_read | fs::perms::owner_exec,
         fs::perms::owner_read | fs::perms::owner_write},
        {"a vell.ini only its group may write", fs::perms::owner_all,
         fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config);
        writeFile(settings / "vell.ini", shared);
        fs::permissions(settings / "vell.ini", c.file);
        fs::permissions(settings, c.folder);
        {
            auto d = make();
            EnvVar answer("ORVANE_UI_FOLDER", other.c_str());
            d->OnBrowsePlatforms();
            EXPECT_EQ(tabLabels(*d), (std::vector<std::string>{"K33XX"}));
        }
        fs::permissions(settings, fs::perms::owner_all);
        fs::permissions(settings / "vell.ini", fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readFile(user), "[Platforms]\nSearch Directory=" + other.string() + "\n");
        EXPECT_EQ(readFile(settings / "vell.ini"), shared);
        EXPECT_EQ(tabLabels(*make()), (std::vector<std::string>{"K33XX"}));
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(NewDialog, TheSearchFolderComesFromVellIni) {
    writePlatform(scratch / "elsewhere/quillon/q3349", "quillon.q3349", "33XX", "Quillon 3349.");
    writeFile(settings / "vell.ini", "[Platforms]\nSearch Directory=" + (scratch / "elsewhere").string() + "\n");
    auto d = make();
    EXPECT_EQ(tabLabels(*d), (std::vector<std::string>{"K33XX"}));
    EXPECT_EQ(rows(*d), (std::vector<std::string>{"quillon.q3349 " + (scratch / "elsewhere/quillon/q3349").string()}));
}

// A whole modal run: `act` runs once the dialog is up; a dialog that never
// comes up is closed after 10 s, so the test fails instead of hanging.
int runModal(GCT_NewDialog &d, const std::function<void()> &act) {
    QElapsedTimer waited;
    waited.start();
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!done && d.GetDialog()->isVisible()) {
            done = true;
            act();
        } else if (waited.elapsed() > 10000) {
            QApplication::closeAllWindows();
        }
    });
    poll.start(10);
    int result = d.DoModal();
    poll.stop();
    return result;
}

TEST_F(NewDialog, AModalRunEndsWithOkOrCancel) {
    auto d = make(true, false);
    d->SetTitle("Start a configuration");
    EXPECT_EQ(runModal(*d,
                       [&] {
                           EXPECT_EQ(d->GetDialog()->windowTitle().toStdString(), "Start a configuration");
                           chooseTab(*d, "K36XX");
                           click(*d, "tessaro.t36.modem3678");
                           widget<QPushButton>(*d, "okButton")->click();
                       }),
              1);
    EXPECT_EQ(d->GetPlatform().str(), "tessaro.t36.modem3678");
    EXPECT_EQ(d->GetImportSearchPath().str(), packages.string());

    auto other = make(true, false);
    EXPECT_EQ(runModal(*other, [&] { widget<QPushButton>(*other, "cancelButton")->click(); }), 2);
}

}  // namespace
