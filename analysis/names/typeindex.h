// The addresses of the names of each type, in ascending order, so that a walk over a rare type goes from one of its
// names straight to the next instead of reading every entry in between. An index is built on the first walk over
// its type and then follows single changes; a merge drops the indexes of the types that it brought, to be built
// again when they are walked.
#pragma once

#include <cstdint>

void Resettypeindexes();
void Invalidatetypeindex(int type);
void Typeindexadd(uint32_t address, int type);
void Typeindexremove(uint32_t address, int type);
// NAMETYPE_ANY removes the range from every index.
void Typeindexremoverange(uint32_t start, uint32_t end, int type);

// The position of the first entry of `type` at or after `position`; the entry count when there is none.
int32_t Findnextoftype(int32_t position, int type);
