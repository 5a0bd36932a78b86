// The tables that debug information fills, empty, for the readers that run natively: names, source files, lines
// and scopes. A debug-information test or harness makes them first and frees them after.
#pragma once

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/names/nametable.h"
#include "engine/session/session.h"
#include "karveth/debuginfo.h"
#include "karveth/names.h"
#include "karveth/sorteddata.h"
#include "tests/fake/symbols.h"

// False when a table cannot be made; whatever was made is freed again.
inline bool Createdebugtables() {
  Resetfakesymbols();
  if (Createnametable() != 0) return false;
  if (Createsorteddata(&gSourcefiles, "Table of source files", sizeof(Sourcefileitem), 128, Comparesourcefiles,
                       nullptr) != 0) {
    Destroynametable();
    return false;
  }
  if (Createlinetable() != 0) {
    Destroysorteddata(&gSourcefiles);
    Destroynametable();
    return false;
  }
  Freedebugscopes();
  return true;
}

// Frees the tables and what the module's debug information left in it.
inline void Destroydebugtables(Module* module) {
  if (module) Deletedebuginfo(module);
  Freedebugscopes();
  Destroysorteddata(&gLinetable);
  Destroysorteddata(&gSourcefiles);
  Destroynametable();
  gSymprocess = nullptr;
}
