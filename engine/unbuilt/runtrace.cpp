// Declared services of the run trace and the profile, not built yet. Each reports failure as its declaration says,
// so that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/session/awaited.h"

void Deleteruntrace() {}
void Clearprofile() {}
int Compareprofileitems(const Itemheader*, const Itemheader*, int) { return 0; }
void Scrollruntracewindow(int) {}
