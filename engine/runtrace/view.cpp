#include "engine/runtrace/view.h"

#include <algorithm>
#include <cstdint>

#include "karveth/table.h"

namespace {

constexpr int kThumbrange = 0x4000;

int Muldiv(int value, int numerator, int denominator) {
  return static_cast<int>(int64_t(value) * numerator / denominator);
}

}  // namespace

int Runtracethumb(const Runtraceview& view, int steps, int visible) {
  const int last = steps - 1;
  if (last < visible) return 0;
  return Muldiv(last - view.topback, kThumbrange, last - visible + 1);
}

int Scrollruntraceview(Runtraceview& view, int steps, int visible, int rows, int thumb) {
  const int last = std::max(steps - 1, 0);
  int top =
      thumb >= 0 ? last - Muldiv(last - visible + 1, thumb, kThumbrange) : std::max(view.topback - rows, visible - 1);
  top = std::clamp(top, 0, last);
  if (top == view.topback && (rows != 0 || thumb >= 0)) return -1;
  view.topback = top;
  return Runtracethumb(view, steps, visible);
}

int Moveruntraceselection(Runtraceview& view, int steps, int visible, int rows) {
  const int last = std::max(steps - 1, 0);
  if (rows == TWM_MOVEFIRST)
    view.selectedback = last;
  else if (rows == TWM_MOVELAST)
    view.selectedback = 0;
  else
    view.selectedback = std::clamp(view.selectedback - rows, 0, last);
  if (view.selectedback > view.topback) view.topback = view.selectedback;
  if (view.selectedback < view.topback - visible + 1) view.topback = std::min(view.selectedback + visible - 1, last);
  return Runtracethumb(view, steps, visible);
}

void Pageruntraceview(Runtraceview& view, int steps, int visible, int rows) {
  const int last = std::max(steps - 1, 0);
  view.topback = std::clamp(view.topback + rows, std::min(visible - 1, last), last);
  view.selectedback = std::clamp(view.selectedback + rows, 0, last);
}

bool Showruntraceback(Runtraceview& view, int steps, int visible, int back) {
  const Runtraceview before = view;
  const int last = std::max(steps - 1, 0);
  view.selectedback = std::clamp(back, 0, last);
  const int selected = view.selectedback;
  if (selected == view.topback + 1)
    view.topback = selected;
  else if (selected > view.topback)
    view.topback = selected + visible / 2;
  else if (selected == view.topback - visible)
    view.topback--;
  else if (selected < view.topback - visible)
    view.topback = selected + visible / 2;
  view.topback = std::clamp(view.topback, 0, last);
  return view.topback != before.topback || view.selectedback != before.selectedback;
}
