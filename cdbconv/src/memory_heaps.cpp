// Converter layer: the heap rules, after every change and deletion. With
// heaps enabled, malloc() and the kernel's objects need a heap segment each;
// one names the other's, or heaps go off. Changes the new seed and the script.
#include <cstring>

#include "changes_engine.h"
#include "memory_rules.h"
#include "text_stream.h"

namespace cdbconv {

namespace {

bool isNoSegment(const CDB_Value &segment) { return std::strcmp(segment.sval, "MEM_NULL") == 0; }

bool readSegment(CDB_Elem &mem, CDB_Elem &param, CDB_Value &out) {
    return readField(mem, param, out) && out.tag == CDB_TAG_REFERENCE && out.sval != nullptr;
}

}  // namespace

void heapRules(TextStream &script) {
    CDB_Elem mem, noHeaps, malloc, objects;
    if (!findModule("MEM", mem) || CDB_find("NOHEAPS", &mem, &noHeaps) != CDB_OK ||
        CDB_find("MALLOCSEG", &mem, &malloc) != CDB_OK || CDB_find("SEGZERO", &mem, &objects) != CDB_OK)
        return;
    CDB_Value heapsOff, mallocSeg, objectSeg;
    if (!readField(mem, noHeaps, heapsOff) || !isInteger(heapsOff, 0)) return;
    if (!readSegment(mem, malloc, mallocSeg) || !readSegment(mem, objects, objectSeg)) return;

    if (isNoSegment(mallocSeg) && isNoSegment(objectSeg)) {
        CDB_Value on = integerValue(1);
        if (CDB_set(&mem, &noHeaps, &on) != CDB_OK) return;
        script.write("orvane.MEM.NOMEMORYHEAPS = 1;\n\n");
    } else if (isNoSegment(mallocSeg)) {
        if (CDB_set(&mem, &malloc, &objectSeg) != CDB_OK) return;
        script.write("orvane.MEM.MALLOCSEG = prog.get");
        script.writef("(\"%s\");\n\n", objectSeg.sval);
    } else if (isNoSegment(objectSeg)) {
        if (CDB_set(&mem, &objects, &mallocSeg) != CDB_OK) return;
        script.write("orvane.MEM.ORVANEOBJSEG = prog.get");
        script.writef("(\"%s\");\n\n", mallocSeg.sval);
    }
}

}  // namespace cdbconv
