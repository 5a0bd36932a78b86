// The call stack of a thread as a list, without the window.
#pragma once

#include <cstdint>

// Empties gCallstack and fills it for the thread (frame lines, and argument lines while they are shown).
void Listcallstack(uint32_t threadid);
