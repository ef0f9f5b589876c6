// Converter layer: memory segments whose space changes. Before such a
// segment's own values are applied, the MEM parameters that could no longer
// use it move to another segment, in the new seed and in the script.
#include "changes_engine.h"
#include "changes_text.h"
#include "changes_write.h"
#include "memory_rules.h"
#include "memory_switches.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

// The first segment other than `segment` and MEM_NULL whose space is `space`
// or "code/data". MEM_NULL stands for no segment, so it never replaces one.
bool findSegment(const char *segment, const char *space, CDB_Elem &out) {
    CDB_Elem mem, spaceField;
    if (!findModule("MEM", mem) || CDB_find("space", &mem, &spaceField) != CDB_OK) return false;
    for (CDB_Elem instance : scanAll(CDB_KIND_INSTANCE, &mem)) {
        if (sameText(instance.name, segment) || sameText(instance.name, "MEM_NULL")) continue;
        CDB_Value value;
        if (!readField(instance, spaceField, value)) continue;
        if (isString(value, space) || isString(value, "code/data")) {
            out = instance;
            return true;
        }
    }
    return false;
}

// A temporary segment that is removed again when the handler ends.
class TemporarySegment {
public:
    TemporarySegment(const char *name, const char *space, CDB_Elem &mem) {
        CDB_Elem spaceField;
        if (CDB_new(name, &mem, &segment_) != CDB_OK) return;
        made_ = true;
        CDB_Value value = stringValue(space);
        ready_ = CDB_find("space", &mem, &spaceField) == CDB_OK && CDB_set(&segment_, &spaceField, &value) == CDB_OK;
    }
    ~TemporarySegment() {
        if (made_) CDB_rem(&segment_);
    }
    bool ready() const { return ready_; }
    CDB_Elem &element() { return segment_; }

private:
    CDB_Elem segment_{};
    bool made_ = false;
    bool ready_ = false;
};

// On the 95xx board, objects may not sit in a code segment: every module's
// OBJMEMSEG that names the segment moves to a data segment.
bool moveObjectMemory(TextStream &script, CDB_Elem &segment) {
    CDB_Elem dataSegment;
    if (!findDataSegment(segment.name, dataSegment)) return false;
    CDB_Value replacement = referenceValue(dataSegment);
    for (CDB_Elem module : scanAll(CDB_KIND_MODULE, nullptr)) {
        CDB_Elem param;
        CDB_Value value;
        if (CDB_find("OBJMEMSEG", &module, &param) != CDB_OK || !readField(module, param, value)) continue;
        if (!refersTo(value, segment)) continue;
        if (CDB_set(&module, &param, &replacement) != CDB_OK) continue;
        script.writef("orvane.%s.OBJMEMSEG", scriptName(module, module));
        script.writef(" = prog.get(\"%s\");\n\n", dataSegment.name);
    }
    return true;
}

struct SegmentKind {
    const char *temporary;  // the probe segment's name
    const char *space;      // the space the segment gets
    const char *otherSpace; // the space its replacement must offer
};

constexpr SegmentKind kDataSegment = {"dataseg", "data", "code"};
constexpr SegmentKind kCodeSegment = {"codeseg", "code", "data"};

// Asks every MEM parameter that names `segment` whether a segment of the new
// space would do (through a probe segment); those that answer no move to a
// segment of the other space, between the switch statements of MEM.
bool handleSegment(TextStream &script, const char *name, const SegmentKind &kind) {
    CDB_Elem mem, segment;
    if (!findModule("MEM", mem) || !findInstance(name, segment)) return false;
    TemporarySegment probe(kind.temporary, kind.space, mem);
    if (!probe.ready()) return false;

    if (sameText(kind.space, "code")) {
        CDB_Elem gbl;
        CDB_Value board;
        if (findModule("GBL", gbl) && readNamed(gbl, gbl, "BOARD", board) &&
            isString(board, "k95xx") && !moveObjectMemory(script, segment))
            return false;
    }

    MemSwitches switches(script);
    CDB_Elem replacement;
    bool moving = false;
    for (CDB_Elem param : scanAll(CDB_KIND_GLOBAL, &mem)) {
        CDB_Value value;
        if (!readField(mem, param, value) || !refersTo(value, segment)) continue;
        CDB_Value probeRef = referenceValue(probe.element());
        CDB_bind(1, &probeRef);
        CDB_Value answer;
        callProp("MemberTest", param, probe.element(), answer);
        if (answer.tag != CDB_TAG_INTEGER || answer.ival == 1) continue;
        if (!moving) {
            moving = true;
            switches.userCommandFileOff();
            switches.loadSegmentsOn();
            if (!findSegment(name, kind.otherSpace, replacement)) return false;
        }
        CDB_Value moved = referenceValue(replacement);
        CDB_bind(1, &moved);
        if (CDB_set(&mem, &param, &moved) != CDB_OK || !readField(mem, param, value)) continue;
        script.writef("orvane.MEM.%s = ", scriptName(param, mem));
        writeValue(script, value, propText("Format", param, mem));
        script.write(";\n\n");
    }
    if (moving) {
        switches.loadSegmentsBack();
        switches.userCommandFileBack();
    }
    return true;
}

}  // namespace

bool findCodeSegment(const char *segment, CDB_Elem &out) { return findSegment(segment, "code", out); }

bool findDataSegment(const char *segment, CDB_Elem &out) { return findSegment(segment, "data", out); }

bool dataSegmentHandler(TextStream &script, const char *segment) {
    return handleSegment(script, segment, kDataSegment);
}

bool codeSegmentHandler(TextStream &script, const char *segment) {
    return handleSegment(script, segment, kCodeSegment);
}

}  // namespace cdbconv
