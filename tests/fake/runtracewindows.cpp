// The Run trace and Profile windows natively: there are none to repaint.
#include "engine/runtrace/profile.h"
#include "engine/runtrace/record.h"

void Redrawruntracewindow() {}
void Redrawprofilewindow() {}
