// The scans behind the reference searches: each walks a block's bytes (a local copy, with the analysis bytes when
// the module's analysis covers the block) and adds what it finds to a table of Reference items.
#pragma once

#include <cstdint>

#include "karveth/dump.h"
#include "karveth/search.h"
#include "karveth/sorteddata.h"

struct Scanblock {
  const uint8_t* copy = nullptr;    // the block's bytes
  const uint8_t* decode = nullptr;  // their analysis bytes, or NULL
  uint32_t base = 0;
  uint32_t size = 0;
};

// Adds a found entry, marked as the origin too when it lies there.
void Addfoundreference(Sorteddata* table, uint32_t address, uint32_t size, uint32_t origin, uint32_t destination);
// Commands with a constant in [rangestart, rangeend) (rangeend 0: no bound; rangestart 0: a zero constant), then,
// when asked and the range is one JMP [cell] stub, the commands that refer to the stub.
void Scanreferences(const Scanblock& block, uint32_t rangestart, uint32_t rangeend, bool followthunk,
                    Sorteddata* table, uint32_t origin);
// Commands that refer to text and the analysed strings.
void Scanstrings(const Scanblock& block, Sorteddata* table, uint32_t origin);
// CALLs whose final destination lies outside the block.
void Scandllcalls(const Scanblock& block, Sorteddata* table, uint32_t origin);
// Every match of the models, or of the sequence, in the dump's block, whose bytes (the file copy of a file dump, else
// a copy read from the debuggee) `block` holds.
void Scancommands(const Dumpdescriptor& dump, const Scanblock& block, const Asmmodel* models, Sorteddata* table,
                  uint32_t origin);
void Scansequences(const Dumpdescriptor& dump, const Scanblock& block, const Sequencerow* sequence, Sorteddata* table,
                   uint32_t origin);
// The names of a type in [base, base + size).
void Scannames(uint32_t base, uint32_t size, int nametype, Sorteddata* table, uint32_t origin);
// The switches of the analysis in [rangestart, rangeend).
void Scanswitches(uint32_t rangestart, uint32_t rangeend, Sorteddata* table, uint32_t origin);
