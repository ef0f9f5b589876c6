// Converter layer: values in script syntax. Writes only to the given stream.
// Texts from the user's database are written so that they cannot end their
// script literal early: the script is a program that Quarn runs.
#include "changes_write.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "text_stream.h"

namespace cdbconv {

namespace {

constexpr int kMaxFormatDigits = 2;     // width and precision up to 99: the text fits kNumberText
constexpr size_t kNumberText = 512;     // one formatted number
constexpr size_t kChunk = 256;          // quoted texts are written in pieces of this size

// Collects characters and hands them to the stream a chunk at a time.
class ChunkWriter {
public:
    explicit ChunkWriter(TextStream &out) : out_(out) {}
    ~ChunkWriter() { flush(); }
    void put(char c) {
        if (used_ == kChunk - 1) flush();
        buffer_[used_++] = c;
    }
    void flush() {
        buffer_[used_] = '\0';
        if (used_ > 0) out_.write(buffer_);
        used_ = 0;
    }

private:
    TextStream &out_;
    char buffer_[kChunk];
    size_t used_ = 0;
};

bool isBackslash(const char *text, size_t i) { return text[i] == '\\'; }

// Writes a text from the user's database between the quotes of a script
// literal. A backslash with no backslash on either side becomes a slash (a
// Windows path); other backslash sequences keep their meaning. Only what would
// end the literal early is mended: a quote after an even run of backslashes
// gets one more, line feeds and carriage returns become \n and \r, and an odd
// run of backslashes at the end gets one more.
void writeLiteralText(TextStream &out, const char *text) {
    ChunkWriter chunk(out);
    size_t run = 0;  // backslashes written directly before the current character
    for (size_t i = 0; text[i] != '\0'; i++) {
        char c = text[i];
        if (c == '\\') {
            bool alone = (i == 0 || !isBackslash(text, i - 1)) && !isBackslash(text, i + 1);
            if (alone) {
                chunk.put('/');
                run = 0;
            } else {
                chunk.put('\\');
                run++;
            }
            continue;
        }
        if (c == '"') {
            if (run % 2 == 0) chunk.put('\\');
            chunk.put('"');
        } else if (c == '\n') {
            chunk.put('\\');
            chunk.put('n');
        } else if (c == '\r') {
            chunk.put('\\');
            chunk.put('r');
        } else {
            chunk.put(c);
        }
        run = 0;
    }
    if (run % 2 == 1) chunk.put('\\');
}

void writeQuoted(TextStream &out, const char *text) {
    out.write("\"");
    writeLiteralText(out, text != nullptr ? text : "");
    out.write("\"");
}

void writeExtern(TextStream &out, const char *name) {
    if (name == nullptr) name = "";
    out.write("prog.extern(");
    if (name[0] == '_') {
        writeQuoted(out, name + 1);
    } else {
        writeQuoted(out, name);
        out.write(", \"asm\"");
    }
    out.write(")");
}

void writeFloat(TextStream &out, float number, const char *format) {
    char text[kNumberText];
    const char *used = format != nullptr && isFloatFormat(format) ? format : "%g";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, used, static_cast<double>(number));
#pragma GCC diagnostic pop
    out.write(text);
}

// Skips up to kMaxFormatDigits digits; false when there are more.
bool skipDigits(const char *&p) {
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (++digits > kMaxFormatDigits) return false;
        p++;
    }
    return true;
}

}  // namespace

bool isFloatFormat(const char *format) {
    if (std::strchr(format, ' ') != nullptr) return false;
    int conversions = 0;
    for (const char *p = format; *p != '\0'; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p != '\0' && std::strchr("-+#0", *p) != nullptr) p++;
        if (!skipDigits(p)) return false;
        if (*p == '.') {
            p++;
            if (!skipDigits(p)) return false;
        }
        if (*p == '\0' || std::strchr("aAeEfFgG", *p) == nullptr) return false;
        conversions++;
    }
    return conversions <= 1;
}

void writeValue(TextStream &out, const CDB_Value &value, const char *format) {
    switch (value.tag) {
    case CDB_TAG_ERR: out.write("<err>"); break;
    case CDB_TAG_INTEGER:
        if (value.ival == 0 || value.ival == 1)
            out.writef("%d", value.ival);
        else
            out.writef("0x%x", static_cast<unsigned>(value.ival));
        break;
    case CDB_TAG_FLOAT: writeFloat(out, value.fval, format); break;
    case CDB_TAG_EXTERN: writeExtern(out, value.sval); break;
    case CDB_TAG_NIL: out.write("nil"); break;
    case CDB_TAG_REFERENCE:
        out.write("prog.get(");
        writeQuoted(out, value.sval);
        out.write(")");
        break;
    case CDB_TAG_SEQUENCE: out.write("<seq>"); break;
    case CDB_TAG_STRING: writeQuoted(out, value.sval); break;
    default: out.write("????"); break;
    }
}

}  // namespace cdbconv
