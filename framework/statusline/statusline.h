// The status line's state and its painting, which the frame and the main loop drive. The services that write to it
// are in karveth/messages.h.
#pragma once

#include "karveth/messages.h"

extern char gPausemessage[TEXTLEN];  // the logged text of the last Eventmessage: the reason of the last pause
extern uint32_t gFlashexpiry;        // tick count at which the flash ends, 0 none
extern uint32_t gHintexpiry;         // tick count at which the hint ends, 0 none

// Shows a toolbar hint for HINTTIME ms, or clears it (NULL). Ignored while a flash or a progress bar is shown.
void Showhint(const char* format, ...) KARVETH_PRINTF(1, 2);
// Ends the flash and the hint and repaints the message area.
void Clearflash();
// Invalidates the message area, repainting it at once when `now` is set.
void Redrawstatusmessage(int now);

#ifdef _WIN32
// The run-status indicator's text; sets the context's text and background colours to go with it.
const char* Getstatustext(HDC dc);
// Paints the status strip along the bottom of the frame's client area.
void Paintstatusline(HDC dc, const RECT& client);
// Paints the run-status indicator into a field (of the status line or the toolbar).
void Paintindicator(HDC dc, const RECT& field);
// Height of the status strip in pixels: a line of the status font and its frame.
int Statusstripheight();
#endif

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
// As Message, for debug events: the logged part is also kept as the reason of the last pause. The logged text is
// never used as a format, so debuggee texts with '%' in them are logged as they are.
void Eventmessage(uint32_t address, const char* format, ...) KARVETH_PRINTF(2, 3);
KARVETH_END
