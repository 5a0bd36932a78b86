// The plug-in manager: loads the plug-in DLLs at start-up and calls their callbacks at the fixed points of a session.
// The windows that offer plug-in menus and keys call Addpluginmenuitems, Pluginmenucommand and Callpluginshortcut
// with their origin code and selected item.
#pragma once

#include <cstdio>

#include "karveth/plugin.h"

extern Pluginslot gPlugins[PLUGIN_MAXCOUNT];
extern int gPlugincount;
// The user-data file being written while the plug-ins' save callbacks run, else NULL.
extern FILE* gUddfile;

// Loads the plug-ins of the plug-in folder and builds the Plugins menu. Returns the number loaded.
int Loadplugins();
// Calls every plug-in's destroy callback, destroys their menus and frees their DLLs.
void Destroyplugins();

void Callpluginmainloop(DEBUG_EVENT* event);
// Nonzero when a plug-in shows the stop itself. Every plug-in is asked.
int Callpluginpaused(int reason, int extra, struct Registers* registers, DEBUG_EVENT* event);
// Offers a breakpoint command line to the plug-ins until one consumes it; nonzero then.
int Callplugincommand(int reserved, struct Registers* registers, char* line);
void Callpluginreset();
// Nonzero at the first plug-in that vetoes closing.
int Callpluginclose();
// Offers a key to the plug-ins; 1 when one took it. Modifier values are reduced to 0 or 1.
int Callpluginshortcut(int origin, int ctrl, int alt, int shift, int key, void* item);
// Offers a user-data record of an unknown tag until one plug-in takes it; nonzero then.
int Callpluginuddrecord(struct Module* module, uint32_t tag, uint32_t size, void* data);

// Lets the plug-ins add their records to the user-data file being written; Pluginsaverecord writes to it meanwhile.
void Callpluginsaveudd(FILE* file, struct Module* module);

#ifdef _WIN32
// Appends the plug-ins' items to a window's popup menu.
void Addpluginmenuitems(HMENU menu, int origin, void* item);
// Destroys the submenus that Addpluginmenuitems made; each window calls it after tracking its menu.
void Destroypluginpopupmenus();
// 1 when the command id belonged to a plug-in with an action callback, which has then been called.
int Pluginmenucommand(int origin, UINT id, void* item);
#endif
