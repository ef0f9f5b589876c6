// User-interface library, services layer: the Qt side. Makes a QApplication
// on demand when the host has none and a display is named, shows real
// message boxes, sets the busy cursor and finds the foreground window.
// Touches Qt's application object and nothing else.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qtdisplay.h"
#include "runtimedir.h"
#include "uiservices.h"

namespace cfgui::qt {
namespace {

bool isSet(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

// Platforms on which nobody can see or answer a window.
bool headless(const char *platform) {
    return std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0;
}

// Whether the environment names a display a new QApplication could use.
bool displayNamed() {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return !headless(platform);
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

// The platform list a QApplication of ours asks for: what the environment
// names, then "offscreen", so that a display that cannot be reached gives a
// headless application (boxes then go to standard error) instead of Qt
// ending the host process.
std::string platformList() {
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::string list;
    if (platform && *platform) list = platform;
    else if (isSet("WAYLAND_DISPLAY")) list = isSet("DISPLAY") ? "wayland;xcb" : "wayland";
    else list = "xcb";
    return list + ";offscreen";
}

QMessageBox::Icon iconOf(unsigned style) {
    switch (style & 0xF0u) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

struct ButtonId {
    QMessageBox::StandardButton button;
    int id;
};

// The buttons of each button kind (style & 0xF), as for the recorded boxes.
constexpr ButtonId kKinds[][3] = {
    {{QMessageBox::Ok, IDOK}, {QMessageBox::NoButton, 0}, {QMessageBox::NoButton, 0}},
    {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}},
    {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
    {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
    {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::NoButton, 0}},
    {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}},
};

}  // namespace

QApplication *Application(bool mayCreate) {
    if (QCoreApplication *core = QCoreApplication::instance()) return qobject_cast<QApplication *>(core);
    if (!mayCreate || !displayNamed()) return nullptr;
    // Qt keeps argc and argv for the application's lifetime: static storage.
    static std::string platforms = platformList();
    static char program[] = "CfgLaunch";
    static char platformOption[] = "-platform";
    static char *argv[] = {program, platformOption, platforms.data(), nullptr};
    static int argc = 3;
    // Made once for the rest of the process, as a host's own would be.
    static QApplication *made = (PrepareQtRuntimeFolder(), new QApplication(argc, argv));
    return made;
}

bool DisplayReady() {
    QApplication *app = Application(true);
    return app && !headless(QGuiApplication::platformName().toUtf8().constData());
}

int ShowBox(QWidget *owner, const char *text, const char *caption, unsigned style) {
    if (!owner) owner = ForegroundWindow();
    QMessageBox box(iconOf(style), QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::NoButton, owner);
    unsigned kind = style & 0xFu;
    if (kind >= sizeof kKinds / sizeof kKinds[0]) kind = 0;
    unsigned which = (style >> 8) & 0xFu;
    if (which > 2 || kKinds[kind][which].id == 0) which = 0;
    for (const ButtonId &b : kKinds[kind]) {
        if (b.id == 0) break;
        QPushButton *button = box.addButton(b.button);
        if (&b == &kKinds[kind][which]) box.setDefaultButton(button);
    }
    // Task-modal, or without an owner: the whole application waits.
    box.setWindowModality((style & MB_TASKMODAL) || !owner ? Qt::ApplicationModal : Qt::WindowModal);
    box.exec();
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const ButtonId &b : kKinds[kind])
        if (b.id != 0 && b.button == pressed) return b.id;
    return kKinds[kind][which].id;
}

void ShowHelp(unsigned topic, const std::string &helpFile, const char *caption, const char *note) {
    // Help files are short texts; a larger one is shown in part.
    constexpr qint64 kHelpShown = 64 * 1024;
    QString text;
    if (note && *note) text = QString::fromUtf8(note) + "\n\n";
    if (helpFile.empty()) {
        text += QString("Help topic %1: no help file is chosen.").arg(topic);
    } else {
        text += QString("Help topic %1 of %2").arg(topic).arg(QString::fromStdString(helpFile));
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(caption), text, QMessageBox::Ok,
                    ForegroundWindow());
    QFile file(QString::fromStdString(helpFile));
    if (!helpFile.empty()) {
        if (file.open(QIODevice::ReadOnly)) box.setDetailedText(QString::fromUtf8(file.read(kHelpShown)));
        else box.setInformativeText("The help file cannot be read: " + file.errorString());
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace cfgui::qt

namespace cfgui {

QWidget *ForegroundWindow() {
    QApplication *app = qt::Application(false);
    if (!app) return nullptr;
    if (QWidget *modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

WaitCursor::WaitCursor() {
    // Recorded sessions never make an application just for a cursor.
    const char *log = std::getenv("ORVANE_UI_LOG");
    if (!qt::Application(!(log && *log))) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shown_ = true;
}

WaitCursor::~WaitCursor() { Restore(); }

void WaitCursor::Restore() {
    if (!shown_) return;
    QApplication::restoreOverrideCursor();
    shown_ = false;
}

}  // namespace cfgui
