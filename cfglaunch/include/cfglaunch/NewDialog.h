/* User-interface library: GCT_NewDialog, the modal dialog "New Orvane
 * Configuration" (Qt 6 Widgets), with which a user starts a configuration
 * script from a hardware platform. Included through CfgLaunch.h.
 *
 * Platforms are folders holding a platform.tci below the platform search
 * folder (section "Platforms", key "Search Directory" of the user's own
 * $XDG_CONFIG_HOME/orvane/vell.ini, else of vell.ini in the settings
 * folder; default the installation root + "/packages"; a new one chosen
 * goes where it will be read, the user's file when the settings folder's
 * cannot be written). The search folder is shown under the list, and the
 * platform folders left out (a name that does not match, an unknown
 * family key) in a note beside it. A
 * platform.tci names itself on a line "... !NAME! vendor.boards.board1"
 * (the dotted name must end its folder path, letter case ignored) and
 * describes itself on a line "... !DESCRIPTION 8XXX! text" (the four
 * characters before the "!" are its family key). Platforms are shown on one
 * tab per family key that has any ("K9XXX", "K36XX", "K33XX", "K8XXX";
 * "K8XXX" is chosen first). Optional features come from the lines
 * "!FEATURE name! script" of orvane.tci in the installation root +
 * "/packages/kor/orvane/".
 *
 * Calling order: construct, optionally SetTitle and FeaturesOn/FeaturesOff,
 * DoModal, and after IDOK read GetPlatform and GetImportSearchPath and call
 * GetTCFFile (any number of times).
 *
 * Failures are shown in message boxes through the library's user-interface
 * services ("Unable to Find Platform File", "Error: Feature File corrupt.",
 * "Logical !NAME \"...\" in\n...\ndoes not match directory structure.",
 * "The folder ... does not exist.", "Unable to Create Tcf File" with the
 * folder and the reason); context help (topic 163 of the current tab's
 * family's help file, and 178 for "Create New Platform" with a note on what
 * a platform needs) goes there too.
 *
 * A feature that requires another ("... (Requires NAME)") is unchecked and
 * disabled while NAME is unchecked. Choosing another platform checks every
 * feature again; a click on the platform already chosen keeps the boxes. A
 * double click on a platform accepts it.
 *
 * Without a person: the handlers below are public, OnInitDialog fills the
 * dialog without running it, GetDialog gives the Qt dialog, whose widgets
 * have these object names: "familyTabs" (QTabBar), "platformIcons"
 * (QListView, large-icon and list views), "platformDetails" (QTreeView,
 * details view), "description" (QLabel), "searchFolder" and "skippedNote"
 * (QLabel, the note's tooltip lists every folder left out, one a line),
 * "featureList" (QListWidget),
 * "featureLabel", "okButton", "cancelButton", "helpButton",
 * "browseButton", "createButton", "viewLargeIcons", "viewDetails". The
 * folder dialog of "Browse Platforms..." takes a recorded answer from
 * ORVANE_UI_FOLDER (see FolderDialog.h). */
#ifndef CFGLAUNCH_NEWDIALOG_H
#define CFGLAUNCH_NEWDIALOG_H

#include <memory>
#include <vector>

#include "../CfgLaunch.h"
#include "FolderDialog.h"

class QDialog;
class QWidget;

/* The family keys of the dialog, in catalogue order. */
typedef std::vector<CString> GCT_IsaList;

class CFGLAUNCH_API GCT_NewDialog : public CWnd {
public:
    /* The whole dialog: `context` is kept but not used; `parent` may be
     * null; `installRoot` is the installation's root folder; `settingsDir`
     * the folder of vell.ini ("" : no settings file). Needs the host's
     * QApplication (one is made on the offscreen platform when there is
     * none and no display). */
    GCT_NewDialog(CString context, QWidget *parent, CString installRoot, CString settingsDir);
    /* The controls only: no platforms, no features. */
    explicit GCT_NewDialog(QWidget *parent = nullptr);
    ~GCT_NewDialog() override;

    /* The caption that replaces "New Orvane Configuration" when the
     * dialog opens. */
    void SetTitle(CString title);
    /* Show (default) or hide the feature list; before the dialog opens. */
    void FeaturesOn();
    void FeaturesOff();
    /* Opens the dialog (OnInitDialog first, once) and runs it: IDOK (1)
     * or IDCANCEL (2); -1 when no dialog could be made (a host with a
     * QCoreApplication only). */
    int DoModal();

    /* The logical name of the selected platform. */
    CString GetPlatform() const;
    /* The root the chosen platform's name is found from (fixed by OK). */
    CString GetImportSearchPath() const;
    /* Writes a starter script with a new name (NAME.tcf, NAME hexadecimal)
     * into `directory`, never replacing a file, and its options file
     * NAME.tco with `importPath`; the script's path, or "" on failure. */
    CString GetTCFFile(CString directory, CString importPath);
    /* The same under the name `name`.tcf (and `name`.tco), a file name
     * without "/"; fails (shown) when either file exists already. */
    CString GetTCFFile(CString directory, CString importPath, CString name);
    /* The family keys, owned by the dialog. */
    const GCT_IsaList *GetISAList() const;
    /* Template name (always ""), template pattern "*.tpt", CPU file
     * pattern "*.tci". */
    CString GetTemplate() const;
    CString GetTemplateExt() const;
    CString GetCPUExt() const;

    /* Handlers of the dialog's events. */
    /* Fills the dialog: the search, tabs, list, help file, features, caption. */
    int OnInitDialog();
    void OnSelchangeTab();
    void OnRadioLargeIcon();
    void OnRadioList();
    void OnRadioReport();
    /* A click (double click) in the platform list: a selected row is taken
     * with every feature checked again; none clears the selection. */
    void OnClickList();
    void OnDblclkList();
    /* A click on the header of column 0 ("Platform") or 1 ("Location"). */
    void OnColumnclickList(int column);
    /* The list reports a changed item state: a selected row is taken. */
    void OnNotify();
    /* A double click on feature `item` (row of the feature list). */
    void OnDblclkListFeatures(int item);
    /* The box of feature `item` changed. */
    void OnChkChange(int item);
    void OnBrowsePlatforms();
    void OnCreateplatform();
    void OnHelp();
    void OnOK();

    /* The Qt dialog; null as for DoModal -1. */
    QDialog *GetDialog() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

#endif
