#include "framework/frame/commands.h"

#include "analysis/callstack/callstack.h"
#include "analysis/objects/objects.h"
#include "analysis/sources/sources.h"
#include "analysis/sources/textview.h"
#include "base/path.h"
#include "engine/calldll/calldll.h"
#include "engine/listwindows/listwindows.h"
#include "engine/mainloop/mainloop.h"
#include "engine/opening/opening.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "engine/threads/threadwindow.h"
#include "framework/dialogs/menudialogs.h"
#include "framework/frame/frame.h"
#include "framework/frame/mdi.h"
#include "framework/options/options.h"
#include "framework/statusline/statusline.h"
#include "framework/texthelpers/folderbrowser.h"
#include "karveth/breakpoints.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sources.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "karveth/watches.h"
#include "views/handles/handles.h"
#include "views/inspector/inspector.h"
#include "views/windows/windows.h"

namespace {

constexpr int kNewcommand = 1;        // Go: a command of the user's
constexpr int kAskfirst = 1;          // Closeprocess: the user may be asked before the debuggee ends
constexpr int kUserdeclined = 1;      // Closeprocess: the user kept the debuggee
constexpr int kDebuggingoptions = 0;  // the first dialog of Optionsdialog
constexpr int kAppearanceoptions = 1;
constexpr int kActivate = 1;
constexpr int kJustshow = 0;  // Hardbreakpoints: no slot needs to be freed
constexpr LPARAM kMdinext = 0, kMdiprevious = 1;
constexpr uint32_t kNoaddress = 0;

int gInspectorrows = 1, gInspectorcolumns = 1;
char gInspectexpression[TEXTLEN];

// A thread to show: the one of the last debug event, else the main thread.
uint32_t Eventthread() { return gDebugevent.dwThreadId ? gDebugevent.dwThreadId : gMainthreadid; }

uint32_t Cputhread() {
  const uint32_t thread = Getcputhreadid();
  return thread ? thread : gMainthreadid;
}

void Step(int runmode, int stepmode, int shift) {
  Animate(runmode);
  Go(0, 0, stepmode, shift, kNewcommand);
}

// Starts the run trace from the registers of the thread that the CPU window shows.
void Openruntrace() {
  Thread* thread = Findthread(Cputhread());
  Startruntrace(thread && thread->registersvalid ? &thread->registers : nullptr);
}

void Trace(int runmode, int stepmode, int shift) {
  if (Runtracesize() == 0)
    Openruntrace();
  else
    Step(runmode, stepmode, shift);
}

void Openexecutable() {
  Path path(gExepath);
  if (Browsefilename("Open 32-bit executable", path.data(), ".exe|.dll", BROWSE_ARGUMENTS))
    OpenEXEfile(path.c_str(), OPENMODE_NORMAL);
}

void Viewfile() {
  if (!Browsefilename("View file", gViewfile, ".exe;*.dll|.obj;*.lib", BROWSE_PLAIN)) return;
  Showfilequery query{DUMP_HEXASCII16, 0, 0, 0, nullptr, 0};
  if (Broadcast(TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(gViewfile)) == TWM_CLAIMED)
    return;
  Createdumpwindow(gViewfile, 0, 0, 0, DUMP_HEXASCII16, nullptr);
}

void Viewtextfile() {
  if (Browsefilename("View file", gViewtextfile, ".c;*.cpp;*.h;*.hpp;*.asm;*.pas|.c;*.cpp|.h;*.hpp|.asm|.pas|.txt|.bak",
                     BROWSE_PLAIN))
    Createtextfilewindow(gViewtextfile);
}

void Pause() {
  Animate(RUNMODE_NONE);
  if (gRunstatus != RUNSTATUS_RUNNING) return;
  Suspendprocess(1);
  if (gWinwindow.window) Updatewindowlist();
  if (gHandlewindow.window) Updatehandlelist();
}

void Closedebuggee() {
  // Closing the process forgets its path; the user's Close keeps it, so that the restart command starts the
  // program just closed, with the arguments that it has now.
  const Path program(gExepath);
  if (Closeprocess(kAskfirst) != 0) return;
  Copytext(gExepath, program.view());
  Resetsession();
  Broadcast(TWM_REDRAW, 0, 0);
}

void Inspect() {
  uint32_t thread = Cputhread();
  if (Editinspectorsettings(gInspectexpression, &gInspectorrows, &gInspectorcolumns, &thread) != 0) return;
  if (gInspectexpression[0])
    Createinspectorwindow(0, gInspectexpression, gInspectorrows, gInspectorcolumns, thread);
}

void Arguments() {
  Fixedtext<ARGUMENTSLEN> before(gArguments);
  Editarguments();
  if (before.view() == std::string_view(gArguments)) return;
  MessageBoxA(gMainwindow,
              "You have changed the command line arguments. If you want that new arguments take effect now, you must "
              "restart debugged program.",
              "Command line arguments changed", MB_OK | MB_ICONWARNING);
}

void Toggletopmost() {
  gTopmostwindow = !gTopmostwindow;
  SetWindowPos(gMainwindow, gTopmostwindow ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InvalidateRect(gMainwindow, nullptr, FALSE);
}

void Maximiseorrestore() {
  BOOL maximised = FALSE;
  if (HWND child = Activemdichild(&maximised))
    SendMessageA(gMdiclient, maximised ? WM_MDIRESTORE : WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
}

void Help(const char* file) {
  const Path path = Joinpath(gProgramdir, file);
  WinHelpA(gMainwindow, file == gApihelpfile ? gApihelpfile : path.c_str(), HELP_CONTENTS, 0);
}

void Gotoaddress() {
  uint32_t address = 0;
  const POINT templateplace{-1, -1};  // the dialog opens where its template puts it
  if (Getexpressionxy("Enter expression to follow", &address, 0, NAMETYPE_HISTFOLLOW, Cputhread(), gDefaultfont,
                      templateplace.x, templateplace.y) == 0 &&
      address != 0)
    Setcpu(0, address, 0, 0, CPUMODE_FOLLOWCODE);
}

// File|Exit closes at once: no window or plug-in is asked and the placement is not saved.
void Exitnow() {
  if (Closeprocess(kAskfirst) != kUserdeclined) DestroyWindow(gMainwindow);
}

void Closeruntrace() {
  if (gRunmode == RUNMODE_TRACEINTO || gRunmode == RUNMODE_TRACEOVER) Animate(RUNMODE_NONE);
  Deleteruntrace();
  InvalidateRect(gMainwindow, nullptr, FALSE);
}

void Choosesymbolpath() {
  Browsefolder(gMainwindow,
               "Please select directory containing files with symbolic debugging data:", gSymbolicdatapath);
}

void Closeactivechild() {
  if (HWND child = Activemdichild()) PostMessageA(child, WM_CLOSE, 0, 0);
}

void Tile(WPARAM how) { SendMessageA(gMdiclient, WM_MDITILE, how | MDITILE_SKIPDISABLED, 0); }

}  // namespace

void Runcommand(Command command, int shift) {
  using enum Command;
  switch (command) {
    case none: return;
    case open: Openexecutable(); return;
    case attach: Attachdialog(); return;
    case exit: Exitnow(); return;
    case closeprogram: PostMessageA(gMainwindow, WM_CLOSE, 0, 0); return;
    case log: Createlistwindow(); return;
    case modules: Listmodules(), Listmemory(), Createmodulewindow(); return;
    case memory: Listmodules(), Listmemory(), Creatememorywindow(); return;
    case heap: Listmodules(), Listmemory(), Createheapwindow(); return;
    case threads: Createthreadwindow(); return;
    case windows: Createwinwindow(); return;
    case handles: Createhandlewindow(); return;
    case cpu: Setcpu(Eventthread(), 0, 0, 0, CPUMODE_PUSHCODEPLACE); return;
    case seh: Createsehwindow(); return;
    case patches: Createpatchwindow(); return;
    case callstack: Createcallstackwindow(Getcputhreadid()); return;
    case breakpoints: Createbreakpointwindow(); return;
    case watches: Createwatchwindow(); return;
    case references: Createreferencewindow(nullptr); return;
    case runtrace: Creatertracewindow(); return;
    case source: Showsourcefile(nullptr, 0, kActivate); return;
    case sourcefiles: Createsourcelistwindow(); return;
    case viewfile: Viewfile(); return;
    case viewtextfile: Viewtextfile(); return;
    case run: Step(RUNMODE_NONE, STEPMODE_RUN, shift); return;
    case pause: Pause(); return;
    case restart: OpenEXEfile(gExepath, OPENMODE_NOQUESTION); return;
    case closeprocess: Closedebuggee(); return;
    case stepinto: Step(RUNMODE_NONE, STEPMODE_INTO, shift); return;
    case stepover: Step(RUNMODE_NONE, STEPMODE_OVER, shift); return;
    case animateinto: Step(RUNMODE_ANIMATEINTO, STEPMODE_INTO, shift); return;
    case animateover: Step(RUNMODE_ANIMATEOVER, STEPMODE_OVER, shift); return;
    case tillreturn: Step(RUNMODE_TILLRETURN, STEPMODE_OVER, shift); return;
    case tilluser: Step(RUNMODE_TILLUSER, STEPMODE_OVER, shift); return;
    case openruntrace: Openruntrace(); return;
    case traceinto: Trace(RUNMODE_TRACEINTO, STEPMODE_INTO, shift); return;
    case traceover: Trace(RUNMODE_TRACEOVER, STEPMODE_OVER, shift); return;
    case tracecondition: Edittracecondition(gDefaultfont); return;
    case closeruntrace: Closeruntrace(); return;
    case hardbreakpoints: Hardbreakpoints(kJustshow); return;
    case inspect: Inspect(); return;
    case calldll: Opencalldlldialog(kNoaddress); return;
    case arguments: Arguments(); return;
    case implibs: Selectimplibs(gDefaultfont); return;
    case symbolpath: Choosesymbolpath(); return;
    case stopanimation: Animate(RUNMODE_STOP), Clearflash(); return;
    case gotoaddress: Gotoaddress(); return;
    case appearance: Optionsdialog(kAppearanceoptions); return;
    case options: Optionsdialog(kDebuggingoptions); return;
    case jit: Configurejit(); return;
    case explorer: Configureexplorer(); return;
    case topmost: Toggletopmost(); return;
    case cascade: SendMessageA(gMdiclient, WM_MDICASCADE, MDITILE_SKIPDISABLED, 0); return;
    case tilehorizontal: Tile(MDITILE_HORIZONTAL); return;
    case tilevertical: Tile(MDITILE_VERTICAL); return;
    case arrangeicons: SendMessageA(gMdiclient, WM_MDIICONARRANGE, 0, 0); return;
    case closewindow: Closeactivechild(); return;
    case maximise: Maximiseorrestore(); return;
    case nextwindow: SendMessageA(gMdiclient, WM_MDINEXT, 0, shift ? kMdinext : kMdiprevious); return;
    case about: Showaboutbox(); return;
    case helpcontents: Help("karveth.hlp"); return;
    case selectapihelp: Browsefilename("Select API help file", gApihelpfile, ".hlp", BROWSE_PLAIN); return;
    case openapihelp: Help(gApihelpfile); return;
  }
}
