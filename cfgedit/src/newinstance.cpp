// Editor, widgets layer: the New Instance dialog (see newinstance.h).
// Reads the document's lists; creating is the window's.
#include "newinstance.h"

#include "document.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cfgedit {

// Collects a module and a name and leaves the creation to whoever handles createRequested, which
// replies through answer. OK therefore does not close the dialog by itself: accept checks the name
// and sends the request, and only the answer "ok" closes it. The list is filled before its signal
// is connected, so the first suggestion is made once, by the direct call at the end. The document
// is held by reference and must outlive the dialog.
NewInstanceDialog::NewInstanceDialog(const Document &document, uint32_t module, QWidget *parent)
    : QDialog(parent), document_(document) {
    setObjectName("newInstanceDialog");
    setWindowTitle("New Instance");
    module_ = new QComboBox(this);
    module_->setObjectName("newModule");
    for (const Entry &m : document.modules()) {
        module_->addItem(m.name, m.desc);
        if (m.desc == module) module_->setCurrentIndex(module_->count() - 1);
    }
    name_ = new QLineEdit(this);
    name_->setObjectName("newName");
    error_ = new QLabel(this);
    error_->setObjectName("newError");
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #b02020;");
    error_->setVisible(false);
    auto *form = new QFormLayout;
    form->addRow("&Module:", module_);
    form->addRow("&Name:", name_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Create");
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewInstanceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Another module drops the old refusal and puts a fresh suggestion in place of the name. The
    // error is hidden here as well because setText does not send textEdited.
    connect(module_, &QComboBox::currentIndexChanged, this, [this] {
        error_->setVisible(false);
        suggestName();
    });
    connect(name_, &QLineEdit::textEdited, this, [this] { error_->setVisible(false); });
    suggestName();
    name_->selectAll();
    name_->setFocus();
}

// A free name made of the module's name in lower case and a number.
void NewInstanceDialog::suggestName() {
    QString stem = module_->currentText().toLower();
    // Counts up from 0 until findInstance gives 0, meaning the name is free: for a module Task
    // with task0 and task1 present, the result is "task2".
    for (int n = 0;; n++) {
        QString candidate = stem + QString::number(n);
        if (document_.findInstance(candidate) == 0) {
            name_->setText(candidate);
            return;
        }
    }
}

QString NewInstanceDialog::moduleName() const { return module_->currentText(); }
QString NewInstanceDialog::instanceName() const { return name_->text().trimmed(); }

// A name of nothing but blanks is empty after trimming and is refused here, without a request
// being sent.
void NewInstanceDialog::accept() {
    if (instanceName().isEmpty()) {
        answer("The instance needs a name");
        return;
    }
    emit createRequested(moduleName(), instanceName());
}

void NewInstanceDialog::answer(const QString &status) {
    if (status == "ok") {
        // Calls the base class by name; the override above would send the request again.
        QDialog::accept();
        return;
    }
    error_->setText(status);
    error_->setVisible(true);
    name_->setFocus();
}

}  // namespace cfgedit
