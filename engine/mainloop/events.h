// The main loop's side of debug events: polling while the debuggee runs, and acting on the handler's verdict.
#pragma once

#include <cstdint>

// Polls for one debug event with a zero timeout and handles it. True when the pass ended early, which skips the end
// of the pass.
bool Pollevent(uint32_t now);
