// How rows of the engine's list windows read, apart from the windows that show them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// What the Active column of the Breakpoints window needs to know of one breakpoint.
struct Breakpointfacts {
  bool recorded = false;        // the breakpoint table holds it
  uint32_t type = 0;            // Bptype bits
  uint32_t passcount = 0;
  std::string_view condition;   // NAMETYPE_BPCONDITION, empty without one
  std::string_view log;         // NAMETYPE_BPLOG: a mode byte, then the expression; empty when not logging
  std::string_view explanation; // NAMETYPE_BPEXPLANATION
};

// The Active column: "Always", "When EAX==5", "Disabled, inactive condition EAX==5", "Log ..." and the like. Returns
// the length written.
int Breakpointstatetext(std::span<char> text, const Breakpointfacts& facts);

// Marks a cell that shows a code address for the breakpoint there: an active INT3 breakpoint gives the highlighted
// background, and one with a condition, a log expression or plug-in commands also draws the cell selected and, with
// `withcondition`, appends a blank and its condition (or its explanation). Returns the text's new length.
int Markbreakpointcell(std::span<char> text, int length, int* flags, uint32_t address, bool withcondition);

// The access text of a page protection (low byte), padded as the memory map shows it: "R  ", "RWE", ...
std::string_view Accesstext(uint32_t protection);

// The Contains column of the memory map: the contents words of the block's type ("code,imports"), then " of " and
// the owner thread's name for a stack or a thread data block. Returns the length written.
int Memorycontainstext(std::span<char> text, uint32_t type, std::string_view threadname);

struct Itemheader;
// The sort callback of the heap table: criterion 1 size (larger first), 2 heap id; ties and other criteria by
// address.
int Compareheapblocks(const Itemheader* first, const Itemheader* second, int criterion);

struct Binarystring;
// The offset of the first match of a binary string with undefined nibbles in `bytes`, or -1. An empty string
// matches nothing.
int64_t Findmaskedstring(std::span<const uint8_t> bytes, const Binarystring& string);
