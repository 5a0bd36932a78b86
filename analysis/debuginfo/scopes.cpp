#include "analysis/debuginfo/scopes.h"

#include <cstdlib>
#include <cstring>

#include "analysis/debuginfo/types.h"
#include "engine/session/session.h"
#include "karveth/session.h"

Sorteddata gScopetables[DEBUG_LEVELS];
int gScopelevels;
uint32_t gOpenscopes[DEBUG_LEVELS];

namespace {

constexpr int32_t kNone = -1;
constexpr int32_t kFirstvariables = 4096;

bool Isvalidlevel(int level) { return level >= 0 && level < DEBUG_LEVELS; }

// Scopes expected at a level: a few modules, many source modules and many more procedures.
int Initialcapacity(int level) {
  switch (level) {
    case 0: return 32;
    case 1: return 256;
    case 2: return 2048;
    case 3: return 128;
    default: return 32;
  }
}

bool Ensuretable(int level) {
  Sorteddata& table = gScopetables[level];
  if (table.items) return true;
  if (Createsorteddata(&table, nullptr, sizeof(Debugscope), Initialcapacity(level), nullptr, nullptr) != 0) {
    Destroysorteddata(&table);
    return false;
  }
  gScopelevels = std::max(gScopelevels, level + 1);
  return true;
}

// Makes room for one more variable in the module's array. The array is the module's and is freed with it.
bool Growvariables(Module& module) {
  if (module.debugvariables && module.debugvariablecount < module.debugvariablecapacity) return true;
  const int64_t capacity = module.debugvariables ? int64_t{module.debugvariablecapacity} * 2 : kFirstvariables;
  if (capacity > INT32_MAX / int64_t{sizeof(Debugvariable)}) return false;
  void* grown = std::realloc(module.debugvariables, size_t(capacity) * sizeof(Debugvariable));
  if (!grown) return false;
  module.debugvariables = static_cast<Debugvariable*>(grown);
  module.debugvariablecapacity = static_cast<int32_t>(capacity);
  return true;
}

// Appends a copy of the record, returning its index.
int32_t Appendvariable(Module& module, const Debugvariable& record) {
  const int32_t index = module.debugvariablecount++;
  Debugvariable& stored = module.debugvariables[index];
  stored = record;
  stored.next = kNone;
  stored.firstrange = kNone;
  return index;
}

}  // namespace

Debugscope* Findscope(int level, uint32_t address) {
  if (!Isvalidlevel(level)) return nullptr;
  return static_cast<Debugscope*>(Findsorteddata(&gScopetables[level], address));
}

Debugscope* Openscope(int level) {
  if (!Isvalidlevel(level) || gOpenscopes[level] == 0) return nullptr;
  Debugscope* scope = Findscope(level, gOpenscopes[level]);
  return scope && scope->start == gOpenscopes[level] ? scope : nullptr;
}

Debugvariable* Variableat(const Module& module, int32_t index) {
  if (!module.debugvariables || index < 0 || index >= module.debugvariablecount) return nullptr;
  return &module.debugvariables[index];
}

int Adddebugscope(int level, const Debugscope* scope) {
  if (!Isvalidlevel(level) || !scope) return -1;
  gOpenscopes[level] = 0;
  if (!Ensuretable(level)) return -1;
  Debugscope copy = *scope;
  copy.firstvariable = copy.lastvariable = copy.lastrange = kNone;
  if (!Addsorteddata(&gScopetables[level], &copy)) return -1;
  gOpenscopes[level] = copy.start;
  return 0;
}

int Adddebugvariable(Module* module, int level, const Debugvariable* variable) {
  if (!module || !variable) return -1;
  Debugscope* scope = Openscope(level);
  if (!scope || !Growvariables(*module)) return -1;
  const int32_t index = Appendvariable(*module, *variable);
  if (Debugvariable* last = Variableat(*module, scope->lastvariable); scope->firstvariable != kNone && last)
    last->next = index;
  else
    scope->firstvariable = index;
  scope->lastvariable = index;
  scope->lastrange = kNone;
  return 0;
}

int Adddebugrange(Module* module, int level, const Debugvariable* range) {
  if (!module || !range) return -1;
  Debugscope* scope = Openscope(level);
  if (!scope || !module->debugvariables || !Variableat(*module, scope->lastvariable)) return -1;
  // A block's ranges count from the procedure that holds it.
  uint32_t procedure = scope->start;
  if (level > DEBUG_LEVELPROCEDURE)
    if (const Debugscope* holder = Findscope(DEBUG_LEVELPROCEDURE, scope->start)) procedure = holder->start;
  if (!Growvariables(*module)) return -1;
  const int32_t index = Appendvariable(*module, *range);
  module->debugvariables[index].offset = static_cast<int32_t>(static_cast<uint32_t>(range->offset) + procedure);
  if (Debugvariable* last = Variableat(*module, scope->lastrange))
    last->next = index;
  else
    module->debugvariables[scope->lastvariable].firstrange = index;
  scope->lastrange = index;
  return 0;
}

int Closedebugscope(int level) {
  if (Isvalidlevel(level)) gOpenscopes[level] = 0;
  return level;
}

uint32_t Getsectionaddress(const Module* module, int section) {
  if (!module || !module->sections || section < 1 || section > module->sectioncount) return 0;
  return module->base + module->sections[section - 1].virtualaddress;
}

void Freedebugscopes(void) {
  for (Sorteddata& table : gScopetables) Destroysorteddata(&table);
  std::memset(gOpenscopes, 0, sizeof gOpenscopes);
  gScopelevels = 0;
}

void Deletedebuginfo(Module* module) {
  if (!module) return;
  const uint32_t base = module->base;
  const uint32_t end = Moduleend(*module);
  for (int level = 0; level < gScopelevels; ++level) {
    Deletesorteddatarange(&gScopetables[level], base, end);
    if (gOpenscopes[level] >= base && gOpenscopes[level] < end) gOpenscopes[level] = 0;
  }
  std::free(module->debugvariables);
  module->debugvariables = nullptr;
  module->debugvariablecount = module->debugvariablecapacity = 0;
  Freetypesblock(module);
  Deletesorteddatarange(&gSourcefiles, base, end);
  Forgetsourcepaths();
  module->mainprogram = 0;
}
