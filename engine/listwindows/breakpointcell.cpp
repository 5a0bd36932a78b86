// The breakpoint mark of a cell that shows a code address. Kept apart from the other row texts, which need nothing of
// the breakpoints.
#include <algorithm>

#include "base/text.h"
#include "engine/listwindows/rowtexts.h"
#include "karveth/breakpoints.h"
#include "karveth/names.h"
#include "karveth/table.h"

int Markbreakpointcell(std::span<char> text, int length, int* flags, uint32_t address, bool withcondition) {
  const uint32_t type = Getbreakpointtype(address);
  if (type == BPTYPE_NONE || (type & BPTYPE_ACTIVE) == 0) return length;
  *flags |= DRAWFLAG_HILITEBK;
  char condition[TEXTLEN] = {};
  char scratch[TEXTLEN];
  const bool hascondition = Findname(address, NAMETYPE_BPCONDITION, condition) > 0;
  if (!hascondition && Findname(address, NAMETYPE_BPLOG, scratch) <= 0 &&
      Findname(address, NAMETYPE_BPCOMMANDS, scratch) <= 0)
    return length;
  *flags |= DRAWFLAG_SELECTED;
  if (!withcondition) return length;
  if (!hascondition) Findname(address, NAMETYPE_BPEXPLANATION, condition);
  const size_t kept = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), text.size() - 1);
  return static_cast<int>(kept) + std::max(Formattext(text.subspan(kept), " %s", condition), 0);
}
