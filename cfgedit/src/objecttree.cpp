// Editor, widgets layer: the object tree (see objecttree.h).
#include "objecttree.h"

#include "document.h"

#include <QHeaderView>

namespace cfgedit {
namespace {

// Fills a two-level tree from the document, modules at the top with their instances beneath, and
// ties each item to its object by a descriptor kept under this role in column 0. A change of the
// current item goes out as objectChosen, where 0 stands for no object. A rebuild makes all items
// anew, so the current object and the expanded modules are carried over by descriptor, not by item
// pointer.
constexpr int kDescRole = Qt::UserRole;

uint32_t descOf(const QTreeWidgetItem *item) { return item ? item->data(0, kDescRole).toUInt() : 0; }

}  // namespace

ObjectTree::ObjectTree(QWidget *parent) : QTreeWidget(parent) {
    setObjectName("objectTree");
    setHeaderLabels({"Modules and instances"});
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { emit objectChosen(descOf(item)); });
}

void ObjectTree::rebuild(const Document &document) {
    uint32_t keep = current();
    QSet<uint32_t> expanded;
    for (int i = 0; i < topLevelItemCount(); i++)
        if (topLevelItem(i)->isExpanded()) expanded.insert(descOf(topLevelItem(i)));
    {
        // Mutes this widget while items go and come, so no listener hears of a half-built tree.
        // The scope ends before choose(), whose signal has to get out.
        QSignalBlocker quiet(this);
        clear();
        for (const Entry &module : document.modules()) {
            auto *item = new QTreeWidgetItem(this, QStringList{module.name});
            item->setData(0, kDescRole, module.desc);
            QString label = document.moduleLabel(module.desc);
            if (!label.isEmpty()) item->setToolTip(0, label);
            for (const Entry &instance : document.instances(module.desc)) {
                auto *child = new QTreeWidgetItem(item, QStringList{instance.name});
                child->setData(0, kDescRole, instance.desc);
            }
            if (expanded.contains(module.desc)) item->setExpanded(true);
        }
    }
    // A kept object that is no longer listed gives way to the first module. An empty tree has no
    // item to make current, so 0 is sent by hand.
    if (!choose(keep) && topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
    else if (topLevelItemCount() == 0) emit objectChosen(0);
}

QTreeWidgetItem *ObjectTree::itemOf(uint32_t desc) const {
    if (desc == 0) return nullptr;
    for (int i = 0; i < topLevelItemCount(); i++) {
        QTreeWidgetItem *module = topLevelItem(i);
        if (descOf(module) == desc) return module;
        for (int j = 0; j < module->childCount(); j++)
            if (descOf(module->child(j)) == desc) return module->child(j);
    }
    return nullptr;
}

bool ObjectTree::choose(uint32_t desc) {
    QTreeWidgetItem *item = itemOf(desc);
    if (!item) return false;
    if (item->parent()) item->parent()->setExpanded(true);
    // Making the current item current again sends no change signal, so the choice is announced
    // directly.
    if (currentItem() == item) emit objectChosen(desc);
    else setCurrentItem(item);
    scrollToItem(item);
    return true;
}

uint32_t ObjectTree::current() const { return descOf(currentItem()); }

}  // namespace cfgedit
