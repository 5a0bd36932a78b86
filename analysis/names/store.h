// The storage behind the name table, shared by the files of this topic: the sorted entries, the text pool, the
// quick-name buffer and the walk. Nothing outside analysis/names includes this; other subsystems use
// karveth/names.h and analysis/names/nametable.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/buffer.h"
#include "karveth/names.h"

enum {
  NAMES_INITIALENTRIES = 32768,
  NAMES_ENTRYGROWTHLIMIT = 10000000,  // the entry array doubles while it holds fewer
  NAMES_INITIALPOOL = 1048576,
  NAMES_POOLGROWTHLIMIT = 320000000,  // beyond this size the pool is compacted rather than doubled
  NAMES_DEADTEXTLIMIT = 4096,         // with more dead texts the pool is compacted rather than doubled
  NAMES_TEXTROOM = TEXTLEN,           // free pool bytes that every insertion makes sure of first
  NAMES_INITIALQUICK = 32768,
  NAMES_QUICKGROWTHLIMIT = 1000000,  // the quick buffer doubles while it holds fewer
  NAMES_MAXRUNS = 16,                // ascending runs of quick names merged without sorting them first
  NAMES_ROOMAFTERMERGE = 32768,      // free entries that a merge leaves
  NAMES_QUICKLOOKUPLIMIT = 2048,     // quick names that Findquickname reads back before it merges them
};

struct Namestore {
  bool created = false;
  Buffer<Nameentry> entries;  // sorted by Comparenameentries; its size is the capacity
  int32_t count = 0;
  Bytebuffer pool;  // terminated texts one after another; its size is the pool size
  uint32_t used = 0;
  int32_t deadtexts = 0;  // texts in the pool that no entry refers to any more
  bool fullreported = false;

  // Names waiting to be merged, in the order of their insertion, with a hash of their keys (slots hold an index + 1,
  // 0 is free) that finds the newest quick name of a key.
  Buffer<Nameentry> quick;  // empty while there is no quick buffer
  int32_t quickcount = 0;
  uint32_t quickhighest = 0;
  Buffer<int32_t> quickslots;

  // The walk of Findname and Findnextname.
  int32_t walkposition = -1;
  int32_t walktype = NAMETYPE_NONE;
};

extern Namestore gNames;

// A text as the table stores it: cut to TEXTLEN - 1 characters.
std::string_view Storabletext(const char* text);
// Whether a name of this type may be stored or looked up at this address.
bool Isvalidname(uint32_t address, int type);
bool Islabeltype(int type);

std::string_view Textat(uint32_t offset);
// Copies a stored text with its terminator into a TEXTLEN buffer (nothing for NULL) and returns its length.
int Copystoredtext(uint32_t offset, char* buffer);

// The position at which (address, type) is or would be stored.
int32_t Findnameposition(uint32_t address, int type);
bool Isnameat(int32_t position, uint32_t address, int type);

// Makes sure of NAMES_TEXTROOM free pool bytes, compacting or doubling the pool as the dead texts say. Fails when
// the room could not be had; what is stored stays as it was.
bool Makepoolroom();
// Doubles the pool, keeping every offset. Fails when the memory could not be had.
bool Doublepool();
// Appends a text with its terminator, where the caller knows that it fits, and returns its offset.
uint32_t Appendtext(std::string_view text);

// Stores a name that is already in its final form; an empty text deletes. 0, or -1 when the table is full.
int Storename(uint32_t address, int type, std::string_view text);
// The readable form of a name when it is of a type that is demangled and the option asks for it, else the name.
std::string_view Demangledform(const char* text, int type, char (&buffer)[TEXTLEN]);

void Clearwalk();
void Reportfull();

// What the lookup indexes hear of changes, so that they stay in step with the entries.
void Nameadded(uint32_t address, int type, std::string_view text);
void Nameremoved(uint32_t address, int type, std::string_view text);
void Nametextchanged(uint32_t address, int type, std::string_view oldtext, std::string_view newtext);
// The entries of the type (every type for NAMETYPE_ANY) in [start, end) went; each label among them was reported
// with Labelremoved before.
void Namesremoved(uint32_t start, uint32_t end, int type);
void Labelremoved(uint32_t address, int type, std::string_view text);
void Namesmerged(int type);
void Allnameschanged();
