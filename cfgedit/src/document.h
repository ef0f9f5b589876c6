// Editor, model layer: one open database in a checked session (check and
// error on). Lists what the tree and the table show, describes fields,
// makes every user edit through the session's checked operations and
// collects what each one kept, stores values back for undo and redo, and
// saves and generates. Goes through ucdb.h and gen.h, and through cdb.h
// only for reading field properties and for storing undone values back.
#pragma once

#include "value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <string>

struct UCDB_Session;

namespace cfgedit {

// An element as the editor shows it: its descriptor and its name for
// people (a module's visible name, an instance's name, a field's visible
// name).
struct Entry {
    uint32_t desc = 0;
    QString name;
};

// What kind of choice the value cell offers.
enum class Choice { None, IntEnum, StringEnum, Boolean, Reference };

struct FieldInfo {
    uint32_t desc = 0;
    int kind = 0;            // CDB_KIND_GLOBAL or CDB_KIND_INSTFIELD
    QString name;            // visible name
    QString engineName;      // the name in the file and in the checks' texts
    QString label;           // the "Label" property, "" without one
    QString typeText;        // the "Type" property, "" without one
    QString typeWords;       // the type for people
    Choice choice = Choice::None;
    QStringList range;       // the enumeration's pieces, printed form
    uint32_t memberType = 0; // the module a reference field's values come from
    bool writable = false;   // the session's read-only test
    bool visible = true;     // the "Visible" property
};

// One change an operation kept: the object (an instance, or the module for
// a global field), the field and the two values.
struct Change {
    uint32_t object = 0;
    uint32_t field = 0;
    Value oldValue, newValue;
};

// What an operation answered and what it kept (side effects included).
struct Outcome {
    QString status;          // "ok" or the session's (or a module's) text
    QList<Change> kept;
    uint32_t remade = 0;     // an instance put back under this new descriptor
    bool ok() const { return status == "ok"; }
};

// One problem of the problems list.
struct Problem {
    uint32_t object = 0;
    uint32_t field = 0;      // 0 for a "validate" message
    QString message;
};

// The fields of an instance as they were, for putting it back.
struct Snapshot {
    uint32_t self = 0;       // the instance (its descriptor when it was taken)
    uint32_t module = 0;
    std::string name;
    QList<Change> fields;    // newValue holds each field's value
    QList<Change> referrers; // the values elsewhere that referred to it
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Loads a file into a new session: "ok", the check's text for a
    // database that loads with a violation (it is open then), or the
    // load's failure "Can't load CDB file" (then the document is as it
    // was, and *why holds the reason or the engine's load messages).
    QString open(const QString &path, QString *why = nullptr);
    bool isOpen() const { return session_ != nullptr; }
    const QString &path() const { return path_; }

    // The tree: visible modules, the instances of one.
    QList<Entry> modules() const;
    QList<Entry> instances(uint32_t module) const;
    // The fields of an object (the global fields for a module, the
    // instance fields for an instance) under their visible names.
    QList<FieldInfo> fields(uint32_t object) const;
    Value value(uint32_t object, uint32_t field) const;
    // The objects a reference field's member test accepts for `object`.
    QStringList referenceChoices(uint32_t object, const FieldInfo &field) const;

    bool isInstance(uint32_t desc) const;
    uint32_t moduleOf(uint32_t object) const;
    // A module's visible name, an instance's name.
    QString objectName(uint32_t desc) const;
    // A module's "Label" ("" without one).
    QString moduleLabel(uint32_t module) const;
    QString fieldName(uint32_t object, uint32_t field) const;
    // The instance of that name, or 0.
    uint32_t findInstance(const QString &name) const;

    // Reads a constant as typed (5, 0x10, 2.5, "text", @sym, nil, NAME);
    // false with the reason in `error` when it is none. With `asText` (a
    // string field) anything but a quoted text or nil is the text itself.
    bool parse(const QString &typed, bool asText, Value &out, QString &error) const;

    // The checked operations.
    Outcome set(uint32_t object, uint32_t field, const Value &value);
    // Creates through "CanCreate" and "Create"; the new instance in *made.
    Outcome create(const QString &name, const QString &module, uint32_t *made);
    // Removes through "CanDelete" and "Delete"; what undo needs in *before.
    Outcome remove(uint32_t instance, Snapshot *before);

    // Undo and redo: values stored as they are, instances made and taken
    // out again, nothing checked (each state was checked when it was made).
    void store(uint32_t object, uint32_t field, const Value &value);
    uint32_t remake(const Snapshot &snapshot);
    void drop(uint32_t instance);
    Snapshot snapshot(uint32_t instance) const;

    // "ok" or the save's text (with the reason on a second line); the
    // document's path becomes `path` on success.
    QString save(const QString &path);
    // Runs the generator (and, when it succeeds, saves): its status text.
    // A GlobalStatus.GENLIB that names a file with its folder is refused.
    QString generate();
    // The member-test and enumeration violations and the "validate" messages.
    QList<Problem> problems() const;

private:
    static void watch(void *data, const CDB_Elem *object, const CDB_Elem *field, const CDB_Value *oldValue,
                      const CDB_Value *newValue);
    void select() const;
    QList<Change> takeKept();
    QString generatorName() const;

    UCDB_Session *session_ = nullptr;
    QString path_;
    QList<Change> kept_;
};

// The generator library's search path (";"-separated folders), for Generate.
void SetGeneratorPath(const std::string &path);

}  // namespace cfgedit
