// Writer layer: a loaded database written back as .cdb text (see saver.h).
// Walks the declaration list and the cells of the current database; never
// computes a value, so saving changes nothing.
//
// Layout of a saved file:
//
//   //! <tool text>                       always both header lines, so that a
//   //# <version text>                    string further down cannot pose as one
//
//   class Named {                         declarations in the order of the
//       prop Label :: "item"              declaration list: reading order, then
//   }                                     instances in creation order
//
//   type MEM {                            a module: its `isa` names, own fields
//       isa Named                         and own properties in the order they
//       global SEGCOUNT :: 2              were read; four blanks in, a field's
//       inst len :: = .base + 4 {         properties eight
//           prop Check :: $1 > 0
//       }
//       prop Name :: "segment"
//   }
//
//   object SEG0 :: MEM {                  an instance: one parameter per cell
//       param base :: 256                 that needs one, the parameters read
//   }                                     from a file first, in their order
//   object SEG1 :: MEM { }
//
// Expressions are written in their printed form. A cell that holds a value
// (computed or stored) is written as a constant that reads back as that
// value (save_constants.h) unless its own expression already is that
// constant: an instance's cell as a parameter, a module's global cell as the
// field's default in the module. A cell without a value keeps its
// expression: the parameter's is written, the default needs nothing.
//
// A global field that a module inherits belongs to the class, whose
// declaration holds one default for every module. When the module's cell
// holds a value that default does not stand for, the module is written with
// the members of its classes copied in, in the order the reader copied them
// (so slots and scans stay as they were), each field with the module's own
// value; a comment names the classes. Other modules keep their `isa` lines.
//
// A cell holding err is written with the constant err: the reload computes
// err again (and, with the diagnostic level not 0, the failing-expression
// trace reports it on standard error while loading).
//
// What a reload does not give back exactly: the extern list holds each name
// used in the file once, in order of first use ("<user>" entries become
// ordinary ones); expressions replaced by constants are gone; a float that
// is not a number comes back as one, not bit for bit; descriptors are new.
#include "saver.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "bindings.h"
#include "build.h"
#include "cdb.h"
#include "printer.h"
#include "reader/reader.h"
#include "save_constants.h"
#include "textout.h"

namespace cdb {
namespace {

constexpr char kMember[] = "    ";        // members of a declaration
constexpr char kFieldMember[] = "        ";   // properties of a field

class Saver {
public:
    Saver(Db *db, FILE *file) : db_(db) { textOutInit(&out_, file); }

    int run() {
        writeHeader("//!", db_->toolText);
        writeHeader("//#", db_->versionText);
        noteClassFields();
        bool afterInstance = false;
        for (ListNode *node = db_->declarations.head; node && status_ == CDB_OK; node = node->next) {
            auto *record = static_cast<Record *>(node->item);
            if (record->kind == RK_INSTANCE) {
                if (!afterInstance) newline();
                afterInstance = true;
                writeInstance(static_cast<Instance *>(record));
            } else {
                afterInstance = false;
                newline();
                writeModule(static_cast<Module *>(record));
            }
        }
        return status_;
    }

private:
    void write(const char *text) { textOutWrite(&out_, text); }
    void newline() { textOutNewline(&out_); }
    void fail(int status) {
        if (status_ == CDB_OK) status_ = status;
    }
    void expr(const Node *node) {
        if (!printForFile(&out_, node)) fail(CDB_NOMEMORY);
    }
    void constant(const Value &value) {
        int status = writeConstant(&out_, value);
        if (status != CDB_OK) fail(status);
    }

    // The header texts keep the line end they were read with; the line is
    // written with exactly one.
    void writeHeader(const char *marker, const char *text) {
        size_t length = std::strlen(text);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
        write(marker);
        if (length > 0) {
            write(" ");
            textOutWriteN(&out_, text, length);
        }
        newline();
    }

    // Fields declared in classes: in a module's lists they are inherited.
    void noteClassFields() {
        for (ListNode *node = db_->declarations.head; node; node = node->next) {
            auto *record = static_cast<Record *>(node->item);
            if (record->kind != RK_MODULE || !static_cast<Module *>(record)->isClass) continue;
            auto *cls = static_cast<Module *>(record);
            for (List *fields : {&cls->globalFields, &cls->instanceFields})
                for (ListNode *f = fields->head; f; f = f->next) classFields_.insert(static_cast<Field *>(f->item));
        }
    }
    bool inherited(const Field *field) const { return classFields_.count(field) != 0; }

    // The value of a module's global cell at `slot`, nil when there is none.
    static Value globalValue(const Module *module, uint32_t slot) {
        if (module->isClass || !module->globalCells) return valNil();
        return cellValue(&module->globalCells[slot]);
    }

    // True when a cell's value must be written: it has one, and the
    // expression does not already stand for it.
    static bool valueNeeded(const Value &value, const Node *expression) {
        return value.kind != VK_NIL && !exprGives(expression, value);
    }

    // A module whose inherited global field holds its own value.
    bool needsCopiedMembers(const Module *module) const {
        uint32_t slot = 0;
        for (ListNode *node = module->globalFields.head; node; node = node->next, ++slot) {
            auto *field = static_cast<Field *>(node->item);
            if (inherited(field) && valueNeeded(globalValue(module, slot), field->defaultExpr)) return true;
        }
        return false;
    }

    void writeModule(Module *module) {
        bool copied = !module->isClass && needsCopiedMembers(module);
        write(module->isClass ? "class " : "type ");
        write(tokenText(module->name));
        write(" {");
        newline();
        if (copied) writeCopiedMembers(module);
        else writeOwnMembers(module);
        write("}");
        newline();
    }

    // A module's or class's own members in the order they were read (the
    // lines of their names), so a saved file reads like the one it came from.
    void writeOwnMembers(const Module *module) {
        struct Member {
            uint32_t line;
            const Token *isa;       // an `isa` name, or
            const Field *field;     // a field with its cell value, or
            Value value;
            const Property *property;
        };
        std::vector<Member> members;
        for (ListNode *node = module->isa.head; node; node = node->next) {
            auto *name = static_cast<const Token *>(node->item);
            members.push_back({name->line, name, nullptr, valNil(), nullptr});
        }
        uint32_t slot = 0;
        for (ListNode *node = module->globalFields.head; node; node = node->next, ++slot) {
            auto *field = static_cast<const Field *>(node->item);
            if (module->isClass || !inherited(field))
                members.push_back({field->name.line, nullptr, field, globalValue(module, slot), nullptr});
        }
        for (ListNode *node = module->instanceFields.head; node; node = node->next) {
            auto *field = static_cast<const Field *>(node->item);
            if (module->isClass || !inherited(field)) members.push_back({field->name.line, nullptr, field, valNil(), nullptr});
        }
        for (ListNode *node = module->properties.head; node; node = node->next) {
            auto *property = static_cast<const Property *>(node->item);
            members.push_back({property->name.line, nullptr, nullptr, valNil(), property});
        }
        std::stable_sort(members.begin(), members.end(),
                         [](const Member &a, const Member &b) { return a.line < b.line; });
        for (const Member &member : members) {
            if (member.isa) {
                write(kMember);
                write("isa ");
                write(tokenText(*member.isa));
                newline();
            } else if (member.field) {
                writeField(member.field, member.value);
            } else {
                writeProperty(member.property, kMember);
            }
        }
    }

    // All fields in slot order (own, then inherited), each with the module's
    // value, then the own properties and the copies from the classes.
    void writeCopiedMembers(Module *module) {
        for (ListNode *node = module->isa.head; node; node = node->next) {
            write(kMember);
            write("// isa ");
            write(tokenText(*static_cast<Token *>(node->item)));
            write(": copied in, since a field of it holds a value of its own here");
            newline();
        }
        uint32_t slot = 0;
        for (ListNode *node = module->globalFields.head; node; node = node->next, ++slot)
            writeField(static_cast<Field *>(node->item), globalValue(module, slot));
        for (ListNode *node = module->instanceFields.head; node; node = node->next)
            writeField(static_cast<Field *>(node->item), valNil());
        for (ListNode *node = module->properties.head; node; node = node->next)
            writeProperty(static_cast<Property *>(node->item), kMember);
        writeInheritedProperties(module);
    }

    // "global NAME :: default { props }", the default being the cell's value
    // when the field's own expression does not stand for it.
    void writeField(const Field *field, const Value &value) {
        write(kMember);
        write(field->isGlobal ? "global " : "inst ");
        write(tokenText(field->name));
        bool withValue = valueNeeded(value, field->defaultExpr);
        if (withValue || field->defaultExpr) {
            write(field->derived ? " :: = " : " :: ");
            if (withValue) constant(value);
            else expr(field->defaultExpr);
        }
        if (field->properties.head) {
            write(" {");
            newline();
            for (ListNode *node = field->properties.head; node; node = node->next)
                writeProperty(static_cast<Property *>(node->item), kFieldMember);
            write(kMember);
            write("}");
        }
        newline();
    }

    void writeProperty(const Property *property, const char *indent) {
        write(indent);
        write("prop ");
        write(tokenText(property->name));
        write(" :: ");
        expr(property->expr);
        newline();
    }

    // The property copies a module got from its classes: the classes are
    // visited as the reader copied them (each `isa` name, then that class's
    // own `isa` names depth first, each class once); a copy is written when
    // it is what the module's scope binds (the module's own property, a
    // field, or a copy taken earlier wins).
    void writeInheritedProperties(Module *module) {
        std::unordered_set<const Module *> visited;
        std::unordered_set<const Record *> written;
        struct Pending {
            const Module *cls;
            ListNode *nextIsa;
        };
        std::vector<Pending> stack;
        auto copyClass = [&](const Token &name) {
            Binding *binding = bindingFind(name.text, classScope());
            if (!binding) return;
            auto *cls = static_cast<const Module *>(binding->record);
            if (!visited.insert(cls).second) return;
            for (ListNode *node = cls->properties.head; node; node = node->next) {
                auto *original = static_cast<Property *>(node->item);
                Binding *bound = bindingFind(original->name.text, module);
                if (!bound || bound->record->kind != RK_PROPERTY) continue;
                if (listFind(&module->properties, bound->record) || !written.insert(bound->record).second) continue;
                writeProperty(static_cast<Property *>(bound->record), kMember);
            }
            if (cls->isa.head) stack.push_back({cls, cls->isa.head});
        };
        for (ListNode *node = module->isa.head; node; node = node->next) {
            copyClass(*static_cast<Token *>(node->item));
            while (!stack.empty()) {
                ListNode *next = stack.back().nextIsa;
                if (!next) {
                    stack.pop_back();
                    continue;
                }
                stack.back().nextIsa = next->next;
                copyClass(*static_cast<Token *>(next->item));
            }
        }
    }

    // "object NAME :: MODULE { param ... }": the cells of the instance's
    // parameters in the order they were read, then the other cells in slot
    // order. A cell is written when its value must be, or when it has no
    // value and its expression is a parameter's.
    // A module's instance fields by slot; kept for the module's next instance.
    const std::vector<const Field *> &instanceFieldsOf(const Module *module) {
        if (module != fieldsModule_) {
            fieldsModule_ = module;
            fieldsBySlot_.clear();
            for (ListNode *node = module->instanceFields.head; node; node = node->next)
                fieldsBySlot_.push_back(static_cast<const Field *>(node->item));
        }
        return fieldsBySlot_;
    }

    void writeInstance(const Instance *instance) {
        const char *name = tokenText(instance->name);
        if (!readerIsName(name) || !instance->module) {
            fail(CDB_INVALID);
            return;
        }
        write("object ");
        write(name);
        write(" :: ");
        write(tokenText(instance->module->name));
        write(" {");
        std::vector<uint32_t> order;
        std::vector<bool> listed(instance->cellCount, false);
        for (uint32_t i = 0; i < instance->paramCount; ++i) {
            uint32_t slot = instance->params[i].slot;   // the load checked it
            if (slot >= instance->cellCount || listed[slot]) continue;
            listed[slot] = true;
            order.push_back(slot);
        }
        for (uint32_t slot = 0; slot < instance->cellCount; ++slot)
            if (!listed[slot]) order.push_back(slot);
        const std::vector<const Field *> &fields = instanceFieldsOf(instance->module);
        bool any = false;
        const Cell *cells = instanceCells(const_cast<Instance *>(instance));
        if (!cells && !order.empty()) {
            fail(CDB_NOMEMORY);
            return;
        }
        for (uint32_t slot : order) {
            const Cell *cell = &cells[slot];
            if (!cell->bound || slot >= fields.size()) continue;
            Value value = cellValue(cell);
            bool withValue = valueNeeded(value, cell->expr);
            if (!withValue && !cell->fromParam) continue;   // the default stands
            if (!any) newline();
            any = true;
            write(kMember);
            write("param ");
            write(tokenText(fields[slot]->name));
            write(" :: ");
            if (withValue) constant(value);
            else expr(cell->expr);
            newline();
        }
        write(any ? "}" : " }");
        newline();
    }

    Db *db_;
    TextOut out_;
    int status_ = CDB_OK;
    std::unordered_set<const Field *> classFields_;
    const Module *fieldsModule_ = nullptr;
    std::vector<const Field *> fieldsBySlot_;
};

} // namespace

int saveDatabase(Db *db, FILE *file) {
    try {
        return Saver(db, file).run();
    } catch (const std::bad_alloc &) {
        return CDB_NOMEMORY;
    }
}

} // namespace cdb
