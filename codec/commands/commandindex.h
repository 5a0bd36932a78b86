// The rows of the command table that can match a match word, found by its first byte (and the second after 0F), in
// table order, so that a search over them takes the same row as a search over the whole table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Indices into gCommandtable of the rows that may match `matchword`; each still has to be checked with Rowmatches.
std::span<const uint16_t> Candidaterows(uint32_t matchword);

// Indices into gCommandtable, in table order, of the rows that one of whose spellings is `mnemonic` (any case): each
// alias of the name, each ':' form of a size-dependent name, with '*' as no letter, W or D ("PUSHA", "PUSHAW" and
// "PUSHAD" for "&PUSHA*"). Which form fits the operand or address size is the caller's to check. Names with ':' but
// without '&' or '$' ("REP:") have no spelling.
std::span<const uint16_t> Rowsspelled(std::string_view mnemonic);
