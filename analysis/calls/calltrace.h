// Call comments: the analysis phase that decodes every call of a module, names its callee and brackets the commands
// that push the callee's arguments with argument comments, following register values with the emulator.
#pragma once

#include <cstdint>
#include <functional>

#include "karveth/disasm.h"
#include "karveth/modules.h"
#include "karveth/sorteddata.h"

// The registers known at the start of a block, an item of the tracing table keyed by the code offset.
typedef struct Registerstateitem {
  Itemheader header;  // offset from the code base; size 1, type 0
  uint32_t values[8];
  int32_t states[8];  // Knownstate
} Registerstateitem;

// Merges the registers of `result` (all unknown when NULL) into the table's item at the offset: an existing item
// forgets every register that is not known the same way in both; a missing one is added with the result's registers.
// 1 when the item changed or was added, 0 when not, -1 without a table.
int Mergeregisterstate(uint32_t offset, Sorteddata* table, const Disasmresult* result);

struct Calltracing {
  Module* module = nullptr;
  uint32_t codebase = 0;
  uint32_t codesize = 0;
  const uint8_t* code = nullptr;  // the analysed copy of the code
  const uint8_t* map = nullptr;   // its finished analysis map
  // Called with the offset every 10,000 bytes; true stops the phase.
  std::function<bool(uint32_t)> interrupted;
  // True for the offset of a call that does not return (may be empty): it ends a path of the procedure walk.
  std::function<bool(uint32_t)> noreturn;
  // The analyser's work marks, one byte per code byte (may be NULL): bit 7 is set on every commented command.
  uint8_t* marks = nullptr;
  int knowncalls = 0;    // calls whose callee has a description
  int guessedcalls = 0;  // calls whose arguments were guessed
};

// Runs the phase over the code. Argument comments are left as quick names (NAMETYPE_ARGCOMMENT) for the caller to
// merge. False when interrupted.
bool Tracecalls(Calltracing& tracing);
