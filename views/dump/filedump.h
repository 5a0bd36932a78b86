// File dumps: the commands that open a module's file in a dump, copy a patch from memory into it, show a range of it
// in memory, and save it.
#pragma once

#include <cstdint>
#include <optional>

#include "karveth/dump.h"
#include "karveth/modules.h"
#include "views/dump/imageplace.h"

// Modes of Savefiledump.
enum Filedumpsave {
  FILEDUMP_CLOSING = 0,  // the question on closing the window
  FILEDUMP_SAVE = 1,     // the "Save file" command
};

// Writes a changed file dump back under a name the user chooses, the old file kept as ".bak". 1 when there is
// nothing to save, -1 when the user cancels (a closing window then stays), else 0.
int Savefiledump(Dumpdescriptor* dump, int mode);

// Finds the file dump of the module's file, or opens one in the display type, and has it show the range. The query
// comes back with the dump's file copy, or none.
Showfilequery Showinmodulefile(Module* module, const Filerange& range, uint32_t dumptype, Dumpdecoder* decoder);
// The question before modified fixups are written into a file; true to go on.
bool Confirmfixups(const Module& module);

// Shows the file of the selection's module in a file dump at the selection's place, opening one when no dump of the
// file claims it.
void Viewexecutablefile(Dumpdescriptor& dump);
// Copies the selected bytes of a memory dump into the file dump of their module, with the loader's relocation
// undone; the user saves the file dump later.
void Copytoexecutablefile(Dumpdescriptor& dump);

// Where the selection of a file dump of a loaded module lies in memory, and whether that is code.
struct Imageplace {
  uint32_t address;
  bool code;
};
std::optional<Imageplace> Imageofselection(const Dumpdescriptor& dump);
// Shows that place in the CPU disassembler or the CPU dump pane.
void Viewimage(const Dumpdescriptor& dump);
