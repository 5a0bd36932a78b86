// What the Run trace window offers the profile beside the services of karveth/runtrace.h.
#pragma once

// Selects the step `back` in the Run trace window and, with "Synchronize CPU and Run trace", shows it in the CPU
// window.
void Showruntracestep(int back);
// The last column shows the modified registers (nonzero) or the comments.
void Setruntracecolumn(int showregisters);
