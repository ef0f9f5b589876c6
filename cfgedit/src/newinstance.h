// Editor, widgets layer: the New Instance dialog: a module and a name. OK
// asks the window to create it; a refusal (the module's own message) is
// shown in the dialog, which stays open so the user can change the name
// or cancel.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace cfgedit {

class Document;

class NewInstanceDialog : public QDialog {
    Q_OBJECT
public:
    // `module`: the module chosen at first (0: the first one).
    NewInstanceDialog(const Document &document, uint32_t module, QWidget *parent = nullptr);
    // The answer of the creation: "ok" closes the dialog, anything else is shown.
    void answer(const QString &status);
    QString moduleName() const;
    QString instanceName() const;

signals:
    void createRequested(const QString &module, const QString &name);

private:
    void accept() override;
    void suggestName();

    const Document &document_;
    QComboBox *module_;
    QLineEdit *name_;
    QLabel *error_;
};

}  // namespace cfgedit
