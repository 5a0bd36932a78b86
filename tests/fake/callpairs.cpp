// Stand-in for the call pairs while they are not built natively: the analyser only clears them here. Goes when the
// call pairs' own code is built into the logic.
#include <cstdint>

#include "engine/modules/awaited.h"

void Deletecallpairs(uint32_t, uint32_t) {}
