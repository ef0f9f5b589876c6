// Editor, widgets layer: the table of the selected object's fields (name,
// value in the engine's printed form, type in words) and the cell editors
// it offers: a list of the range for an enumeration, the objects the member
// test accepts for a reference, a line for any other value. An edit does
// not write: it asks the window (editRequested), which goes through the
// session and shows the table again.
#pragma once

#include "document.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStyledItemDelegate>

namespace cfgedit {

enum Column { NameColumn, ValueColumn, TypeColumn, ColumnCount };

class FieldModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FieldModel(Document &document, QObject *parent = nullptr);

    // Shows the fields of `object` (0: none); hidden fields only with `showHidden`.
    void showObject(uint32_t object, bool showHidden);
    // Reads the values and the fields' states again.
    void refresh();
    // Cells changed by the last action are marked.
    void markChanged(const QList<Change> &changes);
    void markProblems(const QList<Problem> &problems);

    uint32_t object() const { return object_; }
    const FieldInfo *fieldAt(int row) const;
    int rowOf(uint32_t field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void editRequested(uint32_t object, uint32_t field, const QString &typed);

private:
    void readValues();

    Document &document_;
    uint32_t object_ = 0;
    bool showHidden_ = false;
    QList<FieldInfo> fields_;
    QList<QString> printed_;
    QList<int> tags_;
    QSet<uint32_t> changed_;    // fields of this object the last action changed
    QHash<uint32_t, QString> problems_;
};

class ValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ValueDelegate(Document &document, FieldModel &model, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    Document &document_;
    FieldModel &model_;
};

}  // namespace cfgedit
