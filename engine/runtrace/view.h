// How the Run trace window's view moves: its top row and selection are counted in steps back from the newest, so
// that the view stays on the same steps while new ones arrive. Nothing here calls Windows.
#pragma once

#include "engine/runtrace/record.h"

// The thumb of the view on the 0..0x4000 scale, 0 when every step fits.
int Runtracethumb(const Runtraceview& view, int steps, int visible);
// Scrolls the top by `rows` towards the newest, or to the thumb position `thumb` (>= 0). The thumb, or -1 when
// nothing moved.
int Scrollruntraceview(Runtraceview& view, int steps, int visible, int rows, int thumb);
// Moves the selection by `rows` towards the newest (or to TWM_MOVEFIRST, the oldest, or TWM_MOVELAST, the newest)
// and the top with it. The thumb.
int Moveruntraceselection(Runtraceview& view, int steps, int visible, int rows);
// Pages top and selection by `rows` towards the oldest (negative: the newest).
void Pageruntraceview(Runtraceview& view, int steps, int visible, int rows);
// Selects the step `back` and scrolls it into view. True when the view changed.
bool Showruntraceback(Runtraceview& view, int steps, int visible, int back);
