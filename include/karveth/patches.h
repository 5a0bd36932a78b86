// Patches: stretches of a module's code whose bytes differ from the backup copy of their memory block. They are
// listed in gPatches (key = address, address order), shown in the Patches window and saved with the module's
// user data.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  PATCH_MAXSIZE = 256,     // bytes in one patch
  PATCH_MAXPERSCAN = 1024, // patches of one module after which the scan asks whether to go on
};

// One item of gPatches. Plug-ins read the table, so the layout is fixed.
typedef struct Patchitem {
  uint32_t address;                 // first byte of the patch
  uint32_t size;                    // 1 .. PATCH_MAXSIZE
  uint32_t type;                    // 0
  uint8_t oldbytes[PATCH_MAXSIZE];  // the original code, from the backup copy; size bytes used
  uint8_t newbytes[PATCH_MAXSIZE];  // the patched code as it was at the scan; size bytes used
} Patchitem;
KARVETH_ASSERT_SIZE(Patchitem, 524);

// State of a patch against the current memory.
typedef enum Patchstate {
  PATCHSTATE_UNKNOWN = 0,  // the memory cannot be read
  PATCHSTATE_ACTIVE = 1,   // memory holds the new bytes
  PATCHSTATE_REMOVED = 2,  // memory holds the old bytes
  PATCHSTATE_CHANGED = 3,  // memory holds neither
} Patchstate;

// Compares the module's backed-up code blocks with memory and records each difference in gPatches. Returns the
// number of patches recorded in this scan, -1 for a NULL module, 0 when the module has no code.
KARVETH_API int Scanpatches(Module* module);
// Opens (or repaints and activates) the Patches window after scanning every module. 0 when it cannot be created.
KARVETH_API HWND Createpatchwindow(void);

KARVETH_END
