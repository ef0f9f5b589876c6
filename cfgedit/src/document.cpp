// Editor, model layer: the document's session, its lists and its checked
// operations (see document.h). Every call selects the session's database
// first; the watcher collects what each operation kept.
#include "document.h"

#include "engine.h"
#include "gen.h"
#include "gld.h"
#include "loadmessages.h"
#include "orvfile.h"
#include "ucdb.h"
#include "value_text.h"

#include <cstring>

namespace cfgedit {
namespace {

// The session's options: checks on, violations are errors (and undone),
// no failing-expression traces on standard output.
constexpr UCDB_Opts kOptions = {0, 1, 1};

constexpr const char *kLoadFailed = "Can't load CDB file";

std::string gGeneratorPath;   // GLD_setpath keeps the pointer

QString statusText(const char *status) { return fromDatabase(status ? status : ""); }

// Where a save goes: the session's save, through the tool set's one way of
// writing a whole file (a complete copy beside it, renamed over it, so a
// failed save leaves the file as it was). Its status text, and on a second
// line why: the system's reason it gives on standard error, or that the
// file is read-only.
QString writeDatabase(UCDB_Session *session, const std::string &path) {
    StderrCapture reason;
    QString status = statusText(UCDB_save(session, path.c_str()));
    QString said = reason.take();
    if (status == "ok") return status;
    if (said.isEmpty() && orvplat::IsReadOnlyFile(path))
        said = "The file is read-only; Save As writes the database under another name.";
    return said.isEmpty() ? status : status + "\n" + said;
}

}  // namespace

void SetGeneratorPath(const std::string &path) {
    gGeneratorPath = path;
    GLD_setpath(gGeneratorPath.empty() ? nullptr : gGeneratorPath.c_str());
}

Document::Document() { UCDB_init(); }

Document::~Document() {
    UCDB_delete(session_);
    UCDB_exit();
}

void Document::select() const { UCDB_select(session_); }

void Document::watch(void *data, const CDB_Elem *object, const CDB_Elem *field, const CDB_Value *oldValue,
                     const CDB_Value *newValue) {
    auto *self = static_cast<Document *>(data);
    self->kept_.append(Change{object->desc, field->desc, Value(*oldValue), Value(*newValue)});
}

QList<Change> Document::takeKept() {
    QList<Change> taken;
    taken.swap(kept_);
    return taken;
}

QString Document::open(const QString &path, QString *why) {
    if (why) why->clear();
    QString reason = unreadableReason(path);
    if (!reason.isEmpty()) {
        if (why) *why = reason;
        return kLoadFailed;
    }
    UCDB_Session *next = UCDB_create(&kOptions);
    if (next == nullptr) return "out of memory";
    std::string file = path.toStdString();
    StderrCapture messages;
    QString status = statusText(UCDB_load(next, file.c_str()));
    QString said = messages.take();
    if (status == kLoadFailed) {
        if (why) *why = said;
        UCDB_delete(next);
        select();
        return status;
    }
    UCDB_delete(session_);
    session_ = next;
    path_ = path;
    kept_.clear();
    UCDB_watch(session_, &Document::watch, this);
    return status;
}

QList<Entry> Document::modules() const {
    QList<Entry> list;
    if (!session_) return list;
    int count = 0;
    CDB_Elem *all = UCDB_getInstances(session_, nullptr, &count);
    for (int i = 0; i < count; i++) list.append(Entry{all[i].desc, fromDatabase(all[i].name)});
    UCDB_free(all);
    return list;
}

QList<Entry> Document::instances(uint32_t module) const {
    QList<Entry> list;
    if (!session_) return list;
    select();
    CDB_Elem m = engine::elemOf(module);
    for (const CDB_Elem &e : engine::scan(CDB_KIND_INSTANCE, &m)) list.append(Entry{e.desc, fromDatabase(e.name)});
    return list;
}

bool Document::isInstance(uint32_t desc) const {
    if (!session_ || desc == 0) return false;
    select();
    return engine::isLive(desc) && engine::elemOf(desc).kind == CDB_KIND_INSTANCE;
}

uint32_t Document::moduleOf(uint32_t object) const {
    if (!session_ || object == 0) return 0;
    select();
    CDB_Elem e = engine::elemOf(object);
    if (e.kind != CDB_KIND_INSTANCE) return object;
    CDB_Elem module{};
    return CDB_getType(&e, &module) == CDB_OK ? module.desc : 0;
}

QString Document::objectName(uint32_t desc) const {
    if (!session_ || desc == 0) return QString();
    select();
    CDB_Elem e = engine::elemOf(desc);
    if (e.kind == CDB_KIND_MODULE) {
        for (const Entry &m : modules())
            if (m.desc == desc) return m.name;
    }
    return fromDatabase(e.name);
}

QString Document::moduleLabel(uint32_t module) const {
    if (!session_ || module == 0) return QString();
    select();
    return fromDatabase(engine::propText("Label", module, module));
}

QString Document::fieldName(uint32_t object, uint32_t field) const {
    for (const FieldInfo &f : fields(object))
        if (f.desc == field) return f.name;
    select();
    return fromDatabase(engine::elemOf(field).name);   // a field hidden by its "JSName"
}

uint32_t Document::findInstance(const QString &name) const {
    if (!session_) return 0;
    select();
    std::string text = name.toStdString();
    CDB_Elem e{};
    if (CDB_find(text.c_str(), nullptr, &e) != CDB_OK || e.kind != CDB_KIND_INSTANCE) return 0;
    return e.desc;
}

Value Document::value(uint32_t object, uint32_t field) const {
    CDB_Value v{};
    v.tag = CDB_TAG_ERR;
    if (session_) UCDB_get(session_, object, field, &v);
    return Value(v);
}

bool Document::parse(const QString &typed, bool asText, Value &out, QString &error) const {
    select();
    QString trimmed = typed.trimmed();
    // A string field takes what is typed as its text, unless it is quoted
    // (the printed form) or nil.
    bool constant = !asText || trimmed.startsWith('"') || trimmed == "nil";
    std::string text = trimmed.toStdString(), storage, why;
    CDB_Value v{};
    if (constant && ucdbtext::parseConstant(text, v, storage, why)) {
        out = Value(v);
        return true;
    }
    if (asText) {
        std::string raw = typed.toStdString();
        CDB_Value s{};
        s.tag = CDB_TAG_STRING;
        s.sval = raw.c_str();
        out = Value(s);
        return true;
    }
    error = fromDatabase(why.c_str());
    return false;
}

Outcome Document::set(uint32_t object, uint32_t field, const Value &value) {
    Outcome outcome;
    if (!session_) return Outcome{"no database is open", {}};
    kept_.clear();
    CDB_Value v = value.raw();
    outcome.status = statusText(UCDB_set(session_, object, field, &v));
    outcome.kept = takeKept();
    return outcome;
}

Outcome Document::create(const QString &name, const QString &module, uint32_t *made) {
    if (made) *made = 0;
    if (!session_) return Outcome{"no database is open", {}};
    kept_.clear();
    std::string instance = name.toStdString(), type = module.toStdString();
    Outcome outcome;
    outcome.status = statusText(UCDB_new(session_, instance.c_str(), type.c_str()));
    // What "Create" changed is checked now, as the next write would.
    QString checked = statusText(UCDB_check(session_));
    uint32_t desc = outcome.ok() ? findInstance(name) : 0;
    if (outcome.ok() && checked != "ok") {
        if (desc != 0) drop(desc);   // its side effects were undone: so is the instance
        desc = 0;
        outcome.status = checked;
    }
    outcome.kept = takeKept();
    if (made) *made = desc;
    return outcome;
}

Outcome Document::remove(uint32_t instance, Snapshot *before) {
    if (!session_ || !isInstance(instance)) return Outcome{"Can't find object", {}};
    kept_.clear();
    Snapshot shot = snapshot(instance);
    Outcome outcome;
    outcome.status = statusText(UCDB_remove(session_, shot.name.c_str()));
    QString checked = statusText(UCDB_check(session_));
    if (outcome.ok() && checked != "ok") {
        outcome.remade = remake(shot);   // its "Delete" was undone: the instance comes back too
        outcome.status = checked;
    }
    outcome.kept = takeKept();
    if (before) *before = shot;
    return outcome;
}

QString Document::save(const QString &path) {
    if (!session_) return "no database is open";
    QString status = writeDatabase(session_, path.toStdString());
    if (status == "ok") path_ = path;
    return status;
}

// The text of GlobalStatus.GENLIB, or "" when the database names no generator.
QString Document::generatorName() const {
    if (!session_) return QString();
    select();
    CDB_Elem object{}, module{}, field{};
    CDB_Value v{};
    if (CDB_find("GlobalStatus", nullptr, &object) != CDB_OK || object.kind != CDB_KIND_INSTANCE ||
        CDB_getType(&object, &module) != CDB_OK || CDB_find("GENLIB", &module, &field) != CDB_OK ||
        CDB_get(&object, &field, &v) != CDB_OK || v.tag != CDB_TAG_STRING)
        return QString();
    return fromDatabase(v.sval);
}

QString Document::generate() {
    if (!session_) return "no database is open";
    // The generator is native code run in this process: a database may
    // name it, but only by name, found in the tool set's own folders; a
    // path would run whatever file the database points at.
    QString name = generatorName();
    if (name.contains('/'))
        return QString("Failed to generate config files: GlobalStatus.GENLIB names a file (%1); a generator "
                       "is named without a folder and found beside the tool set.")
            .arg(name);
    std::string file = path_.toStdString();
    return statusText(UCDB_gen(session_, file.c_str(), ""));
}

namespace {

void collectProblem(void *data, const CDB_Elem *object, const CDB_Elem *field, const char *message) {
    static_cast<QList<Problem> *>(data)->append(Problem{object->desc, field->desc, fromDatabase(message)});
}

void collectValidation(void *data, const CDB_Elem *instance, const char *line) {
    static_cast<QList<Problem> *>(data)->append(Problem{instance->desc, 0, fromDatabase(line)});
}

}  // namespace

QList<Problem> Document::problems() const {
    QList<Problem> list;
    if (!session_) return list;
    UCDB_problems(session_, collectProblem, &list);
    select();
    GEN_validate(collectValidation, &list);
    return list;
}

}  // namespace cfgedit
