// Editor, widgets layer: the tree of modules and their instances under
// their script-visible names (modules hidden by their "JSName" are not
// there). Items carry descriptors; choosing one tells the window.
#pragma once

#include <QTreeWidget>

namespace cfgedit {

class Document;

class ObjectTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ObjectTree(QWidget *parent = nullptr);

    // Builds the tree again, keeping the current object when it is there.
    void rebuild(const Document &document);
    // Makes the object current (and shows it); false when it is not listed.
    bool choose(uint32_t desc);
    uint32_t current() const;

signals:
    void objectChosen(uint32_t desc);

private:
    QTreeWidgetItem *itemOf(uint32_t desc) const;
};

}  // namespace cfgedit
