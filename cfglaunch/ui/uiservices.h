// User-interface library: the user-interface services every class of the
// library goes through (message boxes, the wait cursor, the foreground
// window, context help). Internal to the library; nothing here is exported.
//
// Where a box goes, decided for each box:
//  1. ORVANE_UI_LOG=FILE: no box is shown; it is answered with its default
//     button and appended to FILE as one line "<caption>\t<icon>\t<text>"
//     (icon none, error, information, warning or question; line breaks in
//     the text written as \n and \r);
//  2. a display is there: a real Qt 6 message box, modal (a QApplication is
//     made on demand when the host has none);
//  3. otherwise the same line as in 1 goes to standard error and the default
//     button answers.
// A display is there when the host's QApplication runs on a real platform,
// or, without one, when QT_QPA_PLATFORM names a real platform or DISPLAY or
// WAYLAND_DISPLAY is set. The "offscreen" and "minimal" platforms count as
// no display: nobody could answer a box there.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace cfgui {

// Message box styles (the Windows values): buttons, icon, default button,
// modality. Combine with |.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};

// The button that closed a box.
enum { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The caption of boxes whose caller names none: the library's title.
inline constexpr const char kDefaultCaption[] = "Config";

// Shows a box with `text` under `caption` (null: kDefaultCaption) and
// returns the button that closed it. `owner` null: the box belongs to the
// foreground window; with MB_TASKMODAL it blocks the whole application.
int MessageBox(QWidget *owner, const char *text, const char *caption, unsigned style);

// From now on the text of every box is also appended to `texts` (null
// stops it), wherever the box goes: the migration report keeps what the
// user was told.
void CollectMessages(std::vector<std::string> *texts);

// The window of this application that is in the foreground, or null.
QWidget *ForegroundWindow();

// The busy cursor for as long as the object lives (with a display; nothing
// otherwise). Restore() ends it early; the destructor then does nothing.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    void Restore();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool shown_ = false;
};

// The host application's help file, used by context help ("" at first).
void SetHelpFile(const char *path);
const char *GetHelpFile();
// Context help by topic number, with an optional note under its own
// caption (what the topic is about). With a display, one box shows the
// note, the help file's name and its text (there is no help viewer);
// otherwise the note is recorded as a box "<caption>\tinformation\t<note>"
// and the request as the line "Help\thelp\ttopic <n> of <help file>".
void ShowContextHelp(unsigned topic, const char *caption = nullptr, const char *note = nullptr);

}  // namespace cfgui
