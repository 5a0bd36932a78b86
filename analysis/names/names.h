// The services of karveth/names.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/names.h"

KARVETH_BEGIN

// Merges the quick names into the table and frees their buffer. A quick name replaces a stored name of the same
// address and type; NAMEMERGE_... settles two quick names with one address and type.
void Mergequicknamesex(int mode);

// As Findname, but also sees names still waiting in the quick buffer, newest first; starts no walk and ends any.
int Findquickname(uint32_t address, int type, char* name);

KARVETH_END
