// Labels and imports by their text, for the expression evaluator, which looks up every symbol of an expression,
// and so every symbol of a breakpoint condition at every hit. The index is built on the first search after a change
// of labels or imports; without memory for it the searches read the entries one by one.
#pragma once

#include <cstdint>
#include <string_view>

void Invalidatetextindex();

// The type of the first label (by address, then type) in [start, end) whose whole text is `text`, with its address;
// 0 when there is none.
int Findlabeltext(std::string_view text, uint32_t start, uint32_t end, uint32_t& address);
// The lowest address in [start, end) of an import whose whole name (`wholename`) or whose function part is `text`;
// 0 when there is none.
uint32_t Findimporttext(std::string_view text, bool wholename, uint32_t start, uint32_t end);
