// Report layer: the comparison of two databases (orvdiff.h). Each is loaded
// into an engine database of its own through libcdb.so's public interface
// and read into a snapshot of names and values; nothing is changed or saved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "orvdiff.h"
#include "orvtext.h"
#include "value_text.h"

namespace orv::diff {

namespace {

// A value as read, with the texts copied out of the engine.
struct Cell {
    int tag = CDB_TAG_ERR;
    int ival = 0;
    float fval = 0;
    std::string text;      // extern, reference or string text
    std::string printed;   // the printed form
};

struct Named {
    std::string name;
    std::vector<Cell> values;   // in the order of the module's field list
};

struct Module {
    std::string name;
    std::vector<std::string> globals, fields;   // global and instance fields
    std::vector<Cell> globalValues;
    std::vector<Named> instances;
};

// Names to their place in a list.
template <class T, class Key>
std::unordered_map<std::string, size_t> indexOf(const std::vector<T> &list, Key key) {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < list.size(); i++) index.emplace(key(list[i]), i);
    return index;
}

std::vector<CDB_Elem> scanAll(int kind, CDB_Elem *scope) {
    std::vector<CDB_Elem> list;
    CDB_scan(kind, scope);
    CDB_Elem e{};
    while (CDB_next(kind, &e) > 0) list.push_back(e);
    return list;
}

// A printed value on one line: line breaks in texts are shown as \n and \r.
std::string oneLine(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

Cell readCell(CDB_Elem &owner, CDB_Elem &field) {
    CDB_Value v{};
    Cell cell;
    if (CDB_get(&owner, &field, &v) != CDB_OK) {
        cell.printed = "err";
        return cell;
    }
    cell.tag = v.tag;
    cell.ival = v.ival;
    cell.fval = v.fval;
    if (v.sval != nullptr) cell.text = v.sval;
    cell.printed = oneLine(ucdbtext::printedValue(v));
    return cell;
}

// Every module, field, instance and value of the current database.
std::vector<Module> snapshot() {
    std::vector<Module> modules;
    for (CDB_Elem &m : scanAll(CDB_KIND_MODULE, nullptr)) {
        Module module;
        module.name = m.name;
        std::vector<CDB_Elem> globals = scanAll(CDB_KIND_GLOBAL, &m);
        std::vector<CDB_Elem> fields = scanAll(CDB_KIND_INSTFIELD, &m);
        for (CDB_Elem &g : globals) {
            module.globals.push_back(g.name);
            module.globalValues.push_back(readCell(m, g));
        }
        for (CDB_Elem &f : fields) module.fields.push_back(f.name);
        for (CDB_Elem &i : scanAll(CDB_KIND_INSTANCE, &m)) {
            Named instance{i.name, {}};
            for (CDB_Elem &f : fields) instance.values.push_back(readCell(i, f));
            module.instances.push_back(std::move(instance));
        }
        modules.push_back(std::move(module));
    }
    return modules;
}

// Loads a file into a database of its own and reads it; false with the problem.
bool load(const std::string &file, bool traces, std::vector<Module> &modules, std::string &problem) {
    std::string reason = UnreadableReason(file);
    if (!reason.empty()) {
        problem = file + ": does not load: " + reason;
        return false;
    }
    CDB_Handle db = CDB_create();
    if (db == nullptr) {
        problem = file + ": does not load: out of memory";
        return false;
    }
    CDB_setHandle(db);
    if (!traces) CDB_setDiagLevel(0);
    bool loaded = CDB_namedLoad(file.c_str()) == CDB_OK;
    if (loaded)
        modules = snapshot();
    else
        problem = file + ": does not load (messages above)";
    CDB_delete(db);
    return loaded;
}

// Texts compare as characters (orvtext.h), so a Windows-1252 text and its
// UTF-8 form are the same value. Sequences count as equal: the interface
// does not list their items.
bool sameValue(const Cell &a, const Cell &b) {
    if (a.tag != b.tag) return false;
    switch (a.tag) {
    case CDB_TAG_INTEGER: return a.ival == b.ival;
    case CDB_TAG_FLOAT: return a.fval == b.fval || (std::isnan(a.fval) && std::isnan(b.fval));
    case CDB_TAG_EXTERN:
    case CDB_TAG_REFERENCE:
    case CDB_TAG_STRING: return orv::text::sameText(a.text, b.text);
    default: return true;
    }
}

// The printed pair; floats that differ but print alike get all their digits.
void printPair(const Cell &a, const Cell &b, Difference &d) {
    d.before = a.printed;
    d.after = b.printed;
    if (a.printed != b.printed || a.tag != CDB_TAG_FLOAT || b.tag != CDB_TAG_FLOAT) return;
    char x[48], y[48];
    std::snprintf(x, sizeof x, "%.9g", static_cast<double>(a.fval));
    std::snprintf(y, sizeof y, "%.9g", static_cast<double>(b.fval));
    d.before = x;
    d.after = y;
}

class Differences {
public:
    explicit Differences(std::vector<Difference> &out) : out_(out) {}
    void only(bool inFirst, const std::string &what) {
        Difference d;
        d.kind = inFirst ? Difference::kOnlyInFirst : Difference::kOnlyInSecond;
        d.what = what;
        out_.push_back(std::move(d));
    }
    void changed(const std::string &where, const Cell &a, const Cell &b) {
        if (sameValue(a, b)) return;
        Difference d;
        d.what = where;
        printPair(a, b, d);
        out_.push_back(std::move(d));
    }

private:
    std::vector<Difference> &out_;
};

// The fields of one kind: each only in one, and the pairs in both (A's
// place, B's place), in A's order.
std::vector<std::pair<size_t, size_t>> matchFields(Differences &report, const std::string &module,
                                                   const std::vector<std::string> &a,
                                                   const std::vector<std::string> &b) {
    auto identity = [](const std::string &s) { return s; };
    auto inA = indexOf(a, identity), inB = indexOf(b, identity);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < a.size(); i++) {
        auto found = inB.find(a[i]);
        if (found == inB.end())
            report.only(true, "field " + module + "." + a[i]);
        else
            pairs.emplace_back(i, found->second);
    }
    for (const std::string &name : b)
        if (inA.find(name) == inA.end()) report.only(false, "field " + module + "." + name);
    return pairs;
}

void compareModule(Differences &report, const Module &a, const Module &b) {
    for (auto [i, j] : matchFields(report, a.name, a.globals, b.globals))
        report.changed(a.name + "." + a.globals[i], a.globalValues[i], b.globalValues[j]);
    auto fields = matchFields(report, a.name, a.fields, b.fields);
    auto byName = [](const Named &n) { return n.name; };
    auto inA = indexOf(a.instances, byName), inB = indexOf(b.instances, byName);
    for (const Named &x : a.instances) {
        auto found = inB.find(x.name);
        if (found == inB.end()) {
            report.only(true, "instance " + a.name + "." + x.name);
            continue;
        }
        const Named &y = b.instances[found->second];
        for (auto [i, j] : fields) report.changed(a.name + "." + x.name + "." + a.fields[i], x.values[i], y.values[j]);
    }
    for (const Named &y : b.instances)
        if (inA.find(y.name) == inA.end()) report.only(false, "instance " + a.name + "." + y.name);
}

}  // namespace

std::string UnreadableReason(const std::string &file) {
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat info;
    bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    close(fd);
    return folder ? std::strerror(EISDIR) : "";
}

bool Compare(const std::string &first, const std::string &second, std::vector<Difference> &out,
             std::string &problem, bool traces) {
    CDB_init();
    std::vector<Module> a, b;
    bool loaded = load(first, traces, a, problem) && load(second, traces, b, problem);
    CDB_exit();
    if (!loaded) return false;

    Differences report(out);
    auto byName = [](const Module &m) { return m.name; };
    auto inA = indexOf(a, byName), inB = indexOf(b, byName);
    for (const Module &m : a) {
        auto found = inB.find(m.name);
        if (found == inB.end())
            report.only(true, "module " + m.name);
        else
            compareModule(report, m, b[found->second]);
    }
    for (const Module &m : b)
        if (inA.find(m.name) == inA.end()) report.only(false, "module " + m.name);
    return true;
}

bool Loads(const std::string &file) {
    if (!UnreadableReason(file).empty()) return false;
    CDB_init();
    CDB_Handle db = CDB_create();
    bool loaded = false;
    if (db != nullptr) {
        CDB_setHandle(db);
        CDB_setDiagLevel(0);
        loaded = CDB_namedLoad(file.c_str()) == CDB_OK;
        CDB_delete(db);
    }
    CDB_exit();
    return loaded;
}

std::string Line(const Difference &difference, const std::string &first, const std::string &second) {
    switch (difference.kind) {
    case Difference::kOnlyInFirst: return "only in " + first + ": " + difference.what;
    case Difference::kOnlyInSecond: return "only in " + second + ": " + difference.what;
    case Difference::kValue: break;
    }
    return difference.what + ": " + difference.before + " -> " + difference.after;
}

}  // namespace orv::diff
