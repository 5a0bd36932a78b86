// The call tree as a list, without the window: the history of procedures shown and the rows of one tree.
#pragma once

#include <cstdint>
#include <optional>

#include "karveth/calltree.h"

// The procedure that a Buildcalltree mode shows after moving in the history; nothing when the mode does not move.
std::optional<uint32_t> Movecalltreehistory(uint32_t address, int mode);
// The history as the "Previous" and "Next" items see it.
bool Hasearliertree();
bool Haslatertree();
// Fills gCalltree with the tree of the procedure at the address (empty for 0 or without pairs).
void Listcalltree(uint32_t address);
// The range [start, end) of the procedure that holds the address, or [address, address + 1) outside procedures.
void Calltreerange(uint32_t address, uint32_t& start, uint32_t& end);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// Empties the history (all call pairs were cleared).
void Clearcalltreehistory(void);
KARVETH_END
