// The global sections of the settings file: [Settings] (the options, see options.h), [History] (the paths that the
// program remembers) and [Exceptions] (the custom exception ranges). Other sections belong to their windows.
#pragma once

#include "engine/settings/options.h"
#include "karveth/platform.h"

// [Settings]: the key's value, or `fallback` when the key is absent.
int Readsetting(const char* key, int fallback);
// [Settings]: writes the value in decimal. Nonzero when it was written.
int Writesetting(const char* key, int value);

// [History]: paths of up to 259 characters, read at start-up and written back at exit.
extern char gViewfile[PATHLEN];          // last file opened with View file
extern char gViewtextfile[PATHLEN];      // last text file opened with View text file
extern char gObjectfile[PATHLEN];        // last object file or library added for scanning
extern char gImportlibrary[PATHLEN];     // last import library added
extern char gLogfilename[PATHLEN];       // last log file
extern char gRuntracefilename[PATHLEN];  // last run-trace file
extern char gApihelpfile[PATHLEN];       // help file of API descriptions
extern char gTextsavefile[PATHLEN];      // last text file written from a dump
extern char gSymbolicdatapath[PATHLEN];  // extra search directory for symbol files
extern char gUddpath[PATHLEN];           // directory of the user-data files
extern char gPluginpath[PATHLEN];        // directory searched for plug-ins

// Reads [Settings], [History] and [Exceptions]. Directories default to `programdir`. A missing or damaged file
// gives the defaults.
void Loadsettings(const Optionsystem& system, const char* programdir);
// Writes the three sections back; [Exceptions] is rewritten whole, sorted and merged.
void Savesettings();
