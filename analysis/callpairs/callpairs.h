// What the analyser needs of the call pairs beyond their public services.
#pragma once

#include <cstdint>
#include <vector>

// Removes the pairs of every call in `callers` with one pass over the store, as Deletecallpairs(call, call + 1) would
// for each. The list is sorted in place.
void Deletecallpairsat(std::vector<uint32_t>& callers);
