// Editor, model layer: owned values and their printed form (see value.h).
#include "value.h"

#include "orvtext.h"
#include "value_text.h"


namespace cfgedit {

// Keeps an engine value together with its own copy of the text. The text pointer in the stored
// record stays null and raw() sets it afresh, so a copied Value never points into the one it came
// from.
Value::Value() { v_.tag = CDB_TAG_ERR; }

Value::Value(const CDB_Value &value) : v_(value) {
    // Tells a null text from an empty one: text_ is empty for both, but raw() gives a pointer only
    // for the second.
    hasText_ = value.sval != nullptr;
    if (hasText_) text_ = value.sval;
    v_.sval = nullptr;
}

Value Value::nil() {
    CDB_Value v{};
    v.tag = CDB_TAG_NIL;
    return Value(v);
}

CDB_Value Value::raw() const {
    CDB_Value r = v_;
    r.sval = hasText_ ? text_.c_str() : nullptr;
    return r;
}

QString Value::printed() const { return fromDatabase(ucdbtext::printedValue(raw()).c_str()); }

bool Value::operator==(const Value &o) const {
    if (v_.tag != o.v_.tag) return false;
    switch (v_.tag) {
    case CDB_TAG_ERR:
    case CDB_TAG_NIL: return true;
    case CDB_TAG_INTEGER: return v_.ival == o.v_.ival;
    case CDB_TAG_FLOAT: return v_.fval == o.v_.fval;
    case CDB_TAG_EXTERN:
    case CDB_TAG_STRING: return text_ == o.text_;
    default: return v_.desc == o.v_.desc;
    }
}

QString fromDatabase(const char *bytes) {
    return QString::fromStdString(orv::text::toUtf8(bytes ? bytes : ""));
}

}  // namespace cfgedit
