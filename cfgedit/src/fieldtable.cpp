// Editor, widgets layer: the field table's model and cell editors (see
// fieldtable.h). Reads the document; writes nothing itself.
#include "fieldtable.h"

#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

namespace cfgedit {

FieldModel::FieldModel(Document &document, QObject *parent) : QAbstractTableModel(parent), document_(document) {}

void FieldModel::showObject(uint32_t object, bool showHidden) {
    beginResetModel();
    object_ = object;
    showHidden_ = showHidden;
    changed_.clear();
    fields_.clear();
    for (const FieldInfo &f : document_.fields(object))
        if (f.visible || showHidden_) fields_.append(f);
    readValues();
    endResetModel();
}

void FieldModel::refresh() {
    // A field's state ("Writable", "Visible") may follow other values.
    QList<FieldInfo> now;
    for (const FieldInfo &f : document_.fields(object_))
        if (f.visible || showHidden_) now.append(f);
    bool sameRows = now.size() == fields_.size();
    for (int i = 0; sameRows && i < now.size(); i++) sameRows = now[i].desc == fields_[i].desc;
    if (!sameRows) beginResetModel();
    fields_ = now;
    readValues();
    if (!sameRows) endResetModel();
    else if (!fields_.isEmpty()) emit dataChanged(index(0, 0), index(int(fields_.size()) - 1, ColumnCount - 1));
}

void FieldModel::readValues() {
    printed_.clear();
    tags_.clear();
    for (const FieldInfo &f : fields_) {
        Value v = document_.value(object_, f.desc);
        printed_.append(v.printed());
        tags_.append(v.tag());
    }
}

void FieldModel::markChanged(const QList<Change> &changes) {
    changed_.clear();
    for (const Change &c : changes)
        if (c.object == object_) changed_.insert(c.field);
    if (!fields_.isEmpty()) emit dataChanged(index(0, 0), index(int(fields_.size()) - 1, ColumnCount - 1));
}

void FieldModel::markProblems(const QList<Problem> &problems) {
    problems_.clear();
    for (const Problem &p : problems)
        if (p.object == object_ && p.field != 0 && !problems_.contains(p.field)) problems_.insert(p.field, p.message);
    if (!fields_.isEmpty()) emit dataChanged(index(0, 0), index(int(fields_.size()) - 1, ColumnCount - 1));
}

const FieldInfo *FieldModel::fieldAt(int row) const {
    return row >= 0 && row < fields_.size() ? &fields_[row] : nullptr;
}

int FieldModel::rowOf(uint32_t field) const {
    for (int i = 0; i < fields_.size(); i++)
        if (fields_[i].desc == field) return i;
    return -1;
}

int FieldModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(fields_.size()); }
int FieldModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FieldModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *const kTitles[] = {"Field", "Value", "Type"};
    return section >= 0 && section < ColumnCount ? QString(kTitles[section]) : QVariant();
}

QVariant FieldModel::data(const QModelIndex &index, int role) const {
    const FieldInfo *f = fieldAt(index.row());
    if (!f) return {};
    bool problem = problems_.contains(f->desc);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == NameColumn) return f->name;
        if (index.column() == ValueColumn) return printed_[index.row()];
        return f->typeWords + (f->writable ? QString() : QString(", read-only"));
    case Qt::ToolTipRole: {
        if (problem) return problems_.value(f->desc);
        QString tip = f->label.isEmpty() ? f->name : f->label;
        if (f->engineName != f->name) tip += " (" + f->engineName + " in the file)";
        if (!f->writable) tip += "\nread-only";
        return tip;
    }
    case Qt::ForegroundRole:
        if (problem && index.column() != TypeColumn) return QBrush(QColor(0xb0, 0x20, 0x20));
        if (!f->writable && index.column() == ValueColumn) return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        if (!f->visible) return QBrush(QPalette().color(QPalette::Disabled, QPalette::Text));
        return {};
    case Qt::BackgroundRole:
        if (changed_.contains(f->desc) && index.column() == ValueColumn) return QBrush(QColor(0xff, 0xf2, 0xb3));
        return {};
    default: return {};
    }
}

Qt::ItemFlags FieldModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const FieldInfo *f = fieldAt(index.row());
    if (f && f->writable && index.column() == ValueColumn && tags_[index.row()] != CDB_TAG_SEQUENCE)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FieldModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    const FieldInfo *f = fieldAt(index.row());
    if (!f || role != Qt::EditRole || index.column() != ValueColumn) return false;
    QString typed = value.toString();
    if (typed == printed_[index.row()]) return false;   // nothing changed
    emit editRequested(object_, f->desc, typed);
    return false;   // the window shows what the session made of it
}

ValueDelegate::ValueDelegate(Document &document, FieldModel &model, QObject *parent)
    : QStyledItemDelegate(parent), document_(document), model_(model) {}

QWidget *ValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const {
    const FieldInfo *f = model_.fieldAt(index.row());
    if (!f || f->choice == Choice::None) {
        auto *line = new QLineEdit(parent);
        line->setObjectName("valueEditor");
        line->setFrame(false);
        return line;
    }
    auto *combo = new QComboBox(parent);
    combo->setObjectName("valueChoice");
    QStringList choices = f->choice == Choice::Reference ? document_.referenceChoices(model_.object(), *f) : f->range;
    combo->addItems(choices);
    // A reference may also be typed: the member test is the session's to apply.
    combo->setEditable(f->choice == Choice::Reference);
    if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void ValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    QString current = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int at = combo->findText(current);
        if (at >= 0) combo->setCurrentIndex(at);
        else if (combo->isEditable()) combo->setEditText(current);
        else {
            combo->insertItem(0, current);   // a value outside the range: shown, not offered
            combo->setCurrentIndex(0);
        }
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) line->setText(current);
}

void ValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto *line = qobject_cast<QLineEdit *>(editor)) model->setData(index, line->text(), Qt::EditRole);
}

}  // namespace cfgedit
