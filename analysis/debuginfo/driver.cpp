// The debug-information driver: tries each source of a module's debug information in turn, then turns what was read
// into names and into descriptions of the module's procedures for the known-function database.
#include <algorithm>
#include <string>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/describe.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "base/path.h"
#include "codec/known/known.h"
#include "karveth/known.h"
#include "karveth/names.h"

namespace {

// The scopes of a level that lie inside a module, in address order.
std::span<Debugscope> Modulescopes(int level, const Module& module) {
  Sorteddata& table = gScopetables[level];
  const int first = Findsorteddataindex(&table, module.base, Moduleend(module));
  if (first < 0) return {};
  auto* scopes = static_cast<Debugscope*>(table.items);
  int last = first;
  while (last < table.count && scopes[last].start < Moduleend(module)) ++last;
  int begin = first;
  while (begin < last && scopes[begin].start < module.base) ++begin;
  return {scopes + begin, size_t(last - begin)};
}

bool Hassize(int16_t kind) {
  return kind == DEBUGKIND_REGISTER || kind == DEBUGKIND_BPREL || kind == DEBUGKIND_LOCALDATA ||
         kind == DEBUGKIND_GLOBALDATA;
}

bool Isnamedaddress(int16_t kind) {
  return kind == DEBUGKIND_PROCREF || kind == DEBUGKIND_DATAREF || kind == DEBUGKIND_LOCALDATA ||
         kind == DEBUGKIND_GLOBALDATA || kind == DEBUGKIND_LABEL;
}

// Gives a library name from a debug string, when the string exists.
void Namefromstring(uint32_t address, uint32_t key) {
  char text[TEXTLEN];
  if (Findname(key, NAMETYPE_DEBUGSTRING, text) > 0) Quickinsertname(address, NAMETYPE_LIBRARY, text);
}

// Names the procedures and data of the module and completes the variables' sizes.
void Namescopes(Module& module) {
  const Range range = Modulerange(module);
  for (int level = 0; level < gScopelevels; ++level) {
    for (const Debugscope& scope : Modulescopes(level, module)) {
      if (level >= DEBUG_LEVELPROCEDURE && scope.namekey != 0 && scope.namekey != module.base)
        Namefromstring(scope.start, scope.namekey);
      Forvariables(module, scope, [&](Debugvariable& variable) {
        if (variable.size == 0 && Hassize(variable.kind))
          variable.size = static_cast<int32_t>(Gettypesize(&module, static_cast<uint32_t>(variable.type)));
        if (Isnamedaddress(variable.kind) && range.contains(static_cast<uint32_t>(variable.offset)))
          Namefromstring(static_cast<uint32_t>(variable.offset), static_cast<uint32_t>(variable.namekey));
        return true;
      });
    }
  }
  Mergequicknames();
}

void Describeprocedures(Module& module) {
  const std::span<Debugscope> procedures = Modulescopes(DEBUG_LEVELPROCEDURE, module);
  if (procedures.empty() || Typesblock(&module).empty()) return;
  Descriptiontext text;
  for (const Debugscope& procedure : procedures)
    if (!text.add(Describeprocedure(module, procedure))) break;
  if (!text.empty()) Loadfunctiondescriptions(nullptr, text.c_str());
}

}  // namespace

int Readdebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path) {
  if (!module || !path || path[0] == '\0') return -1;
  const uint32_t end = Moduleend(*module);
  Deletelinerange(module->base, end);
  Deletenamerange(module->base, end, NAMETYPE_DEBUGSTRING);
  Deletedebuginfo(module);

  int result = Readborlanddebuginfo(module, debugdirectoryoffset, path);
  if (result < 0) {
    const Path tds = Withextension(path, ".tds");
    if (!tds.empty()) result = Readborlanddebuginfo(module, debugdirectoryoffset, tds.c_str());
  }
  if (result < 0) result = Readdbghelpinfo(module, debugdirectoryoffset, path);
  if (result != 0) return result;
  Namescopes(*module);
  Describeprocedures(*module);
  return 0;
}
