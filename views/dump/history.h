// The navigation history of the CPU dump pane: one program-wide list of places (display type, first line and
// selection) that Minus and Plus walk back and forth.
#pragma once

#include <cstdint>
#include <optional>

#include "karveth/dump.h"

struct Dumpplace {
  uint32_t type;  // display type without its view bits
  uint32_t firstaddr;
  uint32_t selstart;
  uint32_t selend;
};

enum { DUMPHISTORY_SIZE = 1024 };

// Empties the list.
void Cleardumphistory();
// Records the dump's place. A place at the same line and type as the one before only updates its selection; the
// places forward of the current position are dropped, and beyond DUMPHISTORY_SIZE the oldest one.
void Adddumphistory(Dumpdescriptor* dump);
// The place that Minus goes back to (recording the current one first when the list is at its end), or none.
std::optional<Dumpplace> Dumphistoryback(Dumpdescriptor& dump);
// The place that Plus goes forward to, or none.
std::optional<Dumpplace> Dumphistoryforward();
// Puts a dump at a recorded place: its type, its first line when the block holds it, and its selection, which
// becomes empty at the first line when the block does not hold it. False, changing nothing, when the place lies in
// no memory block.
bool Restoredumpplace(Dumpdescriptor& dump, const Dumpplace& place);
// The recorded places, oldest first, and the current position among them.
int Dumphistorycount();
int Dumphistoryposition();
std::optional<Dumpplace> Dumphistoryentry(int index);
