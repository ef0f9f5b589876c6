/* User-interface library (libCfgLaunch.so): the one header outside code
 * includes. It holds the export marker, the library's text type CString and
 * InitCfgLaunchDLL, then includes one header per exported class.
 *
 * Texts cross as CString (UTF-8, owned by value) or as const char * that the
 * caller keeps alive for the call. Paths are written with "/". Message boxes
 * the classes show go through the library's user-interface services: real
 * Qt 6 boxes with a display, one line per box in the file named by
 * ORVANE_UI_LOG (answered with the default button), else one line on
 * standard error. */
#ifndef CFGLAUNCH_H
#define CFGLAUNCH_H

#ifndef __cplusplus
#error "CfgLaunch.h is a C++ header"
#endif

#include <string>

/* The one export marker of the library; everything else stays hidden. */
#define CFGLAUNCH_API __attribute__((visibility("default")))

/* A text owned by value. Made from const char * (null gives the empty
 * text) or std::string; reads back as const char * (never null). */
class CFGLAUNCH_API CString {
public:
    CString() = default;
    CString(const char *text) : text_(text ? text : "") {}
    CString(const std::string &text) : text_(text) {}

    operator const char *() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    /* The text as a std::string (for code that works on std::string). */
    const std::string &str() const { return text_; }

    CString &operator+=(const CString &more) { text_ += more.text_; return *this; }
    CString &operator+=(const char *more) { if (more) text_ += more; return *this; }
    CString &operator+=(char c) { text_ += c; return *this; }

    /* Comparisons by content (a null const char * counts as empty). */
    friend bool operator==(const CString &a, const CString &b) { return a.text_ == b.text_; }
    friend bool operator==(const CString &a, const char *b) { return a.text_ == (b ? b : ""); }
    friend bool operator==(const char *a, const CString &b) { return b == a; }
    friend bool operator!=(const CString &a, const CString &b) { return !(a == b); }
    friend bool operator!=(const CString &a, const char *b) { return !(a == b); }
    friend bool operator!=(const char *a, const CString &b) { return !(b == a); }
    friend CString operator+(CString a, const CString &b) { return a += b; }
    friend CString operator+(CString a, const char *b) { return a += b; }
    friend CString operator+(const char *a, const CString &b) { return CString(a) += b; }

private:
    std::string text_;
};

/* Called once by the host when it loads the library, to make the library's
 * resources (texts, icons of its dialogs) reachable. Calling it again does
 * no harm. */
extern "C" CFGLAUNCH_API void InitCfgLaunchDLL(void);

/* The exported classes, one header each. */
#include "cfglaunch/Wnd.h"
#include "cfglaunch/DspInfo.h"
#include "cfglaunch/TcfOptsUtil.h"
#include "cfglaunch/ConfigSvrOutOfProc.h"
#include "cfglaunch/NewDialog.h"
#include "cfglaunch/Extension.h"
#include "cfglaunch/Update.h"

#endif
