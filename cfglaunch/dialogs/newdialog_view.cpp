// User-interface library, New Orvane Configuration dialog: builds its
// widgets, their layout and the platform icon. Touches only the dialog it
// is given.
#include "newdialog_view.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace cfgdlg {
namespace {

// The platform icon at one size: a chip with pins on all four sides.
QPixmap platformPixmap(int size) {
    // A new pixmap's pixels are undefined, so the transparent fill has to come before any drawing;
    // it also lets the list's background show around the chip.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates are on a 16-unit grid, so one drawing serves every size: at size 32 a unit
    // is 2 pixels and the body spans 6 to 26.
    const qreal unit = size / 16.0;
    const QRectF body(3 * unit, 3 * unit, 10 * unit, 10 * unit);
    painter.setPen(QPen(QColor(0x70, 0x78, 0x80), unit * 0.8));
    for (int i = 0; i < 4; ++i) {
        // The four pins sit at 4.5, 6.8, 9.1 and 11.4 units, inside the body's edges at 3 and 13;
        // each pass draws one pin per side.
        qreal at = (4.5 + 2.3 * i) * unit;
        painter.drawLine(QPointF(at, unit), QPointF(at, 3 * unit));
        painter.drawLine(QPointF(at, 13 * unit), QPointF(at, 15 * unit));
        painter.drawLine(QPointF(unit, at), QPointF(3 * unit, at));
        painter.drawLine(QPointF(13 * unit, at), QPointF(15 * unit, at));
    }
    // The body is painted after the pins, so its outline covers their inner ends.
    painter.setPen(QPen(QColor(0x20, 0x28, 0x30), unit * 0.6));
    painter.setBrush(QColor(0x2f, 0x4f, 0x6f));
    painter.drawRoundedRect(body, unit, unit);
    painter.setBrush(QColor(0xd0, 0xe0, 0xf0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(5 * unit, 5 * unit), unit * 0.8, unit * 0.8);
    return pixmap;
}

// The button is checkable so that it can show which view is on. Neither button is checked or
// grouped with the other here, so code that switches views must keep the pair in step.
QToolButton *viewButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const char *tip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would then
// take the Enter key from OK.
QPushButton *pushButton(QWidget *parent, const char *name, const char *text) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// Qt's parent chain from the dialog owns the widgets and the model, so the pointers in the
// returned view are valid only while the dialog lives; the icon is held by value. The dialog must
// not have a layout yet, since one is installed on it below.
NewDialogView BuildNewDialogView(QDialog *dialog) {
    NewDialogView v;
    dialog->setWindowTitle("New Orvane Configuration");
    v.platformIcon.addPixmap(platformPixmap(16));
    v.platformIcon.addPixmap(platformPixmap(32));

    v.tabs = new QTabBar(dialog);
    v.tabs->setObjectName("familyTabs");
    // The framed pane directly below serves as the tabs' base line.
    v.tabs->setDrawBase(false);
    v.tabs->setExpanding(false);
    auto *pane = new QFrame(dialog);
    pane->setFrameShape(QFrame::StyledPanel);

    // Left: the platform list under its label and the view bar.
    auto *selectLabel = new QLabel("Select &Platform", pane);
    v.largeIconsButton = viewButton(pane, "viewLargeIcons", QStyle::SP_FileDialogContentsView, "Large Icons");
    v.detailsButton = viewButton(pane, "viewDetails", QStyle::SP_FileDialogDetailedView, "Details");
    auto *labelRow = new QHBoxLayout;
    labelRow->addWidget(selectLabel);
    labelRow->addStretch(1);
    labelRow->addWidget(v.largeIconsButton);
    labelRow->addWidget(v.detailsButton);

    v.platforms = new QStandardItemModel(0, 2, dialog);
    v.platforms->setHorizontalHeaderLabels({"Platform", "Location"});
    // Sorting compares kSortRole instead of the shown text, so each item added to the model needs
    // that role filled in.
    v.platforms->setSortRole(kSortRole);
    v.icons = new QListView(pane);
    v.icons->setObjectName("platformIcons");
    v.icons->setModel(v.platforms);
    v.icons->setModelColumn(kNameColumn);
    v.icons->setSelectionMode(QAbstractItemView::SingleSelection);
    v.icons->setSelectionBehavior(QAbstractItemView::SelectRows);
    v.icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v.icons->setMovement(QListView::Static);
    v.icons->setResizeMode(QListView::Adjust);
    v.icons->setWordWrap(true);
    v.icons->setUniformItemSizes(true);
    v.details = new QTreeView(pane);
    v.details->setObjectName("platformDetails");
    v.details->setModel(v.platforms);
    // Sharing one selection model keeps the selected row the same in both views. This must follow
    // both setModel calls: setModel gives a view a fresh selection model, and a view refuses one
    // that belongs to another item model.
    v.details->setSelectionModel(v.icons->selectionModel());
    v.details->setSelectionMode(QAbstractItemView::SingleSelection);
    v.details->setSelectionBehavior(QAbstractItemView::SelectRows);
    v.details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v.details->setRootIsDecorated(false);
    v.details->setUniformRowHeights(true);
    v.details->setIconSize(QSize(16, 16));
    // A header click moves the arrow and emits the header's signals, but the rows stay put,
    // because the view's own sorting is not enabled.
    v.details->header()->setSectionsClickable(true);
    v.details->header()->setSortIndicatorShown(true);
    v.views = new QStackedWidget(pane);
    // The order fixes the page indexes: icons 0, details 1. The stack starts on the first page
    // added.
    v.views->addWidget(v.icons);
    v.views->addWidget(v.details);
    selectLabel->setBuddy(v.icons);
    // Where the platforms come from, and the platform folders left out.
    v.searchFolder = new QLabel(pane);
    v.searchFolder->setObjectName("searchFolder");
    // Plain text keeps a folder name containing markup characters from being rendered as rich
    // text.
    v.searchFolder->setTextFormat(Qt::PlainText);
    v.searchFolder->setWordWrap(true);
    v.searchFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v.skippedNote = new QLabel(pane);
    v.skippedNote->setObjectName("skippedNote");
    v.skippedNote->setTextFormat(Qt::PlainText);
    v.skippedNote->setWordWrap(true);
    // A hidden label takes no room in the layout, so the list gets the space until there is
    // something to report.
    v.skippedNote->hide();
    auto *left = new QVBoxLayout;
    left->addLayout(labelRow);
    left->addWidget(v.views, 1);
    left->addWidget(v.searchFolder);
    left->addWidget(v.skippedNote);

    // Right: description, the two buttons, the features.
    auto *descriptionBox = new QGroupBox("Description", pane);
    v.description = new QLabel(kDescriptionPrompt, descriptionBox);
    v.description->setObjectName("description");
    v.description->setTextFormat(Qt::PlainText);
    v.description->setWordWrap(true);
    v.description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The minimum keeps the box from collapsing around a one-line text such as the prompt.
    v.description->setMinimumHeight(60);
    auto *descriptionLayout = new QVBoxLayout(descriptionBox);
    descriptionLayout->addWidget(v.description);
    v.browse = pushButton(pane, "browseButton", "&Browse Platforms...");
    v.create = pushButton(pane, "createButton", "Create &New Platform");
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(v.browse);
    buttonRow->addWidget(v.create);
    v.featureLabel = new QLabel("Enable Orvane &Features", pane);
    v.featureLabel->setObjectName("featureLabel");
    v.features = new QListWidget(pane);
    v.features->setObjectName("featureList");
    v.features->setSelectionMode(QAbstractItemView::SingleSelection);
    v.featureLabel->setBuddy(v.features);
    auto *right = new QVBoxLayout;
    right->addWidget(descriptionBox);
    right->addLayout(buttonRow);
    right->addWidget(v.featureLabel);
    right->addWidget(v.features, 1);

    auto *paneLayout = new QHBoxLayout(pane);
    paneLayout->addLayout(left, 1);
    paneLayout->addLayout(right, 1);

    // Bottom: OK, Cancel, Help.
    v.ok = pushButton(dialog, "okButton", "&OK");
    v.ok->setDefault(true);
    v.cancel = pushButton(dialog, "cancelButton", "&Cancel");
    v.help = pushButton(dialog, "helpButton", "&Help");
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(v.ok);
    bottom->addWidget(v.cancel);
    bottom->addWidget(v.help);

    auto *layout = new QVBoxLayout(dialog);
    // Without spacing the tabs touch the pane they belong to; the gap above the bottom buttons is
    // therefore added by hand.
    layout->setSpacing(0);
    layout->addWidget(v.tabs);
    layout->addWidget(pane, 1);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    // The keyboard starts in the platform list, then goes through the
    // controls as they are laid out.
    QWidget *order[] = {v.icons,  v.details, v.largeIconsButton, v.detailsButton, v.browse, v.create,
                        v.features, v.ok,   v.cancel,           v.help,          v.tabs};
    // Each call links one neighbouring pair, so eleven widgets take ten calls, from icons to
    // details up to help to tabs. All must exist inside the dialog by now, as the tab order only
    // joins widgets of one window. Tab skips hidden widgets, so the view not shown is passed over.
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    v.icons->setFocus();
    dialog->resize(780, 460);
    return v;
}

}  // namespace cfgdlg
