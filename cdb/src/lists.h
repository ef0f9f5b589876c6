// Model layer: ordered lists of records and of expressions.
// Lists keep insertion order; nodes are charged to the current database.
#pragma once
#include <cstdint>

namespace cdb {

struct Node;

// A doubly linked list of record pointers (declarations, fields, properties,
// parameters, instances, extern entries, `isa` tokens).
struct ListNode {
    ListNode *prev;
    ListNode *next;
    void *item;
};

struct List {
    ListNode *head;
    ListNode *tail;
    uint32_t count;
};

// Appends an item; null (and nothing changes) when memory runs out.
ListNode *listAppend(List *list, void *item);
// Unlinks and frees one node of the list; walks that stand on it move on.
void listRemoveNode(List *list, ListNode *node);
// The node holding `item`, searched from the head; null when absent.
ListNode *listFind(const List *list, const void *item);

// A walk in progress over a list (the evaluator's `scan`, the interface's
// cursors). While registered, removing the node it stands on moves it on.
struct ListWalk {
    ListNode *position;   // the next node to visit
    ListWalk *outer;      // the walk registered before this one
};
void listWalkRegister(ListWalk *walk);
void listWalkUnregister(ListWalk *walk);   // walks end in reverse order

// The expressions of an argument list or of a sequence literal, in order.
// A sequence value's payload is one of these; `desc` is its descriptor once
// it has crossed the interface.
struct ExprCell {
    Node *node;
    ExprCell *next;
};

struct ExprList {
    ExprCell *first;
    ExprCell *last;
    uint32_t count;
    uint32_t desc;
};

// An empty list; null when memory runs out.
ExprList *exprListNew();
// Appends an expression; false when memory runs out.
bool exprListAppend(ExprList *list, Node *node);
// The expression at `index` (from 0), or null outside the list.
Node *exprListAt(const ExprList *list, uint32_t index);

} // namespace cdb
