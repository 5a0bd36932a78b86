// Attaching to a running process: the process list, the attach itself and the dialog that offers the list.
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/objects/objects.h"
#include "base/handle.h"
#include "base/path.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/known/known.h"
#include "engine/calldll/calldll.h"
#include "engine/opening/history.h"
#include "engine/opening/opening.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"
#include "karveth/threads.h"
#include "resources/dialogs/opening.h"

namespace {

constexpr const char* kProcessclass = "APROCESS";
constexpr int kProcesscapacity = 256;
constexpr int kFirstguess = 256;
constexpr int kMintrackwidth = 200;
constexpr int kMintrackheight = 150;
constexpr uint32_t kTablemode = TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE;

enum Processsort { SORT_ID = 0, SORT_NAME = 1, SORT_TITLE = 2, SORT_PATH = 3 };

using Enumprocesses = BOOL WINAPI(DWORD*, DWORD, DWORD*);
using Enumprocessmodules = BOOL WINAPI(HANDLE, HMODULE*, DWORD, DWORD*);
using Getmodulefilenameex = DWORD WINAPI(HANDLE, HMODULE, LPSTR, DWORD);

Processentry Newentry(uint32_t id, std::string_view path) {
  Processentry entry{};
  entry.processid = id;
  entry.size = 1;
  Copytext(entry.path, path.substr(0, PATHLEN - 1));
  Copytext(entry.name, Stemof(Filenameof(path)));
  return entry;
}

// The ids of all processes; the array grows until the system no longer fills it.
std::vector<DWORD> Allprocessids(Enumprocesses* enumerate) {
  std::vector<DWORD> ids(kFirstguess);
  for (;;) {
    DWORD bytes = 0;
    if (!enumerate(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    if (bytes < ids.size() * sizeof(DWORD)) {
      ids.resize(bytes / sizeof(DWORD));
      return ids;
    }
    ids.resize(ids.size() * 2);
  }
}

bool Listbypsapi(Sorteddata* table) {
  Enumprocesses* enumerate = nullptr;
  Enumprocessmodules* modules = nullptr;
  Getmodulefilenameex* filename = nullptr;
  if (!Bindfunction(enumerate, gPsapi, "EnumProcesses") || !Bindfunction(modules, gPsapi, "EnumProcessModules") ||
      !Bindfunction(filename, gPsapi, "GetModuleFileNameExA"))
    return false;
  const std::vector<DWORD> ids = Allprocessids(enumerate);
  if (ids.empty()) return false;
  const DWORD own = GetCurrentProcessId();
  for (DWORD id : ids) {
    if (id == own) continue;
    Kernelhandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    if (!process) continue;
    HMODULE first = nullptr;
    DWORD needed = 0;
    if (!modules(process.get(), &first, sizeof first, &needed)) continue;
    char path[PATHLEN] = "";
    filename(process.get(), first, path, PATHLEN);
    path[PATHLEN - 1] = '\0';
    const Processentry entry = Newentry(id, path);
    Addsorteddata(table, &entry);
  }
  return true;
}

bool Listbytoolhelp(Sorteddata* table) {
  using Snapshot = HANDLE WINAPI(DWORD, DWORD);
  using Walk = BOOL WINAPI(HANDLE, PROCESSENTRY32*);
  auto* snapshot = reinterpret_cast<Snapshot*>(reinterpret_cast<void*>(gCreatetoolhelp32snapshot));
  auto* first = reinterpret_cast<Walk*>(reinterpret_cast<void*>(gProcess32first));
  auto* next = reinterpret_cast<Walk*>(reinterpret_cast<void*>(gProcess32next));
  if (!snapshot || !first || !next) return false;
  Kernelhandle processes(snapshot(TH32CS_SNAPPROCESS, 0));
  if (!processes || processes.get() == INVALID_HANDLE_VALUE) return false;
  const DWORD own = GetCurrentProcessId();
  PROCESSENTRY32 item{};
  item.dwSize = sizeof item;
  for (BOOL more = first(processes.get(), &item); more; more = next(processes.get(), &item)) {
    if (item.th32ProcessID == own) continue;
    const Processentry entry = Newentry(item.th32ProcessID, item.szExeFile);
    Addsorteddata(table, &entry);
  }
  return true;
}

BOOL CALLBACK Taketitle(HWND window, LPARAM lparam) {
  auto* table = reinterpret_cast<Sorteddata*>(lparam);
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  auto* entry = static_cast<Processentry*>(Findsorteddata(table, id));
  if (entry && entry->processid == id && entry->title[0] == '\0')
    GetWindowTextA(window, entry->title, TEXTLEN - 1);
  return TRUE;
}

int Compareprocesses(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto* a = reinterpret_cast<const Processentry*>(first);
  const auto* b = reinterpret_cast<const Processentry*>(second);
  int order = 0;
  switch (criterion) {
    case SORT_NAME: order = Comparenocase(a->name, b->name); break;
    case SORT_TITLE: order = Comparenocase(a->title, b->title); break;
    case SORT_PATH: order = Comparenocase(a->path, b->path); break;
    default: break;
  }
  if (order) return order;
  return a->processid < b->processid ? -1 : a->processid > b->processid ? 1 : 0;
}

int Drawprocess(char* text, char*, int* flags, void* item, int column) {
  const auto* entry = static_cast<const Processentry*>(item);
  if (column == 0) {
    *flags = DRAWFLAG_GREY;
    return Formattext({text, TEXTLEN}, "%08X", entry->processid);
  }
  if (entry->processid == gProcessid) *flags = DRAWFLAG_HILITE;
  const char* value = column == 1 ? entry->name : column == 2 ? entry->title : column == 3 ? entry->path : "";
  return Copytext({text, TEXTLEN}, value);
}

// The session state of a fresh attach; the create-process event brings the handles and the main thread.
void Beginattachedsession(uint32_t processid, std::string_view path) {
  gDebuggingdll = 0;
  gLoadeddll = 0;
  gProcessid = processid;
  gMainthreadid = 0;
  gProcesshandle = gMainthreadhandle = PROCESS_PLACEHOLDER;
  gCreatedprocess = gCreatedthread = nullptr;
  gStartmode = STARTMODE_ATTACHED;
  gModuleslisted = 0;
  gArguments[0] = '\0';
  Copytext(gExepath, path.substr(0, PATHLEN - 1));
  Copytext(gExename, Stemof(Filenameof(path)));
  const std::string_view extension = Extensionof(path);
  if (gMainwindow)
    SetWindowTextA(gMainwindow, Formatted("%s - %s%.*s", "Karveth", gExename, static_cast<int>(extension.size()),
                                          extension.data())
                                    .c_str());
  Message(0, "File '%s'", gExepath);
  Addrecentexecutable(gExepath, "");
  Loadfunctiondescriptions(gExename, nullptr);
  Setstatus(RUNSTATUS_RUNNING);
}

// The steps that the service and the dialog share up to DebugActiveProcess. 0, or -1 when they stopped.
int Prepareattach(uint32_t processid) {
  if (Closeprocess(1) != 0) return -1;
  if (Resetsession() != 0) {
    Error("Unable to allocate enough memory");
    return -1;
  }
  Processimplibs();
  return DebugActiveProcess(processid) ? 0 : -1;
}

// The dialog's table and its window.
struct Processdialog {
  Tablewindow table;
  HWND dialog;
};
Processdialog gDialog;

LRESULT CALLBACK Processwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Tablewindow* table = &gDialog.table;
  switch (message) {
    case WM_PAINT: Painttable(window, table, Drawprocess); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_DESTROY:
      Destroysorteddata(&table->rows);
      table->window = nullptr;
      return 0;
    case WM_LBUTTONDBLCLK:
      PostMessageA(gDialog.dialog, WM_COMMAND, IDOK, 0);
      return 0;
    default: break;
  }
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
      message == WM_TIMER || message == WM_VSCROLL || message == WM_HSCROLL || message == WM_SETFOCUS ||
      message == WM_KILLFOCUS || (message >= TWM_MENU && message <= TWM_SYSKEY))
    return Tablefunction(table, window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

void Setupbar(Tablewindow& table) {
  static char process[] = "Process", name[] = "Name", window[] = "Window", path[] = "Path";
  table.font = gDefaultfont;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  Columnbar& bar = table.bar;
  bar = {};
  bar.columns = 4;
  char* titles[] = {process, name, window, path};
  const int widths[] = {9, 9, 27, PATHLEN - 4};
  for (int i = 0; i < 4; ++i) {
    bar.title[i] = titles[i];
    bar.defaultwidth[i] = widths[i];
    bar.width[i] = widths[i] * gCharwidth[table.font];
  }
  table.barshown = 1;
  table.hscroll = static_cast<int16_t>(gHorizontalscroll ? 1 : 0);
  table.mode = kTablemode;
  bar.font = table.font;
}

void Layout(HWND dialog) {
  RECT client;
  GetClientRect(dialog, &client);
  RECT button;
  GetWindowRect(GetDlgItem(dialog, IDOK), &button);
  const int w = button.right - button.left, h = button.bottom - button.top;
  const LONG units = GetDialogBaseUnits();
  const int bx = LOWORD(units), by = HIWORD(units);
  const int width = client.right, height = client.bottom;
  MoveWindow(GetDlgItem(dialog, IDCANCEL), width - w - bx / 2, height - h - by / 4, w, h, FALSE);
  MoveWindow(GetDlgItem(dialog, IDOK), width - 2 * w - bx, height - h - by / 4, w, h, FALSE);
  if (gDialog.table.window)
    MoveWindow(gDialog.table.window, bx / 2, by / 4, width - bx, height - h - 3 * by / 4, FALSE);
  InvalidateRect(dialog, nullptr, TRUE);
}

void Initialisedialog(HWND dialog) {
  gDialog = {};
  gDialog.dialog = dialog;
  Tablewindow& table = gDialog.table;
  if (Registerkxclass(kProcessclass, nullptr, Processwindowproc) != 0) return;
  if (Createsorteddata(&table.rows, "Process table", sizeof(Processentry), kProcesscapacity, Compareprocesses,
                       nullptr) != 0)
    return;
  Setupbar(table);
  table.window = CreateWindowExA(0, kProcessclass, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                                 0, 0, 10, 10, dialog, reinterpret_cast<HMENU>(IDC_PROCESS_TABLE), gInstance, nullptr);
  if (!table.window) {
    Destroysorteddata(&table.rows);
    return;
  }
  Layout(dialog);
  ShowScrollBar(table.window, SB_HORZ, gHorizontalscroll);
  SetFocus(table.window);
  Listprocesses(&table.rows);
  table.rows.selectedrow = -1;
  InvalidateRect(table.window, nullptr, FALSE);
}

// Attaches to the selected process. True when the dialog may close.
bool Attachselected(HWND dialog) {
  Sorteddata& rows = gDialog.table.rows;
  const auto* chosen = static_cast<const Processentry*>(Getsortedbyselection(&rows, rows.selectedrow));
  if (!chosen) return false;
  const Processentry entry = *chosen;
  if (gProcessid && entry.processid == gProcessid) {
    Error("The process '%s' is one you are currently debugging. You are already attached to it.", entry.name);
    return false;
  }
  if (Closeprocess(1) != 0) return false;
  if (Resetsession() != 0) {
    Error("Unable to allocate enough memory");
    return false;
  }
  Processimplibs();
  if (!DebugActiveProcess(entry.processid)) {
    Error("Unable to attach to process '%s'", entry.name);
    return false;
  }
  Beginattachedsession(entry.processid, entry.path);
  EndDialog(dialog, 0);
  return true;
}

INT_PTR CALLBACK Processdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: Initialisedialog(dialog); return FALSE;
    case WM_SIZE: Layout(dialog); return TRUE;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = {kMintrackwidth, kMintrackheight};
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) Attachselected(dialog);
      else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, -1);
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, -1);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

int Listprocesses(Sorteddata* table) {
  if (!table || !table->items) return -1;
  if (!Listbypsapi(table) && !Listbytoolhelp(table)) return -1;
  if (table->count > 0) EnumWindows(Taketitle, reinterpret_cast<LPARAM>(table));
  return table->count;
}

int Attachtoactiveprocess(uint32_t processid) {
  if (Prepareattach(processid) != 0) return -1;
  std::string path;
  Sorteddata processes{};
  if (Createsorteddata(&processes, "Process table", sizeof(Processentry), kProcesscapacity, Compareprocesses,
                       nullptr) == 0) {
    if (Listprocesses(&processes) > 0) {
      const auto* entry = static_cast<const Processentry*>(Findsorteddata(&processes, processid));
      if (entry && entry->processid == processid) path = entry->path;
    }
    Destroysorteddata(&processes);
  }
  Beginattachedsession(processid, path);
  return 0;
}

int Attachdialog(void) {
  return static_cast<int>(DialogBoxParamA(gInstance, "DIA_GET_PROC", gMdiclient ? gMdiclient : gMainwindow,
                                          Processdialogproc, 0));
}
