// What the information pane says of the command selected in the disassembler: its operands' values, the jumps and
// local calls that lead to it, and where it is. Text only; the pane draws and routes.
#pragma once

#include <cstdint>
#include <span>

#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/modules.h"

enum : int {
  INFO_LINES = 4,
  INFO_SOURCELINE = 3,
  INFO_MAXSOURCES = 16,  // jump sources that the menu offers one by one
};

// The number of operand texts before the first empty one.
int Infooperandcount(const Disasmresult& result);
// The operand slot that a line shows, -1 for the jump-source and source lines.
int Infooperandslot(const Disasmresult& result, int line);
// The line that shows the jump sources, -1 when there is no room for it.
int Infojumpline(const Disasmresult& result);

// The references of a module's analysis that lead to an address.
struct Jumpsources {
  std::span<const Jumpreference> references;  // all with the destination, sorted by source
  const Module* module = nullptr;
  int calls = 0;
  int jumps = 0;
  uint32_t Source(size_t index) const { return module->codebase + references[index].source; }
};
Jumpsources Findjumpsources(uint32_t destination);
// "Jumps from A, B" and the like; returns the length, 0 without sources. `text` has TEXTLEN characters.
int Formatjumpsources(const Jumpsources& sources, char* text);
// The name of a source as the line and the menu show it.
int Formatsourcename(const Jumpsources& sources, uint32_t source, char* text, int length);
// A menu item for source `index`: "CALL from ", "JMP [ ] from " (switch tables) or the source's mnemonic and " from "
// (`unreadable` and " from " when the source cannot be read), then the source's name. `text` has TEXTLEN characters.
int Formatsourceitem(const Jumpsources& sources, size_t index, const char* unreadable, char* text);
// Where the command lies: "main.c:12.  text of the line" when debug information has a line record for the address
// (its text when the source file can be read), else module.label+offset. `text` has TEXTLEN characters.
int Formatsourceline(uint32_t address, char* text);
