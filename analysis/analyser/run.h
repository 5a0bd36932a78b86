// The working state of one analysis: the private copy of the code, the map being built and the two working arrays
// that every phase reads and writes. Only one analysis runs at a time; Analysecode owns the record.
#pragma once

#include <cstdint>
#include <vector>

#include "base/buffer.h"
#include "codec/walk/mapbytes.h"
#include "karveth/analysis.h"
#include "karveth/modules.h"

// The confirmed bit as a plain byte, so that it combines with the item types.
constexpr uint8_t kConfirmed = ANA_CONFIRMED;

// The values of "Looseness of code analysis".
enum Looseness { LOOSE_STRICT = 0, LOOSE_HEURISTICAL = 1, LOOSE_FUZZY = 2 };

// Bits of the mark array: one byte per code byte.
enum Markbits : uint8_t {
  MARK_KINDMASK = 0x07,    // Commandkind of the plausible command that starts here
  MARK_RELOCSTART = 0x08,  // a 4-byte relocation starts here
  MARK_RELOCATED = 0x10,   // the byte lies under a 4-byte relocation
  MARK_TABLEENTRY = 0x20,  // the dword is an entry of a switch or call table
  MARK_CALLCOUNT = 0xC0,   // while seeds are chosen: calls to this address, 0..3
  MARK_CALLONE = 0x40,
};

// What a plausible command does to the flow of control (bits 0..2 of the mark array).
enum Commandkind : uint8_t {
  KIND_OTHER = 0,
  KIND_JUMP = 1,
  KIND_CONDITIONAL = 2,
  KIND_CALL = 3,
  KIND_PUSH = 4,
  KIND_PUSHREGISTER = 5,
  KIND_POP = 6,
  KIND_END = 7,  // a return, or a call of a function that never returns
};

// Bits of the command array: one byte per code byte.
enum Commandbits : uint8_t {
  CMD_LENGTHMASK = 0x0F,   // length of the plausible command that starts here, 0 none
  CMD_CODEOPERAND = 0x10,  // its memory operand's constant address lies in the code section
  CMD_RARE = 0x20,
  CMD_SUSPICIOUS = 0x40,
  CMD_LABEL = 0x80,  // a label-class name stands here (until the end of code discovery)
};

enum {
  ANALYSIS_WORKLIST = 0x18000,  // seeds pending at most
  ANALYSIS_DWORDTABLES = 8192,  // dword-table candidates at most
  ANALYSIS_CHECKSTEP = 10000,   // bytes between two checks for an interruption
  ANALYSIS_HINTBIT = 0x20,      // on the map bytes of hinted items until code discovery ends
};

struct Analysisrun {
  Module* module = nullptr;
  uint32_t codebase = 0;
  uint32_t codesize = 0;
  Buffer<uint8_t> copy;
  uint8_t* map = nullptr;  // the module's map
  Buffer<uint8_t> marks;
  Buffer<uint8_t> commands;
  bool relocated = false;  // the module has 4-byte relocations in its code
  std::vector<uint32_t> seeds;
  std::vector<uint32_t> dwordtables;
  uint32_t gap = 0;         // where unreached bytes are classified next
  uint32_t gapseed = 0;     // 1 + the gap position last pushed as guessed code, 0 none
  uint32_t reanalyses = 0;  // calls into older commands that made bytes be decided again
  uint32_t indextable = 0;  // constant address of the last followed byte load with an index, 0 none
  uint32_t exitthread = 0;  // functions that never return, 0 unknown
  uint32_t exitprocess = 0;
  bool interrupted = false;
  int nextcheck = 0;   // position of the next interruption check
  int phasestart = 0;  // per-mille range of the running phase
  int phaseend = 0;

  bool inside(uint32_t offset) const { return offset < codesize; }
  bool insideaddress(uint32_t address) const { return address - codebase < codesize; }
  uint8_t type(uint32_t offset) const { return map[offset] & ANA_TYPEMASK; }
  bool confirmed(uint32_t offset) const { return (map[offset] & ANA_CONFIRMED) != 0; }
  bool hinted(uint32_t offset) const { return (map[offset] & ANA_HINTBIT) != 0; }
  bool relocstart(uint32_t offset) const { return (marks[offset] & MARK_RELOCSTART) != 0; }
  bool underreloc(uint32_t offset) const { return (marks[offset] & MARK_RELOCATED) != 0; }
  uint32_t length(uint32_t offset) const { return commands[offset] & CMD_LENGTHMASK; }
  uint8_t kind(uint32_t offset) const { return marks[offset] & MARK_KINDMASK; }
  uint32_t dword(uint32_t offset) const;  // the copy's dword at the offset, 0 where it does not fit
  void pushseed(uint32_t offset) {
    if (seeds.size() < ANALYSIS_WORKLIST) seeds.push_back(offset);
  }
  static constexpr uint8_t ANA_HINTBIT = ANALYSIS_HINTBIT;
};

// Marks an item of `size` bytes at the offset: the start byte, then continuation bytes. Nothing when it does not fit.
void Markitem(Analysisrun& run, uint32_t offset, uint8_t start, uint32_t size, uint8_t continuation);
// Marks text pieces of at most 16 bytes over [offset, offset + size), each with the start byte, then continuation.
void Marktext(Analysisrun& run, uint32_t offset, uint32_t size, uint8_t start, uint8_t continuation);

// Called by the phases with their position: at each check point looks for Space or Esc and shows the progress.
// True when the user interrupted the analysis.
bool Checkprogress(Analysisrun& run, uint32_t position);
void Startphase(Analysisrun& run, int start, int end);
// The progress bar at `permille`, with the text that offers the interruption.
void Showprogress(const Module& module, int permille);

// The commands that open a stack frame, at bytes that are there: ENTER with a frame of whole stack slots and no
// nesting (four bytes), and MOV EBP,ESP in its usual encoding or, with `bothforms`, in the other too (two bytes).
bool Isenter(const uint8_t* bytes);
bool Ismovebpesp(const uint8_t* bytes, bool bothforms);
// PUSH EBP and MOV EBP,ESP, or ENTER, at the offset: how a procedure usually begins.
bool Hasprologue(const Analysisrun& run, uint32_t offset);
