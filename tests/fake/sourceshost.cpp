#include "analysis/sources/host.h"
#include "framework/dialogs/textsearch.h"

// The options of the "Find text" dialog, whose owner is a window.
int gSrcsearchignorecase = 1;
int gSrcsearchentirescope = 0;
int gSrcsearchwholewords = 0;
int gSrcsearchinselection = 0;

void Sourcecachecleared() {}
