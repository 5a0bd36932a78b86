// Where a code segment of an object file lies in a module's code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "analysis/objects/objects.h"
#include "analysis/objects/scanstate.h"

// A segment to look for: its bytes, a mask that is 0xFF for each known byte, and the alignment step.
struct Segmentpattern {
  std::span<const uint8_t> bytes;
  std::span<const uint8_t> mask;
  uint32_t step = 1;
};

struct Segmentplace {
  bool tried = false;   // the segment has enough known bytes to be looked for
  bool found = false;
  bool unique = false;  // found exactly once
  uint32_t offset = 0;  // of the first place, from the code base
};

// Looks for the segment in the code: untried when it is too short or knows too few (nonzero) bytes.
Segmentplace Locatesegment(const Scancode& code, const Segmentpattern& segment);
// Logs every place of an ambiguous segment below the highlighted header line, the first one first.
void Logsegmentplaces(const Scancode& code, const Segmentpattern& segment, uint32_t firstoffset, const char* header);
// The dword of the code at an address, when all four bytes lie in it.
std::optional<uint32_t> Codedword(const Scancode& code, uint32_t address);
// The text of a count with the plural 's' unless the count modulo 100 is 1.
const char* Plural(int count);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// The first offset 0, step, 2 x step ... at which the pattern fits the block in every byte whose mask is nonzero
// ((pattern ^ block) & mask == 0); -1 when none, for NULL arguments, an empty pattern or a block shorter than it.
// A step of 0 counts as 1.
int Findmaskedpattern(const uint8_t* block, uint32_t blocksize, const uint8_t* pattern, const uint8_t* mask,
                      uint32_t length, uint32_t step);
KARVETH_END
