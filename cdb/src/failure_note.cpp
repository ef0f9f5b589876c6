// Evaluator support: the failure note (failure_note.h) and its door,
// CDB_lastFailure (cdb_diag.h). Prints expressions into its own buffers.
#include "failure_note.h"

#include <cstdio>
#include <cstring>

#include "cdb_diag.h"
#include "printer.h"
#include "textout.h"

namespace cdb {
namespace {

// Room for each noted text. An expression is cut to kNotedChars characters
// and "..." (the printer's mark), so a huge tree costs a short print.
constexpr size_t kNoteRoom = 256;
constexpr size_t kNotedChars = 160;

bool gNoted = false;
char gWhere[kNoteRoom];
char gWithin[kNoteRoom];

void printInto(char *buffer, const Node *node) {
    buffer[0] = '\0';
    FILE *memory = fmemopen(buffer, kNoteRoom, "w");
    if (!memory) return;
    TextOut out;
    textOutInit(&out, memory);
    printExpr(&out, node, kNotedChars);
    std::fclose(memory);
    buffer[kNoteRoom - 1] = '\0';
}

} // namespace

void failureNoteClear() {
    gNoted = false;
    gWhere[0] = gWithin[0] = '\0';
}

void failureNote(const Node *root, const Node *node) {
    if (gNoted) return;
    gNoted = true;
    printInto(gWhere, node);
    printInto(gWithin, root);
}

const char *failureNoteWhere() { return gWhere; }
const char *failureNoteWithin() { return gWithin; }

} // namespace cdb

extern "C" {

CDB_API int CDB_lastFailure(char *where, char *within, size_t size) {
    if (size == 0) return cdb::gNoted ? 1 : 0;
    auto copy = [size](char *to, const char *from) {
        if (!to) return;
        std::strncpy(to, from, size - 1);
        to[size - 1] = '\0';
    };
    copy(where, cdb::gWhere);
    copy(within, cdb::gWithin);
    return cdb::gNoted ? 1 : 0;
}

} // extern "C"
