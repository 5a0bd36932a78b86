// WinMain: from nothing to the main loop in a fixed order, and after it the shutdown.
#include "engine/startup/startup.h"

#include <commctrl.h>

#include <cstdio>

#include "analysis/callstack/callstack.h"
#include "analysis/calltree/calltree.h"
#include "analysis/demangle/undecorate.h"
#include "analysis/emulator/emulator.h"
#include "analysis/objects/objects.h"
#include "analysis/sources/sources.h"
#include "base/path.h"
#include "base/range.h"
#include "codec/codenames/codenames.h"
#include "codec/known/known.h"
#include "engine/calldll/calldll.h"
#include "engine/listwindows/listwindows.h"
#include "engine/lowlevel/cpufeatures.h"
#include "engine/mainloop/mainloop.h"
#include "engine/memory/memory.h"
#include "engine/memory/memorymap.h"
#include "engine/modules/modules.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/runtrace/record.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/commandline.h"
#include "engine/startup/shutdown.h"
#include "engine/threads/threadwindow.h"
#include "framework/frame/frame.h"
#include "framework/log/log.h"
#include "framework/schemes/schemesgdi.h"
#include "framework/statusline/statusline.h"
#include "karveth/breakpoints.h"
#include "karveth/callstack.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sources.h"
#include "karveth/threads.h"
#include "karveth/watches.h"
#include "views/handles/handles.h"

int gRestoringwindows;
int gPlatform;
int gHardbpsupported;
char gProgrampath[PATHLEN];
char gProgramdir[PATHLEN];
char gIniname[PATHLEN];
char gSystemdirectory[PATHLEN];
int gSystemdirectorylength;
uint32_t gCpufeatures;
int gServicemode;
uint32_t gJitprocessid;
HANDLE gJitevent;
char gExepath[PATHLEN];
char gArguments[ARGUMENTSLEN];

HINSTANCE gInstance;
HWND gMainwindow;
HWND gMdiclient;
WNDPROC gMdiclientproc;
HBRUSH gBtnfacebrush;
HBRUSH gWindowbrush;
HCURSOR gWaitcursor;

HMODULE gPsapi, gKernel32, gShell32, gImagehlp, gDbghelp, gShlwapi, gAdvapi32, gNtdll;
FARPROC gVirtualqueryex, gVirtualprotectex, gGetthreadtimes, gCreatetoolhelp32snapshot, gModule32first,
    gModule32next, gProcess32first, gProcess32next, gQuerydosdevicea;
FARPROC gHeap32listfirst, gHeap32listnext, gHeap32first, gHeap32next;
FARPROC gSymgetlinefromaddr, gSymgetlinefromname, gSymfunctiontableaccess;
FARPROC gPathcanonicalizea;
FARPROC gNtquerysysteminformation, gNtqueryobject, gNtduplicateobject;
FARPROC gNtquerysemaphore;
bool gHeapwalkavailable;

namespace {

constexpr const char* kTitle = "Karveth";
constexpr const char* kFrameclass = "KARVETH";
constexpr int kFirstmdichild = 3000;
constexpr uint32_t kSsefeature = 1u << 25;

OSVERSIONINFOA gOsversion;

void Refuse(HWND owner, const char* text) { MessageBoxA(owner, text, kTitle, MB_TASKMODAL | MB_ICONERROR); }

bool Askcontinue(const char* text) {
  return MessageBoxA(gMainwindow, text, kTitle, MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO) == IDYES;
}

FARPROC Bind(HMODULE library, const char* name) { return library ? GetProcAddress(library, name) : nullptr; }

bool Checkplatform() {
  gOsversion.dwOSVersionInfoSize = sizeof gOsversion;
  gOsversion.dwPlatformId = 0;
  GetVersionExA(&gOsversion);
  gPlatform = static_cast<int>(gOsversion.dwPlatformId);
  if (gPlatform == PLATFORM_WIN32S) {
    Refuse(nullptr, "Sorry, unable to debug under Windows 3.1");
    return false;
  }
  gHardbpsupported = gPlatform == PLATFORM_NT || (gOsversion.dwMajorVersion >= 4 && gOsversion.dwMinorVersion >= 90);
  return true;
}

void Findprogramfiles(HINSTANCE instance) {
  GetModuleFileNameA(nullptr, gProgrampath, PATHLEN);
  const std::string_view folder = Folderof(gProgrampath);
  Copytext(gProgramdir, folder);
  const size_t length = std::strlen(gProgramdir);
  if (length > 0 && gProgramdir[length - 1] == '\\') gProgramdir[length - 1] = '\0';
  Copytext(gIniname, Joinpath(folder, "karveth.ini").view());
  gInstance = instance;
  gSystemdirectorylength = static_cast<int>(GetSystemDirectoryA(gSystemdirectory, PATHLEN - 1));
  if (gSystemdirectorylength > 0 && gSystemdirectory[gSystemdirectorylength - 1] != '\\') {
    gSystemdirectory[gSystemdirectorylength++] = '\\';
    gSystemdirectory[gSystemdirectorylength] = '\0';
  }
}

bool Registerframeclass() {
  WNDCLASSA frameclass{};
  frameclass.style = CS_HREDRAW | CS_VREDRAW;
  frameclass.lpfnWndProc = Mainframeproc;
  frameclass.hInstance = gInstance;
  frameclass.hIcon = LoadIconA(gInstance, "ICO_AAAMAIN");
  frameclass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  frameclass.lpszClassName = kFrameclass;
  return RegisterClassA(&frameclass) != 0;
}

bool Createframe() {
  const int screenwidth = GetSystemMetrics(SM_CXSCREEN), screenheight = GetSystemMetrics(SM_CYSCREEN);
  char saved[516];
  const bool havesaved = GetPrivateProfileStringA("Placement", "KarvTest", "", saved, sizeof saved, gIniname) > 0;
  const Placement placement = Frameplacement(havesaved ? saved : nullptr, screenwidth, screenheight);
  gMainwindow = CreateWindowExA(WS_EX_ACCEPTFILES, kFrameclass, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                placement.left, placement.top, placement.width, placement.height, nullptr,
                                Createmainmenu(), gInstance, nullptr);
  if (!gMainwindow) {
    Refuse(nullptr, "Unable to create the main window");
    return false;
  }
  ShowWindow(gMainwindow, placement.maximised ? SW_SHOWMAXIMIZED : SW_RESTORE);
  Setstatus(RUNSTATUS_READY);
  return true;
}

bool Createmdiclient() {
  HMENU menubar = GetMenu(gMainwindow);
  CLIENTCREATESTRUCT client{};
  client.hWindowMenu = GetSubMenu(menubar, Findwindowmenu(menubar));
  client.idFirstChild = kFirstmdichild;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES;
  if (gScrollmdi) style |= WS_VSCROLL | WS_HSCROLL;
  const RECT place = Mdiclientrect(gMainwindow);
  gMdiclient = CreateWindowExA(0, "MDICLIENT", nullptr, style, place.left, place.top, place.right - place.left,
                               place.bottom - place.top, gMainwindow, nullptr, gInstance, &client);
  if (!gMdiclient) {
    Refuse(gMainwindow, "Unable to create the main window");
    return false;
  }
  gMdiclientproc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(gMdiclient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Mdiclientproc)));
  return true;
}

bool Bindlibraries() {
  const bool nt = gPlatform == PLATFORM_NT;
  if (nt) {
    gPsapi = LoadLibraryA("PSAPI.DLL");
    if (!gPsapi &&
        !Askcontinue("PSAPI.DLL is not found. This library contains important process- and module-oriented "
                     "functions for Windows NT (version for NT 4.0 is shipped with Karveth). Normal debugging is "
                     "hardly possible. Do you nevertheless want to continue?"))
      return false;
  }
  gKernel32 = LoadLibraryA("KERNEL32.DLL");
  if (!gKernel32) {
    if (!Askcontinue("Strange as it seems to be, KERNEL32.DLL is not found. This library contains important "
                     "process- and module-oriented functions. Normal debugging is hardly possible. Do you "
                     "nevertheless want to continue?"))
      return false;
  } else {
    gVirtualqueryex = Bind(gKernel32, "VirtualQueryEx");
    gVirtualprotectex = Bind(gKernel32, "VirtualProtectEx");
    gGetthreadtimes = Bind(gKernel32, "GetThreadTimes");
    if ((!gVirtualqueryex || !gVirtualprotectex) &&
        !Askcontinue("KERNEL32.DLL on your system does not contain functions VirtualQueryEx and/or "
                     "VirtualProtectEx. Maybe you have old version of the operating system. Normal debugging is "
                     "hardly possible. Do you nevertheless want to continue?"))
      return false;
    gCreatetoolhelp32snapshot = Bind(gKernel32, "CreateToolhelp32Snapshot");
    gModule32first = Bind(gKernel32, "Module32First");
    gModule32next = Bind(gKernel32, "Module32Next");
    gProcess32first = Bind(gKernel32, "Process32First");
    gProcess32next = Bind(gKernel32, "Process32Next");
    gQuerydosdevicea = Bind(gKernel32, "QueryDosDeviceA");
    if (!nt) {
      gHeap32listfirst = Bind(gKernel32, "Heap32ListFirst");
      gHeap32listnext = Bind(gKernel32, "Heap32ListNext");
      gHeap32first = Bind(gKernel32, "Heap32First");
      gHeap32next = Bind(gKernel32, "Heap32Next");
    }
  }
  gHeapwalkavailable =
      gCreatetoolhelp32snapshot && gHeap32listfirst && gHeap32listnext && gHeap32first && gHeap32next;

  gShell32 = LoadLibraryA("SHELL32.DLL");
  gImagehlp = LoadLibraryA("IMAGEHLP.DLL");
  Bindundecorator(gImagehlp);
  gDbghelp = LoadLibraryA("DBGHELP.DLL");
  gSymgetlinefromaddr = Bind(gDbghelp, "SymGetLineFromAddr");
  gSymgetlinefromname = Bind(gDbghelp, "SymGetLineFromName");
  gSymfunctiontableaccess = Bind(gDbghelp, "SymFunctionTableAccess");
  gShlwapi = LoadLibraryA("SHLWAPI.DLL");
  gPathcanonicalizea = Bind(gShlwapi, "PathCanonicalizeA");
  gAdvapi32 = LoadLibraryA("ADVAPI32.DLL");
  gNtdll = LoadLibraryA("NTDLL.DLL");
  if (nt && gNtdll) {
    gNtquerysysteminformation = Bind(gNtdll, "NtQuerySystemInformation");
    gNtqueryobject = Bind(gNtdll, "NtQueryObject");
    gNtduplicateobject = Bind(gNtdll, "NtDuplicateObject");
    if (!gNtquerysysteminformation || !gNtqueryobject || !gNtduplicateobject)
      gNtquerysysteminformation = gNtqueryobject = gNtduplicateobject = nullptr;
    gNtquerysemaphore = Bind(gNtdll, "NtQuerySemaphore");
  }
  return true;
}

// The command line's debuggee, or the last one of the history for the restart command.
void Takedebuggee(const Startcommand& command) {
  if (gJitprocessid) return;
  if (!command.servicemode && command.debuggee) {
    Copytext(gExepath, command.exepath.view());
    Copytext(gArguments, command.arguments);
    OpenEXEfile(gExepath, 0);
    return;
  }
  Takelastdebuggee();
}

struct Restorable {
  uint32_t bit;
  void (*open)();
};

// The windows of the last session, in the order in which they reopen.
const Restorable kRestorable[] = {
    {RESTORE_LOG, [] { Createlistwindow(); }},
    {RESTORE_MODULES, [] { Createmodulewindow(); }},
    {RESTORE_MEMORY, [] { Creatememorywindow(); }},
    {RESTORE_THREADS, [] { Createthreadwindow(); }},
    {RESTORE_BREAKPOINTS, [] { Createbreakpointwindow(); }},
    {RESTORE_WATCHES, [] { Createwatchwindow(); }},
    {RESTORE_REFERENCES, [] { Createreferencewindow(nullptr); }},
    {RESTORE_SOURCE, [] { Showsourcefile(nullptr, 0, 0); }},
    {RESTORE_SOURCEFILES, [] { Createsourcelistwindow(); }},
    {RESTORE_RUNTRACE, [] { Creatertracewindow(); }},
    {RESTORE_WINDOWS, [] { Createwinwindow(); }},
    {RESTORE_CALLSTACK, [] { Createcallstackwindow(0); }},
    {RESTORE_CALLTREE, [] { Createcalltreewindow(0); }},
    {RESTORE_HEAP, [] { Createheapwindow(); }},
    {RESTORE_HANDLES, [] { Createhandlewindow(); }},
    {RESTORE_PATCHES, [] { Createpatchwindow(); }},
    {RESTORE_SEH, [] { Createsehwindow(); }},
    {RESTORE_CPU, [] { Setcpu(0, 0, 0, 0, 0); }},
};

void Restorewindows() {
  if (!gRestorepositions) return;
  gRestoringwindows = 1;
  const uint32_t bits = static_cast<uint32_t>(gRestorewindows);
  for (const Restorable& window : kRestorable)
    if (bits & window.bit) window.open();
  gRestoringwindows = 0;
}

void Checkudddirectory() {
  const DWORD attributes = GetFileAttributesA(gUddpath);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  char text[TEXTLEN * 2];
  std::snprintf(text, sizeof text,
                "UDD directory '%s' doesn't exist. Please specify valid path in Options|Appearance|Directories, "
                "otherwise breakpoints, comments and analysis data will be lost after debugged program terminates.",
                gUddpath);
  MessageBoxA(gMainwindow, text, "UDD Directory absent", MB_ICONERROR);
}

void Checksystemdlls() {
  if (!Readsetting("Check DLL versions", 1)) return;
  Checkdllversion("PSAPI.DLL", 1);
  Checkdllversion("DBGHELP.DLL", 0);
  Writesetting("Check DLL versions", 0);
}

// The code-name tables from the resources, or in service mode compiled from their data files.
void Loaddatatables() {
  if (gServicemode) {
    Compilestringdata("exceptns");
    Compilestringdata("vxd");
    Compilestringdata("errcode");
    Compileloader();
    Loadfunctiondescriptions("Karveth", nullptr);
  } else {
    Loadcodenames("RES_EXCEPTNS", CODESLOT_EXCEPTIONS);
    Loadcodenames("RES_VXD", CODESLOT_VXD);
    Loadcodenames("RES_ERRCODE", CODESLOT_ERRORS);
  }
  Extractmessagenames();
}

// Everything from the version check to the last window restored. False when the program cannot run.
bool Startup(HINSTANCE instance, const char* commandline, const char* arguments) {
  if (!Checkplatform()) return false;
  Findprogramfiles(instance);
  InitCommonControls();
  gCpufeatures = Getcpufeatures();
  if (!Registerframeclass()) {
    Refuse(nullptr, "Unable to create the main window");
    return false;
  }
  if (!Createframe()) return false;
  gBtnfacebrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (!gBtnfacebrush) gBtnfacebrush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  gWindowbrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  if (!gWindowbrush) gWindowbrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  Buildschemes();
  Installemulators();
  gWaitcursor = LoadCursorA(nullptr, IDC_WAIT);
  gExename[0] = '\0';
  Loadsettings({(gCpufeatures & kSsefeature) != 0, gPlatform == PLATFORM_WIN9X}, gProgramdir);
  SetWindowPos(gMainwindow, gTopmostwindow ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!Createmdiclient()) return false;
  InvalidateRect(gMainwindow, nullptr, FALSE);
  Checksystemdlls();
  if (!Bindlibraries()) return false;
  Initregistrykeynames();
  if (Resetsession() != 0) {
    Refuse(gMainwindow, "Unable to allocate internal tables");
    return false;
  }
  gExedir[0] = '\0';
  gModuleschanged = 0;
  gMemorystale = 0;
  gDllsuspended = 0;
  gRunmode = RUNMODE_NONE;
  gContinuedbreaks = 0;
  gHittracehit = 0;
  Createsmallreadcache();

  Initlist(65536 << gLogbuffersizeindex);
  Message(0, "Karveth v%i.%02i%s%s", 1, 10, "", "");
  gLogfile = nullptr;
  gRuntracefile = nullptr;
  gLastflush = 0;

  if (!gRasterfound)
    Addtolist(0, LOGHILITE_GREY, "  Raster font 'MS Sans Serif' is not found, some dialogs may appear incorrectly");
  std::vector<std::string> words = Splitcommandline(commandline);
  if (!words.empty()) words.erase(words.begin());  // the program's own name
  if (!words.empty()) Addtolist(0, LOGHILITE_NORMAL, "Command line: %.*s", 240, arguments);
  const Startcommand command = Parsestartcommand(words);
  gServicemode = command.servicemode;
  gJitprocessid = command.jitprocessid;
  gJitevent = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(command.jitevent));
  Loaddatatables();

  Checkudddirectory();
  if (gJitprocessid) {
    gExepath[0] = gArguments[0] = '\0';
    if (Attachtoactiveprocess(gJitprocessid) != 0)
      Error("Karveth is unable to attach to process %08X as a \"just-in-time\" debugger.",
          static_cast<unsigned>(gJitprocessid));
  }
  Takedebuggee(command);
  Loadplugins();
  Restorewindows();
  if (gServicemode)
    if (HWND log = Createlistwindow()) SendMessageA(gMdiclient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(log), 0);
  Enabledebugprivilege();
  if (gWarnnotadministrator && Isadministrator() == 0)
    MessageBoxA(gMainwindow,
                "You do not have administrative rights on this computer. As a result, some debugging features may "
                "fail. To enable all Karveth features, please log in as administrator.\n\nNote: you can "
                "permanently disable this warning in Options | Security.",
                kTitle, MB_ICONWARNING);
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int) {
  // The program's own name comes first, so that the arguments split as every program splits them.
  if (!Startup(instance, GetCommandLineA(), arguments ? arguments : "")) return 0;
  const int exitcode = Mainloop();
  Shutdown();
  return exitcode;
}
