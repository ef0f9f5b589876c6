// Editor, widgets layer: Find (Ctrl+F). Lists every module, instance and
// field whose name holds the typed text (any case), with where it is;
// Enter or a double click goes there.
#pragma once

#include <QDialog>

class QLineEdit;
class QTreeWidget;
class QLabel;

namespace cfgedit {

class Document;

class FindDialog : public QDialog {
    Q_OBJECT
public:
    FindDialog(const Document &document, QWidget *parent = nullptr);
    // Runs the search for `text` (the line's text by default).
    void search(const QString &text);
    void search();

signals:
    void goTo(uint32_t object, uint32_t field);

private:
    void accept() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const Document &document_;
    QLineEdit *text_;
    QTreeWidget *results_;
    QLabel *summary_;
};

}  // namespace cfgedit
