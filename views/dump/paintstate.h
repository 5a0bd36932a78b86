// What the line formatter prepared for the current paint and the line it is formatting, shared by the files that
// draw the columns of the different kinds. Painting runs on one thread and formats its rows in order, so one set
// serves the whole program.
#pragma once

#include <cstdint>
#include <vector>

#include "base/buffer.h"
#include "base/flags.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/modules.h"
#include "karveth/threads.h"

inline constexpr uint32_t DUMPLINE_COMMANDBYTES = 16;  // bytes a disassembly or structure line reads at most
inline constexpr int DUMPLINE_MAXSCHEME = 4;           // syntax highlighting schemes 1 .. 4

// The jump path of a disassembly paint.
typedef enum Jumppathkind {
  JUMPPATH_NOTTAKEN = 0,  // a conditional jump that will not be taken
  JUMPPATH_TAKEN = 1,     // a jump that will be taken, or a pointer to code
  JUMPPATH_SOURCES = 2,   // the jumps that lead to the selected command
} Jumppathkind;

struct Jumppath {
  int kind = JUMPPATH_TAKEN;
  uint32_t from = 0;         // source, or the top of the range of the sources
  uint32_t to = 0;           // destination, or the bottom of that range; both 0: no path
  uint32_t destination = 0;  // JUMPPATH_SOURCES: the selected command
  bool exists() const { return from != 0 || to != 0; }
};

// What the address kinds prepare once per paint: the frame walk, the SEH chain and the current call's arguments.
struct Stackstate {
  uint32_t framestart = 0;    // the saved-EBP slot of the current frame
  uint32_t frameend = 0;      // the slot of the next frame
  uint32_t framelimit = 0;    // EBP while the current procedure's own frame is set up, else 0
  bool threaddata = false;    // the block is a thread data block
  std::vector<uint32_t> seh;  // the SEH records from the first one not entirely above the view, in chain order
  bool sehtoolong = false;    // the chain did not end within its limit
  bool sehflashed = false;
  Calldecode call{};
};

struct Paintstate {
  Bytebuffer cache;
  uint32_t start = 0;   // first address read
  uint32_t length = 0;  // bytes read
  uint32_t line = 0;    // address of the current line
  uint32_t next = 0;    // where the line after it starts
  int lastrow = -1;
  Disasmresult result{};            // of the current line, in the walked kinds
  const uint8_t* decode = nullptr;  // analysis bytes of the range, or NULL
  Module* module = nullptr;         // of the range, for a disassembly with a thread
  const Fixup* fixup = nullptr;     // moves forward only during a paint
  Thread* thread = nullptr;
  int highlighting = 0;
  Jumppath path;
  Stackstate stack;
  // How often the run trace executed each byte of the range, in the profile comment mode; empty otherwise.
  std::vector<uint32_t> profile;
};
extern Paintstate gPaint;

inline bool Isfiledump(const Dumpdescriptor& d) { return d.filecopy != nullptr; }
inline bool Showsbackup(const Dumpdescriptor& d) { return Hasflag(d.dumptype, DUMPTYPE_BACKUP) && d.backup; }
inline bool Inblock(const Dumpdescriptor& d, uint32_t address) {
  return address >= d.base && address - d.base < d.size;
}
inline bool Incache(uint32_t address) { return address >= gPaint.start && address - gPaint.start < gPaint.length; }
inline uint8_t Cached(uint32_t address) { return gPaint.cache[address - gPaint.start]; }
// True when a backup exists and the byte there differs from it; bytes beyond the range never differ.
inline bool Changed(const Dumpdescriptor& d, uint32_t address) {
  return d.backup && Incache(address) && Inblock(d, address) && d.backup[address - d.base] != Cached(address);
}
// The analysis byte of an address of the range, 0 without a map.
inline uint8_t Analysisbyte(uint32_t address) {
  return gPaint.decode && Incache(address) ? gPaint.decode[address - gPaint.start] : 0;
}
// True when the current line is selected (the walked kinds: its command or item overlaps the selection).
inline bool Walkedlineselected(const Dumpdescriptor& d) { return d.selstart < gPaint.next && gPaint.line < d.selend; }
// Whether a byte lies in a relocation fixup inside the block; the fixup pointer moves forward only.
bool Dumpbyteinfixup(const Dumpdescriptor& d, uint32_t address);

// Prepares the frame walk, the SEH chain and the call arguments of a paint of an address kind.
void Preparestack(const Dumpdescriptor& d);
// The value and comment columns of the address kinds.
int Drawstackvalue(const Dumpdescriptor& d, char* text, char* mask, int* flags);
int Drawstackcomment(const Dumpdescriptor& d, char* text, char* mask, int* flags);

// Prepares the jump path of a disassembly paint.
void Preparejumppath(const Dumpdescriptor& d);
// The three columns of a disassembly line; column 1 also of a structure dump.
int Drawdisasmhex(const Dumpdescriptor& d, char* text, char* mask, int* flags);
int Drawdisasmcommand(const Dumpdescriptor& d, char* text, char* mask, int* flags);
int Drawdisasmcomment(const Dumpdescriptor& d, char* text, char* mask, int* flags);
