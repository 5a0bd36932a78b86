#include "analysis/listcommands/listcommands.h"

#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/table.h"

namespace {

constexpr int kBreakpointtexts[] = {NAMETYPE_BPCONDITION, NAMETYPE_BPEXPLANATION, NAMETYPE_BPLOG, NAMETYPE_BPCOMMANDS};
constexpr int kPauseandlognothing = 1;  // the dialog's answer for a breakpoint that neither pauses nor logs

void Deletetexts(uint32_t address) {
  for (const int type : kBreakpointtexts) Deletenamerange(address, address + 1, type);
}

void Report(bool removal, int count, const char* nonetext) {
  if (removal) {
    if (count == 0) Infoline("No breakpoints to remove");
    else if (count == 1) Infoline("1 breakpoint removed");
    else Infoline("%i breakpoints removed", count);
  } else {
    if (count == 0) Infoline("%s", nonetext);
    else if (count == 1) Infoline("1 breakpoint set");
    else Infoline("%i breakpoints set", count);
  }
}

}  // namespace

Breakeverywherecount Applyeverywhere(std::span<const uint32_t> addresses, Breakeverywhere command, int font,
                                     POINT point) {
  bool removal = command == Breakeverywhere::remove;
  bool asked = false;
  uint32_t passcount = 0;
  char texts[4][TEXTLEN] = {};
  int set = 0;
  int removed = 0;
  for (const uint32_t address : addresses) {
    if (removal) {
      if (Getbreakpointtype(address) == BPTYPE_NONE) continue;
      Deletebreakpoints(address, address + 1, 1);
      ++removed;
      continue;
    }
    if (command == Breakeverywhere::set) {
      Setbreakpointext(address, BPTYPE_ACTIVE | BPTYPE_PASSCOUNT, 0, 0);
      Deletetexts(address);
      ++set;
      continue;
    }
    if (!asked) {
      asked = true;
      const int answer = Editcondbreakxy(address, &passcount, 0, font, point.x, point.y);
      if (answer < 0) break;
      if (answer == kPauseandlognothing) {
        Deletebreakpoints(address, address + 1, 1);
        ++removed;
        removal = true;
        continue;
      }
      for (int t = 0; t < 4; ++t) {
        texts[t][0] = '\0';
        Findname(address, kBreakpointtexts[t], texts[t]);
      }
    }
    for (int t = 0; t < 4; ++t) Insertname(address, kBreakpointtexts[t], texts[t]);
    if (Setbreakpointext(address, BPTYPE_ACTIVE | BPTYPE_KEEPNAMES | BPTYPE_PASSCOUNT, 0, passcount) != 0)
      Deletetexts(address);
    else
      ++set;
  }
  return {removal, removal ? removed : set};
}

void Breakeverywhereat(std::span<const uint32_t> addresses, Breakeverywhere command, const char* nonetext, int font,
                       POINT point) {
  {
    const Waitcursor wait;
    Infoline("%s", "");
    const Breakeverywherecount done = Applyeverywhere(addresses, command, font, point);
    Report(done.removal, done.count, nonetext);
  }
  Broadcast(TWM_REDRAW, 0, 0);
}
