// The dump window: creation, and the routing of its messages to the formatter and the navigation.
#include "views/dump/dumpwindow.h"

#include <algorithm>
#include <cstdio>

#include "analysis/namewindow/namewindow.h"
#include "base/buffer.h"
#include "base/file.h"
#include "base/flags.h"
#include "base/text.h"
#include "engine/plugins/plugins.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/layout.h"
#include "framework/table/tablewindow.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/search.h"
#include "views/cpu/cpu.h"
#include "views/dump/commands.h"
#include "views/dump/copy.h"
#include "views/dump/dumptype.h"
#include "views/dump/filedump.h"
#include "views/dump/history.h"
#include "views/dump/lineformat.h"
#include "views/dump/navigation.h"
#include "views/search/searchstate.h"

namespace {

constexpr char kMemoryclass[] = "ADUMP";
constexpr char kFileclass[] = "ADUMPFILE";
constexpr char kIcon[] = "ICO_DUMP";
constexpr int kInitialrows = 20;
constexpr int kShortnamelimit = 8;
constexpr uint32_t kWindowtablemode =
    TABLEMODE_TOPMOST | TABLEMODE_HIGHLIGHTMENU | TABLEMODE_CLASSKEY | TABLEMODE_NODATA | TABLEMODE_APPEARANCE;

// The record of a stand-alone dump and what it owns; the window frees it at WM_DESTROY.
void Freedump(Dumpdescriptor* dump) {
  if (!dump) return;
  std::free(dump->filecopy);
  std::free(dump->backup);
  std::free(dump);
}

int Visibledumprows(const Dumpdescriptor& dump) {
  if (!dump.table.window) return 0;
  RECT client;
  GetClientRect(dump.table.window, &client);
  return std::max(static_cast<int>(client.bottom - Barheight(dump.table)) / Rowheight(dump.table), 0);
}

// Reads the whole file into a buffer that the record will own. False after a reported or silent failure.
bool Readdumpfile(const char* path, Dumpdescriptor& dump) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    Error("Unable to open file '%s' for dump.", path);
    return false;
  }
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bool read = false;
  if (length >= 0) {
    Bytebuffer contents(static_cast<uint64_t>(length));
    if (!contents) {
      Error("Sorry, Karveth is unable to allocate %lu. bytes of memory necessary to display dump of file '%s'.",
            static_cast<unsigned long>(length), path);
    } else if (std::fread(contents.data(), 1, static_cast<size_t>(length), file) == static_cast<size_t>(length)) {
      dump.size = static_cast<uint32_t>(length);
      dump.filecopy = contents.release();
      read = true;
    }
  }
  std::fclose(file);
  return read;
}

void Redraw(const Dumpdescriptor& dump, HWND window) { Repainttable(dump.table, window); }

bool Isfiledump(const Dumpdescriptor& dump) { return dump.filecopy != nullptr; }
bool Showsbackup(const Dumpdescriptor& dump) { return Hasflag(dump.dumptype, DUMPTYPE_BACKUP); }
void Recordplace(Dumpdescriptor& dump) {
  if (Hasflag(dump.menu, DUMPMENU_HISTORY)) Adddumphistory(&dump);
}

LRESULT Headerclick(Dumpdescriptor& dump, HWND window, int column, LPARAM lparam) {
  const uint32_t kind = Dumpkind(dump.dumptype);
  if (column == 0 && Hasflag(dump.menu, DUMPMENU_STACKPANE)) {
    Lockcpustack(!Cpustacklocked());
  } else if (column == 0 && dump.backup) {
    Setdumpbackupview(&dump, !Showsbackup(dump));
  } else if (column == 1 && Nextdumptype(dump.dumptype) != 0) {
    Setdumptype(&dump, Nextdumptype(dump.dumptype) | (dump.dumptype & DUMPTYPE_ESCCLOSES));
  } else if (column == 2 && Exchangetextkind(dump)) {
  } else if (column == 3 && kind == DUMPTYPE_DISASM) {
    dump.commentmode = Nextcommentmode(dump, static_cast<int>(lparam));
    dump.table.bar.title[3] = const_cast<char*>(Commentmodetitle(dump.commentmode));
    Broadcast(TWM_REDRAW, 0, 0);
    return 0;
  }
  InvalidateRect(window, nullptr, FALSE);
  return 0;
}

// Go to in a stand-alone memory dump that leaves its block: the dump takes the new block and its title.
void Changeblock(Dumpdescriptor& dump, HWND window, const Memoryblock& block, bool fromkey) {
  // A private backup belongs to the old block; it goes without a message, whether or not that block still exists.
  Freebuffer(dump.backup);
  Text title;
  Textbuilder out(title.span());
  out.add("Dump - ");
  const Module* module = Findmodule(block.base);
  const std::string_view shortname = module ? Fieldtext(module->shortname) : std::string_view();
  if (!shortname.empty()) {
    out.add(shortname.substr(0, kShortnamelimit));
    const std::string_view section = Fieldtext(block.sectionname);
    if (!section.empty()) out.add(':').add(section.substr(0, kShortnamelimit));
    out.add(' ');
  }
  if (fromkey) {
    char range[TEXTLEN];
    Decoderange(block.base, block.size, range);
    out.add(range);
  } else {
    out.hex(block.base, 8).add("..").hex(block.base + block.size - 1, 8);
  }
  SetWindowTextA(window, title.c_str());
  dump.base = block.base;
  dump.size = block.size;
  Setdumpbackupview(&dump, 0);
}

void Moveselectionto(Dumpdescriptor& dump, uint32_t address) {
  dump.firstaddr = dump.selstart = dump.selend = dump.selanchor = address;
}

bool Texttyping(const Dumpdescriptor& dump, WPARAM character) {
  const uint32_t kind = Dumpkind(dump.dumptype);
  if (kind == DUMPTYPE_HEXASCII || kind == DUMPTYPE_HEXUNICODE) {
    return Hexvalue(static_cast<char>(character)) >= 0 || character == ' ';
  }
  return (kind == DUMPTYPE_ASCII || kind == DUMPTYPE_UNICODE) && character >= ' ' && character < 0x7F;
}

LRESULT Charinput(Dumpdescriptor& dump, HWND window, WPARAM character) {
  if (Texttyping(dump, character) && !Showsbackup(dump) && !Dumpselection(dump).empty()) {
    Recordplace(dump);
    Editdumpselection(&dump, static_cast<int>(character));
    InvalidateRect(window, nullptr, FALSE);
  } else if ((character == '+' || character == '-') && Hasflag(dump.menu, DUMPMENU_HISTORY)) {
    Stepdumphistory(dump, window, character == '+');
  }
  return 0;
}

LRESULT Keyinput(Dumpdescriptor& dump, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key != VK_SHIFT && key != VK_CONTROL) Recordplace(dump);
  if (key == VK_ESCAPE && !ctrl && Hasflag(dump.dumptype, DUMPTYPE_ESCCLOSES)) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return 1;
  }
  if (ctrl && key == 'E' && dump.size != 0 && dump.selstart < dump.selend) {
    Editdumpselection(&dump, 0);
    InvalidateRect(window, nullptr, FALSE);
    return 1;
  }
  if (ctrl && (key == 'C' || key == VK_INSERT)) {
    Copydumpselection(window, &dump, dump.selstart, dump.selend);
    return 1;
  }
  if (ctrl && key == 'G' && (dump.threadid != 0 || dump.size != 0) && !Hasflag(dump.menu, DUMPMENU_NOGOTO)) {
    Gotodumpaddress(dump, window, true);
    return 1;
  }
  const bool memory = dump.filecopy == nullptr;
  if (ctrl && (key == 'B' || key == 'L') && dump.size != 0) {
    Searchdump(&dump, key == 'B' ? SEARCHKIND_BINARY : SEARCHKIND_NEXT, 0);
    return 1;
  }
  if (ctrl && key == 'N' && memory && dump.threadid != 0) {
    if (Module* module = Findmodule(dump.base)) Createnamewindow(module);
    return 1;
  }
  if (ctrl && key == 'R' && memory && dump.size != 0 && dump.selstart < dump.selend) {
    Findselectionreferences(dump);
    return 1;
  }
  if (Tablefunction(&dump.table, window, message, key, lparam)) return 1;
  if (dump.threadid == 0 && dump.size != 0) {
    return Callpluginshortcut(ORIGIN_DUMP, ctrl, 0, shift, static_cast<int>(key), &dump);
  }
  return 0;
}

LRESULT Syskeyinput(Dumpdescriptor& dump, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_BACK && dump.backup && dump.size != 0 && !Dumpselection(dump).empty()) {
    Restoreselection(dump);
    Recordplace(dump);
    Broadcast(TWM_REDRAW, 0, 0);
    return 1;
  }
  if (Tablefunction(&dump.table, window, message, key, lparam)) return 1;
  if (dump.threadid == 0) return Callpluginshortcut(ORIGIN_DUMP, ctrl, 1, shift, static_cast<int>(key), &dump);
  return 0;
}

// TWM_SHOWFILE: a file dump of the named file shows the query's place and hands back its copy of the file.
LRESULT Claimfile(Dumpdescriptor& dump, HWND window, Showfilequery* query, const char* path) {
  if (!Isfiledump(dump) || !query || !path || !Equalnocase(Fieldtext(dump.filename), path)) return 0;
  Setdumptype(&dump, query->dumptype);
  if (query->address < dump.size) {
    dump.firstaddr = query->address;
    dump.selstart = dump.selanchor = std::min(query->selstart, dump.size);
    dump.selend = std::clamp(query->selend, dump.selstart, dump.size);
  } else {
    Moveselectionto(dump, dump.base);
  }
  InvalidateRect(window, nullptr, FALSE);
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  if (!IsZoomed(window)) SendMessageA(gMdiclient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  query->filecopy = dump.filecopy;
  query->filesize = dump.size;
  return TWM_CLAIMED;
}

bool Overlapsblock(const Dumpdescriptor& dump, uint32_t start, uint32_t end) {
  return start < Dumpend(dump) && end > dump.base;
}

}  // namespace

uint32_t gDumpgotoaddress;

int Gotodumpaddress(Dumpdescriptor& dump, HWND window, bool fromkey) {
  const POINT point = Dumpdialogpoint(dump);
  uint32_t address = 0;
  if (Isfiledump(dump)) {
    if (Getlongxy("Enter offset to follow", &address, 4, 0, 0, point.x, point.y) != 0) return 0;
    if (address >= dump.size) {
      Error("Specified offset (%08lX) is outside the file.", static_cast<unsigned long>(address));
      return fromkey ? 1 : 0;
    }
    Moveselectionto(dump, address);
    InvalidateRect(window, nullptr, FALSE);
    return 1;
  }
  if (dump.threadid != 0) {
    if (Getexpressionxy("Enter expression to follow in Dump", &address, 0, NAMETYPE_HISTDUMPFOLLOW, dump.threadid,
                        dump.table.font, point.x, point.y) != 0 ||
        address == 0)
      return 0;
  } else {
    address = gDumpgotoaddress;
    if (Getlongxy("Enter address to follow", &address, 4, 0, GETLONG_HEXONLY, point.x, point.y) != 0) return 0;
  }
  const Memoryblock* block = Findmemory(address);
  if (!block) {
    Error("There is no allocated memory on the specified address (%08lX).", static_cast<unsigned long>(address));
    return fromkey ? 1 : 0;
  }
  gDumpgotoaddress = address;
  if (dump.threadid != 0) {
    Setcpu(0, 0, address, 0, CPUMODE_PUSHDUMPPLACE);
    return 1;
  }
  if (address < dump.base || address >= Dumpend(dump)) Changeblock(dump, window, *block, fromkey);
  Moveselectionto(dump, address);
  InvalidateRect(window, nullptr, FALSE);
  return 1;
}

void Stepdumphistory(Dumpdescriptor& dump, HWND window, bool forward) {
  const std::optional<Dumpplace> place = forward ? Dumphistoryforward() : Dumphistoryback(dump);
  if (!place || !Restoredumpplace(dump, *place)) return;
  Setcpu(0, 0, place->firstaddr, 0, 0);
  Restoredumpplace(dump, *place);  // the selection, now that the pane shows the place's block
  InvalidateRect(window, nullptr, FALSE);
}

Dumpdescriptor* Dumpofwindow(HWND window) {
  return window ? reinterpret_cast<Dumpdescriptor*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

// The messages that every dump handles alike, whatever window holds it. True when `message` is one of them, its
// reply then in `reply`.
bool Dumpmessage(Dumpdescriptor& dump, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& reply) {
  Tablewindow& table = dump.table;
  switch (message) {
    case WM_PAINT:
      Painttable(window, &table, Drawdumpline);
      reply = 0;
      return true;
    case WM_WINDOWPOSCHANGED:
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case TWM_SCROLLBARS: reply = Tablefunction(&table, window, message, wparam, lparam); return true;
    case WM_KEYDOWN:
    case TWM_KEY: reply = Keyinput(dump, window, message, wparam, lparam); return true;
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: reply = Syskeyinput(dump, window, message, wparam, lparam); return true;
    case WM_CHAR: reply = Charinput(dump, window, wparam); return true;
    case TWM_MENU: reply = Trackdumpmenu(dump, window, reinterpret_cast<HMENU>(lparam)); return true;
    case TWM_SCROLL:
    case TWM_ALTSCROLL:
    case TWM_MOVE: reply = Scrolldump(dump, message, static_cast<int>(lparam)); return true;
    case TWM_THUMB: reply = Thumbdump(dump, static_cast<int>(lparam)); return true;
    case TWM_CLICK:
    case TWM_SHIFTCLICK: {
      const int changed =
          Clickdump(dump, message == TWM_SHIFTCLICK, static_cast<uint32_t>(wparam), static_cast<int>(lparam));
      if (changed > 0) Redraw(dump, window);
      reply = changed;
      return true;
    }
    case TWM_FOLLOW: {
      const int handled = Followdump(dump, static_cast<uint32_t>(wparam), static_cast<int>(lparam));
      if (handled) InvalidateRect(window, nullptr, FALSE);
      reply = handled;
      return true;
    }
    case TWM_HEADER: reply = Headerclick(dump, window, static_cast<int>(wparam), lparam); return true;
    case TWM_SHOWFILE:
      reply = Claimfile(dump, window, reinterpret_cast<Showfilequery*>(wparam), reinterpret_cast<const char*>(lparam));
      return true;
    case TWM_REDRAW:
      InvalidateRect(window, nullptr, FALSE);
      reply = 0;
      return true;
    case TWM_MEMCHANGED:
      if (!Isfiledump(dump) && Overlapsblock(dump, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam)))
        InvalidateRect(window, nullptr, FALSE);
      reply = 0;
      return true;
    case TWM_CPUCHANGED:
      if (!Isfiledump(dump) && dump.threadid != 0) InvalidateRect(window, nullptr, FALSE);
      reply = 0;
      return true;
    default: return false;
  }
}

LRESULT CALLBACK Dumpwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor* dump = Dumpofwindow(window);
  if (!dump) return DefMDIChildProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_DESTROY:
      Tablefunction(&dump->table, window, message, wparam, lparam);
      SetWindowLongPtrA(window, 0, 0);
      dump->table.window = nullptr;
      Freedump(dump);
      return 0;
    case WM_CLOSE:
      // A changed file dump asks first; a cancel keeps the window.
      if (Isfiledump(*dump) && Savefiledump(dump, FILEDUMP_CLOSING) == -1) return 0;
      break;
    default:
      if (LRESULT reply = 0; Dumpmessage(*dump, window, message, wparam, lparam, reply)) return reply;
      break;
  }
  return DefMDIChildProcA(window, message, wparam, lparam);
}

extern "C" HWND Createdumpwindow(const char* name, uint32_t base, uint32_t size, uint32_t address, uint32_t type,
                                 Dumpdecoder* decoder) {
  const bool filedump = size == 0;
  const char* classname = filedump ? kFileclass : kMemoryclass;
  if (Registerkxclass(classname, kIcon, Dumpwindowproc) != 0) return nullptr;
  if (!filedump && base == 0) return nullptr;
  if (filedump && (!name || !*name)) return nullptr;
  auto* dump = static_cast<Dumpdescriptor*>(std::calloc(1, sizeof(Dumpdescriptor)));
  if (!dump) return nullptr;
  Text title;
  if (filedump) {
    if (!Readdumpfile(name, *dump)) {
      Freedump(dump);
      return nullptr;
    }
    Copytext(dump->table.rows.name, name);
    Copytext(dump->filename, name);
    title = Formatted("File %s", name);
  } else {
    title = Memorydumptitle(name, base, size);
    dump->base = base;
    dump->size = size;
  }
  Tablewindow& table = dump->table;
  table.rows.items = dump;
  table.rows.selectedrow = -1;
  table.bar.font = gDefaultfont;
  dump->decoder = decoder;
  Setdumptype(dump, type);
  // The kinds with a canonical word drop Esc-closes in Setdumptype; the window keeps what its caller asked for.
  Setflag(dump->dumptype, DUMPTYPE_ESCCLOSES, Hasflag(type, DUMPTYPE_ESCCLOSES));
  table.mode = kWindowtablemode;
  table.font = gDefaultfont;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  table.highlighting = static_cast<int16_t>(gDefaulthighlighting);
  table.barshown = 1;
  dump->menu = DUMPMENU_WINDOW;
  const uint32_t shown = address >= dump->base && address - dump->base < dump->size ? address : dump->base;
  dump->firstaddr = dump->selstart = dump->selend = dump->selanchor = shown;
  const HWND window = Newtablewindow(&table, kInitialrows, table.bar.columns, classname, title.c_str());
  if (!window) {
    Freedump(dump);
    return nullptr;
  }
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(dump));
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  InvalidateRect(window, nullptr, FALSE);
  return window;
}

extern "C" uint32_t Scrolldumptoaddress(Dumpdescriptor* dump, uint32_t address, int flags) {
  return Scrolldumpinrows(dump, address, flags, dump ? Visibledumprows(*dump) : 0);
}

extern "C" int Getdumpselectionxy(Dumpdescriptor* dump, int column, int* x, int* y) {
  if (!dump || !x || !y || !dump->table.window) return -1;
  const Dumpdescriptor& d = *dump;
  const HWND window = d.table.window;
  RECT client;
  GetClientRect(window, &client);
  const Columnbar& bar = d.table.bar;
  POINT point{Columnleft(bar, std::clamp(column, 0, Columncount(bar))) - d.table.shift, Barheight(d.table)};
  point.x = std::clamp<LONG>(point.x, 0, client.right);
  int rows = 0;
  if (d.firstaddr < d.selstart) {
    const uint32_t kind = Dumpkind(d.dumptype);
    const int visible = Visibledumprows(d);
    if (kind == DUMPTYPE_DISASM) {
      for (uint32_t at = d.firstaddr; at < d.selstart && rows < visible; ++rows) {
        const uint32_t next = Dumplinesforward(d, at, 1);
        if (next <= at) break;
        at = next;
      }
    } else if (kind != DUMPTYPE_SPECIAL && kind != 0 && kind < 0xE000) {
      rows = static_cast<int>((d.selstart - d.firstaddr) / Dumplinestep(d.dumptype));
    }
  }
  point.y = std::min<LONG>(point.y + static_cast<LONG>(rows) * Rowheight(d.table), client.bottom);
  ClientToScreen(window, &point);
  *x = point.x;
  *y = point.y;
  return 0;
}
