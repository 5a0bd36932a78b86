// Command validation and code following: which offsets could start a plausible command, which of them code
// reaches from the entry, the frequently called addresses and the command hints, and what data those commands
// address.
#pragma once

#include "analysis/analyser/run.h"

struct Disasmresult;

// Looks up the label-class names of the code and the system functions that never return.
void Preparefollowing(Analysisrun& run);
// Decodes at every offset that is not yet confirmed data and fills the mark and command arrays. False when the user
// interrupted.
bool Validatecommands(Analysisrun& run);
// Pushes the entry point, the frequently called addresses and the command hints as seeds.
void Pushseeds(Analysisrun& run);
// Follows the seeds, classifying unreached bytes whenever none is left, until the whole section is decided. False
// when the user interrupted.
bool Followcode(Analysisrun& run);
// Exported code becomes entries, the working marks go and the jump references are sorted without duplicates.
void Enddiscovery(Analysisrun& run);

// The warnings of the disassembler that say something of the command's form, not of what it would do.
uint32_t Relevantwarnings(uint32_t warnings);
// Decodes the command at the offset of the copy in the given mode.
uint32_t Decodeat(const Analysisrun& run, uint32_t offset, Disasmresult& result, int mode);
// The function that the call at the offset reaches, through its import slot and jumps to the function itself; 0 when
// it has no known destination. `typed` is the command decoded in the type mode.
uint32_t Calldestination(const Analysisrun& run, uint32_t offset, const Disasmresult& typed);
// Makes the destination a jump destination (unless it is hinted or a call destination) and records the reference.
void Addjumpdestination(Analysisrun& run, uint32_t source, uint32_t destination, uint8_t reftype);
