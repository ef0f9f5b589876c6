// Editor, commands layer: undo and redo of what the user did. One command
// per user edit, creation or removal, holding every change the session kept
// for it (side effects included); undo stores the old values back newest
// first, redo the new ones oldest first. Instances that undo or redo make
// again get new descriptors, so commands name objects through identities
// that follow them. Works on the Document; no widgets.
#pragma once

#include "document.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>

class QUndoStack;

namespace cfgedit {

// What the last undo or redo touched, for the window to show.
struct Touched {
    QList<Change> changes;
    bool structure = false;   // instances were made or taken out
};

class History {
public:
    explicit History(Document &document);
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    QUndoStack *stack() const { return stack_; }
    // Forgets every command (a new document).
    void clear();

    // Records what an operation kept, already done.
    void recordEdit(const QString &text, const QList<Change> &kept);
    void recordCreate(const QString &text, uint32_t made, const QList<Change> &kept);
    void recordRemove(const QString &text, const Snapshot &before, const QList<Change> &kept);

    const Touched &touched() const { return touched_; }

    // Descriptors that follow an instance through undo and redo.
    struct Ident {
        uint32_t desc = 0;
    };
    using Id = std::shared_ptr<Ident>;
    Id identify(uint32_t desc);
    void rebind(const Id &id, uint32_t desc);

    Document &document() { return document_; }
    Touched &touchedNow() { return touched_; }

private:
    Document &document_;
    QUndoStack *stack_;
    std::map<uint32_t, std::weak_ptr<Ident>> idents_;
    Touched touched_;
};

}  // namespace cfgedit
