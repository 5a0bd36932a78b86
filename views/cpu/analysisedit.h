// How the disassembler pane takes analysis results away and steers the next analysis: removing what the analyser
// found in a module or a range, and the hints that tell it how to read a range. User labels and comments stay.
#pragma once

#include <cstdint>

#include "karveth/modules.h"

// Forgets the module's analysis: the analyser's comments, argument comments, loop marks and case values, its jump
// references, procedures, switches and call pairs, its analysis map and its hit trace.
void Removemoduleanalysis(Module& module);
// The same for [start, end): the names, procedures, switches and call pairs there; the analysis bytes as far as the
// code section reaches; the hit-trace points of the range.
void Removerangeanalysis(uint32_t start, uint32_t end);
// Forgets the names that an object-file scan left in the module.
void Removeobjectscan(const Module& module);

// Adds a hint that the next analysis reads [start, start + size) as `type` (an Analysishinttype). 0 or -1.
int Addanalysishint(uint32_t start, uint32_t size, uint32_t type);
// Deletes every hint that overlaps [start, end); the number deleted.
int Deleteanalysishints(uint32_t start, uint32_t end);
// Whether a hint overlaps [start, end).
bool Hashint(uint32_t start, uint32_t end);
