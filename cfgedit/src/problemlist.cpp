// Editor, widgets layer: the problems list (see problemlist.h).
#include "problemlist.h"

#include <QHeaderView>

namespace cfgedit {
namespace {

// Shows one row for each problem and keeps the descriptors of its object and field as data on
// column 0. A click or an activation reads them back and sends goTo, so the visible texts are
// never parsed. Each show() throws the old rows away and builds the list afresh.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;

}  // namespace

ProblemList::ProblemList(QWidget *parent) : QTreeWidget(parent) {
    setObjectName("problemList");
    setHeaderLabels({"Object", "Field", "Problem"});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    auto go = [this](QTreeWidgetItem *item) {
        if (item) emit goTo(item->data(0, kObjectRole).toUInt(), item->data(0, kFieldRole).toUInt());
    };
    connect(this, &QTreeWidget::itemClicked, this, go);
    connect(this, &QTreeWidget::itemActivated, this, go);
}

void ProblemList::show(const Document &document, const QList<Problem> &problems) {
    clear();
    for (const Problem &p : problems) {
        // Field 0 means that the problem belongs to no single field; goTo then passes that 0 on.
        QString field = p.field ? document.fieldName(p.object, p.field) : QString("(validate)");
        auto *item = new QTreeWidgetItem(this, QStringList{document.objectName(p.object), field, p.message});
        item->setData(0, kObjectRole, p.object);
        item->setData(0, kFieldRole, p.field);
        item->setToolTip(2, p.message);
    }
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

}  // namespace cfgedit
