#include "engine/startup/shutdown.h"

#include <cstdio>
#include <initializer_list>

#include "analysis/callpairs/callpairs.h"
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/names/nametable.h"
#include "analysis/sources/cache.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "engine/calldll/calldll.h"
#include "engine/memory/memory.h"
#include "engine/plugins/plugins.h"
#include "engine/runtrace/record.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/log/log.h"
#include "framework/schemes/schemesgdi.h"
#include "karveth/debuginfo.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"
#include "karveth/sources.h"

namespace {

void Freelibraries() {
  for (HMODULE* library : {&gNtdll, &gAdvapi32, &gShlwapi, &gDbghelp, &gImagehlp, &gShell32, &gKernel32, &gPsapi}) {
    if (*library) FreeLibrary(*library);
    *library = nullptr;
  }
}

void Endsession(FILE*& file) {
  if (!file) return;
  std::fputs("End of session\n\n", file);
  std::fclose(file);
  file = nullptr;
}

// The session's tables that outlive the plug-ins, in the order in which they go.
void Destroysessiontables() {
  for (Sorteddata* table : {&gThreads, &gMemory, &gHeap, &gBreakpoints, &gReferences, &gProfile, &gSourcefiles,
                            &gProcedures, &gSwitches, &gWindows, &gHandles, &gCallstack, &gCalltree, &gPatches,
                            &gAnalysishints, &gSehchain})
    Destroysorteddata(table);
}

}  // namespace

void Shutdown() {
  // The frame is gone: nothing here may need it.
  Closeprocess(0);
  Closecalldlldialog();
  Savesettings();
  Saveschemes();
  Discardknowndata();
  Freesmallreadcache();
  Endsession(gLogfile);
  Flushruntraceline();  // the newest step's line is still pending
  Endsession(gRuntracefile);
  // The modules go while the plug-ins still exist; their destroy callbacks close files and unload.
  Destroysorteddata(&gDllhandles);
  Destroysorteddata(&gModules);
  Destroyplugins();
  Destroylist();
  Destroysessiontables();
  Deletecallpairs(0, 0xFFFFFFFF);
  Deleteruntrace();
  Discardquicknames();
  Destroynametable();
  Discardcodenames();
  Freedebugscopes();
  // What the session reset builds besides the session's tables: the source lines, the texts of the source files
  // shown, and the rows of the Names window of all modules.
  Destroysorteddata(&gLinetable);
  Clearsourcecache();
  Destroysorteddata(&gAllnames.nameswindow.rows);
  Freelibraries();
  Releasetoolbar();
  Releaseschemes();
  if (gWindowbrush) DeleteObject(gWindowbrush);
  if (gBtnfacebrush) DeleteObject(gBtnfacebrush);
  UnregisterClassA("KARVETH", gInstance);
}
