// Converter layer: the text templates of chip-support modules. A template is
// a text, optionally followed by a backslash, a 0 and the names of the
// properties that give its arguments. Evaluates those properties through the
// engine and expands the text into a text output stream.
#pragma once

#include "cdb.h"
#include "owned_text.h"

namespace cdbconv {

class TextStream;

constexpr int kMaxTemplateArgs = 96;      // entry 0 (the object) and up to 95 answers
constexpr int kMaxTemplateArgName = 81;   // a longer property name fails the template
// "%S" expands an argument as a template with the same arguments; a template
// that expands itself, directly or through others, stops at this depth.
constexpr int kMaxTemplateNesting = 16;

// The arguments of one template: entry 0 the object as a reference (its name
// with a leading underscore turned into a blank), then the property answers;
// entries not filled are nil.
struct TemplateArgs {
    CDB_Value values[kMaxTemplateArgs];
    int count = 0;
    OwnedText objectName;  // entry 0's text when it differs from the engine's
};

// Fills `args` for `text`, asked of `module` for `object`: 0; 4 when a name
// is longer than kMaxTemplateArgName or a property call fails; -2 when memory
// runs out.
int evalTemplateArgs(CDB_Elem &module, CDB_Elem &object, const char *text, TemplateArgs &args);
// Writes `text` up to its end or its backslash-0, with the escapes and the
// "%" forms replaced (wrong kinds of arguments write their error texts).
void expandTemplate(TextStream &out, const char *text, const TemplateArgs &args);
// A template step: property `property` of `module` for `object`; when it
// answers a non-empty text, that text expanded into `out` with its
// arguments. 0, 4 (an argument fails) or -2.
int writeTemplateStep(TextStream &out, const char *property, CDB_Elem &module, CDB_Elem &object);

}  // namespace cdbconv
