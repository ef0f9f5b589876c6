// Engine layer: the trace objects "CD" and "YM" and the value trace.
// Output goes through the runtime's trace facility (gt.h).
#include "traces.h"

#include <cstring>

#include "records.h"

namespace cdb {

GT_Obj gTraceCD = {nullptr, nullptr};
GT_Obj gTraceYM = {nullptr, nullptr};

void traceValue(const char *prefix, const char *owner, const char *field, const Value &value) {
    // GBL.TRACE passing through switches the engine's own traces.
    if (value.kind == VK_STRING && std::strcmp(owner, "GBL") == 0 && std::strcmp(field, "TRACE") == 0)
        GT_set(value.text->text);
    if (!traceOn(gTraceCD, kTraceValues)) return;
    // A reference to a removed instance is shown as what it reads as: nil.
    int kind = value.kind == VK_REF && value.ref->removed ? int(VK_NIL) : int(value.kind);
    switch (kind) {
    case VK_ERR: GT_trace(&gTraceCD, "%s%s.%s = <err>\n", prefix, owner, field); break;
    case VK_INT: GT_trace(&gTraceCD, "%s%s.%s = %d\n", prefix, owner, field, value.i); break;
    case VK_FLOAT: GT_trace(&gTraceCD, "%s%s.%s = %g\n", prefix, owner, field, double(value.f)); break;
    case VK_EXTERN: GT_trace(&gTraceCD, "%s%s.%s = &%s\n", prefix, owner, field, value.text->text); break;
    case VK_NIL: GT_trace(&gTraceCD, "%s%s.%s = nil\n", prefix, owner, field); break;
    case VK_REF:
        GT_trace(&gTraceCD, "%s%s.%s = %s (0x%lx)\n", prefix, owner, field, tokenText(value.ref->name),
                 (unsigned long)value.ref->desc);
        break;
    case VK_SEQ:
        GT_trace(&gTraceCD, "%s%s.%s = <seq> (0x%lx)\n", prefix, owner, field, (unsigned long)value.seq->desc);
        break;
    case VK_STRING:
        GT_trace(&gTraceCD, "%s%s.%s = \"%s\" (0x%x)\n", prefix, owner, field, value.text->text,
                 unsigned(reinterpret_cast<uintptr_t>(value.text->text)));
        break;
    default: GT_trace(&gTraceCD, "%s%s.%s = ???\n", prefix, owner, field); break;
    }
}

} // namespace cdb
