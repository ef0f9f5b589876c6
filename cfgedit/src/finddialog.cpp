// Editor, widgets layer: the Find dialog (see finddialog.h). Reads the
// document's lists only.
#include "finddialog.h"

#include "document.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cfgedit {
namespace {

constexpr int kObjectRole = Qt::UserRole;
constexpr int kFieldRole = Qt::UserRole + 1;
// More matches than anyone reads: the list stops there and says so.
constexpr int kMaxResults = 500;

}  // namespace

FindDialog::FindDialog(const Document &document, QWidget *parent) : QDialog(parent), document_(document) {
    setObjectName("findDialog");
    setWindowTitle("Find");
    auto *label = new QLabel("&Name contains:", this);
    text_ = new QLineEdit(this);
    text_->setObjectName("findText");
    label->setBuddy(text_);
    results_ = new QTreeWidget(this);
    results_->setObjectName("findResults");
    results_->setHeaderLabels({"Found", "Where"});
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->header()->setStretchLastSection(true);
    summary_ = new QLabel(this);
    summary_->setObjectName("findSummary");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Go To");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(text_);
    layout->addWidget(results_, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    resize(520, 420);

    connect(text_, &QLineEdit::textChanged, this, [this](const QString &t) { search(t); });
    connect(results_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &FindDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Down from the line moves into the results.
    text_->installEventFilter(this);
    connect(text_, &QLineEdit::returnPressed, this, &FindDialog::accept);
}

void FindDialog::search() { search(text_->text()); }

void FindDialog::search(const QString &text) {
    if (text_->text() != text) {
        text_->setText(text);   // textChanged runs the search
        return;
    }
    results_->clear();
    QString needle = text.trimmed();
    if (needle.isEmpty()) {
        summary_->clear();
        return;
    }
    int found = 0;
    bool more = false;
    auto add = [&](const QString &what, const QString &where, uint32_t object, uint32_t field) {
        if (found == kMaxResults) {
            more = true;
            return;
        }
        auto *item = new QTreeWidgetItem(results_, QStringList{what, where});
        item->setData(0, kObjectRole, object);
        item->setData(0, kFieldRole, field);
        found++;
    };
    auto matches = [&](const QString &name) { return name.contains(needle, Qt::CaseInsensitive); };
    for (const Entry &module : document_.modules()) {
        if (matches(module.name)) add(module.name, "module", module.desc, 0);
        for (const FieldInfo &f : document_.fields(module.desc))
            if (matches(f.name)) add(f.name, module.name + " (global field)", module.desc, f.desc);
        QList<FieldInfo> instanceFields;
        bool fieldsRead = false;
        for (const Entry &instance : document_.instances(module.desc)) {
            if (matches(instance.name)) add(instance.name, module.name + " instance", instance.desc, 0);
            if (!fieldsRead) {
                instanceFields = document_.fields(instance.desc);
                fieldsRead = true;
            }
            for (const FieldInfo &f : instanceFields)
                if (matches(f.name)) add(f.name, module.name + " " + instance.name, instance.desc, f.desc);
        }
    }
    if (results_->topLevelItemCount() > 0) results_->setCurrentItem(results_->topLevelItem(0));
    results_->resizeColumnToContents(0);
    summary_->setText(found == 0 ? QString("Nothing found")
                                 : more ? QString("The first %1 matches").arg(found)
                                        : QString("%1 found").arg(found));
}

bool FindDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && results_->topLevelItemCount() > 0) {
        results_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FindDialog::accept() {
    QTreeWidgetItem *item = results_->currentItem();
    if (!item) return;
    emit goTo(item->data(0, kObjectRole).toUInt(), item->data(0, kFieldRole).toUInt());
    QDialog::accept();
}

}  // namespace cfgedit
