// The final shutdown, after the main loop has ended: close the debuggee, write the settings, release everything.
#pragma once

void Shutdown();
