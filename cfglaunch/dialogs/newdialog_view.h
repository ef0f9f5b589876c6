// User-interface library, New Orvane Configuration dialog: its widgets and
// their layout, without behaviour (NewDialog.cpp connects them). Internal
// to the library.
#pragma once

#include <QIcon>

class QDialog;
class QLabel;
class QListView;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QToolButton;
class QTreeView;

namespace cfgdlg {

// Roles of the platform list's items beyond Qt's own.
enum PlatformRole {
    kEntryRole = Qt::UserRole + 1,  // the row's PlatformEntry (column 0), as quintptr
    kSortRole,                      // the column's text with letter case folded
};

// What the description shows while no platform is selected.
inline constexpr char kDescriptionPrompt[] = "Select a platform to see its description.";

// The list's columns.
enum PlatformColumn { kNameColumn = 0, kLocationColumn = 1 };

struct NewDialogView {
    QTabBar *tabs = nullptr;                 // one tab per family key
    QStandardItemModel *platforms = nullptr; // rows of the current tab: "Platform", "Location"
    QStackedWidget *views = nullptr;         // icons (large icons, list) or details
    QListView *icons = nullptr;
    QTreeView *details = nullptr;            // shares the selection with icons
    QToolButton *largeIconsButton = nullptr; // the view bar
    QToolButton *detailsButton = nullptr;
    QLabel *description = nullptr;
    QLabel *searchFolder = nullptr;          // "Search folder: ..." under the list
    QLabel *skippedNote = nullptr;           // platform folders left out (hidden when none)
    QPushButton *browse = nullptr;
    QPushButton *create = nullptr;
    QLabel *featureLabel = nullptr;
    QListWidget *features = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *help = nullptr;
    QIcon platformIcon;                      // 16x16 and 32x32
};

// Fills `dialog` with the dialog's widgets, laid out as the dialog is: the
// family tabs over everything; on them "Select Platform" over the platform
// list (view bar beside the label), the "Description" box to the right with
// "Browse Platforms..." and "Create New Platform" under it, and "Enable
// Orvane Features" over the feature list; the search folder and a note on
// the platform folders left out under the list; OK, Cancel and Help at the
// bottom, every button and label with its mnemonic; the platform list has
// the focus.
NewDialogView BuildNewDialogView(QDialog *dialog);

}  // namespace cfgdlg
