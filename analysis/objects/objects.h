// The object-file scanner and import libraries. A scan compares the code segments of OMF and COFF object files and
// libraries with a module's code, ignoring the bytes that the linker patched, and names the code of every segment
// that is found exactly once: its publics, the functions its calls lead to, and a comment that names the object
// module or source file. Import libraries name the ordinals of the DLLs they describe: ordinal n of import library k
// is NAMETYPE_IMPLIBORDINAL at 0x10000 x k + n, the DLL's file name NAMETYPE_IMPLIBDLL at 0x10000 x k.
//
// The files of both lists are kept in the settings file: [Object files] "Obj[i]" = "groups,path" and
// [Import libraries] "Implib[i]" = path, for i from 0.
#pragma once

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  OBJGROUP_COUNT = 4,
  OBJGROUP_ALL = 0x0F,  // bits 0 to 3: groups 1 to 4
  OBJFILE_CONFIRMED = 0x2,  // type bit, only while a group is deleted
};

// A row of the object-file and import-library lists. Each list ends in one row with an empty path, the place after
// the last file.
typedef struct Objfileitem {
  int32_t row;       // the key, renumbered by the container
  int32_t size;      // 1
  uint32_t type;     // 0, or OBJFILE_CONFIRMED
  char path[PATHLEN];
  uint32_t groups;   // OBJGROUP_ bits (object files only)
  char result[TEXTLEN];  // what the last scan said
  int32_t scanned;   // 1 once scanned in this dialog without interruption
  int32_t success;   // 1 when the last scan returned 0
} Objfileitem;
KARVETH_ASSERT_SIZE(Objfileitem, 540);

KARVETH_END

KARVETH_BEGIN

// Scans an object file or library against the module's code. 0 when something was found, 1 when nothing matched,
// -1 on failure; `message` (TEXTLEN, may be NULL) receives the result text, which is also logged.
int Scanobjectfile(const char* path, Module* module, char* message);
// Reads an import library for the names of its ordinals. 0 when ordinals were resolved, 1 when it held none, -1 on
// failure. With `show`, the scan is logged and shows its progress; without, only the status line tells of it.
int Scanimportlibrary(const char* path, char* message, int show);

// Removes the pending key presses of the scan window; Space or Esc among them requests an interrupt.
void Checkscaninterrupt(void);

// The "Scan object files" dialog for the module that holds the address. -1 for an address outside every module or
// when the list cannot be made, else the dialog's result.
int Scanobjectfiles(uint32_t address, int font);
// The "Select import libraries" dialog. -1 when the list cannot be made, else the dialog's result.
int Selectimplibs(int font);
// Reads every import library of the settings file, quietly.
void Processimplibs(void);

KARVETH_END
