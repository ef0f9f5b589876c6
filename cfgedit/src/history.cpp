// Editor, commands layer: the undo commands (see history.h).
#include "history.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace cfgedit {
namespace {

// A change whose object and referenced object follow their instances.
struct Stored {
    History::Id object;
    uint32_t field = 0;
    Value oldValue, newValue;
    History::Id oldRef, newRef;
};

QList<Stored> storedOf(History &h, const QList<Change> &changes) {
    QList<Stored> list;
    for (const Change &c : changes) {
        Stored s{h.identify(c.object), c.field, c.oldValue, c.newValue, nullptr, nullptr};
        if (c.oldValue.isReference()) s.oldRef = h.identify(c.oldValue.desc());
        if (c.newValue.isReference()) s.newRef = h.identify(c.newValue.desc());
        list.append(s);
    }
    return list;
}

Value resolved(const Value &value, const History::Id &ref) {
    Value v = value;
    if (ref) v.setDesc(ref->desc);
    return v;
}

// An instance as it was, its fields and its referrers following identities.
struct StoredSnapshot {
    History::Id self;
    uint32_t module = 0;
    std::string name;
    QList<Stored> fields, referrers;
};

StoredSnapshot storedOf(History &h, const Snapshot &shot, uint32_t self) {
    return StoredSnapshot{h.identify(self), shot.module, shot.name, storedOf(h, shot.fields),
                          storedOf(h, shot.referrers)};
}

Snapshot current(const StoredSnapshot &s) {
    Snapshot shot;
    shot.module = s.module;
    shot.name = s.name;
    for (const Stored &f : s.fields)
        shot.fields.append(Change{s.self->desc, f.field, Value(), resolved(f.newValue, f.newRef)});
    for (const Stored &r : s.referrers)
        shot.referrers.append(Change{r.object->desc, r.field, Value(), resolved(r.newValue, r.newRef)});
    return shot;
}

class Command : public QUndoCommand {
public:
    Command(History &history, const QString &text, const QList<Change> &kept)
        : QUndoCommand(text), history_(history), changes_(storedOf(history, kept)) {}

    void redo() override {
        if (done_) return;   // done by the operation that recorded it
        history_.touchedNow() = Touched{};
        forward();
        done_ = true;
    }
    void undo() override {
        history_.touchedNow() = Touched{};
        backward();
        done_ = false;
    }

protected:
    // The kept changes, skipping those on `skip` (an instance that is made
    // or taken out by the command itself).
    void storeNew(const History::Id &skip = nullptr) {
        for (const Stored &c : changes_) {
            if (skip && c.object == skip) continue;
            put(c.object->desc, c.field, c.oldValue, resolved(c.newValue, c.newRef));
        }
    }
    void storeOld(const History::Id &skip = nullptr) {
        for (auto it = changes_.crbegin(); it != changes_.crend(); ++it) {
            if (skip && it->object == skip) continue;
            put(it->object->desc, it->field, resolved(it->newValue, it->newRef), resolved(it->oldValue, it->oldRef));
        }
    }
    void put(uint32_t object, uint32_t field, const Value &from, const Value &to) {
        history_.document().store(object, field, to);
        history_.touchedNow().changes.append(Change{object, field, from, to});
    }
    virtual void forward() { storeNew(); }
    virtual void backward() { storeOld(); }

    History &history_;
    QList<Stored> changes_;
    bool done_ = true;
};

class CreateCommand : public Command {
public:
    CreateCommand(History &h, const QString &text, uint32_t made, const QList<Change> &kept)
        : Command(h, text, kept), after_(storedOf(h, h.document().snapshot(made), made)) {}

protected:
    void forward() override {
        history_.rebind(after_.self, history_.document().remake(current(after_)));
        history_.touchedNow().structure = true;
        storeNew(after_.self);
    }
    void backward() override {
        storeOld(after_.self);
        history_.document().drop(after_.self->desc);
        history_.touchedNow().structure = true;
    }

private:
    StoredSnapshot after_;
};

class RemoveCommand : public Command {
public:
    RemoveCommand(History &h, const QString &text, const Snapshot &before, const QList<Change> &kept,
                  uint32_t removed)
        : Command(h, text, kept), before_(storedOf(h, before, removed)) {}

protected:
    void forward() override {
        storeNew(before_.self);
        history_.document().drop(before_.self->desc);
        history_.touchedNow().structure = true;
    }
    void backward() override {
        history_.rebind(before_.self, history_.document().remake(current(before_)));
        history_.touchedNow().structure = true;
        storeOld(before_.self);
    }

private:
    StoredSnapshot before_;
};

}  // namespace

History::History(Document &document) : document_(document), stack_(new QUndoStack) {}

History::~History() { delete stack_; }

void History::clear() {
    stack_->clear();
    touched_ = Touched{};
}

History::Id History::identify(uint32_t desc) {
    auto it = idents_.find(desc);
    if (it != idents_.end())
        if (Id id = it->second.lock()) return id;
    auto id = std::make_shared<Ident>();
    id->desc = desc;
    idents_[desc] = id;
    return id;
}

void History::rebind(const Id &id, uint32_t desc) {
    idents_.erase(id->desc);
    id->desc = desc;
    idents_[desc] = id;
}

void History::recordEdit(const QString &text, const QList<Change> &kept) {
    if (kept.isEmpty()) return;
    stack_->push(new Command(*this, text, kept));
}

void History::recordCreate(const QString &text, uint32_t made, const QList<Change> &kept) {
    stack_->push(new CreateCommand(*this, text, made, kept));
}

void History::recordRemove(const QString &text, const Snapshot &before, const QList<Change> &kept) {
    stack_->push(new RemoveCommand(*this, text, before, kept, before.self));
}

}  // namespace cfgedit
