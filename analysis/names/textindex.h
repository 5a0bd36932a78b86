// Labels and imports by their text, for the expression evaluator, which looks up every symbol of an expression,
// and so every symbol of a breakpoint condition at every hit. The index follows single changes of labels; a merge
// that brings labels drops it, and the next search builds it again. Without memory for it the searches read the
// entries one by one.
#pragma once

#include <cstdint>
#include <string_view>

void Invalidatetextindex();
// A label-class name came or went (a new text of a name is the one going and the other coming).
void Textindexadd(uint32_t address, int type, std::string_view text);
void Textindexremove(uint32_t address, int type, std::string_view text);

// The type of the first label (by address, then type) in [start, end) whose whole text is `text`, with its address;
// 0 when there is none.
int Findlabeltext(std::string_view text, uint32_t start, uint32_t end, uint32_t& address);
// The lowest address in [start, end) of an import whose whole name (`wholename`) or whose function part is `text`;
// 0 when there is none.
uint32_t Findimporttext(std::string_view text, bool wholename, uint32_t start, uint32_t end);
