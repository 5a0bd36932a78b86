// Opening an executable, attaching to a running process, the file dialogs and the history of started executables.
// Every start and attach closes the current debuggee and resets the session first.
#pragma once

#include "karveth/platform.h"
#include "karveth/sorteddata.h"

KARVETH_BEGIN

// Modes of OpenEXEfile.
typedef enum Openmode {
  OPENMODE_NOQUESTION = -1,  // a DLL is started through the loader without asking (restart, history)
  OPENMODE_NORMAL = 0,
  OPENMODE_NOARGUMENTS = 1,  // files dropped on the frame; a shortcut with arguments turns it into normal
} Openmode;

// Modes of Browsefilename: the low seven bits choose the extra controls below the dialog.
typedef enum Browsemode {
  BROWSE_PLAIN = 0,
  BROWSE_ARGUMENTS = 1,      // an arguments box with its history
  BROWSE_APPEND = 2,         // "Append to existing file"
  BROWSE_OBJECTGROUPS = 3,   // several files; the result is the group (1, 2, 4, 8), +0x80 for several files
  BROWSE_MULTIPLE = 4,       // several files, no extra controls; the result is 1, +0x80 for several files
  BROWSE_GRAPHICS = 5,       // the result is the graphics mode 1..3
  BROWSE_APPENDWRITE = 6,    // append and flush options
  BROWSE_APPENDTAB = 7,      // append and tabulate options
  BROWSE_APPENDWRITETAB = 8, // all three options
  BROWSE_KINDMASK = 0x7F,
  BROWSE_SAVE = 0x80,        // the save dialog instead of the open dialog
  BROWSE_SEVERALFILES = 0x80,
  BROWSE_MULTIBUFFER = 4096, // buffer size for the two multi-selection modes; the others take PATHLEN
} Browsemode;

enum {
  HISTORY_ENTRIES = 6,        // started executables kept
  HISTORY_ARGUMENTS = 24,     // argument strings kept
  HISTORY_FIRSTID = 2010,     // menu ids of the history items: 2010..2015
  HISTORY_SEPARATORID = 2009,
};

// One process of a process table (item of a Sorteddata keyed by the process id).
typedef struct Processentry {
  uint32_t processid;
  uint32_t size;  // always 1
  uint32_t type;  // always 0
  char name[TEXTLEN];   // file name without directory and extension
  char title[TEXTLEN];  // title of its first top-level window, empty when none
  char path[PATHLEN];   // full path of its executable
} Processentry;
KARVETH_ASSERT_SIZE(Processentry, 784);

// Starts a program (or a DLL through the loader) under the debugger. `mode` is an Openmode. 0 when the process was
// started, -1 when something failed or the user declined.
KARVETH_API int OpenEXEfile(const char* path, int mode);
// The open or save dialog with the extra controls of `mode` (Browsemode). `name` holds the proposed path on entry
// and the chosen one on return (BROWSE_MULTIBUFFER characters for the multi-selection modes, else PATHLEN).
// `extensions` is a '|'-separated list of entries such as ".exe;*.dll". 0 on cancel or error.
KARVETH_API int Browsefilename(const char* title, char* name, const char* extensions, int mode);
#ifdef _WIN32
#endif

// Attaches to the process. 0, or -1 when the current debuggee stays, the session could not be reset or the system
// refused to attach.
KARVETH_API int Attachtoactiveprocess(uint32_t processid);

KARVETH_END
