#include "framework/table/options.h"

HWND gTopmostchild;
