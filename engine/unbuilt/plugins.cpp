// Declared services of the plug-in manager and the code names, not built yet. Each reports failure as its declaration
// says, so that callers take their error path. A service leaves this file when it is built; the file goes when it is
// empty.

#include "engine/plugins/plugins.h"
#include "karveth/codenames.h"

const char* Findcodename(int, uint32_t) { return nullptr; }
int Pluginmenucommand(int, UINT, void*) { return 0; }
int Callpluginshortcut(int, int, int, int, int, void*) { return 0; }
void Addpluginmenuitems(HMENU, int, void*) {}
void Destroypluginpopupmenus() {}
void Callpluginreset() {}
int Callpluginpaused(int, int, struct Registers*, DEBUG_EVENT*) { return 0; }
