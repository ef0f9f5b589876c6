// User-interface library: GCT_NewDialog, the New Orvane Configuration
// dialog. Finds platforms below the search folder, shows them by family,
// reads the feature file, and writes starter scripts (starter.cpp). Reads
// platform files, orvane.tci and vell.ini; writes vell.ini when the user
// browses to another folder; shows failures through the user-interface
// services.
#include <strings.h>
#include <sys/stat.h>

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "CfgLaunch.h"
#include "application.h"
#include "newdialog_view.h"
#include "orvlayout.h"
#include "paths.h"
#include "platforms.h"
#include "settings.h"
#include "starter.h"
#include "tci.h"
#include "uiservices.h"

namespace {

// Joined to the feature folder, which the full constructor derives from the installation root.
// With the short constructor that folder stays empty and readFeatures stops before opening
// anything.
constexpr char kFeatureFile[] = "orvane.tci";
constexpr char kCpuPattern[] = "*.tci";
constexpr char kTemplatePattern[] = "*.tpt";
constexpr char kFeatureFolder[] = ORV_LAYOUT_ORVANE "/";          // below the installation root
constexpr char kDefaultSearchFolder[] = ORV_LAYOUT_PACKAGES;  // below the installation root
constexpr char kPlatformsSection[] = "Platforms";
constexpr char kSearchKey[] = "Search Directory";
// Compared with the tab's label, not with the family key: rebuildTabs puts a K before the key, so
// key 8XXX gives the label K8XXX and matches.
constexpr char kDefaultTab[] = "K8XXX";
constexpr char kBrowseTitle[] = "Select platforms search directory";

// Context help topics of the host application.
constexpr unsigned kDialogHelpTopic = 163;
constexpr unsigned kCreatePlatformHelpTopic = 178;

constexpr unsigned kErrorBox = cfgui::MB_OK | cfgui::MB_ICONSTOP;
constexpr char kCaption[] = "Config";
constexpr char kNoPlatformFile[] = "Unable to Find Platform File";
constexpr char kFeatureFileCorrupt[] = "Error: Feature File corrupt.";
constexpr char kFeatureCaption[] = "Initialize Features";
constexpr char kCreateCaption[] = "Create New Platform";

// Platform folders left out of the list that the dialog's note names; the
// rest are counted (all of them are in the note's tooltip).
constexpr size_t kSkippedShown = 3;

// One platform found: its logical name and the folder that holds its
// platform file.
struct PlatformEntry {
    std::string name;
    // Taken as the search reports it. processSelection looks for the platform file here again, and
    // OnOK derives the import search path from it.
    std::string folder;
};

// The platforms of one family key, in the order they were found.
struct IsaGroup {
    std::string key;
    // Held by pointer so that an entry keeps its address while the vector grows. The list rows,
    // selected and featuresFor all hold that bare address.
    std::vector<std::unique_ptr<PlatformEntry>> entries;
};

std::string text(const QString &s) { return s.toUtf8().toStdString(); }
QString qtext(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// read, and an empty one, give false.
bool isFolder(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What "Create New Platform" tells: what makes a folder a platform.
std::string createPlatformNote(const std::string &searchDir, const GCT_IsaList &keys) {
    // Joins the keys with commas and puts no separator before the first: 8XXX and 9XXX become
    // "8XXX, 9XXX".
    std::string families;
    for (const CString &key : keys) families += (families.empty() ? "" : ", ") + key.str();
    return "A platform is a folder below the platform search folder (" + searchDir +
           ") whose path ends in the platform's dotted name (vendor.board lies in vendor/board). "
           "It holds a file platform.tci with the lines\n"
           "    // !NAME! vendor.board\n"
           "    /* !DESCRIPTION 8XXX! what the board is */\n"
           "where 8XXX is the family key (one of " +
           families +
           ") and the rest of the file is the Quarn script that loads the platform. "
           "Make the folder and the file, then choose the search folder with \"Browse Platforms...\".";
}

// The dialog window: whatever accepts it (OK, Enter) goes to OnOK.
class NewDialogWindow : public QDialog {
public:
    NewDialogWindow(GCT_NewDialog *owner, QWidget *parent) : QDialog(parent), owner_(owner) {}
    // Does not close the window by itself. OnOK may return without doing anything when no platform
    // is selected, and otherwise closes it through done(), which does not come back here.
    void accept() override { owner_->OnOK(); }

private:
    GCT_NewDialog *owner_;
};

// Clicks and double clicks in the platform list, on a row or on empty
// space (which Qt's views do not report).
class ListClicks : public QObject {
public:
    ListClicks(GCT_NewDialog *owner, QAbstractItemView *view) : QObject(view), owner_(owner), view_(view) {
        // Qt delivers an item view's mouse events to its viewport, so a filter on the view itself
        // would miss them. The view is this object's parent and deletes it.
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // A click on empty space must leave nothing selected, since OnClickList takes "no selected
        // row" as the sign to reset the dialog.
        if (!view_->indexAt(mouse->position().toPoint()).isValid()) view_->selectionModel()->clearSelection();
        // After the view has handled the event, so that the selection is up to date.
        bool twice = event->type() == QEvent::MouseButtonDblClick;
        // Queued with this object as context, so Qt drops the call if the filter is destroyed
        // before the event loop gets to it.
        QMetaObject::invokeMethod(
            this, [owner = owner_, twice] { twice ? owner->OnDblclkList() : owner->OnClickList(); },
            Qt::QueuedConnection);
        // The event is only observed. Returning true would keep it from the view, which would then
        // no longer select the row.
        return false;
    }

private:
    GCT_NewDialog *owner_;
    QAbstractItemView *view_;
};

}  // namespace

// State behind the dialog, in a chain where each stage feeds the next: the catalogue gives the
// family keys, the keys give the groups, the search fills the groups, the filled groups become
// tabs, and the current tab's group becomes the list rows. Rows, selected and featuresFor point
// into the groups without owning anything, so whatever frees the groups must empty the rows and
// both pointers first. A change at one stage means running the later ones again.
struct GCT_NewDialog::Impl {
    // Settings and paths.
    std::string context;
    std::string installRoot;
    std::string settingsDir;
    // The saved setting, or the default folder below the installation root when none is saved.
    // OnBrowsePlatforms replaces it, even when saving the new folder fails.
    std::string searchDir;
    std::string featureDir;
    std::string title;
    bool titleSet = false;
    bool featuresShown = true;
    // Set at the end of OnInitDialog. A second DoModal therefore skips the set-up and shows the
    // list and choice as they were left.
    bool initialised = false;
    // The host's help file as it was on construction. chooseHelpFile changes it while the dialog
    // exists, and the destructor puts this one back.
    std::string savedHelpPath;
    std::string helpFile;
    std::string templateName;

    // The catalogue (full form only) and what comes from it.
    std::unique_ptr<CDspInfo> catalogue;
    // Distinct keys in catalogue order. This order decides the order of the tabs, because the map
    // of groups below has none of its own.
    GCT_IsaList familyKeys;
    std::unordered_map<std::string, std::unique_ptr<IsaGroup>> families;

    // Features and the choice.
    std::unordered_map<std::string, std::string> featureScripts;
    // The scripts of the checked features, or a feature's name where no script is known for it.
    // Filled by OnOK, not as boxes are ticked.
    std::vector<CString> enabledFeatures;
    bool nameSortAscending = false;
    bool locationSortAscending = false;
    std::string selectedPlatform;
    // Not owned: points at an entry in one of the groups, or is null while nothing is chosen. OnOK
    // does nothing while it is null.
    const PlatformEntry *selected = nullptr;
    const PlatformEntry *featuresFor = nullptr;  // the platform the feature boxes were last reset for
    std::string importSearchPath;
    std::vector<std::string> skipped;  // "FOLDER: why" of each platform folder left out

    // The widgets.
    QPointer<NewDialogWindow> dialog;
    cfgdlg::NewDialogView view;

    IsaGroup *currentGroup() const;
    int selectedRow() const;
    void resetGroups();
    void search();
    void rebuildTabs();
    void rebuildList();
    void chooseHelpFile();
    void readFeatures();
    void checkAllFeatures();
    void applyRequirements();
    void showSearchFolder();
    void processSelection(int row);
    void clearSelection();
    void showView(bool details, QListView::ViewMode mode);
};

IsaGroup *GCT_NewDialog::Impl::currentGroup() const {
    // currentIndex is -1 when no family has a platform and so no tab exists. The tab's data holds
    // the bare key without the K of the label, which is what the map is keyed by.
    int tab = view.tabs->currentIndex();
    if (tab < 0) return nullptr;
    auto group = families.find(text(view.tabs->tabData(tab).toString()));
    return group == families.end() ? nullptr : group->second.get();
}

int GCT_NewDialog::Impl::selectedRow() const {
    // Asks the icon view's selection model, whichever of the two views is showing.
    QModelIndexList rows = view.icons->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// An empty group for every family key; the list shows none of the old
// entries any more before they are freed.
void GCT_NewDialog::Impl::resetGroups() {
    {
        // Removing a selected row changes the selection, which would call OnNotify and run
        // processSelection in the middle of the reset.
        QSignalBlocker block(view.icons->selectionModel());
        view.platforms->removeRows(0, view.platforms->rowCount());
    }
    // Both point at entries that families.clear() is about to free, so they must be null by then.
    selected = nullptr;
    featuresFor = nullptr;
    families.clear();
    skipped.clear();
    for (const CString &key : familyKeys) {
        auto group = std::make_unique<IsaGroup>();
        group->key = key.str();
        // std::move is only a cast here. The pointer is handed over when the assignment itself
        // runs, after group->key has been used as the map key.
        families[group->key] = std::move(group);
    }
}

// The platform search from the search folder: each platform whose name
// matches its folder joins the group of its family key; platforms of keys
// without a group are left out, and so are names that do not match, each
// noted with the reason.
void GCT_NewDialog::Impl::search() {
    std::string keys;
    for (const CString &known : familyKeys) keys += (keys.empty() ? "" : ", ") + known.str();
    try {
        cfgdlg::SearchForPlatforms(searchDir, [&](const std::string &folder, const std::string &file) {
            std::string name = cfgdlg::ReadPlatformName(file);
            // The name is checked before the family key, so a folder that fails both tests is
            // noted once, with the name as the reason.
            if (!cfgdlg::NameMatchesFolder(name, folder)) {
                skipped.push_back(folder + ": " +
                                  (name.empty() ? std::string("its platform.tci has no !NAME! line")
                                                : "its !NAME! " + name + " does not match the folder"));
                return true;
            }
            auto entry = std::make_unique<PlatformEntry>(PlatformEntry{name, folder});
            std::string key, description;
            cfgdlg::ReadPlatformDescription(file, key, description);
            auto group = families.find(key);
            if (group != families.end()) {
                // The group takes over the entry. When no group fits, the entry is freed as the
                // callback returns and only the text in skipped remains.
                group->second->entries.push_back(std::move(entry));
            } else {
                skipped.push_back(folder + ": " +
                                  (key.empty() ? std::string("its platform.tci has no !DESCRIPTION line")
                                               : "its family key \"" + key + "\" is none of " + keys));
            }
            return true;
        });
    } catch (const std::bad_alloc &) {
        // Platforms grouped before memory ran out stay in their groups, and the dialog carries on
        // with them.
        cfgui::MessageBox(nullptr, kNoPlatformFile, kCaption, kErrorBox | cfgui::MB_TASKMODAL);
    }
    showSearchFolder();
}

// The search folder under the list, and the note on the folders left out.
void GCT_NewDialog::Impl::showSearchFolder() {
    view.searchFolder->setVisible(!searchDir.empty());
    std::string shown = "Search folder: " + searchDir;
    if (!isFolder(searchDir)) shown += " (no such folder)";
    view.searchFolder->setText(qtext(shown));
    if (skipped.empty()) {
        view.skippedNote->clear();
        view.skippedNote->setToolTip(QString());
        view.skippedNote->hide();
        return;
    }
    // The label shows the first three reasons and a count, the tooltip shows every one. With five
    // folders left out the label ends in "... and 2 more".
    std::string note = "Not listed:";
    std::string all;
    for (size_t i = 0; i < skipped.size(); ++i) {
        if (i < kSkippedShown) note += "\n" + skipped[i];
        all += (i ? "\n" : "") + skipped[i];
    }
    if (skipped.size() > kSkippedShown)
        note += "\n... and " + std::to_string(skipped.size() - kSkippedShown) + " more";
    view.skippedNote->setText(qtext(note));
    view.skippedNote->setToolTip(qtext(all));
    view.skippedNote->show();
}

// One tab per family key with platforms, in key order; the default tab
// chosen (no tab-change handling: the caller does what follows).
void GCT_NewDialog::Impl::rebuildTabs() {
    // Removing tabs, adding the first one and setting the current one all make the bar report a
    // change. OnSelchangeTab would then rebuild the list from a half-built bar.
    QSignalBlocker block(view.tabs);
    while (view.tabs->count() > 0) view.tabs->removeTab(0);
    // The first tab is the fallback when the default family has no platforms.
    int chosen = 0;
    for (const CString &key : familyKeys) {
        auto group = families.find(key.str());
        if (group == families.end() || group->second->entries.empty()) continue;
        QString label = "K" + qtext(key.str());
        int tab = view.tabs->addTab(label);
        // Families without platforms get no tab, so a tab's index does not match the key's place
        // in familyKeys. The key is stored with the tab for currentGroup and chooseHelpFile to
        // read.
        view.tabs->setTabData(tab, qtext(key.str()));
        if (label == kDefaultTab) chosen = tab;
    }
    if (view.tabs->count() > 0) view.tabs->setCurrentIndex(chosen);
}

void GCT_NewDialog::Impl::rebuildList() {
    // Without the block, removing the old rows could reach OnNotify and select an entry again
    // while the list is being rebuilt.
    QSignalBlocker block(view.icons->selectionModel());
    view.platforms->removeRows(0, view.platforms->rowCount());
    selected = nullptr;
    IsaGroup *group = currentGroup();
    if (!group) return;
    for (const auto &entry : group->entries) {
        auto *name = new QStandardItem(view.platformIcon, qtext(entry->name));
        // The whole name and its folder, for names the icon view cuts.
        name->setToolTip(qtext(entry->name + "\n" + entry->folder));
        // The entry's address travels with the item as a number, so it stays with its row when the
        // list is sorted. It is valid until resetGroups frees the groups, which is why the rows
        // are removed there first.
        name->setData(QVariant::fromValue(reinterpret_cast<quintptr>(entry.get())), cfgdlg::kEntryRole);
        // A case-folded copy for sorting, so that names differing only in letter case compare
        // equal while the text shown keeps its case.
        name->setData(qtext(entry->name).toCaseFolded(), cfgdlg::kSortRole);
        auto *location = new QStandardItem(qtext(entry->folder));
        location->setData(qtext(entry->folder).toCaseFolded(), cfgdlg::kSortRole);
        view.platforms->appendRow({name, location});
    }
}

// The help file of the current tab's family becomes the host's help file:
// that of the first catalogue family whose key the tab shows (so "K9XXX"
// has the 95xx family's, "K8XXX" the 89xx family's); a tab that names no
// family leaves it as it is.
void GCT_NewDialog::Impl::chooseHelpFile() {
    // Only the full constructor makes a catalogue. Without one, or without a tab, the host's help
    // file is left alone.
    if (!catalogue || view.tabs->currentIndex() < 0) return;
    std::string key = text(view.tabs->tabData(view.tabs->currentIndex()).toString());
    for (const VELL_DspInfo &info : catalogue->GetDspInfoList()) {
        if (cfgdlg::FamilyKeyOf(info.family.str()) != key) continue;
        helpFile = info.helpFile.str();
        cfgui::SetHelpFile(helpFile.c_str());
        return;
    }
}

// The features of the feature file, sorted (letter case ignored), all
// checked; a corrupt line stops the reading with what was read unchecked.
void GCT_NewDialog::Impl::readFeatures() {
    // Keeps itemChanged from reaching OnChkChange while the list is only partly filled.
    QSignalBlocker block(view.features);
    view.features->clear();
    featureScripts.clear();
    if (featureDir.empty()) return;
    cfgdlg::LineReader reader(cfgpath::Join(featureDir, kFeatureFile));
    std::string line;
    while (reader.Next(line)) {
        cfgdlg::FeatureLine feature = cfgdlg::FeatureOfLine(line);
        if (feature.kind == cfgdlg::FeatureLine::None) continue;
        if (feature.kind == cfgdlg::FeatureLine::Corrupt) {
            cfgui::MessageBox(dialog, kFeatureFileCorrupt, kFeatureCaption, kErrorBox);
            return;
        }
        QString name = qtext(feature.name);
        // Insertion into a list that is already in order: the loop stops at the first row that
        // belongs after the new name, or at the end, where insertItem appends.
        int row = 0;
        for (; row < view.features->count(); ++row) {
            QString other = view.features->item(row)->text();
            int order = QString::compare(other, name, Qt::CaseInsensitive);
            // Names equal apart from case are ordered by a case-sensitive comparison. Adding
            // "Beta" to "alpha", "beta" stops at row 1, because "beta" is greater than "Beta", and
            // gives "alpha", "Beta", "beta". An identical name goes behind the earlier one.
            if (order > 0 || (order == 0 && other > name)) break;
        }
        auto *item = new QListWidgetItem(name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        view.features->insertItem(row, item);
        // Keyed by the name shown in the list, which is how OnOK finds the script again. A name
        // that occurs twice gets two rows, but the later script replaces the earlier.
        featureScripts[feature.name] = feature.script;
    }
    checkAllFeatures();
}

void GCT_NewDialog::Impl::checkAllFeatures() {
    // Can be nested in the block of readFeatures: QSignalBlocker restores the state it found, so
    // leaving here does not switch the signals on too early.
    QSignalBlocker block(view.features);
    for (int row = 0; row < view.features->count(); ++row) view.features->item(row)->setCheckState(Qt::Checked);
    applyRequirements();
}

// A feature that requires another is unchecked and disabled while that one
// is unchecked (or disabled in turn), and enabled again once it is checked.
void GCT_NewDialog::Impl::applyRequirements() {
    // setFlags and setCheckState both raise itemChanged, which leads to OnChkChange and from there
    // back into this method.
    QSignalBlocker block(view.features);
    const int count = view.features->count();
    // Each pass settles at least one more link of a chain of requirements.
    for (int pass = 0; pass < count; ++pass) {
        // Take rows A, B, C where A requires B, B requires C, and C has just been unchecked. The
        // first pass still finds B checked and leaves A, then unchecks and disables B. The second
        // does the same to A. The third changes nothing and ends the loop. The limit on passes
        // also ends it should requirements form a circle.
        bool changed = false;
        for (int row = 0; row < count; ++row) {
            QListWidgetItem *feature = view.features->item(row);
            std::string required = cfgdlg::RequiredFeature(text(feature->text()));
            if (required.empty()) continue;
            // Stays true when the list has no feature of the required name, so an unknown
            // requirement disables nothing.
            bool available = true;
            for (int other = 0; other < count; ++other) {
                QListWidgetItem *candidate = view.features->item(other);
                if (other == row || text(candidate->text()) != required) continue;
                // A disabled feature does not count even while its box is checked, since its own
                // requirement is not met.
                available = candidate->checkState() == Qt::Checked && (candidate->flags() & Qt::ItemIsEnabled);
                break;
            }
            Qt::ItemFlags flags = feature->flags();
            Qt::ItemFlags wanted = available ? flags | Qt::ItemIsEnabled : flags & ~Qt::ItemIsEnabled;
            if (wanted != flags) {
                feature->setFlags(wanted);
                changed = true;
            }
            if (!available && feature->checkState() != Qt::Unchecked) {
                feature->setCheckState(Qt::Unchecked);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

void GCT_NewDialog::Impl::processSelection(int row) {
    // Null when the row is outside the model, in which case the earlier choice is kept.
    QStandardItem *name = view.platforms->item(row, cfgdlg::kNameColumn);
    if (!name) return;
    selectedPlatform = text(name->text());
    selected = reinterpret_cast<const PlatformEntry *>(name->data(cfgdlg::kEntryRole).value<quintptr>());
    view.ok->setEnabled(true);
    view.features->setEnabled(true);
    std::string key, description;
    if (selected) {
        // The description is read from disk on each selection and is not kept from the search. If
        // the file has gone since, the platform stays selected with an empty description.
        std::string file = cfgdlg::PlatformFileIn(selected->folder);
        if (!file.empty()) cfgdlg::ReadPlatformDescription(file, key, description);
    }
    view.description->setText(qtext(description));
}

void GCT_NewDialog::Impl::clearSelection() {
    {
        // The selection is cleared silently, as the steps below do the whole reset themselves.
        QSignalBlocker block(view.icons->selectionModel());
        view.icons->selectionModel()->clearSelection();
    }
    selectedPlatform.clear();
    selected = nullptr;
    // Forgetting the platform makes the next click on any row, even the same one, start again from
    // all features.
    featuresFor = nullptr;
    view.ok->setEnabled(false);
    view.features->setEnabled(false);
    checkAllFeatures();
    view.description->setText(cfgdlg::kDescriptionPrompt);
}

// With details set, mode is not used to lay anything out. Otherwise IconMode gives large icons in
// rows and ListMode small ones running down in columns.
void GCT_NewDialog::Impl::showView(bool details, QListView::ViewMode mode) {
    if (!details) {
        bool large = mode == QListView::IconMode;
        view.icons->setViewMode(mode);
        view.icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        view.icons->setFlow(large ? QListView::LeftToRight : QListView::TopToBottom);
        view.icons->setWrapping(true);
        // Large icons get fixed cells of 150 by 64. An empty size switches the grid off, so that
        // small rows take their natural size.
        view.icons->setGridSize(large ? QSize(150, 64) : QSize());
        view.views->setCurrentWidget(view.icons);
    } else {
        view.views->setCurrentWidget(view.details);
        // Columns are fitted to the rows present at this moment, so the widths are worked out anew
        // each time the details view is chosen.
        view.details->resizeColumnToContents(cfgdlg::kNameColumn);
        view.details->resizeColumnToContents(cfgdlg::kLocationColumn);
    }
    view.largeIconsButton->setChecked(!details && mode == QListView::IconMode);
    view.detailsButton->setChecked(details);
}

GCT_NewDialog::GCT_NewDialog(CString context, QWidget *parent, CString installRoot, CString settingsDir)
    : GCT_NewDialog(parent) {
    // The delegated constructor has already built the widgets, if there is an application for
    // them. The paths and family keys are set in either case, so GetISAList gives the keys even
    // without a window.
    d_->context = context.str();
    d_->installRoot = cfgdlg::WithoutTrailingSlashes(installRoot.str());
    d_->settingsDir = settingsDir.str();
    d_->featureDir = cfgpath::Join(d_->installRoot, kFeatureFolder);
    std::string fallback = cfgpath::Join(d_->installRoot, kDefaultSearchFolder);
    // Without a settings folder no setting is read at all, not even from the user's own file.
    // OnBrowsePlatforms likewise saves nothing then.
    std::string saved = d_->settingsDir.empty() ? "" : cfgsettings::Read(d_->settingsDir, kPlatformsSection, kSearchKey);
    d_->searchDir = saved.empty() ? fallback : saved;
    d_->catalogue = std::make_unique<CDspInfo>();
    for (const VELL_DspInfo &info : d_->catalogue->GetDspInfoList()) {
        CString key = cfgdlg::FamilyKeyOf(info.family.str());
        bool known = false;
        // Several catalogue families can share one key, and each key must appear once or it would
        // get two tabs over the same group.
        for (const CString &seen : d_->familyKeys) known = known || seen == key;
        if (!known) d_->familyKeys.push_back(key);
    }
}

// Used alone, this form leaves the family keys empty, so there are no groups to fill and no tabs
// to show.
GCT_NewDialog::GCT_NewDialog(QWidget *parent) : d_(new Impl) {
    // Comes before the early return because the destructor restores this value whether or not a
    // window was made.
    d_->savedHelpPath = cfgui::GetHelpFile();
    // Without an application for widgets the dialog pointer stays null. DoModal then gives -1, and
    // the handlers that use widgets return at once.
    if (!cfgdlg::WidgetApplication()) return;
    auto *dialog = new NewDialogWindow(this, parent);
    dialog->setObjectName("newConfigurationDialog");
    d_->dialog = dialog;
    d_->view = cfgdlg::BuildNewDialogView(dialog);
    cfgdlg::NewDialogView &v = d_->view;

    // The lambdas hold this object's address, so the window must not outlive it. The destructor
    // deletes the window for that reason.
    QObject::connect(v.tabs, &QTabBar::currentChanged, [this](int) { OnSelchangeTab(); });
    QObject::connect(v.largeIconsButton, &QToolButton::clicked, [this] { OnRadioLargeIcon(); });
    QObject::connect(v.detailsButton, &QToolButton::clicked, [this] { OnRadioReport(); });
    for (QAbstractItemView *list : {static_cast<QAbstractItemView *>(v.icons), static_cast<QAbstractItemView *>(v.details)}) {
        new ListClicks(this, list);
        // The view modes also from the list's context menu.
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        QObject::connect(list->addAction("Large Icons"), &QAction::triggered, [this] { OnRadioLargeIcon(); });
        QObject::connect(list->addAction("List"), &QAction::triggered, [this] { OnRadioList(); });
        QObject::connect(list->addAction("Details"), &QAction::triggered, [this] { OnRadioReport(); });
    }
    // Covers selection changes made by keyboard as well as by mouse. ListClicks adds what this
    // signal cannot tell: a click on the row already selected, on empty space, or a double click.
    QObject::connect(v.icons->selectionModel(), &QItemSelectionModel::selectionChanged, [this] { OnNotify(); });
    QObject::connect(v.details->header(), &QHeaderView::sectionClicked, [this](int column) { OnColumnclickList(column); });
    // itemChanged is raised by changes from code as well as by the user, which is why the methods
    // that set many boxes block the list's signals.
    QObject::connect(v.features, &QListWidget::itemChanged,
                     [this](QListWidgetItem *item) { OnChkChange(d_->view.features->row(item)); });
    QObject::connect(v.features, &QListWidget::itemDoubleClicked,
                     [this](QListWidgetItem *item) { OnDblclkListFeatures(d_->view.features->row(item)); });
    QObject::connect(v.browse, &QPushButton::clicked, [this] { OnBrowsePlatforms(); });
    QObject::connect(v.create, &QPushButton::clicked, [this] { OnCreateplatform(); });
    QObject::connect(v.help, &QPushButton::clicked, [this] { OnHelp(); });
    // accept is virtual, so the button ends up in NewDialogWindow::accept and from there in OnOK.
    QObject::connect(v.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(v.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(new QShortcut(QKeySequence::HelpContents, dialog), &QShortcut::activated, [this] { OnHelp(); });
}

GCT_NewDialog::~GCT_NewDialog() {
    // The pointer is a QPointer and is null if a parent widget has deleted the window already, in
    // which case the delete does nothing.
    delete d_->dialog.data();
    cfgui::SetHelpFile(d_->savedHelpPath.c_str());
}

// Applied by OnInitDialog, so it has to be called before the first DoModal. The flag lets an empty
// title count as one that was given.
void GCT_NewDialog::SetTitle(CString title) {
    d_->title = title.str();
    d_->titleSet = true;
}

// Read when the dialog is set up, to show and fill the feature list, and again in OnOK, to decide
// whether the checked features are collected.
void GCT_NewDialog::FeaturesOn() { d_->featuresShown = true; }

void GCT_NewDialog::FeaturesOff() { d_->featuresShown = false; }

int GCT_NewDialog::DoModal() {
    // -1 tells the caller that no window could be shown, as distinct from a cancelled dialog.
    if (!d_->dialog) return -1;
    if (!d_->initialised) OnInitDialog();
    return d_->dialog->exec() == QDialog::Accepted ? cfgui::IDOK : cfgui::IDCANCEL;
}

// Follows the selection and is not cleared on Cancel, so the name means a confirmed choice only
// after DoModal has returned IDOK.
CString GCT_NewDialog::GetPlatform() const { return d_->selectedPlatform; }

CString GCT_NewDialog::GetImportSearchPath() const { return d_->importSearchPath; }

CString GCT_NewDialog::GetTCFFile(CString directory, CString importPath) { return GetTCFFile(directory, importPath, ""); }

// Works from the selected platform and the features OnOK collected, so it belongs after a DoModal
// that returned IDOK.
CString GCT_NewDialog::GetTCFFile(CString directory, CString importPath, CString name) {
    std::vector<std::string> features;
    for (const CString &feature : d_->enabledFeatures) features.push_back(feature.str());
    return cfgdlg::CreateStarterScript(directory.str(), d_->selectedPlatform, features, importPath.str(),
                                       cfgdlg::kScriptNames, name.str());
}

// Gives the address of the dialog's own list, not a copy. It must not be used once the dialog
// object is gone.
const GCT_IsaList *GCT_NewDialog::GetISAList() const { return &d_->familyKeys; }

CString GCT_NewDialog::GetTemplate() const { return d_->templateName; }

CString GCT_NewDialog::GetTemplateExt() const { return kTemplatePattern; }

CString GCT_NewDialog::GetCPUExt() const { return kCpuPattern; }

QDialog *GCT_NewDialog::GetDialog() const { return d_->dialog.data(); }

int GCT_NewDialog::OnInitDialog() {
    if (!d_->dialog) return 0;
    cfgdlg::NewDialogView &v = d_->view;
    // The order matters: the search needs the groups to sort platforms into, the tabs need the
    // filled groups, and the list and help file need the current tab.
    d_->resetGroups();
    d_->search();
    d_->rebuildTabs();
    d_->showView(false, QListView::IconMode);
    v.ok->setEnabled(false);
    v.features->setEnabled(false);
    d_->rebuildList();
    d_->chooseHelpFile();
    if (d_->featuresShown) {
        v.features->show();
        v.featureLabel->show();
        d_->readFeatures();
    } else {
        v.features->hide();
        v.featureLabel->hide();
    }
    if (d_->titleSet) d_->dialog->setWindowTitle(qtext(d_->title));
    d_->selectedPlatform.clear();
    v.description->setText(cfgdlg::kDescriptionPrompt);
    d_->initialised = true;
    return 1;
}

// Runs when the user changes tab, and is called directly by OnBrowsePlatforms because rebuildTabs
// keeps the bar's signal back. No choice carries over from one family to the next.
void GCT_NewDialog::OnSelchangeTab() {
    if (!d_->dialog) return;
    d_->templateName.clear();
    d_->view.description->setText(cfgdlg::kDescriptionPrompt);
    d_->view.ok->setEnabled(false);
    d_->checkAllFeatures();
    d_->view.features->setEnabled(false);
    d_->selectedPlatform.clear();
    d_->featuresFor = nullptr;
    // Also sets selected to null, so OnOK does nothing until a platform of the new tab is chosen.
    d_->rebuildList();
    d_->chooseHelpFile();
}

void GCT_NewDialog::OnRadioLargeIcon() {
    if (d_->dialog) d_->showView(false, QListView::IconMode);
}

void GCT_NewDialog::OnRadioList() {
    if (d_->dialog) d_->showView(false, QListView::ListMode);
}

void GCT_NewDialog::OnRadioReport() {
    if (d_->dialog) d_->showView(true, QListView::ListMode);
}

void GCT_NewDialog::OnClickList() {
    if (!d_->dialog) return;
    int row = d_->selectedRow();
    if (row < 0) {
        d_->clearSelection();
        return;
    }
    // OnNotify has usually done this already for a changed selection. Repeating it covers a click
    // that changes nothing, and it sets selected for the comparison below.
    d_->processSelection(row);
    // A platform chosen anew starts with every feature; a click on the one
    // already chosen keeps what the user made of them.
    if (d_->selected != d_->featuresFor) {
        d_->checkAllFeatures();
        d_->featuresFor = d_->selected;
    }
}

void GCT_NewDialog::OnDblclkList() {
    // Brings selected up to date first. A double click on empty space clears it there, so nothing
    // is accepted below.
    OnClickList();
    if (d_->dialog && d_->selected) OnOK();  // a double click on a platform accepts it
}

void GCT_NewDialog::OnColumnclickList(int column) {
    if (!d_->dialog) return;
    bool ascending;
    // Each column remembers its own direction and starts from false: the first click on Name sorts
    // ascending, the second descending, and clicks on Location in between do not affect that.
    if (column == cfgdlg::kNameColumn) ascending = d_->nameSortAscending = !d_->nameSortAscending;
    else if (column == cfgdlg::kLocationColumn) ascending = d_->locationSortAscending = !d_->locationSortAscending;
    else return;
    Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // Rows move with their selection: the selected row keeps its entry.
    d_->view.platforms->sort(column, order);
    d_->view.details->header()->setSortIndicator(column, order);
}

void GCT_NewDialog::OnNotify() {
    if (!d_->dialog) return;
    int row = d_->selectedRow();
    // An empty selection is ignored here. Resetting the dialog is left to OnClickList, which sees
    // the click on empty space. The feature boxes are not touched either.
    if (row >= 0) d_->processSelection(row);
}

void GCT_NewDialog::OnDblclkListFeatures(int item) {
    if (!d_->dialog) return;
    QListWidgetItem *feature = d_->view.features->item(item);
    if (!feature) return;
    // The change raises itemChanged, so OnChkChange applies the requirements just as it does for a
    // click on the box.
    feature->setCheckState(feature->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void GCT_NewDialog::OnChkChange(int item) {
    if (!d_->dialog) return;
    QListWidgetItem *feature = d_->view.features->item(item);
    if (!feature) return;
    if (feature->checkState() == Qt::Checked) {
        std::string required = cfgdlg::RequiredFeature(text(feature->text()));
        for (int row = 0; !required.empty() && row < d_->view.features->count(); ++row) {
            QListWidgetItem *other = d_->view.features->item(row);
            if (text(other->text()) != required) continue;
            // Keeps the required feature's own change from entering this method again. The call at
            // the end covers both changes.
            QSignalBlocker block(d_->view.features);
            other->setCheckState(Qt::Checked);
            break;
        }
    }
    // Needed for unchecking too: the features that depend on this one are then unchecked and
    // disabled.
    d_->applyRequirements();
}

void GCT_NewDialog::OnBrowsePlatforms() {
    if (!d_->dialog) return;
    CFolderDialog chooser(kBrowseTitle, d_->dialog);
    chooser.SetInitialDir(d_->searchDir);
    // Covers Cancel as well as -1 from a chooser without a window. Up to the comparison with the
    // current folder every exit leaves the search folder and list untouched.
    if (chooser.DoModal() != cfgui::IDOK) return;
    std::string folder = chooser.GetFolderPath().str();
    if (!isFolder(folder)) {
        // Never saved: a search folder that does not exist lists nothing.
        std::string message = "The folder " + folder + " does not exist.";
        cfgui::MessageBox(nullptr, message.c_str(), kCaption, kErrorBox | cfgui::MB_TASKMODAL);
        return;
    }
    // Picking a platform.tci claims that the folder is a platform, so its name must fit the path.
    // A folder chosen as such is not held to this, as it may simply contain platforms further
    // down.
    if (chooser.m_bPlatformFileChosen) {
        std::string file = cfgdlg::PlatformFileIn(folder);
        std::string name = file.empty() ? "" : cfgdlg::ReadPlatformName(file);
        if (!cfgdlg::NameMatchesFolder(name, folder)) {
            std::string message = "Logical !NAME \"" + name + "\" in\n" +
                                  cfgpath::Join(folder, cfgdlg::kPlatformFile) +
                                  "\ndoes not match directory structure.";
            cfgui::MessageBox(nullptr, message.c_str(), kCaption, kErrorBox | cfgui::MB_TASKMODAL);
            return;
        }
    }
    // Choosing the current folder again neither writes the setting nor repeats the search. The two
    // are compared as text.
    if (folder == d_->searchDir) return;
    d_->searchDir = folder;
    if (!d_->settingsDir.empty()) {
        std::string why;
        // An empty result means that nothing could be written. The folder is still used by this
        // dialog, hence a warning and not an error box.
        if (cfgsettings::Write(d_->settingsDir, kPlatformsSection, kSearchKey, folder, why).empty()) {
            std::string message = "The search folder " + folder + " is used now but could not be saved: " + why;
            cfgui::MessageBox(nullptr, message.c_str(), kCaption, cfgui::MB_OK | cfgui::MB_ICONWARNING);
        }
    }
    // The same sequence as in OnInitDialog. The feature file is not read again, as it does not
    // depend on the search folder.
    d_->resetGroups();
    d_->search();
    d_->rebuildTabs();
    OnSelchangeTab();
}

void GCT_NewDialog::OnCreateplatform() {
    // Built on each call, because browsing may have changed the search folder that the text names.
    std::string note = createPlatformNote(d_->searchDir, d_->familyKeys);
    cfgui::ShowContextHelp(kCreatePlatformHelpTopic, kCreateCaption, note.c_str());
}

void GCT_NewDialog::OnHelp() { cfgui::ShowContextHelp(kDialogHelpTopic); }

void GCT_NewDialog::OnOK() {
    if (!d_->dialog || !d_->selected) return;  // OK is enabled only with a selection
    if (d_->featuresShown) {
        // Starts afresh, so a second confirmation does not add to the first. When features are not
        // shown the list is left as it was.
        d_->enabledFeatures.clear();
        for (int row = 0; row < d_->view.features->count(); ++row) {
            QListWidgetItem *feature = d_->view.features->item(row);
            if (feature->checkState() != Qt::Checked) continue;
            std::string name = text(feature->text());
            auto script = d_->featureScripts.find(name);
            d_->enabledFeatures.push_back(script == d_->featureScripts.end() ? name : script->second);
        }
    }
    d_->importSearchPath = cfgdlg::ImportSearchPath(d_->selected->name, d_->selected->folder);
    // Must be done() and not accept(), which NewDialogWindow sends back here without end. It comes
    // last so that the results are in place when DoModal returns.
    d_->dialog->done(QDialog::Accepted);
}
