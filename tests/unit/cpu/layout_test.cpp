// The CPU window's splitters.
#include "views/cpu/layout.h"
#include "tests/unit/check.h"

namespace {
constexpr Panesizes kSizes{8, 14, 17};
constexpr int kInfoline = 14;
}  // namespace

TEST_CASE("a first start lays the panes out by the default font") {
  Cpulayout layout{};
  Defaultcpulayout(layout, kSizes);
  CHECK(layout.asmregs[0] == 500);
  CHECK(layout.upperlower[0] == 313);
  const int w = Defaultcpuwidth(layout, kSizes);
  const int h = Defaultcpuheight(layout, kSizes);
  const auto panes = Fitcpulayout(layout, w, h, false, kInfoline);
  CHECK(panes[PANE_DISASM].x == 2);
  CHECK(panes[PANE_DISASM].width == 497);
  CHECK(panes[PANE_REGISTERS].x == 501);
  CHECK(panes[PANE_REGISTERS].x + panes[PANE_REGISTERS].width == w - 2);
  CHECK(panes[PANE_STACK].y + panes[PANE_STACK].height == h - 2);
  CHECK(panes[PANE_INFO].y == layout.asminfo[0] + 1);
}

TEST_CASE("splitters keep their distance from the centre, and a first maximising derives its own layout") {
  Cpulayout layout{};
  Defaultcpulayout(layout, kSizes);
  Fitcpulayout(layout, 800, 600, false, kInfoline);
  Fitcpulayout(layout, 900, 700, false, kInfoline);
  CHECK(layout.asmregs[0] == 550);
  CHECK(layout.upperlower[0] == 363);
  Fitcpulayout(layout, 1200, 900, true, kInfoline);
  CHECK(layout.asmregs[1] == 900);
  CHECK(layout.upperlower[1] == 600);
  CHECK(layout.asminfo[1] == 600 - 4 * kInfoline - 2);
  CHECK(layout.dumpstack[1] == 800);
  Fitcpulayout(layout, 900, 700, false, kInfoline);  // restored: the normal splits are untouched
  CHECK(layout.asmregs[0] == 550);
}

TEST_CASE("the mouse finds each splitter, also the dump/stack one left of the upper split") {
  Cpulayout layout{};
  Defaultcpulayout(layout, kSizes);
  Fitcpulayout(layout, 800, 600, false, kInfoline);
  const int V = layout.asmregs[0], H = layout.upperlower[0], I = layout.asminfo[0], S = layout.dumpstack[0];
  int offset = 99;
  CHECK(Hitcpusplitter(layout, 800, 600, false, 10, H - 1, &offset) == SPLITDRAG_UPPERLOWER);
  CHECK(offset == -1);
  CHECK(Hitcpusplitter(layout, 800, 600, false, V, 10, &offset) == SPLITDRAG_ASMREGS);
  CHECK(Hitcpusplitter(layout, 800, 600, false, 10, I, &offset) == SPLITDRAG_ASMINFO);
  CHECK(Hitcpusplitter(layout, 800, 600, false, S - 1, H + 20, &offset) == SPLITDRAG_DUMPSTACK);
  CHECK(Hitcpusplitter(layout, 800, 600, false, 100, 100, &offset) == SPLITDRAG_NONE);
  CHECK(Hitcpusplitter(layout, 800, 600, false, 800, 100, &offset) == -1);
}

TEST_CASE("dragging the upper split takes the information pane along, never taller than four lines") {
  Cpulayout layout{};
  Defaultcpulayout(layout, kSizes);
  Fitcpulayout(layout, 800, 600, false, kInfoline);
  layout.asminfo[0] = 100;  // a tall information pane
  Dragcpusplitter(layout, SPLITDRAG_UPPERLOWER, 0, 800, 600, false, kInfoline, 0, 400);
  CHECK(layout.upperlower[0] == 400);
  CHECK(layout.asminfo[0] == 400 - 4 * kInfoline - 2);
  Dragcpusplitter(layout, SPLITDRAG_ASMINFO, 0, 800, 600, false, kInfoline, 0, 399);
  CHECK(layout.asminfo[0] == 397);  // no closer than 3 pixels to the upper split
  Dragcpusplitter(layout, SPLITDRAG_UPPERLOWER, 0, 800, 600, false, kInfoline, 0, 2000);
  CHECK(layout.upperlower[0] == 594);
}
