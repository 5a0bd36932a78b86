// The two lists of files for the scans, each in its dialog: object files and libraries in four groups, scanned
// against a module, and import libraries, read for ordinal names. Both are kept in the settings file.
#include <windows.h>

#include <cstring>
#include <string>

#include "analysis/objects/filerows.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/scanstate.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/settings/profile.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/opening.h"
#include "karveth/sorteddata.h"
#include "karveth/table.h"
#include "resources/dialogs/objects.h"

namespace {

constexpr int kMaxkeys = 200;
constexpr int kSettinglength = 516;
constexpr size_t kMaxpath = PATHLEN - 1;
constexpr uint32_t kTablemode = TABLEMODE_COPYMENU | TABLEMODE_APPEARANCE;
constexpr int kInitialrows = 32;

// What tells the two lists apart.
struct Listkind {
  bool objects;
  const char* container;
  const char* windowclass;
  int controlid;
  const char* section;
  const char* key;  // with %i
  const char* browsetitle;
  const char* extensions;
  int browsemode;
  char* history;
  const char* templatename;
};

const Listkind kObjectlist{true,          "Object file table", "AOBJFILE", IDC_OBJ_TABLE, "Object files", "Obj[%i]",
                           "Select object files or libraries", ".obj;*.lib", BROWSE_OBJECTGROUPS, gObjectfile,
                           "DIA_SCAN_OBJ"};
const Listkind kImpliblist{false,         "Implib file table", "AIMPLIB", IDC_IMP_TABLE, "Import libraries", "Implib[%i]",
                           "Select import libraries", ".lib", BROWSE_MULTIPLE, gImportlibrary, "DIA_SCAN_IMP"};

struct Filelist {
  const Listkind* kind = nullptr;
  Tablewindow table{};
  bool fullpath = false;
  Module* module = nullptr;  // object list: the module scanned against
};

Filelist gObjects;
Filelist gImplibs;

enum Popup : int {
  kScanselection = 1,
  kAddfiles = 11,
  kDeleteselection = 12,
  kDeletegroup = 21,  // + group 0..3
  kAssigngroup = 41,  // + group 0..3
};

Filelist& Listofkind(bool objects) { return objects ? gObjects : gImplibs; }

std::span<Objfileitem> Rows(Filelist& list) {
  return {static_cast<Objfileitem*>(list.table.rows.items), static_cast<size_t>(list.table.rows.count)};
}

// The files, every row but the empty last one.
std::span<Objfileitem> Files(Filelist& list) {
  const std::span<Objfileitem> rows = Rows(list);
  return rows.empty() ? rows : rows.first(rows.size() - 1);
}

Objfileitem* Selectedfile(Filelist& list) {
  auto* item = static_cast<Objfileitem*>(Getsortedbyselection(&list.table.rows, list.table.rows.selectedrow));
  return item && item->path[0] != '\0' ? item : nullptr;
}

void Insertrow(Filelist& list, int row, std::string_view path, uint32_t groups) {
  Objfileitem item{};
  item.row = row;
  item.size = 1;
  Copytext(item.path, path);
  item.groups = groups & OBJGROUP_ALL;
  Addsorteddata(&list.table.rows, &item);
}

// Puts a file into the list before `row`, or gives an already listed one the groups. The row after it.
int Addfile(Filelist& list, std::string_view path, int row, uint32_t groups) {
  if (path.empty() || path.size() > kMaxpath) return row;
  for (Objfileitem& file : Files(list)) {
    if (!Equalnocase(file.path, path)) continue;
    if (list.kind->objects) file.groups |= groups & OBJGROUP_ALL;
    return row;
  }
  row = std::clamp(row, 0, std::max(list.table.rows.count - 1, 0));
  Insertrow(list, row, path, groups);
  return row + 1;
}

// Asks for files and adds them before the row; the dialog's groups replace `groups`.
void Askforfiles(Filelist& list, int row, uint32_t groups) {
  std::string buffer(BROWSE_MULTIBUFFER, '\0');
  Copytext({buffer.data(), PATHLEN}, list.kind->history);
  const int result = Browsefilename(list.kind->browsetitle, buffer.data(), list.kind->extensions, list.kind->browsemode);
  if (result == 0) return;
  if (list.kind->objects) groups = static_cast<uint32_t>(result) & OBJGROUP_ALL;
  std::string last;
  if ((result & BROWSE_SEVERALFILES) == 0) {
    last = buffer.c_str();
    Addfile(list, last, row, groups);
  } else {
    const std::string directory = buffer.c_str();
    if (directory.size() > PATHLEN - 2) return;
    for (const char* name = buffer.c_str() + directory.size() + 1; *name != '\0'; name += std::strlen(name) + 1) {
      const std::string path = directory + "\\" + name;
      if (path.size() > kMaxpath) break;
      row = Addfile(list, path, row, groups);
      last = path;
    }
  }
  if (!last.empty()) Copytext({list.kind->history, PATHLEN}, last);
}

void Loadlist(Filelist& list) {
  for (int i = 0; i < kMaxkeys; ++i) {
    char value[kSettinglength];
    if (Readprofiletext(list.kind->section, Formatted(list.kind->key, i).c_str(), "", value) == 0) continue;
    std::string_view text(value);
    uint32_t groups = OBJGROUP_ALL;
    if (list.kind->objects) {
      const std::optional<Objectsetting> setting = Parseobjectsetting(text);
      if (!setting) continue;
      groups = setting->groups;
      text = setting->path;
    }
    Addfile(list, text, list.table.rows.count, groups);
  }
}

void Savelist(Filelist& list) {
  Writeprofiletext(list.kind->section, nullptr, nullptr);
  int i = 0;
  for (const Objfileitem& file : Files(list)) {
    const Text key = Formatted(list.kind->key, i++);
    if (list.kind->objects) {
      Writeprofiletext(list.kind->section, key.c_str(),
                       Formatted("%i,%s", static_cast<int>(file.groups), file.path).c_str());
    } else {
      Writeprofiletext(list.kind->section, key.c_str(), file.path);
    }
  }
}

bool Scanfile(Filelist& list, Objfileitem& file) {
  const int result = list.kind->objects ? Scanobjectfile(file.path, list.module, file.result)
                                        : Scanimportlibrary(file.path, file.result, 1);
  file.success = result == 0;
  file.scanned = !gScaninterrupt;
  return !gScaninterrupt;
}

void Repaint(Filelist& list, bool now) {
  if (!list.table.window) return;
  InvalidateRect(list.table.window, nullptr, FALSE);
  if (now) UpdateWindow(list.table.window);
}

// Scans every file not scanned yet that belongs to the group (any group for the import libraries).
void Scanall(HWND dialog, Filelist& list, uint32_t group) {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  gScanwindow = dialog;
  gScaninterrupt = false;
  for (int row = 0; row < list.table.rows.count - 1; ++row) {
    auto* file = static_cast<Objfileitem*>(Getsortedbyselection(&list.table.rows, row));
    if (!file || file->scanned) continue;
    Selectandscroll(&list.table, row, SCROLLTO_NEAREST);
    Repaint(list, true);
    if (!list.kind->objects || (file->groups & group) != 0) Scanfile(list, *file);
    Checkscaninterrupt();
    if (gScaninterrupt) break;
  }
  SetCursor(previous);
  Repaint(list, false);
}

void Scanselected(HWND window, Filelist& list) {
  Objfileitem* file = Selectedfile(list);
  if (!file) return;
  gScanwindow = window;
  gScaninterrupt = false;
  Scanfile(list, *file);
  Repaint(list, false);
}

void Deleteselected(Filelist& list) {
  if (Objfileitem* file = Selectedfile(list)) Deletesorteddata(&list.table.rows, static_cast<uint32_t>(file->row));
  Repaint(list, false);
}

void Deletegroup(Filelist& list, uint32_t group) {
  for (Objfileitem& row : Rows(list)) {
    row.type |= ITEM_CONFIRMED;
    if (row.path[0] == '\0' || (row.groups & group) == 0) continue;
    row.groups &= ~group;
    if (row.groups == 0) row.type &= ~ITEM_CONFIRMED;
  }
  Deletenonconfirmedsorteddata(&list.table.rows);
  Repaint(list, false);
}

template <bool Objects>
int Drawrow(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& file = *static_cast<Objfileitem*>(item);
  Filelist& list = Listofkind(Objects);
  const std::span<char> text(textbuffer, TEXTLEN);
  if (column == 0) return Copytext(text, list.fullpath ? std::string_view(file.path) : Filenameof(file.path));
  if (Objects && column == 1) return Formatgroups(file.groups, text);
  if (column == (Objects ? 2 : 1)) {
    if (file.success) *flags = DRAWFLAG_HILITE;
    return Copytext(text, file.result);
  }
  return 0;
}

void Popupmenu(HWND window, Filelist& list) {
  Objfileitem* file = Selectedfile(list);
  HMENU menu = CreatePopupMenu();
  if (file) {
    AppendMenuA(menu, MF_STRING, kScanselection,
                list.kind->objects ? "&Scan selection\tSpace" : "&Process selection\tSpace");
    if (list.kind->objects) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenuA(menu, MF_STRING, kAddfiles, "&Add file(s)\tIns");
  if (file) AppendMenuA(menu, MF_STRING, kDeleteselection, "&Delete selection\tDel");
  if (list.kind->objects) {
    HMENU groups = CreatePopupMenu();
    for (int g = 0; g < OBJGROUP_COUNT; ++g)
      AppendMenuA(groups, MF_STRING, kDeletegroup + g, Formatted("&%i", g + 1).c_str());
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(groups), "&Delete group");
    if (file) {
      HMENU assign = CreatePopupMenu();
      for (int g = 0; g < OBJGROUP_COUNT; ++g)
        AppendMenuA(assign, MF_STRING | ((file->groups & (1u << g)) ? MF_CHECKED : 0), kAssigngroup + g,
                    Formatted("&%i\t%i", g + 1, g + 1).c_str());
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(assign), "&Assign group");
    }
  }
  const UINT command = Trackownmenu(list.table, window, menu);
  if (command == kScanselection) {
    Scanselected(window, list);
    SetFocus(window);
  } else if (command == kAddfiles) {
    Askforfiles(list, list.table.rows.selectedrow, OBJGROUP_ALL);
  } else if (command == kDeleteselection) {
    Deleteselected(list);
  } else if (command >= kDeletegroup && command < UINT{kDeletegroup} + OBJGROUP_COUNT) {
    Deletegroup(list, 1u << (command - kDeletegroup));
  } else if (command >= kAssigngroup && command < UINT{kAssigngroup} + OBJGROUP_COUNT && file) {
    file->groups ^= 1u << (command - kAssigngroup);
  }
  Repaint(list, false);
}

template <bool Objects>
LRESULT CALLBACK Filelistproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Filelist& list = Listofkind(Objects);
  switch (message) {
    case WM_PAINT: Painttable(window, &list.table, Drawrow<Objects>); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      int shift = 0, ctrl = 0;
      Getkeymodifiers(message, lparam, &shift, &ctrl);
      Sortsorteddata(&list.table.rows, list.table.rows.criterion);
      if (wparam == VK_INSERT && !ctrl) {
        Askforfiles(list, list.table.rows.selectedrow, OBJGROUP_ALL);
        Repaint(list, false);
        SetFocus(window);
        return 0;
      }
      if (wparam == VK_DELETE && !ctrl && Selectedfile(list)) {
        Deleteselected(list);
        return 0;
      }
      return Tablefunction(&list.table, window, message, wparam, lparam);
    }
    case WM_CHAR: {
      Objfileitem* file = Selectedfile(list);
      if (!file) return 0;
      if (wparam == ' ') Scanselected(window, list);
      if (Objects && wparam >= '1' && wparam <= '4') file->groups ^= 1u << (wparam - '1');
      Repaint(list, false);
      return 0;
    }
    case TWM_MENU: Popupmenu(window, list); return 0;
    case TWM_HEADER:
      if (wparam == 0) list.fullpath = !list.fullpath;
      Repaint(list, false);
      return 0;
    case TWM_FOLLOW: Scanselected(window, list); return 1;
    default: break;
  }
  const bool tablemessage = message >= TWM_SCROLL && message <= TWM_MOVE;
  const bool mouse = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
  if (tablemessage || mouse || message == WM_WINDOWPOSCHANGED || message == TWM_SCROLLBARS ||
      message == WM_SYSKEYDOWN || message == WM_TIMER || message == WM_HSCROLL || message == WM_VSCROLL ||
      message == WM_SETFOCUS || message == WM_KILLFOCUS)
    return Tablefunction(&list.table, window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

bool Createlist(Filelist& list, const Listkind& kind, int font) {
  list.kind = &kind;
  list.table = {};
  if (Createsorteddata(&list.table.rows, kind.container, sizeof(Objfileitem), kInitialrows, SORT_ROWNUMBERS,
                       nullptr) != 0)
    return false;
  Columnbar& bar = list.table.bar;
  static char objectfile[] = "Object file", group[] = "Group", results[] = "Scanning results";
  static char library[] = "Import library", messages[] = "Messages";
  if (kind.objects) {
    bar.columns = 3;
    bar.title[0] = objectfile, bar.title[1] = group, bar.title[2] = results;
    bar.defaultwidth[0] = 20, bar.defaultwidth[1] = 8, bar.defaultwidth[2] = 256;
    bar.mode[0] = COLUMNMODE_HEADERMSG, bar.mode[1] = bar.mode[2] = COLUMNMODE_FLAT;
  } else {
    bar.columns = 2;
    bar.title[0] = library, bar.title[1] = messages;
    bar.defaultwidth[0] = 24, bar.defaultwidth[1] = 256;
    bar.mode[0] = COLUMNMODE_HEADERMSG, bar.mode[1] = COLUMNMODE_FLAT;
  }
  list.table.barshown = 1;
  list.table.hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
  list.table.mode = kTablemode;
  list.table.font = bar.font = font;
  list.table.colours = static_cast<int16_t>(gDefaultcolours);
  Defaultbar(&bar);
  Insertrow(list, 0, "", 0);  // the place after the last file
  Loadlist(list);
  list.table.rows.selectedrow = 0;
  return true;
}

void Closelist(Filelist& list) {
  Savelist(list);
  Destroysorteddata(&list.table.rows);
  list.table.window = nullptr;
}

bool Initialisedialog(HWND dialog, Filelist& list, WNDPROC procedure) {
  gScanwindow = dialog;
  if (Registerkxclass(list.kind->windowclass, nullptr, procedure) != 0) return true;
  RECT place{2, 2, 2 + 305, 2 + 137};
  MapDialogRect(dialog, &place);
  list.table.window = CreateWindowExA(0, list.kind->windowclass, "",
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                                      place.left, place.top, place.right - place.left, place.bottom - place.top,
                                      dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(list.kind->controlid)),
                                      gInstance, nullptr);
  if (!list.table.window) return true;
  ShowScrollBar(list.table.window, SB_HORZ, list.table.hscroll > 0);
  SetFocus(list.table.window);
  return false;
}

bool Closecommand(HWND dialog, UINT message, WPARAM wparam) {
  const bool close = (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) ||
                     (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE);
  if (close) EndDialog(dialog, -1);
  return close;
}

INT_PTR CALLBACK Scanobjdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return Initialisedialog(dialog, gObjects, Filelistproc<true>);
  if (Closecommand(dialog, message, wparam)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const UINT id = LOWORD(wparam);
  if (id >= IDC_OBJ_SCAN1 && id <= IDC_OBJ_SCAN4) Scanall(dialog, gObjects, 1u << (id - IDC_OBJ_SCAN1));
  if (id == IDC_OBJ_ADD) Askforfiles(gObjects, gObjects.table.rows.selectedrow, OBJGROUP_ALL);
  if (id == IDC_OBJ_DELETE) Deleteselected(gObjects);
  Repaint(gObjects, false);
  return TRUE;
}

INT_PTR CALLBACK Scanimpdialogproc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return Initialisedialog(dialog, gImplibs, Filelistproc<false>);
  if (Closecommand(dialog, message, wparam)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const UINT id = LOWORD(wparam);
  if (id == IDC_IMP_PROCESS) Scanall(dialog, gImplibs, OBJGROUP_ALL);
  if (id == IDC_IMP_ADD) Askforfiles(gImplibs, gImplibs.table.rows.selectedrow, OBJGROUP_ALL);
  if (id == IDC_IMP_DELETE) Deleteselected(gImplibs);
  Repaint(gImplibs, false);
  return TRUE;
}

}  // namespace

int Scanobjectfiles(uint32_t address, int font) {
  Module* module = address ? Findmodule(address) : nullptr;
  if (!module) return -1;
  if (!Createlist(gObjects, kObjectlist, font)) return -1;
  gObjects.module = module;
  const auto result = static_cast<int>(
      DialogBoxParamA(gInstance, kObjectlist.templatename, gMainwindow, Scanobjdialogproc, 0));
  Closelist(gObjects);
  return result;
}

int Selectimplibs(int font) {
  if (!Createlist(gImplibs, kImpliblist, font)) return -1;
  const auto result = static_cast<int>(
      DialogBoxParamA(gInstance, kImpliblist.templatename, gMainwindow, Scanimpdialogproc, 0));
  Closelist(gImplibs);
  return result;
}

void Processimplibs() {
  HCURSOR previous = GetCursor();
  for (int i = 0; i < kMaxkeys; ++i) {
    char path[kSettinglength];
    const int length = Readprofiletext("Import libraries", Formatted("Implib[%i]", i).c_str(), "", path);
    if (length == 0 || length > static_cast<int>(kMaxpath)) continue;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    gScaninterrupt = false;
    char message[TEXTLEN];
    Scanimportlibrary(path, message, 0);
    Checkscaninterrupt();
    if (gScaninterrupt) break;
  }
  SetCursor(previous);
}
