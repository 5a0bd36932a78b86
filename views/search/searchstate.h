// What the search commands of the disassembler and of dumps remember between searches, and the decisions they make:
// which kind a search next repeats, where a search starts, and which command a hit inside code selects.
#pragma once

#include <cstdint>

#include "karveth/assemble.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/platform.h"

// Kinds of searches; the values are stored in user-data files.
enum Searchkind {
  SEARCHKIND_NEXT = 0,
  SEARCHKIND_BINARY = 1,
  SEARCHKIND_SHORT = 2,
  SEARCHKIND_CONSTANT = 3,  // in dumps
  SEARCHKIND_FLOAT4 = 4,
  SEARCHKIND_FLOAT8 = 5,
  SEARCHKIND_FLOAT10 = 6,
  SEARCHKIND_COMMAND = 7,
  SEARCHKIND_CODECONSTANT = 8,  // in the disassembler
  SEARCHKIND_MODIFIED = 9,
  SEARCHKIND_HITTRACE = 10,
  SEARCHKIND_SEQUENCE = 11,
};

// The disassembler's search state.
extern int gCpusearchkind;     // kind repeated by search next, 0 none
extern int gCpusearchdefault;  // kind offered when there is nothing to repeat
extern Asmmodel gCpucommandmodel[ASM_FINDMODELS];
extern char gCpusequencetext[SEQUENCE_TEXTLEN];
extern Sequencemodel gCpusequencemodels[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];
extern uint32_t gCpusearchconstant;
extern Binarystring gCpusearchstrings[BINARYSTRING_HISTORY];
// The dumps' search state, shared by every dump.
extern int gLastsearch;  // kind repeated by search next, 0 none
extern int gSearchkind;  // kind offered when there is nothing to repeat
extern uint32_t gDumpsearchvalue;
extern float gDumpsearchfloat4;
extern double gDumpsearchfloat8;
extern Float80 gDumpsearchfloat10;
extern Asmmodel gDumpcommandmodel[ASM_FINDMODELS];
extern Binarystring gSearchstrings[BINARYSTRING_HISTORY];

// The kind to run for a requested kind, updating the remembered kinds; `ask` tells whether its dialog opens (not for
// a search next that repeats a kind).
int Choosecpusearch(int kind, bool hasbackup, bool hashittrace, bool& ask);
int Choosedumpsearch(int kind, uint32_t dumptype, bool hasbackup, bool& ask);

// Bytes of an item that a dump search looks for: 4 on the address-with-text displays, else the item size, at least 1.
uint32_t Searchitemsize(uint32_t dumptype);
// Rounds start up to the next address whose distance from base is congruent, modulo the item size, to that of the
// first shown address; 0 when there is none inside the block.
uint32_t Alignsearchstart(const Dumpdescriptor& dump, uint32_t start, uint32_t itemsize);
// The command start that a hit inside code selects: the command that holds it, by the analysis where there is one.
uint32_t Snaptocommand(const Dumpdescriptor& dump, uint32_t hit);
// The next executed hit-trace point after the run of executed points at start; 0 for none.
uint32_t Findnexthittracepoint(uint32_t start);
// Makes the other two widths of the float dump search equal to the one of `size` bytes.
void Syncsearchfloats(int size);
