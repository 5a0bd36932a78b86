// The Call DLL export dialog: the user picks an export of the DLL under test, gives its stack arguments and six
// registers, and the loader calls it. The results arrive when the loader stops at its pause address.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/buffer.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/calldll/calldll.h"
#include "engine/calldll/request.h"
#include "engine/opening/opening.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/profile.h"
#include "engine/startup/startup.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/schemes/schemes.h"
#include "framework/schemes/schemesgdi.h"
#include "karveth/analysis.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/expression.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"
#include "views/dump/dumptype.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/lineformat.h"

HWND gCalldlldialog;

namespace {

enum Control {
  kExports = 1000,
  kFollow = 1001,
  kDescriptionframe = 1002,
  kDescription = 1003,
  kStatusframe = 1004,
  kStatus = 1005,
  kHideoncall = 1006,
  kPauseaftercall = 1007,
  kCall = 1008,
  kClose = 1009,
  kRegisterbefore = 1010,  // + r
  kRegisterafter = 1020,   // + r
  kNoarguments = 1100,
  kArgumentcheck = 1101,   // + k
  kArgumentcombo = 1120,   // + k
  kArgumentdump = 1140,    // + k
};

constexpr int kRegisters = 6;
constexpr const char* kRegisternames[kRegisters] = {"EAX", "ECX", "EDX", "EBX", "ESI", "EDI"};
constexpr int kHistory = 10;
constexpr uint32_t kDumpsize = 1024;
constexpr int kMaxexports = 8192;
constexpr char kDumpclass[] = "ADLLDUMP";
constexpr char kPositionsection[] = "System";
constexpr char kPositionkey[] = "Call DLL position";
// Where the dialog keeps its histories and settings, as names at the DLL's base plus these offsets.
constexpr uint32_t kArgumenthistory = 0;    // + 10a + j
constexpr uint32_t kRegisterhistory = 100;  // + 10r + j
constexpr uint32_t kSavedline = 160;
constexpr uint32_t kSavedsettings = 161;
constexpr uint32_t kArgumentdumptype = 0x1081;
constexpr uint32_t kArgumentdumpmode = TABLEMODE_HIGHLIGHTMENU | TABLEMODE_NOHSCROLL | TABLEMODE_NODATA |
                                       TABLEMODE_APPEARANCE;
constexpr uint32_t kArgumentdumpmenu = DUMPMENU_BACKUP | DUMPMENU_COPY | DUMPMENU_BINARY | DUMPMENU_SEARCH |
                                       DUMPMENU_NOGOTO;

struct Calldialog {
  uint32_t requested = 0;  // export to preselect when the dialog opens
  int argcount = 0;
  Dumpdescriptor dumps[LOADER_MAXARGUMENTS] = {};
  uint32_t instance = 0, window = 0;  // the loader's, as the dialog opened
  uint32_t dllbase = 0;
  int font = 0;
  HBRUSH background = nullptr;
  WNDPROC editprocs[LOADER_MAXARGUMENTS] = {};
};

Calldialog gCall;

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }

void Setstatus(HWND dialog, const std::string& text) { SetDlgItemTextA(dialog, kStatus, text.c_str()); }

uint32_t Selectedexport(HWND dialog) {
  const HWND combo = Item(dialog, kExports);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return 0;
  char line[TEXTLEN + 16] = {};
  if (SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof line)) return 0;
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(line));
  return Exportlineaddress(line).value_or(0);
}

// ---- The argument dumps ---------------------------------------------------------------------------------------------

// Argument dumps never share their block's backup: theirs is their own buffer.
void Freeargumentbackup(Dumpdescriptor& dump) {
  if (!dump.backup) return;
  Freebuffer(dump.backup);
  Setdumpbackupview(&dump, 0);
}

void Pointdump(int argument, uint32_t address) {
  Dumpdescriptor& dump = gCall.dumps[argument];
  uint32_t size = 0;
  if (const Memoryblock* block = address ? Findmemory(address) : nullptr) {
    size = std::min(kDumpsize, block->base + block->size - address);
  }
  if (dump.base == address && dump.size == size) return;
  Freeargumentbackup(dump);
  dump.base = address;
  dump.size = size;
  dump.firstaddr = dump.selstart = dump.selend = dump.selanchor = address;
  if (dump.table.window) InvalidateRect(dump.table.window, nullptr, FALSE);
}

void Setupargumentdump(Dumpdescriptor& dump) {
  if (dump.dumptype != 0) return;
  Tablewindow& table = dump.table;
  table.mode = kArgumentdumpmode;
  table.font = table.bar.font = gCall.font;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  table.highlighting = static_cast<int16_t>(gDefaulthighlighting);
  table.rows.items = &dump;
  table.rows.selectedrow = -1;
  table.drawcallback = Drawdumpline;
  dump.menu = kArgumentdumpmenu;
  Setdumptype(&dump, kArgumentdumptype);
}

LRESULT CALLBACK Argumentdumpproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor* dump = Dumpofwindow(window);
  if (!dump) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      Tablefunction(&dump->table, window, message, wparam, lparam);
      SetWindowLongPtrA(window, 0, 0);
      dump->table.window = nullptr;
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;  // the dialog's keys move between controls, not these
    default:
      if (LRESULT reply = 0; Dumpmessage(*dump, window, message, wparam, lparam, reply)) return reply;
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

void Repaintdumps() {
  for (Dumpdescriptor& dump : gCall.dumps) {
    if (dump.table.window) InvalidateRect(dump.table.window, nullptr, FALSE);
  }
}

// ---- Evaluation -----------------------------------------------------------------------------------------------------

// Takes a combo's text and moves it to the top of its list.
std::string Takecombotext(HWND combo) {
  char text[512 + 1] = {};
  GetWindowTextA(combo, text, sizeof text);
  if (text[0]) {
    const LRESULT found = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (found != CB_ERR) SendMessageA(combo, CB_DELETESTRING, found, 0);
    SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
    while (SendMessageA(combo, CB_GETCOUNT, 0, 0) > kHistory) SendMessageA(combo, CB_DELETESTRING, kHistory, 0);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
  return text;
}

// The integer value of an expression, or the message that says why there is none.
bool Evaluateinteger(const std::string& text, uint32_t& value, std::string& error) {
  Exprresult result{};
  Evaluateexpression(&result, text.c_str(), 0, 0, nullptr, 0, 0, Getcputhreadid(), 1);
  if (result.datatype == 0) {
    error = result.text;
    return false;
  }
  if (result.datatype != EXPRTYPE_UNSIGNED && result.datatype != EXPRTYPE_SIGNED) {
    error = "Integer expression expected";
    return false;
  }
  std::memcpy(&value, result.value, sizeof value);
  return true;
}

// Argument a (0-based). 0, or -1 after an error, which the status text shows.
int Evaluatecallargument(HWND dialog, int a, uint32_t& value, bool initial) {
  const HWND combo = Item(dialog, kArgumentcombo + a);
  const std::string text = Takecombotext(combo);
  value = 0;
  std::string error;
  bool good = true;
  if (Equalnocase(Trim(text), "<HWND>")) value = gCall.window;
  else if (Equalnocase(Trim(text), "<HINST>")) value = gCall.instance;
  else if (!Trim(text).empty()) good = Evaluateinteger(text, value, error);
  if (!good && initial) {
    SetWindowTextA(combo, "");
    value = 0;
    good = true;
  }
  if (!good) {
    Setstatus(dialog, Formatted("Arg %i: %s", a + 1, error.c_str()).c_str());
    return -1;
  }
  Pointdump(a, value);
  Setstatus(dialog, "");
  return 0;
}

int Evaluatecallregister(HWND dialog, int r, uint32_t& value) {
  const std::string text = Takecombotext(Item(dialog, kRegisterbefore + r));
  value = 0;
  const std::string_view expression = Trimleft(text);
  std::string error;
  if (!expression.empty() && !Evaluateinteger(std::string(expression), value, error)) {
    Setstatus(dialog, Formatted("%s: %s", kRegisternames[r], error.c_str()).c_str());
    return -1;
  }
  Setstatus(dialog, "");
  return 0;
}

// ---- Exports and their description ------------------------------------------------------------------------------

void Listexports(HWND combo, const Module& module, bool sorted) {
  struct Export {
    uint32_t address;
    std::string name;
  };
  std::vector<Export> exports;
  char name[TEXTLEN];
  const uint32_t end = module.codebase + module.codesize;
  uint32_t address = module.codebase;
  if (Findname(address, NAMETYPE_EXPORT, name) <= 0) address = Findnextname(name);
  for (; address && address >= module.codebase && address < end && exports.size() < kMaxexports;
       address = Findnextname(name)) {
    const uint8_t* analysis = Finddecode(address, nullptr);
    const int type = analysis ? (*analysis & ANA_TYPEMASK) : 0;
    if (type != 0 && type != ANA_COMMAND && type != ANA_JUMPDEST && type != ANA_CALLDEST) continue;
    exports.push_back({address, name});
  }
  if (sorted) {
    std::stable_sort(exports.begin(), exports.end(), [](const Export& left, const Export& right) {
      return Compareexportnames(left.name, right.name) < 0;
    });
  }
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const Export& e : exports) {
    const Text line = Formatted("%08X  %s", e.address, e.name.c_str());
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
}

void Setargumentcount(HWND dialog, int n) {
  n = std::clamp(n, 0, LOADER_MAXARGUMENTS);
  gCall.argcount = n;
  CheckDlgButton(dialog, kNoarguments, BST_CHECKED);
  for (int k = 0; k < LOADER_MAXARGUMENTS; ++k) {
    const bool used = k < n;
    CheckDlgButton(dialog, kArgumentcheck + k, used ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(Item(dialog, kArgumentcombo + k), used);
    EnableWindow(Item(dialog, kArgumentdump + k), used);
    gCall.dumps[k].inactive = used ? 0 : 1;
  }
  Repaintdumps();
}

void Describeexport(HWND dialog, uint32_t address) {
  std::string text;
  const auto* procedure = static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, address));
  if (procedure && procedure->start == address && (procedure->type & (PROC_RETNKNOWN | PROC_RETNUNKNOWN))) {
    if (procedure->type & PROC_PURE) text += "Pure function (no side effects)\n";
    if (procedure->type & PROC_RETNKNOWN) {
      const int count = static_cast<int>(procedure->returnbytes / 4);
      text += Formatted("Number of arguments: %i.\n", count).c_str();
      Setargumentcount(dialog, count);
    }
    if (procedure->framesetup && procedure->framerelease) text += "Valid stack frame\n";
    if (procedure->localbytes)
      text += Formatted("Size of local data:  %i. bytes\n", static_cast<int>(procedure->localbytes)).c_str();
  } else if (address) {
    uint32_t returnbytes = 0;
    if (Traceprocreturn(address, nullptr, &returnbytes) >= 0 && static_cast<int32_t>(returnbytes) > 0) {
      const int count = static_cast<int>(returnbytes / 4);
      text = Formatted("Number of arguments: %i.\n", count).c_str();
      Setargumentcount(dialog, count);
    }
  }
  SetDlgItemTextA(dialog, kDescription, text.c_str());
}

void Selectexport(HWND dialog, uint32_t address) {
  const HWND combo = Item(dialog, kExports);
  const Text prefix = Formatted("%08X", address);
  const LRESULT index = SendMessageA(combo, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(prefix.c_str()));
  if (index != CB_ERR) SendMessageA(combo, CB_SETCURSEL, index, 0);
}

// ---- Histories in the name table -------------------------------------------------------------------------------

void Fillsavedhistory(HWND combo, uint32_t first) {
  char text[TEXTLEN];
  for (int j = 0; j < kHistory; ++j) {
    if (Findname(gCall.dllbase + first + j, NAMETYPE_CALLDLL, text) > 0)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

void Savecombohistory(HWND combo, uint32_t first) {
  const int count = std::min<int>(kHistory, static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)));
  char text[TEXTLEN + 1];
  for (int j = 0; j < count; ++j) {
    if (SendMessageA(combo, CB_GETLBTEXTLEN, j, 0) >= TEXTLEN) continue;
    SendMessageA(combo, CB_GETLBTEXT, j, reinterpret_cast<LPARAM>(text));
    if (text[0]) Quickinsertname(gCall.dllbase + first + j, NAMETYPE_CALLDLL, text);
  }
}

void Savestate(HWND dialog) {
  const Module* dll = Findmodule(gCall.dllbase);
  if (!dll || dll->base != gCall.dllbase) return;
  Deletenamerange(gCall.dllbase, gCall.dllbase + kSavedsettings + 1, NAMETYPE_CALLDLL);
  for (int a = 0; a < LOADER_MAXARGUMENTS; ++a)
    Savecombohistory(Item(dialog, kArgumentcombo + a), kArgumenthistory + 10 * a);
  for (int r = 0; r < kRegisters; ++r) Savecombohistory(Item(dialog, kRegisterbefore + r), kRegisterhistory + 10 * r);
  char line[TEXTLEN + 16] = {};
  const HWND exports = Item(dialog, kExports);
  const LRESULT index = SendMessageA(exports, CB_GETCURSEL, 0, 0);
  if (index != CB_ERR && SendMessageA(exports, CB_GETLBTEXTLEN, index, 0) < TEXTLEN) {
    SendMessageA(exports, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(line));
    if (line[0]) Quickinsertname(gCall.dllbase + kSavedline, NAMETYPE_CALLDLL, line);
  }
  const Text settings = Formatted("%i,%i,%i", gCall.argcount, IsDlgButtonChecked(dialog, kHideoncall) ? 1 : 0,
                                  IsDlgButtonChecked(dialog, kPauseaftercall) ? 1 : 0);
  Quickinsertname(gCall.dllbase + kSavedsettings, NAMETYPE_CALLDLL, settings.c_str());
  Mergequicknames();
}

// ---- Creation ---------------------------------------------------------------------------------------------------

LRESULT CALLBACK Argumenteditproc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND combo = GetParent(edit);
  const int a = GetDlgCtrlID(combo) - kArgumentcombo;
  if (a < 0 || a >= LOADER_MAXARGUMENTS || !gCall.editprocs[a]) return DefWindowProcA(edit, message, wparam, lparam);
  const bool enterortab = wparam == VK_RETURN || wparam == VK_TAB;
  if ((message == WM_KEYDOWN || message == WM_CHAR) && enterortab) {
    if (message == WM_KEYDOWN) {
      uint32_t value = 0;
      Evaluatecallargument(GetParent(combo), a, value, false);
    }
    return 0;
  }
  if (message == WM_GETDLGCODE) return CallWindowProcA(gCall.editprocs[a], edit, message, wparam, lparam) | DLGC_WANTALLKEYS;
  return CallWindowProcA(gCall.editprocs[a], edit, message, wparam, lparam);
}

HWND Addcontrol(HWND dialog, const char* classname, const char* text, DWORD style, DWORD exstyle, int id, int x, int y,
                int width, int height) {
  const HWND control = CreateWindowExA(exstyle, classname, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                       dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       GetModuleHandleA(nullptr), nullptr);
  if (control) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(gFonts[gCall.font]), FALSE);
  return control;
}

void Createcontrols(HWND dialog) {
  const int w = gCharwidth[gCall.font], h = gLineheight[gCall.font];
  const DWORD editcombo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
  Addcontrol(dialog, "STATIC", "Export:", 0, 0, -1, 2 * w, h + 3, 7 * w, h + 2);
  Addcontrol(dialog, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, kExports, 10 * w, h, 58 * w + 4,
             30 * h);
  SendMessageA(Item(dialog, kExports), CB_SETEXTENDEDUI, TRUE, 0);
  Addcontrol(dialog, "BUTTON", "Follow in Disassembler", WS_TABSTOP, 0, kFollow, 40 * w, 4 * h, 28 * w + 3,
             2 * h + 4);
  Addcontrol(dialog, "STATIC", "", 0, 0, kDescription, 71 * w + 4, h + 4, 24 * w, 5 * h - 4);
  Addcontrol(dialog, "STATIC", "", WS_CLIPSIBLINGS, WS_EX_CLIENTEDGE, kDescriptionframe, 71 * w, h, 32 * w, 5 * h + 4);
  Addcontrol(dialog, "BUTTON", "0  (no arguments)", BS_CHECKBOX | WS_TABSTOP, 0, kNoarguments, 2 * w, 3 * h + 8,
             17 * w + 20, h + 8);
  for (int k = 0; k < LOADER_MAXARGUMENTS; ++k) {
    const int y = 6 * h + 18 + k * (3 * h + 10);
    Addcontrol(dialog, "BUTTON", Formatted("%i", k + 1).c_str(), BS_CHECKBOX | WS_TABSTOP, 0, kArgumentcheck + k,
               2 * w, y, 5 * w, h + 8);
    const HWND combo = Addcontrol(dialog, "COMBOBOX", "", editcombo, 0, kArgumentcombo + k, 8 * w, y, 16 * w, 15 * h);
    SendMessageA(combo, CB_LIMITTEXT, TEXTLEN - 1, 0);
    if (k == 0 || k == LOADER_MAXARGUMENTS - 1)
      Addcontrol(dialog, "STATIC", k == 0 ? "(Pushed last)" : "(Pushed first)", 0, 0, -1, 8 * w, y + 2 * h + 4,
                 16 * w, h);
    const HWND dump = CreateWindowExA(WS_EX_CLIENTEDGE, kDumpclass, "", WS_CHILD | WS_VISIBLE, 26 * w, y, 42 * w + 4,
                                      3 * h + 4, dialog,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kArgumentdump + k)),
                                      GetModuleHandleA(nullptr), nullptr);
    if (dump) {
      SetWindowLongPtrA(dump, 0, reinterpret_cast<LONG_PTR>(&gCall.dumps[k]));
      gCall.dumps[k].table.window = dump;
    }
  }
  Addcontrol(dialog, "STATIC", "Value of registers:", 0, 0, -1, 77 * w + 2, 6 * h + 18, 22 * w, h + 2);
  Addcontrol(dialog, "STATIC", "Before call", 0, 0, -1, 77 * w + 2, 7 * h + 18, 11 * w, h + 2);
  Addcontrol(dialog, "STATIC", "After call", 0, 0, -1, 92 * w + 2, 7 * h + 18, 11 * w, h + 2);
  int lastrow = 0;
  for (int r = 0; r < kRegisters; ++r) {
    const int y = 9 * h + 18 + r * (h + 17) + (r >= 4 ? 5 : 0);
    lastrow = y;
    Addcontrol(dialog, "STATIC", kRegisternames[r], 0, 0, -1, 73 * w, y + 3, 4 * w, h + 2);
    const HWND combo = Addcontrol(dialog, "COMBOBOX", "", editcombo, 0, kRegisterbefore + r, 77 * w, y, 14 * w, 15 * h);
    SendMessageA(combo, CB_LIMITTEXT, TEXTLEN - 1, 0);
    Addcontrol(dialog, "EDIT", "", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kRegisterafter + r,
               92 * w, y, 11 * w, h + 8);
  }
  const int below = lastrow + 2 * h + 17;
  const int end = 6 * h + 18 + LOADER_MAXARGUMENTS * (3 * h + 10);
  Addcontrol(dialog, "STATIC", "", 0, 0, kStatus, 71 * w + 4, below + 4, 24 * w, 3 * h - 8);
  Addcontrol(dialog, "STATIC", "", SS_WHITERECT, WS_EX_CLIENTEDGE, kStatusframe, 71 * w, below, 32 * w, 3 * h);
  Addcontrol(dialog, "BUTTON", "Hide on call", BS_AUTOCHECKBOX | WS_TABSTOP, 0, kHideoncall, 71 * w, below + 7 * h,
             18 * w, 2 * h);
  Addcontrol(dialog, "BUTTON", "Pause after call", BS_AUTOCHECKBOX | WS_TABSTOP, 0, kPauseaftercall, 71 * w,
             below + 10 * h, 20 * w, 2 * h);
  Addcontrol(dialog, "BUTTON", "Call", WS_TABSTOP, 0, kCall, 91 * w, below + 7 * h, 12 * w, 2 * h + 4);
  Addcontrol(dialog, "BUTTON", "Close", WS_TABSTOP, 0, kClose, 91 * w, end - 2 * h - 10, 12 * w, 2 * h + 4);
  // The frames lie under the texts they hold.
  SetWindowPos(Item(dialog, kDescriptionframe), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Item(dialog, kStatusframe), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  RECT frame{0, 0, 105 * w, end};
  const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE));
  AdjustWindowRectEx(&frame, style, FALSE, static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT place{};
  GetWindowRect(dialog, &place);
  int x = place.left, y = place.top;
  char position[64] = {};
  Readprofiletext(kPositionsection, kPositionkey, "", position);
  std::sscanf(position, "%i,%i", &x, &y);
  // The saved place, or the default one, kept inside the screen.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
  SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Fillrows(HWND dialog) {
  for (int a = 0; a < LOADER_MAXARGUMENTS; ++a) {
    const HWND combo = Item(dialog, kArgumentcombo + a);
    if (const HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr)) {
      gCall.editprocs[a] = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Argumenteditproc)));
    }
    Fillsavedhistory(combo, kArgumenthistory + 10 * a);
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) == 0) {
      for (const std::string& entry : {std::string(), std::string(Formatted("Arg%i", a + 1).c_str()),
                                        std::string("<Hwnd>"), std::string("<Hinst>")})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    Setupargumentdump(gCall.dumps[a]);
    uint32_t value = 0;
    Evaluatecallargument(dialog, a, value, true);
  }
  for (int r = 0; r < kRegisters; ++r) {
    const HWND combo = Item(dialog, kRegisterbefore + r);
    Fillsavedhistory(combo, kRegisterhistory + 10 * r);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
}

bool Initdialog(HWND dialog) {
  gCall.font = Limitedfont(gDialogfontmode == 2 ? gDialogfont : gDefaultfont);
  Loaderblock block;
  if (!Readloaderblockdata(&block)) {
    Flash("Unable to access LOADDLL.EXE");
    return false;
  }
  gCall.instance = block.instance;
  gCall.window = block.window;
  const Module* dll = Findmodule(block.dllbase);
  if (!dll || dll->base != block.dllbase) {
    Flash("Unable to locate DLL");
    return false;
  }
  gCall.dllbase = dll->base;
  SetWindowTextA(dialog, Formatted("Call export in %.*s", static_cast<int>(Filenameof(dll->path).size()),
                                   Filenameof(dll->path).data())
                             .c_str());
  gCall.background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  Createcontrols(dialog);
  const HWND exports = Item(dialog, kExports);
  Listexports(exports, *dll, true);
  SendMessageA(exports, CB_SETCURSEL, 0, 0);
  if (gCall.requested) {
    Selectexport(dialog, gCall.requested);
  } else {
    char line[TEXTLEN];
    if (Findname(gCall.dllbase + kSavedline, NAMETYPE_CALLDLL, line) > 0) {
      const LRESULT index = SendMessageA(exports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(line));
      if (index != CB_ERR) SendMessageA(exports, CB_SETCURSEL, index, 0);
    }
  }
  Fillrows(dialog);
  Setargumentcount(dialog, 0);
  Describeexport(dialog, Selectedexport(dialog));
  char settings[TEXTLEN];
  if (Findname(gCall.dllbase + kSavedsettings, NAMETYPE_CALLDLL, settings) > 0) {
    int count = -1, hide = 0, pause = 1;
    std::sscanf(settings, "%i,%i,%i", &count, &hide, &pause);
    if (count >= 0 && count <= LOADER_MAXARGUMENTS) Setargumentcount(dialog, count);
    CheckDlgButton(dialog, kHideoncall, hide == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kPauseaftercall, pause == 1 ? BST_CHECKED : BST_UNCHECKED);
  } else {
    CheckDlgButton(dialog, kPauseaftercall, BST_CHECKED);
  }
  return true;
}

// ---- Commands -----------------------------------------------------------------------------------------------------

void Call(HWND dialog) {
  if (Getstatus() == RUNSTATUS_TERMINATED) {
    Setstatus(dialog, "Process terminated");
    return;
  }
  Loaderblock block;
  if (!Readloaderblockdata(&block) || block.pauseaddress == 0) {
    Setstatus(dialog, "Unable to access LOADDLL.EXE");
    return;
  }
  if (block.function != 0) {
    Setstatus(dialog, "Please wait till previous call is executed");
    return;
  }
  const int n = gCall.argcount;
  for (int k = 1; k <= n; ++k) {
    uint32_t value = 0;
    if (Evaluatecallargument(dialog, k - 1, value, false) != 0) return;
    Setcallargument(block, n, k, value);
  }
  block.argcount = static_cast<uint32_t>(n);
  for (int r = 0; r < kRegisters; ++r) {
    if (Evaluatecallregister(dialog, r, block.registers[r]) != 0) return;
  }
  for (Dumpdescriptor& dump : gCall.dumps) {
    if (dump.size) Dumpbackup(&dump, DUMPBACKUP_CREATE);
  }
  for (int r = 0; r < kRegisters; ++r) SetDlgItemTextA(dialog, kRegisterafter + r, "");
  block.function = Selectedexport(dialog);
  if (block.function == 0) return;
  if (Writememory(&block, LOADER_BLOCKADDRESS, sizeof block, MEMMODE_USER) != sizeof block) {
    Setstatus(dialog, "Unable to access LOADDLL.EXE");
    return;
  }
  Setstatus(dialog, "Wait...");
  if (Getstatus() == RUNSTATUS_PAUSED) Go(0, 0, STEPMODE_RUN, 0, 1);
  if (IsDlgButtonChecked(dialog, kHideoncall)) DestroyWindow(dialog);
}

void Command(HWND dialog, int id, int notification) {
  if (id >= kNoarguments && id <= kNoarguments + LOADER_MAXARGUMENTS) {
    Setargumentcount(dialog, id - kNoarguments);
    return;
  }
  const bool leaves = notification == CBN_KILLFOCUS || notification == CBN_CLOSEUP;
  if (id >= kArgumentcombo && id < kArgumentcombo + LOADER_MAXARGUMENTS && leaves) {
    uint32_t value = 0;
    Evaluatecallargument(dialog, id - kArgumentcombo, value, false);
    return;
  }
  if (id >= kRegisterbefore && id < kRegisterbefore + kRegisters && leaves) {
    uint32_t value = 0;
    Evaluatecallregister(dialog, id - kRegisterbefore, value);
    return;
  }
  switch (id) {
    case kExports:
      if (notification == CBN_SELCHANGE) {
        const uint32_t address = Selectedexport(dialog);
        Describeexport(dialog, address);
        Setcpu(0, address, 0, 0, CPUMODE_FALLBACKMAIN | CPUMODE_STAYINACTIVE | CPUMODE_CENTRE);
      }
      break;
    case kFollow: {
      const uint32_t address = Selectedexport(dialog);
      Describeexport(dialog, address);
      if (address) Setcpu(0, address, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
      break;
    }
    case kCall: Call(dialog); break;
    case kClose:
    case IDCANCEL: DestroyWindow(dialog); break;
    default: break;
  }
}

void Destroyed(HWND dialog) {
  RECT place;
  if (GetWindowRect(dialog, &place))
    Writeprofiletext(kPositionsection, kPositionkey, Formatted("%i,%i", static_cast<int>(place.left), static_cast<int>(place.top)).c_str());
  Savestate(dialog);
  if (gCall.background) DeleteObject(gCall.background);
  gCall.background = nullptr;
  std::fill(std::begin(gCall.editprocs), std::end(gCall.editprocs), nullptr);
  gCalldlldialog = nullptr;
}

bool Colouredcontrol(int id) {
  return (id >= kDescriptionframe && id <= kStatus) || (id >= kRegisterafter && id < kRegisterafter + kRegisters);
}

INT_PTR CALLBACK Calldllproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      gCalldlldialog = dialog;
      if (!Initdialog(dialog)) DestroyWindow(dialog);
      return FALSE;
    case WM_COMMAND: Command(dialog, LOWORD(wparam), HIWORD(wparam)); return TRUE;
    case WM_CLOSE: DestroyWindow(dialog); return TRUE;
    case WM_DESTROY: Destroyed(dialog); return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      if (!Colouredcontrol(id) || !gCall.background) return FALSE;
      const HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetTextColor(dc, id == kStatus ? gPalette[PALETTE_RED] : GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(gCall.background);
    }
    case TWM_REDRAW:
    case TWM_MEMCHANGED:
      for (Dumpdescriptor& dump : gCall.dumps) {
        if (dump.table.window) SendMessageA(dump.table.window, message, wparam, lparam);
      }
      return TRUE;
    default: break;
  }
  return FALSE;
}

}  // namespace

void Opencalldlldialog(uint32_t address) {
  if (!gDebuggingdll) return;
  if (!gCalldlldialog) {
    if (Registerkxclass(kDumpclass, nullptr, Argumentdumpproc) != 0) {
      Flash("Unable to initialize");
      return;
    }
    gCall.requested = address;
    CreateDialogParamA(GetModuleHandleA(nullptr), "DIA_CALLDLL", gMainwindow, Calldllproc, 0);
    if (gCalldlldialog) ShowWindow(gCalldlldialog, SW_SHOW);
    return;
  }
  if (address == 0) return;
  Selectexport(gCalldlldialog, address);
  Describeexport(gCalldlldialog, address);
  Setcpu(0, address, 0, 0, CPUMODE_FALLBACKMAIN | CPUMODE_STAYINACTIVE | CPUMODE_CENTRE);
}

int Updatecalldllresult() {
  if (!gDebuggingdll) return 0;
  if (!gCalldlldialog) Opencalldlldialog(0);
  const HWND dialog = gCalldlldialog;
  Loaderblock block;
  if (!Readloaderblockdata(&block) || block.pauseaddress == 0) {
    if (dialog) Setstatus(dialog, "Unable to access LOADDLL.EXE");
    return 1;
  }
  if (!dialog) return 1;
  for (int r = 0; r < kRegisters; ++r)
    SetDlgItemTextA(dialog, kRegisterafter + r, Formatted("%08X", block.registers[r]).c_str());
  Repaintdumps();
  Setstatus(dialog, Callresulttext(block));
  return IsDlgButtonChecked(dialog, kPauseaftercall) ? 1 : 0;
}

void Closecalldlldialog() {
  if (gCalldlldialog) DestroyWindow(gCalldlldialog);
  gCalldlldialog = nullptr;
  for (Dumpdescriptor& dump : gCall.dumps) {
    Freeargumentbackup(dump);
    dump.size = 0;
  }
}
