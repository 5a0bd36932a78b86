// Small helpers of the debug-event handler's messages.
#pragma once

#include <cstdint>

#include "base/text.h"

// The decoded form of an address ("module.label", else its hexadecimal value).
Text Addresstext(uint32_t address);
// Writes a text built from the debuggee's data or from names as the event message: shown and logged, the part after
// a '$' only shown. The text is never used as a format.
void Eventtext(uint32_t address, std::string_view text);
// As Eventtext, but every character is kept in the log and the status line, '$' included.
void Literaleventtext(uint32_t address, std::string_view text);
// Repaints a table window that is open.
void Repaintwindow(HWND window);
