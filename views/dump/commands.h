// What the dump commands do to the bytes and the layout of a dump, apart from the window that offers them. Writes go
// to the file copy of a file dump, else to the debuggee, and never past the end of the dump's block.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "karveth/dump.h"

// The selection that commands work on: the dump's selection when it is non-empty and inside the block, else the
// empty range at base.
struct Dumprange {
  uint32_t start;
  uint32_t end;
  uint32_t length() const { return end - start; }
  bool empty() const { return start == end; }
};
Dumprange Dumpselection(const Dumpdescriptor& dump);

// Reads `length` bytes of the dump's data at `address`: from the file copy, else from the debuggee as the user sees
// it. False unless all were read.
bool Readdumpbytes(const Dumpdescriptor& dump, uint32_t address, uint8_t* bytes, uint32_t length);
// Writes bytes at `address`, cut at the end of the block; memory in pieces of at most a page, clearing the analysis
// of what changed. Returns the bytes written.
uint32_t Writedumpbytes(Dumpdescriptor& dump, uint32_t address, std::span<const uint8_t> bytes);

// Before a change written into a CPU pane's block: makes the block's backup when it has none, so that what the user
// changes can be listed and undone.
void Ensuredumpbackup(Dumpdescriptor& dump);
// True when a backup exists and some selected byte differs from it.
bool Selectiondiffers(const Dumpdescriptor& dump);
// Writes the backup's bytes of the selection back. True when something was written.
bool Restoreselection(Dumpdescriptor& dump);
// Fills the selection with one byte value. True when something was written.
bool Fillselection(Dumpdescriptor& dump, uint8_t value);
// The bytes of a text of hexadecimal pairs: other characters are skipped, also between the digits of a pair, and a
// final single digit is dropped.
std::vector<uint8_t> Parsehexpairs(std::string_view text);
// Writes the bytes of a hexadecimal text at the selection start, at most as many as the selection holds.
bool Pastehexpairs(Dumpdescriptor& dump, std::string_view text);
// Writes an edited string at the selection start, cut at the end of the block.
uint32_t Writeeditedbytes(Dumpdescriptor& dump, std::span<const uint8_t> bytes);

// The title of a stand-alone memory dump: the name (or "Dump"), the module and section of the block, the range.
Text Memorydumptitle(const char* name, uint32_t base, uint32_t size);

// Column 2's title click: hex with ASCII and hex with UNICODE exchange their text kind, and so do the address kinds
// with ASCII and with UNICODE. False for the other kinds.
bool Exchangetextkind(Dumpdescriptor& dump);
// Column 3's title click in a disassembly: the next comment mode (`requested` 1 source, 2 profile, 0 the next one).
int Nextcommentmode(const Dumpdescriptor& dump, int requested);
const char* Commentmodetitle(int mode);
