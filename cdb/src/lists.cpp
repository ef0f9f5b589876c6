// Model layer: ordered lists (see lists.h).
// Nodes are charged to the current database; removal keeps walks and the
// interface's scan cursors valid.
#include "lists.h"

#include "database.h"
#include "memory.h"

namespace cdb {
namespace {

// Record lists are doubly linked, expression lists singly linked and append-only. The delicate
// step is removal: listRemoveNode moves registered walks and database cursors off a node before
// unlinking and freeing it. This stack of walks is shared by all lists.
ListWalk *gWalks = nullptr;   // innermost walk first

} // namespace

ListNode *listAppend(List *list, void *item) {
    auto *node = dbNew<ListNode>();
    if (!node) return nullptr;
    node->item = item;
    node->prev = list->tail;
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    ++list->count;
    return node;
}

void listRemoveNode(List *list, ListNode *node) {
    // Done while node->next is still valid; afterwards the node's memory may be reused.
    for (ListWalk *walk = gWalks; walk; walk = walk->outer)
        if (walk->position == node) walk->position = node->next;
    if (Db *db = currentDb()) {
        for (ScanCursor &cursor : db->cursors) {
            if (cursor.list == list && cursor.remaining > 0) {
                // The node may still be ahead of the cursor: one element less to come.
                bool ahead = false;
                // remaining includes the element at position. With B, C and D to come it is 3:
                // removing C makes it 2, while removing an already passed A leaves it at 3.
                for (ListNode *n = cursor.position; n; n = n->next)
                    if (n == node) { ahead = true; break; }
                if (ahead) --cursor.remaining;
                if (cursor.position == node) cursor.position = node->next;
            }
        }
    }
    if (node->prev) node->prev->next = node->next;
    else list->head = node->next;
    if (node->next) node->next->prev = node->prev;
    else list->tail = node->prev;
    --list->count;
    dbDelete(node);
}

ListNode *listFind(const List *list, const void *item) {
    for (ListNode *node = list->head; node; node = node->next)
        if (node->item == item) return node;
    return nullptr;
}

void listWalkRegister(ListWalk *walk) {
    walk->outer = gWalks;
    gWalks = walk;
}

void listWalkUnregister(ListWalk *walk) {
    // Only the innermost walk can be taken off; for another one the stack stays unchanged.
    if (gWalks == walk) gWalks = walk->outer;
}

ExprList *exprListNew() { return dbNew<ExprList>(); }

bool exprListAppend(ExprList *list, Node *node) {
    if (!list) return false;
    auto *cell = dbNew<ExprCell>();
    if (!cell) return false;
    cell->node = node;
    if (list->last) list->last->next = cell;
    else list->first = cell;
    list->last = cell;
    ++list->count;
    return true;
}

Node *exprListAt(const ExprList *list, uint32_t index) {
    // This test also bounds the steps below: index 2 needs at least three cells and follows two
    // links.
    if (!list || index >= list->count) return nullptr;
    ExprCell *cell = list->first;
    while (index--) cell = cell->next;
    return cell->node;
}

} // namespace cdb
