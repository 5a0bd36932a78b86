// Search primitives: the next command, sequence of commands, constant, binary string, run of bytes, floating-point
// value or modified byte in the memory block that a dump describes, from a start address towards the block's end;
// and the test whether the code at one address matches one of the commands of a sequence.
//
// Every finder returns 0 for "not found": for a missing or empty block, a start outside it, an empty pattern, a
// pattern that cannot fit, or a failing read. The only message is "Unable to allocate %li bytes of memory". The
// bytes come from the caller's copy when given, else from a file dump's copy, else from the debuggee (Readmemory in
// MEMMODE_USER, so that breakpoints show as the code they replace).
#pragma once

#include "karveth/assemble.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

// A searched sequence: SEQUENCE_SLOTS rows of SEQUENCE_ALTERNATIVES encodings. A row with a non-zero ANY count lets
// up to that many arbitrary commands pass; a row whose first alternative has length 0 and ANY count 0 ends it.
typedef Sequencemodel Sequencerow[SEQUENCE_ALTERNATIVES];

// `copy` holds the bytes from `start` to the block end, or is NULL; `decode` the analysis bytes from `start`, or
// NULL (the finder then takes the module's analysis where it covers the rest of a debuggee block).
KARVETH_API uint32_t Findcommandindump(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                                       const Asmmodel* models, uint32_t start);
// `end` (may be NULL) receives the address just past the last matched command.
KARVETH_API uint32_t Findsequenceindump(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                                        const Sequencerow* sequence, uint32_t start, uint32_t* end);
// The first command that uses `constant` as jump destination, address or immediate; for 0, the first valid command
// with a zero constant.
KARVETH_API uint32_t Findconstantincode(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                                        uint32_t constant, uint32_t start);
// Masked comparison; with "Ignore case in text search" a byte also matches by its upper-case form.
KARVETH_API uint32_t Findbinarystring(const Dumpdescriptor* dump, const Binarystring* string, uint32_t start);
// Tries start, start + step, start + 2 x step ... for `count` equal bytes (step at least 1).
KARVETH_API uint32_t Findexactdata(const Dumpdescriptor* dump, const void* data, uint32_t count, uint32_t start,
                                   uint32_t step);
// A float of `size` 4, 8 or 10 bytes within 0.1 % of the value that `value` points to (of the same size).
KARVETH_API uint32_t Findfloatdata(const Dumpdescriptor* dump, const void* value, uint32_t size, uint32_t start,
                                   uint32_t step);
// The first byte that differs from the block's backup; `length` (may be NULL) the run of differing bytes, 0 for none.
KARVETH_API uint32_t Findmodifieddata(const Dumpdescriptor* dump, uint32_t start, uint32_t* length);
// The index of the first row of `sequence` with an alternative that matches the code at `address` (at most 16 of
// `count` bytes), with consistent and distinct register variables; -1 for none.
KARVETH_API int Matchcommandsequence(const uint8_t* code, uint32_t count, uint32_t address,
                                     const Sequencerow* sequence);

// The search commands of the CPU disassembler pane: kind 0 repeats the last search (or opens the default dialog),
// 1 binary string, 7 command, 8 constant, 9 modified command, 10 next executed hit-trace point, 11 sequence.
// `firstchar` is a key typed to open the dialog, or 0. The hit becomes the selection; none flashes "Item not found".
// ---- Reference searches -----------------------------------------------------------------------------------------

// An entry of the table of references (gReferences) or of a caller's table that Listreferences fills.
enum {
  REFTYPE_FOUND = 0x20,   // found by the search
  REFTYPE_ORIGIN = 0x40,  // the address the search started from
};
typedef struct Reference {
  uint32_t address;      // of the found command, string, name or switch: the key
  uint32_t size;         // 1, or the length of a found sequence
  uint32_t type;         // REFTYPE_ bits
  uint32_t destination;  // intermodular calls: the call's final destination; else 0
} Reference;
KARVETH_ASSERT_SIZE(Reference, 16);

// What gReferences holds, which chooses the References window's columns.
typedef enum Referencemode {
  REFMODE_REFERENCES = 0,
  REFMODE_LABELS = 49,
  REFMODE_COMMENTS = 54,
  REFMODE_SWITCHES = 63,
  REFMODE_CALLS = 254,
  REFMODE_STRINGS = 255,
} Referencemode;

// Each search replaces gReferences, adds the origin (0: none), opens the References window with the title and
// returns the number of entries (the origin included), or -1.
KARVETH_API int Findreferences(uint32_t base, uint32_t size, uint32_t rangestart, uint32_t rangeend, uint32_t origin,
                               int followthunk, const char* title);
// The same search into the caller's table of Reference items, without origin or window.
KARVETH_API int Listreferences(uint32_t base, uint32_t size, uint32_t rangestart, uint32_t rangeend,
                               Sorteddata* table, int followthunk);
KARVETH_API int Findstrings(uint32_t base, uint32_t size, uint32_t origin, const char* title);
KARVETH_API int Findallcommands(Dumpdescriptor* dump, const Asmmodel* models, uint32_t origin, const char* title);
KARVETH_API int Findallsequences(Dumpdescriptor* dump, const Sequencerow* sequence, uint32_t origin,
                                 const char* title);
KARVETH_API int Findalldllcalls(Dumpdescriptor* dump, uint32_t origin, const char* title);
KARVETH_API int Findallnames(Dumpdescriptor* dump, int nametype, uint32_t origin, const char* title);
KARVETH_API int Findallswitches(uint32_t rangestart, uint32_t rangeend, uint32_t origin, const char* title);
// Opens the References window on gReferences, or refreshes it, with the title (NULL or empty: the last one).
KARVETH_API HWND Createreferencewindow(const char* title);

// Selects the previous (< 0), next (> 0) or current (0) row of the References window and returns its address, 0
// when there is none; the Ex form also gives the entry's size.
KARVETH_API uint32_t Walkreference(int direction);
KARVETH_API uint32_t Walkreferenceex(int direction, uint32_t* size);

// ---- Search commands ----------------------------------------------------------------------------------------------

// The search commands of the CPU disassembler pane: 0 next, 1 binary string, 7 command, 8 constant, 10 hit-trace
// point, 11 sequence. Asks for what to find (a first character typed into the pane starts the dialog's text), then
// selects the next match or says that there is none.
KARVETH_API void Searchdisassembler(int kind, int firstchar);
// The search commands of dumps: 0 next, 1 binary string, 2 16-bit value, 3 32-bit constant, 4, 5, 6 float of 4, 8,
// 10 bytes, 7 command, 9 modified data. 0 when something was found and selected, -1 otherwise.
KARVETH_API int Searchdump(Dumpdescriptor* dump, int kind, int firstchar);

KARVETH_END
