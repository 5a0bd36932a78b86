// The services of karveth/calldll.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/calldll.h"

KARVETH_BEGIN

// The banner that opens the loader's data, byte for byte.
extern const char gLoaderbanner[LOADER_BANNERSIZE];

// The modeless Call DLL export dialog, 0 when closed.
extern HWND gCalldlldialog;

// Reads the loader's control block into `block` when the debuggee is the loader (its banner matches); 1 on success,
// 0 otherwise.
int Readloaderblockdata(Loaderblock* block);
// Opens the dialog while a DLL is debugged, preselecting the export at `address` (0 none); when it is open already,
// selects that export and shows it in the CPU window.
void Opencalldlldialog(uint32_t address);
// At the loader's pause address: shows the results of the call. The state of "Pause after call" (1 = stop, 0 = go on
// silently), 1 when the control block cannot be read, 0 when no DLL is debugged.
int Updatecalldllresult(void);
// Destroys the dialog and frees the backups of the argument dumps.
void Closecalldlldialog(void);

Loaderfacts Readloaderblock();

KARVETH_END
