// What the readers share of the scope store.
#pragma once

#include "base/range.h"
#include "karveth/debuginfo.h"

// The module's address range.
inline Range Modulerange(const Module& module) { return {module.base, module.size}; }
inline uint32_t Moduleend(const Module& module) {
  return static_cast<uint32_t>(std::min<uint64_t>(Modulerange(module).end(), 0xFFFFFFFFu));
}

// Forgets the resolved paths of source names, when debug information goes.
void Forgetsourcepaths();

// The scope of a level that contains the address, NULL when none (or the level has no table).
Debugscope* Findscope(int level, uint32_t address);
// The open scope of a level, NULL when none.
Debugscope* Openscope(int level);
// The module's variable at an index, NULL outside its array.
Debugvariable* Variableat(const Module& module, int32_t index);

// Calls `visit` for each variable chained to the scope, in chain order; stops when it returns false. The walk never
// takes more steps than the module has variables, whatever the chain says.
template <typename Visit>
void Forvariables(const Module& module, const Debugscope& scope, Visit visit) {
  int32_t index = scope.firstvariable;
  for (int32_t steps = 0; steps < module.debugvariablecount; ++steps) {
    Debugvariable* variable = Variableat(module, index);
    if (!variable || !visit(*variable)) return;
    index = variable->next;
  }
}

// The distance from a procedure's start to the end of its frame set-up (MOV EBP,ESP or ENTER n,0 among its first
// eight commands), read from the debuggee; 0 when none is found. `length` bounds the bytes read (at most 256).
uint32_t Findbodyoffset(uint32_t start, uint32_t length);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The scope tables, one a level, created on first use; the level count is one past the highest level whose table
// exists. The open scope of a level is the one most recently added there, remembered by its start (0 none).
extern Sorteddata gScopetables[DEBUG_LEVELS];
extern int gScopelevels;
extern uint32_t gOpenscopes[DEBUG_LEVELS];

// Adds a copy of the scope at a level (0..255) and makes it the level's open scope. 0, or -1 for a bad level or scope,
// no memory, or when the table refuses it; after a failure the level has no open scope.
int Adddebugscope(int level, const Debugscope* scope);
// Appends a variable to the module's array, chained to the open scope of the level. 0 or -1.
int Adddebugvariable(Module* module, int level, const Debugvariable* variable);
// Appends a range record to the last variable of the level's open scope; its start, relative to the procedure, is
// made absolute. 0 or -1.
int Adddebugrange(Module* module, int level, const Debugvariable* range);
// Forgets the open scope of a level; returns the level.
int Closedebugscope(int level);
// Module base plus the virtual address of section n (from 1), 0 when there is no such section.
uint32_t Getsectionaddress(const Module* module, int section);
// Destroys every scope table and forgets the open scopes.
void Freedebugscopes(void);
// Forgets a module's scopes, variables, types, source files and main-program address.
void Deletedebuginfo(Module* module);
KARVETH_END
