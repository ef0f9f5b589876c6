// Model layer: the engine's internal interface, in one include.
//
// Who calls what:
// - The reader (src/reader/) makes tokens (tokenMake), nodes (expr.h
//   constructors), records (records.h constructors) and appends them to the
//   current database's lists (lists.h, the `declarations`, `modules` and
//   `externs` lists of database.h, externNoteFileUse). Its four passes bind
//   names (bindings.h), fill slots and cells (build.h) and compute early
//   values (eval.h: cellCompute + cellStore). It sets `loadError`, `loaded`
//   and `fileName` on the context, and calls dbReset first.
// - The interface (api_*.cpp) reaches everything through the current
//   database; the evaluator (eval*.cpp) reads and assigns cells.
// - All memory comes from the current database's account (memory.h).
#pragma once

#include "bindings.h"
#include "build.h"
#include "database.h"
#include "eval.h"
#include "expr.h"
#include "lists.h"
#include "memory.h"
#include "names.h"
#include "records.h"
#include "values.h"
