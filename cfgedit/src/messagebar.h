// Editor, widgets layer: the bar above the table that answers the user's
// last action where they are looking: a refusal with the product's own
// message (error), what an edit changed besides (information), a warning.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace cfgedit {

class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum Kind { Information, Warning, Error };
    explicit MessageBar(QWidget *parent = nullptr);

    void show(Kind kind, const QString &text);
    void clear();
    QString text() const;
    Kind kind() const { return kind_; }

private:
    QLabel *icon_;
    QLabel *text_;
    QToolButton *close_;
    Kind kind_ = Information;
};

}  // namespace cfgedit
