#include <windows.h>

#include "analysis/objects/host.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/scanstate.h"
#include "karveth/table.h"

void Checkscaninterrupt() {
  MSG message;
  while (gScanwindow && PeekMessageA(&message, gScanwindow, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    if (message.wParam == VK_SPACE || message.wParam == VK_ESCAPE) gScaninterrupt = true;
}

void Announcescannednames() {
  Broadcast(TWM_BPCHANGED, 0, 0);
  Broadcast(TWM_REDRAW, 0, 0);
}
