// Editor, model layer: why a file cannot be opened, in words, and what the
// engine and the session write on standard error while a file loads (" ***
// ERR FILE, line N: ...") or fails to save (the system's reason), so that
// the window can show it. Touches file descriptor 2 while a capture lives,
// and nothing else.
#pragma once

#include <QString>

namespace cfgedit {

// "" when `path` is a regular file this process may read; else the reason
// ("No such file or directory", "Is a directory", "not a regular file", ...).
QString unreadableReason(const QString &path);

// Everything written on standard error from construction to take(); it is
// passed on to the real standard error as well, so a terminal sees it.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;
    // Ends the capture; the text (at most kMaxCaptured bytes of it).
    QString take();

private:
    int saved_ = -1;
    int file_ = -1;
};

}  // namespace cfgedit
