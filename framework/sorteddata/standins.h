// Stand-in declaration of the error box until the status line's header is in place. Remove when it lands.
#pragma once

#include "karveth/platform.h"

extern "C" void Error(const char* format, ...) KARVETH_PRINTF(1, 2);
