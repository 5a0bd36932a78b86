// The call tree of one procedure: who calls it and what it calls, directly or through other procedures, built from
// the call pairs of the analysis, with a history of the procedures shown for back and forward moves.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

typedef enum Calltreeflag {
  CTF_RECURSIVE = 0x100,  // rows 0 and 1: the procedure reaches itself again
  CTF_LEAF = 0x200,       // the callee calls nothing
  CTF_SYSTEM = 0x400,     // the callee lies in a system DLL and is not explored
  CTF_DIRECT = 0x800,     // the procedure calls the callee directly
  CTF_NOPROC = 0x1000,    // the callee is no analysed procedure
  CTF_RETN = 0x2000,      // the callee is a bare RETN
  CTF_PURE = 0x4000,      // the callee is a pure procedure
} Calltreeflag;

// A row of the Call tree window, an item of gCalltree (karveth/session.h).
typedef struct Calltreeitem {
  uint32_t row;        // from 0: the key
  uint32_t size;       // 1
  uint32_t flags;      // Calltreeflag
  uint32_t procedure;  // row 0 only: the start of the procedure the tree is about
  uint32_t caller;     // one call into the procedure, or 0
  uint32_t callee;     // one procedure it calls, CALLTREE_UNKNOWN for calls with unknown destination, or 0
} Calltreeitem;
KARVETH_ASSERT_SIZE(Calltreeitem, 24);

enum { CALLTREE_UNKNOWN = 0xFFFFFFFF };

// Modes of Buildcalltree.
typedef enum Calltreemode {
  CALLTREE_REBUILD = 0,  // the history entry shown
  CALLTREE_NEW = 1,      // the procedure at the address, as a new history entry
  CALLTREE_BACK = 2,
  CALLTREE_FORWARD = 3,
} Calltreemode;

enum { CALLTREE_HISTORY = 128 };

KARVETH_END
