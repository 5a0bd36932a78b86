// Stands in for the settings file's services and the options that other subsystems keep, until those land; this file
// goes then. It reads and writes only the keys that start-up, the frame and the log need.
#pragma once

#include "karveth/platform.h"

int Readsetting(const char* key, int fallback);
int Writesetting(const char* key, int value);

extern int gRestorewindowpositions;  // "Restore window positions"
extern int gScrollmdi;               // "Scroll MDI"
extern int gHorizontalscroll;        // "Horizontal scroll"
extern int gDefaultfont;             // "Index of default font"
extern int gDefaultcolours;          // "Index of default colours"
extern int gWarnnotadmin;            // "Warn if not administrator"
extern int gLogbuffersizeindex;      // "Log buffer size index"
extern char gViewfile[PATHLEN];
extern char gViewtextfile[PATHLEN];
extern char gApihelpfile[PATHLEN];
extern char gSymbolicdatapath[PATHLEN];
extern char gUddpath[PATHLEN];
extern char gPluginpath[PATHLEN];

// [History], [Settings] and [Exceptions], read at start-up and written at exit.
void Readhistory();
void Readsettings();
void Writehistory();
void Writesettings();
