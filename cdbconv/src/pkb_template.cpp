// Converter layer: evaluating and expanding chip-support templates. Calls the
// engine for the argument properties; writes only to the stream it is given.
#include "pkb_template.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "cdbconv.h"
#include "pkb_props.h"
#include "pkb_values.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

const char kNotInteger[] = "<error in .cdb file: not an integer>";
const char kNotText[] = "<error in .cdb file: not a string or reference>";
const char kNotString[] = "<error in .cdb file: not a string>";
const char kTooDeep[] = "<error in .cdb file: templates nested too deeply>";

// The cast keeps bytes above 127 from reaching isalpha as negative numbers, for which its
// behaviour is undefined.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The start of the argument names: the first backslash-0 pair, or null.
const char *argumentList(const char *text) {
    for (const char *p = text; *p != '\0'; p++)
        if (p[0] == '\\' && p[1] == '0') return p;
    return nullptr;
}

// The list starts at the backslash-0 pair, and neither of its characters can start a name, so this
// passes over the pair as well as the commas and blanks between names.
const char *skipToName(const char *p) {
    while (*p != '\0' && !isNameStart(*p)) p++;
    return p;
}

// Entry 0: the object as a reference; a leading underscore of its name reads
// as a blank. 0 or -2.
int setObjectEntry(CDB_Elem &object, TemplateArgs &args) {
    CDB_Value &entry = args.values[0];
    entry.tag = CDB_TAG_REFERENCE;
    entry.desc = object.desc;
    entry.sval = object.name;
    if (object.name != nullptr && object.name[0] == '_') {
        // The copy belongs to args and the entry points into it, so args has to outlive the
        // expansion. An object named "_T0" reads as " T0".
        args.objectName = copyText(object.name);
        if (!args.objectName) return UPD_NO_MEMORY;
        args.objectName.get()[0] = ' ';
        entry.sval = args.objectName.get();
    }
    args.count = 1;
    return 0;
}

void writeCased(TextStream &out, const char *text, bool upper) {
    char piece[2] = {'\0', '\0'};
    for (const char *p = text; *p != '\0'; p++) {
        auto c = static_cast<unsigned char>(*p);
        piece[0] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
        out.write(piece);
    }
}

void expand(TextStream &out, const char *text, const CDB_Value *args, int depth);

// One "%" form: `letter` with argument (or column) `number`, already in 0..95.
void writeForm(TextStream &out, char letter, int number, const CDB_Value *args, int depth) {
    // Entries beyond those evaluated are nil, so a value form that refers to one writes an error
    // text. For "t" the number is a column and the entry goes unused.
    const CDB_Value &arg = args[number];
    const char *text = arg.sval != nullptr ? arg.sval : "";
    bool isText = arg.tag == CDB_TAG_STRING || arg.tag == CDB_TAG_REFERENCE;
    switch (letter) {
    case 't':
        out.setIndent(number);
        break;
    case 'd':
        if (arg.tag == CDB_TAG_INTEGER)
            out.writef("%ld", static_cast<long>(arg.ival));
        else
            out.write(kNotInteger);
        break;
    case 'x':
        // The host's long is 32 bits: a negative integer shows 8 digits.
        if (arg.tag == CDB_TAG_INTEGER)
            out.writef("%lx", static_cast<unsigned long>(static_cast<uint32_t>(arg.ival)));
        else
            out.write(kNotInteger);
        break;
    case 's':
    case 'r':
        out.write(isText || arg.tag == CDB_TAG_EXTERN ? text : kNotText);
        break;
    case 'U':
    case 'L':
        if (isText)
            writeCased(out, text, letter == 'U');
        else
            out.write(kNotText);
        break;
    case 'S':
        // A nested string is expanded with the same arguments, so it may contain itself; depth,
        // which starts at 0, ends such a chain with the error text.
        if (arg.tag != CDB_TAG_STRING)
            out.write(kNotString);
        else if (depth + 1 >= kMaxTemplateNesting)
            out.write(kTooDeep);
        else
            expand(out, text, args, depth + 1);
        break;
    default:
        break;  // an unknown letter writes nothing
    }
}

void expand(TextStream &out, const char *text, const CDB_Value *args, int depth) {
    const char *run = text;  // plain text not written yet
    const char *p = text;
    while (*p != '\0') {
        if (*p != '\\' && *p != '%') {
            p++;
            continue;
        }
        // Plain text is written in runs: everything since the last escape or form goes out here,
        // before the next one takes effect.
        writePkbRun(out, run, static_cast<size_t>(p - run));
        if (*p == '\\') {
            char escaped = p[1];
            if (escaped == '\0') return;  // a lone backslash ends the text
            p += 2;
            // The pair also marks where the argument names begin, so they are not written.
            if (escaped == '0') return;
            if (escaped == 'n')
                out.newline();
            else if (escaped == 'r')
                out.write("\r");
            else if (escaped == 't')
                out.write("\t");
            else
                writePkbRun(out, &escaped, 1);
        } else {
            p++;
            int number = 0;
            bool inRange = true;
            // Digits go on being consumed once the number is too large but are no longer added, so
            // number cannot overflow. "%96d" gives 9, then 96, and is dropped together with its
            // letter. Without digits the number is 0, so "%s" writes the object's name.
            for (; *p >= '0' && *p <= '9'; p++) {
                if (inRange) number = number * 10 + (*p - '0');
                if (number >= kMaxTemplateArgs) inRange = false;
            }
            char letter = *p;
            if (letter == '\0') return;
            p++;
            if (inRange) writeForm(out, letter, number, args, depth);
        }
        run = p;
    }
    writePkbRun(out, run, static_cast<size_t>(p - run));
}

}  // namespace

int evalTemplateArgs(CDB_Elem &module, CDB_Elem &object, const char *text, TemplateArgs &args) {
    for (CDB_Value &value : args.values) value = CDB_Value{CDB_TAG_NIL, 0, 0.0f, nullptr, 0};
    args.objectName.reset();
    if (int status = setObjectEntry(object, args); status != 0) return status;
    const char *list = argumentList(text);
    if (list == nullptr) return 0;
    char name[kMaxTemplateArgName + 1];
    // For the text "%1s=%2d;\0cA,cB" entry 1 receives the answer to cA and entry 2 the answer to
    // cB. Names that come after the table is full are ignored.
    for (const char *p = skipToName(list); *p != '\0' && args.count < kMaxTemplateArgs; p = skipToName(p)) {
        size_t length = 0;
        for (; isNamePart(*p); p++) {
            if (length == kMaxTemplateArgName) return UPD_PKB_TEMPLATE_FAILED;
            name[length++] = *p;
        }
        name[length] = '\0';
        // The call has to succeed, but an err answer still takes its entry; a value form that uses
        // it then writes the error text.
        if (!pkbProp(name, module, object, args.values[args.count])) return UPD_PKB_TEMPLATE_FAILED;
        args.count++;
    }
    return 0;
}

void expandTemplate(TextStream &out, const char *text, const TemplateArgs &args) {
    expand(out, text, args.values, 0);
}

int writeTemplateStep(TextStream &out, const char *property, CDB_Elem &module, CDB_Elem &object) {
    const char *text = pkbPropText(property, module, object);
    // A missing or empty template is normal and counts as success.
    if (text == nullptr || text[0] == '\0') return 0;
    TemplateArgs args;
    // The arguments are evaluated before the first character is written, so a failure leaves
    // nothing of this template in the stream.
    if (int status = evalTemplateArgs(module, object, text, args); status != 0) return status;
    expandTemplate(out, text, args);
    return 0;
}

}  // namespace cdbconv
