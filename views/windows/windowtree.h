// The Windows list apart from the system calls that fill it: what counts as a change between two listings, the
// tree of parents and children with its branch glyphs, and the sort orders.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/infowindows.h"

// True when a window of a new listing differs from its record of the previous one: in parent, thread, styles, id or
// class name (without case), or in a procedure that both listings know. Title and class procedure do not count.
bool Windowchanged(const Windowitem& previous, const Windowitem& current);

// Links the items, which are in ascending handle order, into the tree under the desktop: first child and next
// sibling (children in ascending handle order), then pre-order position, depth and branch text. A window whose
// parent is neither 0, the desktop nor a listed window stays out of the tree (order and depth 0, no branch).
void Linkwindowtree(std::span<Windowitem> items, uint32_t desktop);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The sort callback of gWindows: 0 handle, 1 title, 2 tree order, 3 procedure, 4 id, 5 style, 6 extended style,
// 7 thread, 8 class procedure, 9 class name; ties by handle.
int Comparewindows(const Itemheader* first, const Itemheader* second, int criterion);
KARVETH_END
