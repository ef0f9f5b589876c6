// Runtime layer: trace facility. Owns the mask table and the hook record of
// this component; touches nothing but the standard streams through its hooks.
#include "gt.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeps one byte of trace bits for each pair of letters and sends output through replaceable
// hooks. GT_create points an object straight at its byte, so a later GT_set takes effect without
// binding again. Callers test a bit with GT_query before calling GT_trace, which does not look at
// the mask itself. GT_init belongs before GT_set, because its first call clears the table.
constexpr int kLetters = 26;             // names are two capital letters A-Z
constexpr const char *kSeparators = " ,;/";

unsigned char maskTable[kLetters][kLetters];
unsigned char deadMask;                  // bound to names outside A-Z; never set
bool initialised;

int printToStdout(const char *format, va_list args) {
    return std::vprintf(format, args);
}

// The returned count includes the added line end.
int printReportToStderr(const char *format, va_list args) {
    int n = std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    return n + 1;
}

int zeroTime() { return 0; }

const GT_Hooks engineHooks = {printToStdout, nullptr, nullptr, printToStdout};
const GT_Hooks serverHooks = {printToStdout, nullptr, zeroTime, printReportToStderr};
GT_Hooks hooksInForce = engineHooks;

// Hooks take a va_list, so this wrapper collects ordinary arguments for them.
int callPrint(GT_PrintFxn fxn, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = fxn(format, args);
    va_end(args);
    return n;
}

// strchr also finds the terminating null, so the end of the text must be excluded explicitly.
bool isSeparator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Valid only after isLetter. Lower case maps to the same index, so "cd" and "CD" select the same
// byte.
int letterIndex(char c) { return (c >= 'a' ? c - 'a' : c - 'A'); }

// One entry of a mask text: which bytes, which operator, which bits.
struct MaskEntry {
    int first = -1;    // -1 selects every first letter
    int second = -1;   // -1 selects every second letter
    char op = 0;
    unsigned char bits = 0;
    bool ready = false;
};

// With both indexes at -1 the entry changes all 26 * 26 = 676 bytes; with one at -1 it changes 26.
void applyEntry(const MaskEntry &e) {
    for (int i = 0; i < kLetters; i++) {
        if (e.first >= 0 && i != e.first) continue;
        for (int j = 0; j < kLetters; j++) {
            if (e.second >= 0 && j != e.second) continue;
            unsigned char &b = maskTable[i][j];
            switch (e.op) {
            case '+': b |= e.bits; break;
            case '-': b &= static_cast<unsigned char>(~e.bits); break;
            case '=': b = e.bits; break;
            }
        }
    }
}

enum class MaskState { Between, First, Second, Operator, Bits };

}  // namespace

extern "C" {

const GT_Hooks *GT_engineHooks(void) { return &engineHooks; }
const GT_Hooks *GT_serverHooks(void) { return &serverHooks; }
GT_Hooks *GT_hooks(void) { return &hooksInForce; }

void GT_setHooks(const GT_Hooks *hooks) {
    // The record is copied, so the caller's may be a local variable.
    if (hooks != nullptr) hooksInForce = *hooks;
}

void GT_init(void) {
    if (initialised) return;
    initialised = true;
    std::memset(maskTable, 0, sizeof maskTable);
}

void GT_create(GT_Obj *obj, const char *name) {
    if (obj == nullptr) return;
    obj->name = name;
    if (name != nullptr && name[0] >= 'A' && name[0] <= 'Z' && name[1] >= 'A' &&
        name[1] <= 'Z' && name[2] == '\0') {
        obj->mask = &maskTable[name[0] - 'A'][name[1] - 'A'];
    } else {
        obj->mask = &deadMask;
    }
}

// Reads a mask text with the five states: between entries, first letter,
// second letter, operator, bits. Unknown characters are skipped silently.
void GT_set(const char *text) {
    if (text == nullptr) return;
    MaskState state = MaskState::Between;
    MaskEntry entry;
    const char *p = text;
    // States that reject a character leave it unread, except First, which consumes it; that keeps
    // the loop moving. In "A1", Second rejects "1", Between passes it on and First drops it.
    while (*p != '\0') {
        char c = *p;
        switch (state) {
        case MaskState::Between:
            entry = MaskEntry{};
            if (isSeparator(c)) p++;
            else state = MaskState::First;
            break;
        case MaskState::First:
            p++;
            if (c == '*') {
                // A leading star stands for both letters, so an operator must follow directly.
                entry.first = entry.second = -1;
                state = MaskState::Operator;
            } else if (isLetter(c)) {
                entry.first = letterIndex(c);
                state = MaskState::Second;
            } else {
                state = MaskState::Between;
            }
            break;
        case MaskState::Second:
            if (c == '*' || isLetter(c)) {
                entry.second = (c == '*') ? -1 : letterIndex(c);
                p++;
                state = MaskState::Operator;
            } else {
                state = MaskState::Between;
            }
            break;
        case MaskState::Operator:
            if (c == '+' || c == '-' || c == '=') {
                entry.op = c;
                entry.bits = 0;
                // "=" is complete without digits, so "CD=" clears the byte, while "CD+" without
                // digits changes nothing.
                entry.ready = (c == '=');
                p++;
                state = MaskState::Bits;
            } else {
                state = MaskState::Between;
            }
            break;
        case MaskState::Bits:
            if (c >= '0' && c <= '7') {
                // Digits are bit numbers, not a value: "=02" gives 1 + 4 = 5.
                entry.bits |= static_cast<unsigned char>(1u << (c - '0'));
                entry.ready = true;
                p++;
            } else {
                // The character that ends the digits is read again in Between, so entries may
                // follow each other without a separator.
                if (entry.ready) applyEntry(entry);
                state = MaskState::Between;
            }
            break;
        default:
            callPrint(hooksInForce.print, "GT: %s", "illegal trace mask");
            return;
        }
    }
    // Text ending in digits never meets a closing character, so the last entry is applied here.
    if (state == MaskState::Bits && entry.ready) applyEntry(entry);
}

int GT_query(const GT_Obj *obj, int bit) {
    // A zero-initialised object that was never bound answers 0 instead of reading through a null
    // mask.
    if (obj == nullptr || obj->mask == nullptr || bit < 0 || bit > 7) return 0;
    return (*obj->mask >> bit) & 1;
}

int GT_trace(const GT_Obj *obj, const char *format, ...) {
    const GT_Hooks &h = hooksInForce;
    // The time is read once, so the formatted and raw numbers in the prefix agree.
    int t = h.time ? h.time() : 0;
    const char *name = (obj && obj->name) ? obj->name : "??";
    if (h.timeFormat) callPrint(h.print, "%s - %d(%d): ", name, h.timeFormat(t), t);
    else callPrint(h.print, "%s - %d: ", name, t);
    va_list args;
    va_start(args, format);
    h.print(format, args);
    va_end(args);
    return 0;
}

void GT_assert(const char *source, int line) {
    callPrint(hooksInForce.error, "assertion violation: %s, line %d\n", source, line);
}

}  // extern "C"
