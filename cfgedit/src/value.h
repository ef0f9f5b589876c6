// Editor, model layer: a database value that owns its text, so that it
// outlives the engine cell it was read from, and its printed form for
// people. Pure data over cdb.h; no session, no widgets.
#pragma once

#include "cdb.h"

#include <QString>

#include <string>

namespace cfgedit {

class Value {
public:
    Value();                                    // err
    explicit Value(const CDB_Value &value);     // copies the text
    static Value nil();

    // The engine record; its text points into this object.
    CDB_Value raw() const;
    int tag() const { return v_.tag; }
    uint32_t desc() const { return v_.desc; }
    void setDesc(uint32_t desc) { v_.desc = desc; }
    bool isReference() const { return v_.tag == CDB_TAG_REFERENCE; }
    const std::string &text() const { return text_; }

    // The engine's printed form (cdbtool's), its bytes read by the text rule.
    QString printed() const;
    // Equal as the change stack compares values.
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    CDB_Value v_{};
    std::string text_;
    bool hasText_ = false;
};

// Bytes of the database as characters: valid UTF-8 as it is, any other byte
// as its Windows-1252 character.
QString fromDatabase(const char *bytes);

}  // namespace cfgedit
