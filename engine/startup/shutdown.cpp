#include "engine/startup/shutdown.h"

#include <cstdio>
#include <initializer_list>

#include "engine/plugins/plugins.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "engine/unbuilt/unbuilt.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/frame/frame.h"
#include "framework/log/log.h"
#include "karveth/codenames.h"

namespace {

void Freelibraries() {
  for (HMODULE* library : {&gNtdll, &gAdvapi32, &gShlwapi, &gDbghelp, &gImagehlp, &gShell32, &gKernel32, &gPsapi}) {
    if (*library) FreeLibrary(*library);
    *library = nullptr;
  }
}

}  // namespace

void Shutdown() {
  // No frame exists any more: what runs here must not need one.
  Closeprocess(0);
  Savesettings();
  Saveschemes();
  if (gLogfile) {
    std::fputs("End of session\n\n", gLogfile);
    std::fclose(gLogfile);
    gLogfile = nullptr;
  }
  Destroyplugins();
  Destroylist();
  Discardcodenames();
  Freelibraries();
  Releasetoolbar();
  Releaseschemes();
  if (gWindowbrush) DeleteObject(gWindowbrush);
  if (gBtnfacebrush) DeleteObject(gBtnfacebrush);
  UnregisterClassA("KARVETH", gInstance);
}
