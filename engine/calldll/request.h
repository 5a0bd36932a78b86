// The parts of a DLL call that need no Windows: the order of the export list, reading an export line back, where
// an argument goes in the loader's control block and what the result says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/calldll/calldll.h"

// Orders export names case-insensitively after one leading '<', one '&', one '@' and any leading '?' and '_', so
// that decorated names sort among the plain ones. Negative, 0 or positive.
int Compareexportnames(std::string_view left, std::string_view right);
// The address at the start of an export line ("%08X  name"): eight digits 0-9 and A-F; none otherwise.
std::optional<uint32_t> Exportlineaddress(std::string_view line);
// Stores argument `k` (1-based) of `count` in the block: the loader pushes the slots from the first upward, so the
// first slot holds the last argument.
void Setcallargument(Loaderblock& block, int count, int k, uint32_t value);
// The status text once the call returned: "Done", and what the callee's stack clean-up says of the count it wants.
std::string Callresulttext(const Loaderblock& block);
