// Matching one search model against code bytes: the masked comparison, relative jumps matched by destination, and
// the register variables RA and RB of a sequence's alternatives.
#pragma once

#include <cstdint>

#include "karveth/assemble.h"

// A model is usable when its length is 1..ASM_CODESIZE and a relative jump's displacement (size 0, 1 or 4) lies
// inside it; models come from stored files and plug-ins, so nothing else may be assumed.
bool Validmodel(const Asmmodel& model);
// Whether the `left` bytes at `data` (copied from `address`) start with the command of a valid model.
bool Matchmodel(const Asmmodel& model, const uint8_t* data, uint32_t left, uint32_t address);

// The register that all the three-bit fields marked in `fields` hold in `data`: -1 when none are marked, -2 when
// they disagree.
int Registerinfields(const uint8_t* fields, const uint8_t* data, int length);
