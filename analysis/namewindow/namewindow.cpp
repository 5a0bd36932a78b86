// The Names window of a module, or of all modules: find a name by typing it, follow it, find its references, open
// its call tree, ask the API help about it and set breakpoints on it or on every reference to it.
#include "karveth/namewindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/calltree/calltree.h"
#include "analysis/listcommands/listcommands.h"
#include "analysis/namewindow/namelist.h"
#include "analysis/namewindow/namewindow.h"
#include "base/text.h"
#include "codec/walk/mapbytes.h"
#include "engine/listwindows/listwindow.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/table.h"

namespace {

constexpr const char* kClass = "ANAME";
constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_CLASSKEY | TABLEMODE_TOPMOST;
constexpr int kCodemode = 13;
constexpr int kDumpmode = 0xB0;
constexpr size_t kSearchlimit = 255;

char gAddress[] = "Address";
char gAddressmodule[] = "Address$ Module";
char gSection[] = "Section";
// As narrow as the kind: a known function's mark shows once the column is widened, and always in a copied line.
char gType[] = "Type$   (Known)";
char gName[] = "Name";
char gComment[] = "Comment";

enum Column { kAddress, kSection, kType, kName, kComment, kColumns };

enum Command : UINT {
  kActualize = 1,
  kFollowcode = 2,
  kFollowimport = 3,
  kFollowdump = 4,
  kReferences = 5,
  kCalltree = 6,
  kImportcalltree = 7,
  kHelp = 10,
  kToggle = 31,
  kConditional = 32,
  kConditionallog = 33,
  kToggleimport = 41,
  kConditionalimport = 42,
  kConditionallogimport = 43,
  kBreakreferences = 51,
  kLogreferences = 52,
  kRemovereferences = 53,
};

// The typed search that all Names windows share.
struct Typedsearch {
  HWND owner = nullptr;
  std::string text;  // upper case
};
Typedsearch gSearch;

// The module whose Names window this is; NULL once the module is gone.
Module* Moduleof(HWND window) {
  if (!window) return nullptr;
  if (gAllnames.nameswindow.window == window) return &gAllnames;
  for (int i = 0; i < gModules.count; ++i) {
    Module& module = static_cast<Module*>(gModules.items)[i];
    if (module.nameswindow.window == window) return &module;
  }
  return nullptr;
}

bool Isallnames(const Module& module) { return &module == &gAllnames; }

Namelistitem* Selectedrow(Module& module) {
  Tablewindow& table = module.nameswindow;
  return static_cast<Namelistitem*>(Getsortedbyselection(&table.rows, table.rows.selectedrow));
}

// The module that a row's address belongs to: the window's own, or for All names the one that holds it.
Module* Rowmodule(const Namelistitem& row) { return Findmodule(row.address); }

bool Incode(const Namelistitem& row) {
  const Module* module = Rowmodule(row);
  return module && row.address - module->codebase < module->codesize;
}

bool Isimport(const Namelistitem& row) { return (row.type & NAMELIST_KINDMASK) == NAMELIST_IMPORT; }

// The function that an import row's slot leads to, through stubs; 0 when none.
uint32_t Importtarget(const Namelistitem& row) {
  if (!Isimport(row)) return 0;
  uint32_t slot = 0;
  if (Readmemory(&slot, row.address, 4, MEMMODE_USER | MEMMODE_SILENT) != 4 || slot == 0) return 0;
  return Followcall(slot);
}

std::string Namedtext(const Namelistitem& row) {
  const std::string_view name = Rowname(row);
  if (!name.empty()) return std::string(name);
  char address[16];
  std::snprintf(address, sizeof address, "%08X", row.address);
  return address;
}

void Settitle(HWND window, const Module& module) {
  char title[TEXTLEN + 8];
  if (gSearch.owner == window && !gSearch.text.empty())
    std::snprintf(title, sizeof title, "Find: %s", gSearch.text.c_str());
  else if (Isallnames(module))
    std::snprintf(title, sizeof title, "All names");
  else
    std::snprintf(title, sizeof title, "Names in %.*s", static_cast<int>(strnlen(module.shortname, MODULE_SHORTNAMELEN)),
                  module.shortname);
  char current[TEXTLEN + 8] = {};
  GetWindowTextA(window, current, sizeof current);
  if (std::strcmp(current, title) != 0) SetWindowTextA(window, title);
}

void Repaint(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}

void Endsearch() {
  if (!gSearch.owner) return;
  const HWND owner = gSearch.owner;
  gSearch = {};
  Repaint(owner);
}

// Draws the address, with the module in All names, or the breakpoint and its condition.
int Drawaddress(const Namelistitem& row, char* text, int* flags) {
  const std::span<char> cell(text, TEXTLEN);
  int length = Formattext(cell, "%08X", row.address);
  if (row.type & NAMELIST_ALLNAMES) {
    if (const Module* module = Rowmodule(row))
      return length + Formattext(cell.subspan(length), " %-*.*s", MODULE_SHORTNAMELEN, MODULE_SHORTNAMELEN,
                                 module->shortname);
  }
  const uint32_t type = Getbreakpointtype(row.address);
  if (type == BPTYPE_NONE || (type & BPTYPE_ACTIVE) == 0) return length;
  *flags |= DRAWFLAG_HILITEBK;
  char condition[TEXTLEN] = {};
  const bool conditional = Findname(row.address, NAMETYPE_BPCONDITION, condition) > 0;
  char other[TEXTLEN];
  if (conditional || Findname(row.address, NAMETYPE_BPLOG, other) > 0 ||
      Findname(row.address, NAMETYPE_BPCOMMANDS, other) > 0) {
    if (!conditional) Findname(row.address, NAMETYPE_BPEXPLANATION, condition);
    length += Formattext(cell.subspan(length), " %s", condition);
    *flags |= DRAWFLAG_SELECTED;
  }
  return length;
}

int Drawtype(const Namelistitem& row, char* text) {
  const char* kind = "";
  switch (row.type & NAMELIST_KINDMASK) {
    case NAMELIST_EXPORT: kind = "Export"; break;
    case NAMELIST_IMPORT: kind = "Import"; break;
    case NAMELIST_LIBRARY: kind = "Library"; break;
    case NAMELIST_USER: kind = "User"; break;
    default: break;
  }
  if (row.type & NAMELIST_KNOWN) return Formattext({text, TEXTLEN}, "%-8s(Known)", kind);
  return Formattext({text, TEXTLEN}, "%s", kind);
}

int Drawname(const Namelistitem& row, char* text, char* mask, int* flags) {
  const std::string_view name = Rowname(row);
  const int length = Formattext({text, TEXTLEN}, "%.*s", static_cast<int>(name.size()), name.data());
  const Module* owner = row.type & NAMELIST_ALLNAMES ? &gAllnames : Rowmodule(row);
  if (owner && owner->nameswindow.rows.criterion == NAMESORT_NAME) {
    const std::string_view key = Namekey(name, Isimport(row));
    const int skipped = std::min(length, static_cast<int>(name.size() - key.size()));
    std::memset(mask, CHARATTR_GREY, skipped);
    std::memset(mask + skipped, 0, length - skipped);
    *flags |= DRAWFLAG_MASK;
  }
  return length;
}

int Drawcomment(const Namelistitem& row, char* text) {
  if (Findname(row.address, NAMETYPE_COMMENT, text) > 0 || Findname(row.address, NAMETYPE_LIBCOMMENT, text) > 0 ||
      Decodename(row.address, NAMETYPE_ANALYSERCOMMENT, text) > 0)
    return static_cast<int>(std::strlen(text));
  const auto* procedure = static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, row.address));
  if (!procedure || (procedure->type & (PROC_RETNKNOWN | PROC_RETNUNKNOWN)) == 0 || (procedure->type & PROC_UNCONFIRMED))
    return 0;
  const uint8_t* decode = Finddecode(row.address, nullptr);
  if (!decode || ((*decode & ANA_TYPEMASK) != ANA_CALLDEST && (*decode & ANA_PROCMASK) != ANA_PROCSTART)) return 0;
  const uint32_t bytes = procedure->returnbytes;
  if (bytes == 4) return Formattext({text, TEXTLEN}, "1 argument");
  if (bytes > 4) return Formattext({text, TEXTLEN}, "%i arguments", static_cast<int>(bytes / 4));
  return 0;
}

int Drawnamelist(char* text, char* mask, int* flags, void* item, int column) {
  if (!text || !item) return 0;
  const auto& row = *static_cast<const Namelistitem*>(item);
  switch (column) {
    case kAddress: return Drawaddress(row, text, flags);
    case kSection: return Formattext({text, TEXTLEN}, "%.*s", static_cast<int>(strnlen(row.section, 8)), row.section);
    case kType: return Drawtype(row, text);
    case kName: return Drawname(row, text, mask, flags);
    case kComment: return Drawcomment(row, text);
    default: return 0;
  }
}

void Setupcolumns(Module& module) {
  Tablewindow& table = module.nameswindow;
  const bool allnames = Isallnames(module);
  const Columnspec columns[kColumns] = {
      {allnames ? gAddressmodule : gAddress, allnames ? 18 : 9, 0},
      {gSection, 9, 0},
      {gType, 9, 0},
      {gName, 38, 0},
      {gComment, 256, COLUMNMODE_FLAT},
  };
  table.bar.columns = 0;
  Setupbar(table, columns, kWindowmode);
  table.firstrow = 0;
  table.drawcallback = Drawnamelist;
  table.rows.criterion = gNamessortmode ? NAMESORT_NAME : NAMESORT_ADDRESS;
}

void Apihelp(const Namelistitem& row) {
  std::string name(Rowname(row));
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot < 10) name.erase(0, dot + 1);
  if (name.size() > 2 && (name.back() == 'A' || name.back() == 'W') &&
      std::islower(static_cast<unsigned char>(name[name.size() - 2])))
    name.pop_back();
  WinHelpA(gMainwindow, gApihelpfile, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(name.c_str()));
}

// The block that reference searches look through: the one the disassembler shows, or the module's code.
void Searchblock(const Module& module, uint32_t& base, uint32_t& size) {
  base = module.codebase;
  size = module.codesize;
  if (gReferencesearchmode == 1) Getdisassemblerrange(&base, &size);
}

void Findreferencesto(const Module& module, const Namelistitem& row) {
  uint32_t base = 0, size = 0;
  Searchblock(module, base, size);
  char range[TEXTLEN] = {};
  Decoderange(base, size, range);
  const std::string title = std::string("References in ") + range + " to " + Namedtext(row);
  Findreferences(base, size, row.address, row.address + 1, 0, Isimport(row) ? 1 : 0, title.c_str());
}

void Breakreferences(Module& module, const Namelistitem& row, Breakeverywhere command) {
  Sorteddata found{};
  if (Createsorteddata(&found, "", sizeof(Reference), 1024, nullptr, nullptr) != 0) {
    Error("Unable to initialize search");
    return;
  }
  uint32_t base = 0, size = 0;
  Searchblock(module, base, size);
  Infoline("%s", "");
  {
    const Waitcursor wait;
    Listreferences(base, size, row.address, row.address + 1, &found, Isimport(row) ? 1 : 0);
  }
  std::vector<uint32_t> commands;
  for (int i = 0; i < found.count; ++i) {
    const Reference& reference = static_cast<const Reference*>(found.items)[i];
    const uint8_t* decode = Finddecode(reference.address, nullptr);
    if (decode && Iscommandstart(*decode)) commands.push_back(reference.address);
  }
  Destroysorteddata(&found);
  Breakeverywhereat(commands, command, "No referencing commands", module.nameswindow.font,
                    Dialogpoint(module.nameswindow, kName));
}

void Manualbreakpoint(Module& module, uint32_t address, int key, int shift, int rowtype) {
  const POINT point = Dialogpoint(module.nameswindow, kSection);
  Manualbreakpointxy(address, key, shift, rowtype, module.nameswindow.font, point.x, point.y);
}

void Follow(const Namelistitem& row) {
  if (!Rowmodule(row)) return;
  if (Incode(row))
    Setcpu(0, row.address, 0, 0, kCodemode);
  else
    Setcpu(0, 0, row.address, 0, kDumpmode);
}

HMENU Buildmenu(const Module& module, const Namelistitem* row) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  if (!row) return menu;
  const uint32_t target = Importtarget(*row);
  if (Incode(*row)) AppendMenuA(menu, MF_STRING, kFollowcode, "Follow in Disassembler\tEnter");
  if (target) AppendMenuA(menu, MF_STRING, kFollowimport, "Follow import in Disassembler");
  AppendMenuA(menu, MF_STRING, kFollowdump, "Follow in Dump");
  if (!Isallnames(module)) {
    const bool importoutside = Isimport(*row) && row->address - module.codebase >= module.codesize;
    AppendMenuA(menu, MF_STRING, kReferences, importoutside ? "Find references to import\tEnter" : "Find references");
  }
  if (target)
    AppendMenuA(menu, MF_STRING, kImportcalltree, "View call tree");
  else if (Incode(*row))
    AppendMenuA(menu, MF_STRING, kCalltree, "View call tree");
  if (gApihelpfile[0]) AppendMenuA(menu, MF_STRING, kHelp, "Help on symbolic name\tCtrl+F1");
  if (target && Isbreakableaddress(target)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kToggleimport, "&Toggle breakpoint on import");
    AppendMenuA(menu, MF_STRING, kConditionalimport, "&Conditional breakpoint on import");
    AppendMenuA(menu, MF_STRING, kConditionallogimport, "Conditional &log breakpoint on import");
  } else if (Incode(*row) && Isbreakableaddress(row->address)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kToggle, "&Toggle breakpoint\tF2");
    AppendMenuA(menu, MF_STRING, kConditional, "&Conditional breakpoint\tShift+F2");
    AppendMenuA(menu, MF_STRING, kConditionallog, "Conditional &log breakpoint\tShift+F4");
  }
  if (!Isallnames(module) && Isbreakableaddress(module.base)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kBreakreferences, "Set breakpoint on every reference");
    AppendMenuA(menu, MF_STRING, kLogreferences, "Set log breakpoint on every reference");
    AppendMenuA(menu, MF_STRING, kRemovereferences, "Remove all breakpoints");
  }
  return menu;
}

void Runcommand(Module& module, UINT command, const Namelistitem& selected) {
  const Namelistitem row = selected;  // the rows may be rebuilt by what follows
  const uint32_t target = Importtarget(row);
  switch (command) {
    case kFollowcode: Setcpu(0, row.address, 0, 0, kCodemode); return;
    case kFollowimport: Setcpu(0, target, 0, 0, kCodemode); return;
    case kFollowdump: Setcpu(0, 0, row.address, 0, kDumpmode); return;
    case kReferences: Findreferencesto(module, row); return;
    case kCalltree: Createcalltreewindow(Followcall(row.address)); return;
    case kImportcalltree: Createcalltreewindow(target); return;
    case kHelp: Apihelp(row); return;
    case kToggle: Manualbreakpoint(module, row.address, VK_F2, 0, Nametypeof(row.type)); return;
    case kConditional: Manualbreakpoint(module, row.address, VK_F2, 1, Nametypeof(row.type)); return;
    case kConditionallog: Manualbreakpoint(module, row.address, VK_F4, 1, Nametypeof(row.type)); return;
    case kToggleimport: Manualbreakpoint(module, target, VK_F2, 0, 0); return;
    case kConditionalimport: Manualbreakpoint(module, target, VK_F2, 1, 0); return;
    case kConditionallogimport: Manualbreakpoint(module, target, VK_F4, 1, 0); return;
    case kBreakreferences: Breakreferences(module, row, Breakeverywhere::set); return;
    case kLogreferences: Breakreferences(module, row, Breakeverywhere::log); return;
    case kRemovereferences: Breakreferences(module, row, Breakeverywhere::remove); return;
    default: return;
  }
}

LRESULT Keydown(Module& module, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  Tablewindow& table = module.nameswindow;
  Sortsorteddata(&table.rows, table.rows.criterion);
  if (const Namelistitem* selected = Selectedrow(module)) {
    const Namelistitem row = *selected;
    if (ctrl && key == VK_F1 && gApihelpfile[0]) {
      Apihelp(row);
      return 0;
    }
    if (!ctrl && (key == VK_F2 || (key == VK_F4 && shift))) {
      Manualbreakpoint(module, row.address, static_cast<int>(key), shift, Nametypeof(row.type));
      return 0;
    }
    if (!ctrl && key == VK_RETURN) {
      if (Incode(row))
        Setcpu(0, row.address, 0, 0, kCodemode);
      else if (Isimport(row) && !Isallnames(module))
        Findreferencesto(module, row);
      return 0;
    }
  }
  return Tablefunction(&table, window, message, key, lparam);
}

void Typedcharacter(Module& module, HWND window, WPARAM character) {
  Addsearchchar(window, static_cast<int>(character));
  if (gSearch.owner != window || gSearch.text.empty()) return;
  Tablewindow& table = module.nameswindow;
  const int row = Findtypedname(table.rows, gSearch.text);
  if (row >= 0) Selectandscroll(&table, row, SCROLLTO_MIDDLE);
  Repaint(window);
}

LRESULT CALLBACK Namewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Module* module = Moduleof(window);
  if (!module) return DefMDIChildProcA(window, message, wparam, lparam);
  Tablewindow& table = module->nameswindow;
  switch (message) {
    case WM_PAINT:
      if (module->namesoutdated) Fillnamelist(*module);
      Settitle(window, *module);
      Painttable(window, &table, Drawnamelist);
      return 0;
    case WM_CHAR: Typedcharacter(*module, window, wparam); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(*module, window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case TWM_CLICK:
    case TWM_SHIFTCLICK:
    case TWM_MOVE: Endsearch(); break;
    case TWM_MENU: {
      Namelistitem* row = Selectedrow(*module);
      const UINT command = Trackownmenu(table, window, Buildmenu(*module, row));
      // The menu may have run long enough for the module table to change.
      module = Moduleof(window);
      if (!module || command == 0) return 0;
      if (command == kActualize) {
        Updatenamelist(module);
        return 0;
      }
      if ((row = Selectedrow(*module)) != nullptr) Runcommand(*module, command, *row);
      return 0;
    }
    case TWM_FOLLOW: {
      const auto* row = static_cast<const Namelistitem*>(
          Getsortedbyselection(&table.rows, table.firstrow + static_cast<int>(lparam)));
      if (row && Rowmodule(*row)) {
        Follow(*row);
        return 1;
      }
      return 0;
    }
    case TWM_BPCHANGED:
      module->namesoutdated = 1;
      Repaint(window);
      return 0;
    case TWM_REDRAW: Repaint(window); return 0;
    case WM_DESTROY: {
      if (gSearch.owner == window) gSearch = {};
      Defaultlistproc(table, window, message, wparam, lparam);
      Destroysorteddata(&table.rows);
      table.window = nullptr;
      return 0;
    }
    default: break;
  }
  return Defaultlistproc(table, window, message, wparam, lparam);
}

}  // namespace

void Addsearchchar(HWND window, int character) {
  const int c = character & 0xFF;
  if (window && gSearch.owner == window) {
    if (c == 0 || c == '\r' || c == 0x1B) {
      Endsearch();
      return;
    }
  } else {
    const HWND old = gSearch.owner;
    gSearch = {window, {}};
    Repaint(old);
  }
  if (!window || c == 0) return;
  if (c == '\b') {
    if (gSearch.text.empty()) return;
    gSearch.text.pop_back();
  } else {
    if (gSearch.text.empty() && std::strchr(" &.<?@_", c)) return;
    if (c < 0x20 || c == 0x7F || gSearch.text.size() >= kSearchlimit) return;
    gSearch.text.push_back(static_cast<char>(std::toupper(c)));
  }
  Repaint(window);
}

const char* Typedsearchtext(HWND window) {
  return window && gSearch.owner == window && !gSearch.text.empty() ? gSearch.text.c_str() : nullptr;
}

void Updatenamelist(Module* module) {
  if (!module || !Fillnamelist(*module)) return;
  Repaint(module->nameswindow.window);
}

HWND Createnamewindow(Module* module) {
  if (!module) module = &gAllnames;
  const uint32_t base = module->base;
  if (!module->nameswindow.window) {
    if (Registerkxclass(kClass, "ICO_NAMES", Namewindowproc) != 0) return nullptr;
    if (Createsorteddata(&module->nameswindow.rows, "Table of names", sizeof(Namelistitem), 128, Comparenamelistitems,
                         nullptr) != 0)
      return nullptr;
    Setupcolumns(*module);
    Fillnamelist(*module);
    char title[TEXTLEN];
    if (Isallnames(*module))
      std::snprintf(title, sizeof title, "All names");
    else
      std::snprintf(title, sizeof title, "Names in %.*s",
                    static_cast<int>(strnlen(module->shortname, MODULE_SHORTNAMELEN)), module->shortname);
    if (!Newtablewindow(&module->nameswindow, 20, 4, kClass, title)) {
      Destroysorteddata(&module->nameswindow.rows);
      return nullptr;
    }
  }
  // Creation may have moved the module in its table.
  module = base == 0 && Isallnames(*module) ? &gAllnames : Findmodule(base);
  if (!module) return nullptr;
  const HWND window = module->nameswindow.window;
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  return window;
}
