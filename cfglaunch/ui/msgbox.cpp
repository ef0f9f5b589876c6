// User-interface library, services layer: message boxes and context help.
// Decides for each box whether it is recorded (ORVANE_UI_LOG), shown through
// Qt (qtdisplay.cpp) or written to standard error, and answers recorded
// boxes with their default button. Touches only the log file and fd 2.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fileio.h"
#include "qtdisplay.h"
#include "uiservices.h"

namespace cfgui {
namespace {

// Button kinds of a style (its low four bits), first button first; 0 ends.
constexpr int kButtons[][3] = {
    {IDOK, 0, 0},               // MB_OK
    {IDOK, IDCANCEL, 0},        // MB_OKCANCEL
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},    // MB_YESNOCANCEL
    {IDYES, IDNO, 0},           // MB_YESNO
    {IDRETRY, IDCANCEL, 0},     // MB_RETRYCANCEL
};

const char *iconName(unsigned style) {
    switch (style & 0xF0u) {
    case MB_ICONSTOP: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "none";
    }
}

// The answer of a box nobody sees: its default button (the first one
// unless MB_DEFBUTTON2/3 names another that the box has).
int defaultAnswer(unsigned style) {
    unsigned kind = style & 0xFu;
    if (kind >= sizeof kButtons / sizeof kButtons[0]) kind = 0;
    unsigned which = (style >> 8) & 0xFu;
    if (which > 2 || kButtons[kind][which] == 0) which = 0;
    return kButtons[kind][which];
}

// One field of a recorded line: line breaks written as \n and \r, so that
// one box is always one line.
void appendField(std::string &line, const char *text) {
    for (const char *p = text; *p; ++p) {
        if (*p == '\n') line += "\\n";
        else if (*p == '\r') line += "\\r";
        else line += *p;
    }
}

std::string recordLine(const char *caption, const char *kind, const char *text) {
    std::string line;
    appendField(line, caption);
    line += '\t';
    line += kind;
    line += '\t';
    appendField(line, text);
    line += '\n';
    return line;
}

// The file named by ORVANE_UI_LOG, or null when boxes are not recorded.
const char *logFile() {
    const char *path = std::getenv("ORVANE_UI_LOG");
    return path && *path ? path : nullptr;
}

// Appends one line to the log file (opened for appending each time, the
// line handed over whole, so processes sharing the file do not mix their
// lines); a log that cannot be written sends the line to standard error
// rather than lose it.
void record(const std::string &line) {
    if (const char *path = logFile()) {
        int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            bool written = cfgio::WriteAll(fd, line);
            ::close(fd);
            if (written) return;
        }
    }
    cfgio::WriteAll(STDERR_FILENO, line);
}

std::string &helpFile() {
    static std::string path;
    return path;
}

}  // namespace

std::vector<std::string> *&collected() {
    static std::vector<std::string> *texts = nullptr;
    return texts;
}

void CollectMessages(std::vector<std::string> *texts) { collected() = texts; }

int MessageBox(QWidget *owner, const char *text, const char *caption, unsigned style) {
    if (!caption) caption = kDefaultCaption;
    if (!text) text = "";
    if (collected() != nullptr) collected()->push_back(text);
    if (!logFile() && qt::DisplayReady()) return qt::ShowBox(owner, text, caption, style);
    record(recordLine(caption, iconName(style), text));
    return defaultAnswer(style);
}

void SetHelpFile(const char *path) { helpFile() = path ? path : ""; }

const char *GetHelpFile() { return helpFile().c_str(); }

void ShowContextHelp(unsigned topic, const char *caption, const char *note) {
    if (!caption) caption = "Help";
    if (!logFile() && qt::DisplayReady()) {
        qt::ShowHelp(topic, helpFile(), caption, note);
        return;
    }
    if (note && *note) record(recordLine(caption, "information", note));
    std::string what = "topic " + std::to_string(topic);
    if (!helpFile().empty()) what += " of " + helpFile();
    record(recordLine("Help", "help", what.c_str()));
}

}  // namespace cfgui
