// Editor, widgets layer: the message bar (see messagebar.h).
#include "messagebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace cfgedit {

// Shows one message at a time with an icon and colours for its kind, and stays hidden while there
// is none. Each show replaces the previous message; the close button and callers both end it
// through clear. Texts are shown as plain text, so markup characters in a message appear as they
// are.
MessageBar::MessageBar(QWidget *parent) : QFrame(parent) {
    setObjectName("messageBar");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    icon_ = new QLabel(this);
    text_ = new QLabel(this);
    text_->setObjectName("messageText");
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    close_ = new QToolButton(this);
    close_->setObjectName("messageClose");
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip("Close");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    layout->addWidget(close_, 0, Qt::AlignTop);
    connect(close_, &QToolButton::clicked, this, &MessageBar::clear);
    setVisible(false);
}

void MessageBar::show(Kind kind, const QString &text) {
    kind_ = kind;
    // The three tables are indexed by Kind, so their entries must keep the order Information,
    // Warning, Error.
    static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                    QStyle::SP_MessageBoxCritical};
    static const char *const kColors[] = {"#e3eefa", "#fdf3d4", "#fbe0de"};
    static const char *const kBorders[] = {"#8fb3db", "#d9b44a", "#d9776f"};
    icon_->setPixmap(style()->standardIcon(kIcons[kind]).pixmap(20, 20));
    // In a style sheet Qt writes the namespace separator "::" as "--"; naming the class keeps the
    // border off the labels inside.
    setStyleSheet(QString("cfgedit--MessageBar { background: %1; border: 1px solid %2; border-radius: 3px; }")
                      .arg(kColors[kind], kBorders[kind]));
    text_->setText(text);
    setVisible(true);
}

void MessageBar::clear() {
    text_->clear();
    setVisible(false);
}

// Asks isHidden rather than isVisible: a message set before the window is shown already counts,
// and main reads one at that point.
QString MessageBar::text() const { return isHidden() ? QString() : text_->text(); }

}  // namespace cfgedit
