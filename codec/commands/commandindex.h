// The rows of the command table that can match a match word, found by its first byte (and the second after 0F), in
// table order, so that a search over them takes the same row as a search over the whole table.
#pragma once

#include <cstdint>
#include <span>

// Indices into gCommandtable of the rows that may match `matchword`; each still has to be checked with Rowmatches.
std::span<const uint16_t> Candidaterows(uint32_t matchword);
