#include "codec/disasm/options.h"

int gWindowsnt = 1;
