// Converter layer: writing values into the chip-support sources. The only
// place where a text from the database becomes a printf format, so every
// such text is checked here first.
#include "pkb_values.h"

#include <cstring>
#include <string_view>

#include "pkb_props.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// Widths and precisions beyond this only pad; refused so that a database
// cannot make the generator write without end.
constexpr int kMaxFormatWidth = 255;
// "%" flags width "." precision length conversion, as rebuilt for printf.
constexpr size_t kConversionSize = 32;

// One integer conversion of a format, parsed.
struct Conversion {
    const char *start = nullptr;  // its "%"
    const char *end = nullptr;    // past its conversion letter
    char text[kConversionSize] = "";  // rebuilt without the "l" length
};

// Reads a decimal number of at most kMaxFormatWidth at `p`: false when larger.
bool readWidth(const char *&p) {
    int number = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + (*p - '0');
        if (number > kMaxFormatWidth) return false;
        p++;
    }
    return true;
}

// Parses the conversion that starts at `percent` (not "%%"): false when it is
// not an integer conversion this writer accepts.
bool parseConversion(const char *percent, Conversion &conv) {
    const char *p = percent + 1;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) p++;
    if (!readWidth(p)) return false;
    if (*p == '.') {
        p++;
        if (!readWidth(p)) return false;
    }
    std::string_view kept(percent, static_cast<size_t>(p - percent));
    std::string_view length = "";   // never a null pointer for memcpy below
    if (p[0] == 'h' && p[1] == 'h')
        length = "hh";
    else if (p[0] == 'h')
        length = "h";
    else if (p[0] == 'l' && p[1] != 'l')
        p++;  // a 32-bit long is an int
    p += length.size();
    if (*p == '\0' || std::strchr("diouxXc", *p) == nullptr) return false;
    if (kept.size() + length.size() + 2 > kConversionSize) return false;
    std::memcpy(conv.text, kept.data(), kept.size());
    std::memcpy(conv.text + kept.size(), length.data(), length.size());
    conv.text[kept.size() + length.size()] = *p;
    conv.text[kept.size() + length.size() + 1] = '\0';
    conv.start = percent;
    conv.end = p + 1;
    return true;
}

// Finds the format's one conversion: false when it has another "%" form or
// more than one conversion. `conv.start` stays null without a conversion.
bool findConversion(const char *format, Conversion &conv) {
    for (const char *p = format; *p != '\0'; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        if (conv.start != nullptr || !parseConversion(p, conv)) return false;
        p = conv.end - 1;
    }
    return true;
}

// Writes literal format text from `from` to `to`, with "%%" as "%".
void writeLiteral(TextStream &out, const char *from, const char *to) {
    const char *run = from;
    for (const char *p = from; p < to; p++) {
        if (*p != '%') continue;
        writePkbRun(out, run, static_cast<size_t>(p - run) + 1);
        p++;  // the second "%" of the pair
        run = p + 1;
    }
    if (run < to) writePkbRun(out, run, static_cast<size_t>(to - run));
}

}  // namespace

void writePkbRun(TextStream &out, const char *text, size_t length) {
    char piece[2] = {'\0', '\0'};
    for (size_t i = 0; i < length; i++) {
        piece[0] = text[i];
        out.write(piece);
    }
}

void writePkbValue(TextStream &out, const CDB_Value &value) {
    switch (value.tag) {
    case CDB_TAG_ERR:
        out.write("<err>\n");
        break;
    case CDB_TAG_INTEGER:
        out.writef("0x%X", static_cast<unsigned>(value.ival));
        break;
    case CDB_TAG_FLOAT:
        out.writef("%f", static_cast<double>(value.fval));
        break;
    case CDB_TAG_EXTERN:
    case CDB_TAG_REFERENCE:
    case CDB_TAG_STRING:
        out.writef("%s", value.sval != nullptr ? value.sval : "");
        break;
    case CDB_TAG_NIL:
        break;
    case CDB_TAG_SEQUENCE:
        out.write("<seq>");
        break;
    default:
        out.write("???");
        break;
    }
}

bool isIntegerFormat(const char *format) {
    Conversion conv;
    return format != nullptr && findConversion(format, conv);
}

void writeIntegerFormat(TextStream &out, const char *format, int32_t value) {
    Conversion conv;
    if (!findConversion(format, conv)) return;
    if (conv.start == nullptr) {
        writeLiteral(out, format, format + std::strlen(format));
        return;
    }
    writeLiteral(out, format, conv.start);
    out.writef(conv.text, static_cast<int>(value));
    writeLiteral(out, conv.end, conv.end + std::strlen(conv.end));
}

const char *pkbFormatOf(CDB_Elem &field, CDB_Elem &instance) {
    const char *format = pkbPropText("Format", field, instance);
    return isIntegerFormat(format) ? format : nullptr;
}

void writePkbArgument(TextStream &out, CDB_Elem &field, CDB_Elem &instance, const CDB_Value &value) {
    CDB_Value before;
    if (pkbProp("cPreVal", field, instance, before)) writePkbValue(out, before);
    if (const char *format = pkbFormatOf(field, instance))
        writeIntegerFormat(out, format, value.ival);
    else
        writePkbValue(out, value);
}

}  // namespace cdbconv
