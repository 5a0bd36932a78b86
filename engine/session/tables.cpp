// The tables of a session. Resetsession creates them; their windows show them.
#include "engine/session/session.h"
#include "karveth/session.h"

Sorteddata gDllhandles;
Tablewindow gModulewindow;
Tablewindow gThreadwindow;
Tablewindow gMemorywindow;
Tablewindow gHeapwindow;
Tablewindow gBreakpointwindow;
Tablewindow gReferencewindow;
Tablewindow gProfilewindow;
Tablewindow gSourcefilewindow;
Sorteddata gProcedures;
Sorteddata gSwitches;
Tablewindow gWinwindow;
Tablewindow gHandlewindow;
Tablewindow gCallstackwindow;
Tablewindow gCalltreewindow;
Tablewindow gPatchwindow;
Sorteddata gAnalysishints;
Tablewindow gSehwindow;
Module gAllnames;
