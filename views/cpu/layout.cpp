#include "views/cpu/layout.h"

#include <algorithm>

namespace {

// Clamps as the layout does: first the upper bound, then the lower, so that a tiny client keeps the lower bound.
int Clampsplit(int value, int lowest, int highest) { return std::max(std::min(value, highest), lowest); }

}  // namespace

void Defaultcpulayout(Cpulayout& layout, const Panesizes& sizes) {
  const int cw = sizes.charwidth;
  const int lh = sizes.lineheight;
  const int vs = sizes.scrollbarwidth;
  layout.asmregs[0] = vs + 60 * cw + 3;
  layout.dumpstack[0] = vs + 42 * cw + 2;
  layout.asminfo[0] = 18 * lh + 3;
  layout.upperlower[0] = 22 * lh + 5;
  layout.asmregs[1] = layout.dumpstack[1] = layout.asminfo[1] = layout.upperlower[1] = 0;
}

int Defaultcpuwidth(const Cpulayout& layout, const Panesizes& sizes) {
  return layout.dumpstack[0] + 36 * sizes.charwidth + sizes.scrollbarwidth + 2;
}

int Defaultcpuheight(const Cpulayout& layout, const Panesizes& sizes) {
  return layout.upperlower[0] + 14 * sizes.lineheight + 4;
}

std::array<Panerect, PANE_COUNT> Fitcpulayout(Cpulayout& layout, int w, int h, bool maximised, int infoline) {
  const int z = maximised ? 1 : 0;
  const int hw = w / 2;
  const int hh = h / 2;
  if (layout.halfwidth[z] == 0) {
    layout.halfwidth[z] = hw;
    layout.halfheight[z] = hh;
  }
  if (maximised && layout.asmregs[1] == 0) {
    layout.asmregs[1] = 3 * w / 4;
    layout.upperlower[1] = 2 * h / 3;
    layout.asminfo[1] = layout.upperlower[1] - 4 * infoline - 2;
    layout.dumpstack[1] = 2 * w / 3;
  }
  int& V = layout.asmregs[z];
  int& S = layout.dumpstack[z];
  int& H = layout.upperlower[z];
  int& I = layout.asminfo[z];
  // The splitters keep their distance from the centre.
  V += hw - layout.halfwidth[z];
  S += hw - layout.halfwidth[z];
  H += hh - layout.halfheight[z];
  I += hh - layout.halfheight[z];
  layout.halfwidth[z] = hw;
  layout.halfheight[z] = hh;
  V = Clampsplit(V, 6, w - 6);
  S = Clampsplit(S, 6, w - 6);
  H = Clampsplit(H, 12, h - 6);
  I = Clampsplit(I, 6, h - 12);
  std::array<Panerect, PANE_COUNT> panes{};
  panes[PANE_DISASM] = {2, 2, V - 3, I - 3};
  panes[PANE_INFO] = {2, I + 1, V - 3, H - I - 2};
  panes[PANE_REGISTERS] = {V + 1, 2, w - V - 3, H - 3};
  panes[PANE_DUMP] = {2, H + 1, S - 3, h - H - 3};
  panes[PANE_STACK] = {S + 1, H + 1, w - S - 3, h - H - 3};
  for (Panerect& pane : panes) {
    pane.width = std::max(pane.width, 0);
    pane.height = std::max(pane.height, 0);
  }
  return panes;
}

int Hitcpusplitter(const Cpulayout& layout, int w, int h, bool maximised, int x, int y, int* offset) {
  const int z = maximised ? 1 : 0;
  const int V = layout.asmregs[z], S = layout.dumpstack[z], H = layout.upperlower[z], I = layout.asminfo[z];
  if (x < 0 || y < 0 || x >= w || y >= h) return -1;
  auto hit = [&](int drag, int coordinate, int split) {
    *offset = coordinate - split;
    return drag;
  };
  if (y == H - 1 || y == H) return hit(SPLITDRAG_UPPERLOWER, y, H);
  if (y < H && (x == V - 1 || x == V)) return hit(SPLITDRAG_ASMREGS, x, V);
  if (y < H && x < V && (y == I - 1 || y == I)) return hit(SPLITDRAG_ASMINFO, y, I);
  if (y >= H && (x == S - 1 || x == S)) return hit(SPLITDRAG_DUMPSTACK, x, S);
  return SPLITDRAG_NONE;
}

void Dragcpusplitter(Cpulayout& layout, int drag, int offset, int w, int h, bool maximised, int infoline, int x,
                     int y) {
  const int z = maximised ? 1 : 0;
  int& V = layout.asmregs[z];
  int& S = layout.dumpstack[z];
  int& H = layout.upperlower[z];
  int& I = layout.asminfo[z];
  const int tallestinfo = 4 * infoline + 2;  // the information pane never grows beyond four lines
  switch (drag) {
    case SPLITDRAG_UPPERLOWER: {
      const int keep = I - H;
      H = std::max(std::min(y - offset, h - 6), 12);
      I = std::max(std::max(H + keep, 3), H - tallestinfo);
      break;
    }
    case SPLITDRAG_ASMREGS: V = Clampsplit(x - offset, 6, w - 6); break;
    case SPLITDRAG_ASMINFO: I = std::min(std::max(std::max(y - offset, 3), H - tallestinfo), H - 3); break;
    case SPLITDRAG_DUMPSTACK: S = Clampsplit(x - offset, 6, w - 6); break;
    default: break;
  }
}
