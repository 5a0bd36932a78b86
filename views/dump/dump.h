// The services of karveth/dump.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/dump.h"

KARVETH_BEGIN

// The start of the first stack frame in [start, start+size) whose next frame lies at or above `address`; the next
// frame's start goes to `nextframe`. A frame is a slot holding the caller's saved EBP, followed by a return address,
// where the saved EBP is itself such a slot. The range's end when there is none, 0 when the range is unreadable.
uint32_t Findstackframe(uint32_t address, uint32_t start, uint32_t size, uint32_t* nextframe);

KARVETH_END
