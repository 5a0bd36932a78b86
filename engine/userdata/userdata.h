// The services of karveth/userdata.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/userdata.h"

KARVETH_BEGIN

// Fills `path` (at least MAX_PATH characters) with the name of the user-data file of the module file `modulepath`.
void Finduddfile(const char* modulepath, char* path);
// Writes the module's user-data file. The previous file survives any failure, which is logged.
int Saveuserdata(Module* module);
// Reads the module's user-data file; the fixup address and the value of those 4 bytes in the module file tell
// whether the module was relocated (0, 0 when unknown). A damaged file gives a logged line and whatever is sound.
int Loaduserdata(Module* module, uint32_t fixupaddress, uint32_t fixupvalue, int sfx);

KARVETH_END
