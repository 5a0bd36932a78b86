// Services of other parts that the session reset and close rely on, declared here until their owners declare them.
// Until they are built, engine/unbuilt holds stand-ins.
#pragma once

#include "karveth/run.h"  // Setstatus

#include <cstdint>

#include "engine/breakpoints/memory.h"
#include "karveth/breakpoints.h"
#include "karveth/calldll.h"  // Closecalldlldialog
#include "karveth/cpu.h"
#include "engine/runtrace/profile.h"
#include "karveth/debuginfo.h"
#include "karveth/platform.h"
#include "karveth/runtrace.h"
#include "karveth/sorteddata.h"

// Sizes of the items of tables whose records are not declared yet; each goes when its record is.
enum : uint32_t {
  ITEMSIZE_REFERENCE = 16,
  ITEMSIZE_PATCHITEM = 524,
};

// The callbacks of those tables.
int Comparereferences(const Itemheader* first, const Itemheader* second, int criterion);

// What the reset clears elsewhere.
void Cleardumphistory();

// The debug event that the main loop and the close share.
extern DEBUG_EVENT gDebugevent;
