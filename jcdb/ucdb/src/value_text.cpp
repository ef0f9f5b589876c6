// Session layer: values as text (printed form out, .cdb constants in).
#include "value_text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ucdbtext {

std::string quoteString(const std::string &text) {
    std::string out = "\"";
    size_t run = 0;  // backslashes directly before the current character
    for (char c : text) {
        if (c == '"') out.append(run + 1, '\\');
        out += c;
        run = (c == '\\') ? run + 1 : 0;
    }
    out.append(run, '\\');
    out += '"';
    return out;
}

std::string printedValue(const CDB_Value &v) {
    char buf[64];
    switch (v.tag) {
    case CDB_TAG_ERR: return "err";
    case CDB_TAG_INTEGER:
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v.ival));
        return buf;
    case CDB_TAG_FLOAT:
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v.fval));
        return buf;
    case CDB_TAG_EXTERN: return std::string("@") + (v.sval ? v.sval : "");
    case CDB_TAG_NIL: return "nil";
    case CDB_TAG_REFERENCE: return v.sval ? v.sval : "nil";
    case CDB_TAG_SEQUENCE: return "<sequence>";
    case CDB_TAG_STRING: return quoteString(v.sval ? v.sval : "");
    default: return "err";
    }
}

namespace {

// Undoes the reader's string rule: a run of n backslashes before an inner
// quote or the end becomes n/2; every other backslash stays.
std::string unquoteString(const std::string &body) {
    std::string out;
    size_t i = 0;
    while (i < body.size()) {
        if (body[i] != '\\') {
            out += body[i++];
            continue;
        }
        size_t j = i;
        while (j < body.size() && body[j] == '\\') j++;
        size_t run = j - i;
        bool beforeQuoteOrEnd = (j == body.size() || body[j] == '"');
        out.append(beforeQuoteOrEnd ? run / 2 : run, '\\');
        i = j;
    }
    return out;
}

bool isIdentifier(const std::string &t) {
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
    for (char c : t)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Numbers follow the evaluator's conversion: a text with "x" or without a
// point or exponent is an unsigned 32-bit integer (base from its prefix),
// otherwise a float. A leading "-" negates, for convenience on the command line.
bool parseNumber(const std::string &text, CDB_Value &v) {
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.'))
        return false;
    bool isFloat = digits.find('x') == std::string::npos && digits.find('X') == std::string::npos &&
                   digits.find_first_of(".eE") != std::string::npos;
    char *end = nullptr;
    errno = 0;
    if (isFloat) {
        float f = std::strtof(digits.c_str(), &end);
        if (*end != '\0') return false;
        v.tag = CDB_TAG_FLOAT;
        v.fval = negative ? -f : f;
        return true;
    }
    unsigned long long u = std::strtoull(digits.c_str(), &end, 0);
    if (*end != '\0') return false;
    if (errno == ERANGE || u > 0xffffffffull) u = 0xffffffffull;
    auto i = static_cast<int32_t>(static_cast<uint32_t>(u));
    v.tag = CDB_TAG_INTEGER;
    v.ival = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(i)) : i;
    return true;
}

}  // namespace

bool parseConstant(const std::string &text, CDB_Value &v, std::string &storage, std::string &error) {
    v = CDB_Value{};
    if (text == "nil") { v.tag = CDB_TAG_NIL; return true; }
    if (text == "err") { v.tag = CDB_TAG_ERR; return true; }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        storage = unquoteString(text.substr(1, text.size() - 2));
        v.tag = CDB_TAG_STRING;
        v.sval = storage.c_str();
        return true;
    }
    if (text.size() > 1 && text[0] == '@' && isIdentifier(text.substr(1))) {
        storage = text.substr(1);
        v.tag = CDB_TAG_EXTERN;
        v.sval = storage.c_str();
        return true;
    }
    if (parseNumber(text, v)) return true;
    if (isIdentifier(text)) {
        CDB_Elem found{};
        if (CDB_find(text.c_str(), nullptr, &found) != CDB_OK) {
            error = "no module or instance named '" + text + "'";
            return false;
        }
        v.tag = CDB_TAG_REFERENCE;
        v.sval = found.name;
        v.desc = found.desc;
        return true;
    }
    error = "'" + text + "' is not a constant (5, 0x10, 2.5, \"text\", @sym, nil, NAME)";
    return false;
}

}  // namespace ucdbtext
