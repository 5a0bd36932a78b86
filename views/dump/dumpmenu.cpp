// The dump window's popup menu and the commands it carries out.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "analysis/namewindow/namewindow.h"
#include "analysis/objects/objects.h"
#include "base/flags.h"
#include "base/range.h"
#include "base/text.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/plugins/plugins.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/clipboard.h"
#include "framework/table/tablewindow.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/search.h"
#include "karveth/threads.h"
#include "views/dump/commands.h"
#include "views/dump/copy.h"
#include "views/dump/dumptype.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/filedump.h"
#include "views/dump/history.h"
#include "views/dump/navigation.h"
#include "views/search/searchstate.h"
#include "views/structures/structure.h"

namespace {

enum Dumpcommand : UINT {
  DUMPCMD_VIEWBACKUP = 102,
  DUMPCMD_VIEWDATA = 103,
  DUMPCMD_UPDATEBACKUP = 104,
  DUMPCMD_DELETEBACKUP = 105,
  DUMPCMD_LOADBACKUP = 106,
  DUMPCMD_SAVEBACKUP = 107,
  DUMPCMD_SAVEDATA = 108,
  DUMPCMD_UNDOSELECTION = 109,
  DUMPCMD_COPYCLIPBOARD = 110,
  DUMPCMD_COPYFILE = 111,
  DUMPCMD_SELECTALL = 112,
  DUMPCMD_EDIT = 115,
  DUMPCMD_FILL00 = 116,
  DUMPCMD_FILLFF = 117,
  DUMPCMD_BINARYCOPY = 118,
  DUMPCMD_BINARYPASTE = 119,
  DUMPCMD_MASKEDCOPY = 120,
  DUMPCMD_MODIFY = 121,
  DUMPCMD_LABEL = 125,
  DUMPCMD_MEMACCESS = 126,
  DUMPCMD_MEMWRITE = 127,
  DUMPCMD_MEMREMOVE = 128,
  DUMPCMD_HARDACCESS = 131,  // 131, 133, 135: on access of a byte, a word, a dword
  DUMPCMD_HARDWRITE = 132,   // 132, 134, 136: on write of a byte, a word, a dword
  DUMPCMD_HARDLAST = 136,
  DUMPCMD_HARDEXEC = 138,
  DUMPCMD_SEARCHCOMMAND = 161,
  DUMPCMD_SEARCHINTEGER = 162,
  DUMPCMD_SEARCHFLOAT = 163,
  DUMPCMD_SEARCHADDRESS = 164,
  DUMPCMD_SEARCHBINARY = 165,
  DUMPCMD_SEARCHMODIFIED = 166,
  DUMPCMD_SEARCHNEXT = 167,
  DUMPCMD_NAMES = 168,
  DUMPCMD_FOLLOWCODE = 171,
  DUMPCMD_FOLLOWDUMP = 172,
  DUMPCMD_REFERENCES = 174,
  DUMPCMD_VIEWEXECUTABLE = 175,
  DUMPCMD_COPYTOEXECUTABLE = 176,
  DUMPCMD_SAVEFILE = 177,
  DUMPCMD_GOTO = 181,
  DUMPCMD_PREVIOUS = 182,
  DUMPCMD_NEXT = 183,
  DUMPCMD_VIEWIMAGE = 184,
  DUMPCMD_FIRSTTYPE = 0x1000,
  DUMPCMD_LASTTYPE = 0xDFFE,
};

enum Membreakpointkind { MEMBP_REMOVE = 0, MEMBP_WRITE = 2, MEMBP_ACCESS = 3 };
constexpr uint32_t kMaxitem = 10;
constexpr uint32_t kExecutesize = 1;  // a hardware breakpoint on execution covers one byte
constexpr UINT kHardwarekinds = 2;    // on access and on write, for each size

struct Menucontext {
  Dumpdescriptor& d;
  bool backupview;
  bool selection;  // non-empty and inside the block
  bool memory;     // not a file dump
};

void Add(HMENU menu, UINT id, const char* text, bool checked = false) {
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
}
void Separator(HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }
void Submenu(HMENU menu, HMENU submenu, const char* text, bool checked = false) {
  if (GetMenuItemCount(submenu) <= 0) {
    DestroyMenu(submenu);
    return;
  }
  AppendMenuA(menu, MF_POPUP | (checked ? MF_CHECKED : 0), reinterpret_cast<UINT_PTR>(submenu), text);
}

int Originof(const Dumpdescriptor& d) { return d.threadid ? ORIGIN_CPUDUMP : ORIGIN_DUMP; }

void Recordplace(Dumpdescriptor& d) {
  if (Hasflag(d.menu, DUMPMENU_HISTORY)) Adddumphistory(&d);
}

void Addbackupmenu(const Menucontext& c, HMENU menu) {
  const Dumpdescriptor& d = c.d;
  if (d.size == 0 || !Hasflag(d.menu, DUMPMENU_BACKUP)) return;
  const HMENU backup = CreatePopupMenu();
  if (d.backup && !c.backupview) Add(backup, DUMPCMD_VIEWBACKUP, "View backup");
  if (d.backup && c.backupview) Add(backup, DUMPCMD_VIEWDATA, "View actual data");
  if (!c.backupview) {
    Add(backup, DUMPCMD_UPDATEBACKUP, d.backup ? "Update backup" : "Create backup");
    if (d.backup) Add(backup, DUMPCMD_DELETEBACKUP, "Delete backup");
    Add(backup, DUMPCMD_LOADBACKUP, "Load backup from file");
    if (d.backup) Add(backup, DUMPCMD_SAVEBACKUP, "Save backup to file");
    Add(backup, DUMPCMD_SAVEDATA, "Save data to file");
    if (c.selection && Selectiondiffers(d)) Add(backup, DUMPCMD_UNDOSELECTION, "Undo selection\tAlt+BkSp");
  }
  Submenu(menu, backup, "&Backup");
}

bool Itemcanbemodified(const Dumpdescriptor& d) {
  const uint32_t kind = Dumpkind(d.dumptype);
  const bool integer = kind == DUMPTYPE_SIGNED || kind == DUMPTYPE_UNSIGNED || kind == DUMPTYPE_HEX;
  return integer || kind == DUMPTYPE_FLOAT || Isaddresskind(kind);
}

// The item of the Modify command: 4 bytes in the hex and address kinds, else the type's item size.
uint32_t Commanditemsize(const Dumpdescriptor& d) {
  const uint32_t kind = Dumpkind(d.dumptype);
  if (kind == DUMPTYPE_HEXASCII || kind == DUMPTYPE_HEXUNICODE || Isaddresskind(kind)) return 4;
  return std::clamp<uint32_t>(Dumpitemsize(d.dumptype), 1, kMaxitem);
}

// A relocation fixup of the selection's module starts inside the selection.
bool Fixupinselection(const Menucontext& c) {
  if (!c.memory) return false;
  const Dumprange range = Dumpselection(c.d);
  const Fixup* fixup = Findfixup(nullptr, range.start);
  return fixup && fixup->size != 0 && fixup->address >= range.start && fixup->address < range.end;
}

void Addbinarymenu(const Menucontext& c, HMENU menu) {
  if (c.backupview || !c.selection || !Hasflag(c.d.menu, DUMPMENU_BINARY)) return;
  const HMENU binary = CreatePopupMenu();
  Add(binary, DUMPCMD_EDIT, "&Edit\tCtrl+E");
  Add(binary, DUMPCMD_FILL00, "Fill with &00's");
  Add(binary, DUMPCMD_FILLFF, "Fill with &FF's");
  Separator(binary);
  Add(binary, DUMPCMD_BINARYCOPY, "Binary &copy");
  if (IsClipboardFormatAvailable(CF_TEXT)) Add(binary, DUMPCMD_BINARYPASTE, "Binary &paste");
  if (Fixupinselection(c)) {
    Separator(binary);
    Add(binary, DUMPCMD_MASKEDCOPY, "Copy with masked &fixups");
  }
  Submenu(menu, binary, "B&inary");
  if (Itemcanbemodified(c.d)) Add(menu, DUMPCMD_MODIFY, "&Modify");
}

void Addlabelitem(const Menucontext& c, HMENU menu) {
  const Dumpdescriptor& d = c.d;
  if (c.backupview || !c.selection || !c.memory || d.threadid == 0 || !Findmodule(d.selstart)) return;
  char label[TEXTLEN];
  Add(menu, DUMPCMD_LABEL, Findname(d.selstart, NAMETYPE_LABEL, label) > 0 ? "Edit &label\t:" : "&Label\t:");
}

// The sizes that a hardware breakpoint at `start` can watch: a word only from an even address, a dword only from a
// multiple of 4. The ids go up by 2 from `first`, a byte first.
void Addhardwaresizes(HMENU breakpoint, UINT first, uint32_t start, const char* title) {
  const HMENU sizes = CreatePopupMenu();
  Add(sizes, first, "&Byte");
  if (start % 2 == 0) Add(sizes, first + 2, "&Word");
  if (start % 4 == 0) Add(sizes, first + 4, "&Dword");
  Submenu(breakpoint, sizes, title);
}

void Addbreakpointmenu(const Menucontext& c, HMENU menu) {
  if (c.backupview || !c.selection || !c.memory) return;
  const HMENU breakpoint = CreatePopupMenu();
  Add(breakpoint, DUMPCMD_MEMACCESS, "Memory, on &access");
  Add(breakpoint, DUMPCMD_MEMWRITE, "Memory, on &write");
  const Membreakpointstate set = Getmembreakpoint();
  if (set.size != 0) {
    Add(breakpoint, DUMPCMD_MEMREMOVE, set.internal ? "Remove SFX &memory breakpoint" : "Remove &memory breakpoint");
  }
  if (gHardbpsupported) {
    Separator(breakpoint);
    Addhardwaresizes(breakpoint, DUMPCMD_HARDACCESS, c.d.selstart, "Hardware, on access");
    Addhardwaresizes(breakpoint, DUMPCMD_HARDWRITE, c.d.selstart, "Hardware, on write");
    Add(breakpoint, DUMPCMD_HARDEXEC, "&Hardware, on execution");
  }
  Submenu(menu, breakpoint, "Break&point");
}

// The search that a "Search for" item starts, by the item and the dump's item size.
int Searchkindof(const Dumpdescriptor& d, UINT id) {
  const uint32_t size = Dumpitemsize(d.dumptype);
  switch (id) {
    case DUMPCMD_SEARCHCOMMAND: return SEARCHKIND_COMMAND;
    case DUMPCMD_SEARCHINTEGER: return size == 2 ? SEARCHKIND_SHORT : SEARCHKIND_CONSTANT;
    case DUMPCMD_SEARCHFLOAT: return size == 4 ? SEARCHKIND_FLOAT4 : size == 8 ? SEARCHKIND_FLOAT8 : SEARCHKIND_FLOAT10;
    case DUMPCMD_SEARCHADDRESS: return SEARCHKIND_CONSTANT;
    case DUMPCMD_SEARCHBINARY: return SEARCHKIND_BINARY;
    case DUMPCMD_SEARCHMODIFIED: return SEARCHKIND_MODIFIED;
    default: return SEARCHKIND_NEXT;
  }
}

void Addsearchmenu(const Menucontext& c, HMENU menu) {
  const Dumpdescriptor& d = c.d;
  if (c.backupview || d.size == 0 || !Hasflag(d.menu, DUMPMENU_SEARCH)) return;
  const HMENU search = CreatePopupMenu();
  const uint32_t kind = Dumpkind(d.dumptype);
  if (kind == DUMPTYPE_DISASM) Add(search, DUMPCMD_SEARCHCOMMAND, "&Command");
  if (kind == DUMPTYPE_SIGNED || kind == DUMPTYPE_UNSIGNED || kind == DUMPTYPE_HEX) {
    Add(search, DUMPCMD_SEARCHINTEGER, "&Integer");
  }
  if (kind == DUMPTYPE_FLOAT) Add(search, DUMPCMD_SEARCHFLOAT, "&Float");
  if (Isaddresskind(kind)) Add(search, DUMPCMD_SEARCHADDRESS, "&Address");
  Add(search, DUMPCMD_SEARCHBINARY, "&Binary string\tCtrl+B");
  if (d.backup) Add(search, DUMPCMD_SEARCHMODIFIED, "&Modified data");
  if (gLastsearch != 0) Add(search, DUMPCMD_SEARCHNEXT, "&Next\tCtrl+L");
  if (Findmodule(d.selstart)) {
    Separator(search);
    Add(search, DUMPCMD_NAMES, "Name (label)\tCtrl+N");
  }
  Submenu(menu, search, "&Search for");
}

// The dword at the selection start of an address or hex view, when it points into memory.
bool Followeddword(const Menucontext& c, uint32_t* value) {
  const Dumpdescriptor& d = c.d;
  const uint32_t kind = Dumpkind(d.dumptype);
  const bool hex = kind == DUMPTYPE_HEXASCII || kind == DUMPTYPE_HEXUNICODE;
  if (c.backupview || !c.selection || !c.memory || !(hex || Isaddresskind(kind))) return false;
  uint8_t bytes[4];
  if (!Readdumpbytes(d, d.selstart, bytes, 4)) return false;
  std::memcpy(value, bytes, 4);
  return Findmemory(*value) != nullptr;
}

void Addfollowitems(const Menucontext& c, HMENU menu) {
  uint32_t value = 0;
  if (!Followeddword(c, &value)) return;
  const bool hex = !Isaddresskind(Dumpkind(c.d.dumptype));
  const Module* module = Findmodule(value);
  if (module && value >= module->codebase && value - module->codebase < module->codesize)
    Add(menu, DUMPCMD_FOLLOWCODE, hex ? "Follow DWORD in Disassembler" : "Follow in Disassembler");
  Add(menu, DUMPCMD_FOLLOWDUMP, hex ? "Follow DWORD in &Dump" : "Follow in &Dump");
}

void Followdword(Dumpdescriptor& d, bool incode) {
  uint32_t value = 0;
  uint8_t bytes[sizeof value];
  if (!Readdumpbytes(d, Dumpselection(d).start, bytes, sizeof bytes)) return;
  std::memcpy(&value, bytes, sizeof value);
  if (incode)
    Setcpu(0, value, 0, 0, int32_t{CPUMODE_PUSHCODEPLACE} | int32_t{CPUMODE_CENTRE});
  else
    Setcpu(0, 0, value, 0, CPUMODE_PUSHDUMPPLACE);
}

void Addfileitems(const Menucontext& c, HMENU menu) {
  const Dumpdescriptor& d = c.d;
  if (!c.backupview && c.selection && c.memory && Findmodule(d.selstart)) {
    Add(menu, DUMPCMD_REFERENCES, "Find &references\tCtrl+R");
    Add(menu, DUMPCMD_VIEWEXECUTABLE, "View &executable file");
    Add(menu, DUMPCMD_COPYTOEXECUTABLE, "Copy to executable file");
  }
  if (!c.memory && d.size != 0) Add(menu, DUMPCMD_SAVEFILE, "Save file");
}

void Addimageitem(const Menucontext& c, HMENU menu) {
  if (c.backupview || c.memory) return;
  const std::optional<Imageplace> place = Imageofselection(c.d);
  if (!place) return;
  Add(menu, DUMPCMD_VIEWIMAGE, place->code ? "View image in Disassembler" : "View image in CPU Dump");
  Separator(menu);
}

void Addgotomenu(const Menucontext& c, HMENU menu) {
  const Dumpdescriptor& d = c.d;
  if (c.backupview || (d.size == 0 && d.threadid == 0) || Hasflag(d.menu, DUMPMENU_NOGOTO)) return;
  if (d.threadid != 0 && Hasflag(d.menu, DUMPMENU_HISTORY)) {
    const HMENU gotomenu = CreatePopupMenu();
    Add(gotomenu, DUMPCMD_GOTO, "Expression\tCtrl+G");
    const int position = Dumphistoryposition();
    const bool back = position >= 2 || (position >= 1 && position == Dumphistorycount());
    const bool forward = position < Dumphistorycount();
    if (Dumphistorycount() > 1 && (back || forward)) Separator(gotomenu);
    if (back) Add(gotomenu, DUMPCMD_PREVIOUS, "Previous\tMinus");
    if (forward) Add(gotomenu, DUMPCMD_NEXT, "Next\tPlus");
    Submenu(menu, gotomenu, "Go to");
  } else {
    const char* text = d.threadid   ? "Go to expression\tCtrl+G"
                       : d.filecopy ? "Go to offset\tCtrl+G"
                                    : "Go to address\tCtrl+G";
    Add(menu, DUMPCMD_GOTO, text);
  }
  Separator(menu);
}

void Addtypemenus(const Menucontext& c, HMENU menu) {
  if (c.backupview) return;
  const Dumpdescriptor& d = c.d;
  const char* current = nullptr;
  HMENU submenu = nullptr;
  bool checked = false;
  auto close = [&] {
    if (submenu) Submenu(menu, submenu, current, checked);
    submenu = nullptr;
    checked = false;
  };
  for (const Dumptypeentry& entry : kDumptypes) {
    const bool structure = Dumpkind(entry.code) == DUMPTYPE_SPECIAL;
    const UINT id = structure ? UINT{DUMP_PEHEADERCOMMAND} : entry.code;
    if (!entry.submenu) {
      close();
      Appenddumptypeitem(&d, menu, id, entry.item);
      continue;
    }
    if (!submenu || std::string_view(current) != entry.submenu) {
      close();
      submenu = CreatePopupMenu();
      current = entry.submenu;
    }
    checked = Appenddumptypeitem(&d, submenu, id, entry.item) != 0 || checked;
  }
  close();
}

// ---- Commands ------------------------------------------------------------------------------------------------------

void Pasteclipboard(Dumpdescriptor& d, HWND window) {
  if (!Openclipboard(window)) return;
  if (const HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
      const size_t length = strnlen(text, GlobalSize(data));
      Pastehexpairs(d, std::string_view(text, length));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
}

void Modifyitem(Dumpdescriptor& d) {
  const Dumprange range = Dumpselection(d);
  const uint32_t size = Commanditemsize(d);
  uint8_t item[kMaxitem] = {};
  if (range.empty() || !Readdumpbytes(d, range.start, item, size)) return;
  const POINT point = Dumpdialogpoint(d);
  const Text title = Formatted("Modify data at %08X", range.start);
  if (Dumpkind(d.dumptype) == DUMPTYPE_FLOAT) {
    if (Getfloatxy(title.c_str(), item, static_cast<int>(size), 0, 0, point.x, point.y) != 0) return;
  } else {
    uint32_t value = 0;
    const uint32_t length = std::min<uint32_t>(size, sizeof value);
    std::memcpy(&value, item, length);
    if (Getlongxy(title.c_str(), &value, static_cast<int>(length), 0, 0, point.x, point.y) != 0) return;
    std::memcpy(item, &value, length);
  }
  Ensuredumpbackup(d);
  Writedumpbytes(d, range.start, {item, size});
}

void Editlabel(Dumpdescriptor& d) {
  const uint32_t address = Dumpselection(d).start;
  char label[TEXTLEN] = "";
  const bool exists = Findname(address, NAMETYPE_LABEL, label) > 0;
  if (!exists) label[0] = '\0';
  const Text title = Formatted("%s label at %08X", exists ? "Change" : "Add", address);
  const POINT point = Dumpdialogpoint(d);
  if (Gettextxy(title.c_str(), label, 0, NAMETYPE_HISTLABEL, d.table.font, point.x, point.y) < 0) return;
  Insertname(address, NAMETYPE_LABEL, label);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Settype(Dumpdescriptor& d, UINT id) {
  Recordplace(d);
  if (Dumpkind(id) == DUMPTYPE_SPECIAL) {
    d.decoder = id == DUMP_PEHEADERCOMMAND ? Decodepeheader : nullptr;
    Setdumptype(&d, DUMP_PEHEADER);
  } else if (id != Dumpdisplaycode(d.dumptype)) {
    Setdumptype(&d, id | (d.dumptype & DUMPTYPE_ESCCLOSES));
  }
}

bool Runbackupcommand(Dumpdescriptor& d, UINT id) {
  switch (id) {
    case DUMPCMD_VIEWBACKUP: Dumpbackup(&d, DUMPBACKUP_VIEWBACKUP); return true;
    case DUMPCMD_VIEWDATA: Dumpbackup(&d, DUMPBACKUP_VIEWDATA); return true;
    case DUMPCMD_UPDATEBACKUP: Dumpbackup(&d, DUMPBACKUP_CREATE); return true;
    case DUMPCMD_DELETEBACKUP: Dumpbackup(&d, DUMPBACKUP_DELETE); return true;
    case DUMPCMD_LOADBACKUP: Dumpbackup(&d, DUMPBACKUP_LOADFILE); return true;
    case DUMPCMD_SAVEBACKUP: Dumpbackup(&d, DUMPBACKUP_SAVEBACKUP); return true;
    case DUMPCMD_SAVEDATA: Dumpbackup(&d, DUMPBACKUP_SAVEDATA); return true;
    default: return false;
  }
}

bool Ishardwaredataitem(UINT id) { return id >= DUMPCMD_HARDACCESS && id <= DUMPCMD_HARDLAST; }

// The items go on access, on write, first for a byte, then for a word, then for a dword.
void Sethardwaredatabreakpoint(uint32_t address, UINT id) {
  const UINT item = id - DUMPCMD_HARDACCESS;
  const uint32_t size = 1u << (item / kHardwarekinds);
  Sethardwarebreakpoint(address, size, item % kHardwarekinds == 0 ? HARDBPTYPE_ACCESS : HARDBPTYPE_WRITE);
}

// Commands that change the data, its label or its breakpoints: the place goes into the history after them.
bool Runchangecommand(Dumpdescriptor& d, HWND window, UINT id) {
  const Dumprange range = Dumpselection(d);
  switch (id) {
    case DUMPCMD_UNDOSELECTION: Restoreselection(d); break;
    case DUMPCMD_BINARYCOPY:
    case DUMPCMD_MASKEDCOPY: Binarycopyselection(window, d, id == DUMPCMD_MASKEDCOPY); break;
    case DUMPCMD_EDIT: Editdumpselection(&d, FIRSTCHAR_NONE); break;
    case DUMPCMD_FILL00:
    case DUMPCMD_FILLFF: Fillselection(d, id == DUMPCMD_FILL00 ? 0x00 : 0xFF); break;
    case DUMPCMD_BINARYPASTE: Pasteclipboard(d, window); break;
    case DUMPCMD_MODIFY: Modifyitem(d); break;
    case DUMPCMD_LABEL: Editlabel(d); break;
    case DUMPCMD_MEMACCESS:
    case DUMPCMD_MEMWRITE:
      Setmembreakpoint(id == DUMPCMD_MEMACCESS ? MEMBP_ACCESS : MEMBP_WRITE, range.start, range.length());
      break;
    case DUMPCMD_HARDEXEC: Sethardwarebreakpoint(range.start, kExecutesize, HARDBPTYPE_EXEC); break;
    default:
      if (!Ishardwaredataitem(id)) return false;
      Sethardwaredatabreakpoint(range.start, id);
      break;
  }
  Recordplace(d);
  return true;
}

void Selectall(Dumpdescriptor& d) {
  d.selstart = d.selanchor = d.base;
  d.selend = static_cast<uint32_t>(std::min<uint64_t>(Dumpend(d), UINT32_MAX));
}

bool Isdisplaytypeitem(UINT id) { return id >= DUMPCMD_FIRSTTYPE && id <= DUMPCMD_LASTTYPE; }

// Commands that copy, search, follow or show the data another way; the plug-ins' items last.
void Runviewcommand(Dumpdescriptor& d, HWND window, UINT id) {
  const Dumprange range = Dumpselection(d);
  switch (id) {
    case DUMPCMD_COPYCLIPBOARD: Copydumpselection(window, &d, range.start, range.end); break;
    case DUMPCMD_COPYFILE: Savedumpselection(&d, range.start, range.end); break;
    case DUMPCMD_COPYTOEXECUTABLE: Copytoexecutablefile(d); break;
    case DUMPCMD_SAVEFILE: Savefiledump(&d, FILEDUMP_SAVE); break;
    case DUMPCMD_SELECTALL: Selectall(d); break;
    case DUMPCMD_MEMREMOVE: Setmembreakpoint(MEMBP_REMOVE, 0, 0); break;
    case DUMPCMD_SEARCHCOMMAND:
    case DUMPCMD_SEARCHINTEGER:
    case DUMPCMD_SEARCHFLOAT:
    case DUMPCMD_SEARCHADDRESS:
    case DUMPCMD_SEARCHBINARY:
    case DUMPCMD_SEARCHMODIFIED:
    case DUMPCMD_SEARCHNEXT: Searchdump(&d, Searchkindof(d, id), FIRSTCHAR_NONE); break;
    case DUMPCMD_NAMES: Showmodulenames(d); break;
    case DUMPCMD_REFERENCES: Findselectionreferences(d); break;
    case DUMPCMD_FOLLOWCODE: Followdword(d, true); break;
    case DUMPCMD_FOLLOWDUMP: Followdword(d, false); break;
    case DUMPCMD_GOTO: Gotodumpaddress(d, window, false); break;
    case DUMPCMD_PREVIOUS: Stepdumphistory(d, window, false); break;
    case DUMPCMD_NEXT: Stepdumphistory(d, window, true); break;
    default:
      if (Isdisplaytypeitem(id))
        Settype(d, id);
      else
        Pluginmenucommand(Originof(d), id, &d);
      break;
  }
}

// Carries out a menu item. The table window's own items go back to the caller, which runs them.
LRESULT Runcommand(Dumpdescriptor& d, HWND window, UINT id) {
  if (id >= TABLEMENU_FONTALL && id <= TABLEMENU_LAST) return id;
  // These open a window of their own: this one is left as it is.
  if (id == DUMPCMD_VIEWEXECUTABLE) {
    Viewexecutablefile(d);
    return 0;
  }
  if (id == DUMPCMD_VIEWIMAGE) {
    Viewimage(d);
    return 0;
  }
  if (!Runbackupcommand(d, id) && !Runchangecommand(d, window, id)) Runviewcommand(d, window, id);
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

}  // namespace

UINT Appenddumptypeitem(const Dumpdescriptor* dump, HMENU menu, UINT id, const char* text) {
  const uint32_t current = dump ? Dumpdisplaycode(dump->dumptype) : 0;
  const bool checked = id == current || (id == DUMP_PEHEADERCOMMAND && current == DUMP_PEHEADER);
  Add(menu, id, text, checked);
  return checked ? MF_CHECKED : 0;
}

POINT Dumpdialogpoint(Dumpdescriptor& d) {
  POINT point{-1, -1};
  int x = -1;
  int y = -1;
  const int column = Dumpkind(d.dumptype) == DUMPTYPE_DISASM ? 3 : 2;
  if (Getdumpselectionxy(&d, column, &x, &y) == 0) point = {x, y};
  return point;
}

LRESULT Trackdumpmenu(Dumpdescriptor& d, HWND window, HMENU ownermenu) {
  const bool backupview = Hasflag(d.dumptype, DUMPTYPE_BACKUP);
  const Menucontext context{d, backupview, !Dumpselection(d).empty(), d.filecopy == nullptr};
  const HMENU menu = ownermenu && !backupview ? ownermenu : CreatePopupMenu();
  Addbackupmenu(context, menu);
  if (!backupview && context.selection && Hasflag(d.menu, DUMPMENU_COPY)) {
    const HMENU copy = CreatePopupMenu();
    Add(copy, DUMPCMD_COPYCLIPBOARD, "To &clipboard\tCtrl+C");
    Add(copy, DUMPCMD_COPYFILE, "To &file");
    Separator(copy);
    Add(copy, DUMPCMD_SELECTALL, "Select &all");
    Submenu(menu, copy, "Copy");
  }
  Addbinarymenu(context, menu);
  Addlabelitem(context, menu);
  Addbreakpointmenu(context, menu);
  Addsearchmenu(context, menu);
  Addfollowitems(context, menu);
  Addfileitems(context, menu);
  Addgotomenu(context, menu);
  Addimageitem(context, menu);
  Addtypemenus(context, menu);
  if (!backupview && d.size != 0) Addpluginmenuitems(menu, Originof(d), &d);
  const UINT id = static_cast<UINT>(Tablefunction(&d.table, window, TWM_MENU, 0, reinterpret_cast<LPARAM>(menu)));
  Destroypluginpopupmenus();
  if (menu != ownermenu) DestroyMenu(menu);
  return id ? Runcommand(d, window, id) : 0;
}

void Editdumpselection(Dumpdescriptor* dump, int firstchar) {
  if (!dump || dump->size == 0 || dump->selstart >= dump->selend) return;
  Dumpdescriptor& d = *dump;
  const Dumprange range = Dumpselection(d);
  if (range.empty()) return;
  Binarystring string{};
  string.length = static_cast<int32_t>(std::min<uint32_t>(range.length(), sizeof string.data));
  if (!Readdumpbytes(d, range.start, string.data, static_cast<uint32_t>(string.length))) return;
  std::fill(std::begin(string.mask), std::end(string.mask), 0xFF);
  const uint32_t kind = Dumpkind(d.dumptype);
  int mode = 0;
  if (kind == DUMPTYPE_ASCII || kind == DUMPTYPE_ADDRASCII) mode = HEXSTRING_ASCII;
  if (kind == DUMPTYPE_UNICODE || kind == DUMPTYPE_ADDRUNICODE) mode = HEXSTRING_UNICODE;
  const Text title = Formatted("Edit data at %08X", range.start);
  int x = -1;
  int y = -1;
  Getdumpselectionxy(&d, 2, &x, &y);
  if (Gethexstringxy(title.c_str(), &string, mode, d.table.font, firstchar, x, y) != 0) return;
  const size_t length = static_cast<size_t>(std::clamp<int32_t>(string.length, 0, sizeof string.data));
  if (length == 0) return;
  Writeeditedbytes(d, {string.data, length});
}

void Findselectionreferences(Dumpdescriptor& d) {
  const Dumprange range = Dumpselection(d);
  if (range.empty()) return;
  const Module* module = Findmodule(range.start);
  uint32_t base = 0;
  uint32_t size = 0;
  if (module && gReferencesearchmode == 0) {
    base = module->codebase;
    size = module->codesize;
  } else {
    Getdisassemblerrange(&base, &size);
  }
  char name[TEXTLEN] = "";
  Decoderange(base, size, name);
  const Text title = Formatted("References in %s to %08X..%08X", name, range.start, range.end - 1);
  Findreferences(base, size, range.start, range.end, 0, 0, title.c_str());
}

void Showmodulenames(const Dumpdescriptor& d) {
  if (Module* module = Findmodule(d.selstart)) Createnamewindow(module);
}
