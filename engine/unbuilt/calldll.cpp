// Declared services of the Call DLL export dialog, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/session/awaited.h"
#include "engine/events/awaited.h"
#include "framework/table/standins.h"

HWND gCalldlldialog;
void Closecalldlldialog() {}
Loaderfacts Readloaderblock() { return {}; }
int Updatecalldllresult() { return 0; }
