// The dump window: creation, and the routing of its messages to the formatter and the navigation.
#include "views/dump/dumpwindow.h"

#include <algorithm>
#include <cstdio>

#include "base/buffer.h"
#include "base/file.h"
#include "base/flags.h"
#include "base/text.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "framework/table/layout.h"
#include "framework/table/tablewindow.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "views/dump/dumptype.h"
#include "views/dump/navigation.h"

namespace {

constexpr char kMemoryclass[] = "ADUMP";
constexpr char kFileclass[] = "ADUMPFILE";
constexpr char kIcon[] = "ICO_DUMP";
constexpr int kInitialrows = 20;
constexpr int kNamelimit = 256;
constexpr int kShortnamelimit = 8;
constexpr uint32_t kWindowtablemode = TABLEMODE_TOPMOST | TABLEMODE_HIGHLIGHTMENU | TABLEMODE_CLASSKEY |
                                      TABLEMODE_NODATA | TABLEMODE_APPEARANCE;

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

Text Memorytitle(const char* name, uint32_t base, uint32_t size) {
  Text title;
  Textbuilder out(title.span());
  if (name && *name) out.addf("%.*s -", kNamelimit, name);
  else out.add("Dump -");
  if (const Memoryblock* block = Findmemory(base)) {
    const Module* module = Findmodule(block->base);
    const std::string_view shortname = module ? Fieldtext(module->shortname) : std::string_view();
    if (!shortname.empty()) {
      out.add(' ').add(shortname.substr(0, kShortnamelimit));
      const std::string_view section = Fieldtext(block->sectionname);
      if (!section.empty()) out.add(':').add(section.substr(0, kShortnamelimit));
    }
  }
  out.add(' ').hex(base, 8).add("..").hex(base + size - 1, 8);
  return title;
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

LRESULT Headerclick(Dumpdescriptor& dump, HWND window, int column) {
  if (column == 0 && dump.backup && !Hasflag(dump.menu, DUMPMENU_STACKPANE)) {
    Setdumpbackupview(&dump, !Hasflag(dump.dumptype, DUMPTYPE_BACKUP));
  } else if (column == 1) {
    const uint32_t next = Nextdumptype(dump.dumptype);
    if (next == 0) return 0;
    Setdumptype(&dump, next | (dump.dumptype & DUMPTYPE_ESCCLOSES));
  } else {
    return 0;
  }
  InvalidateRect(window, nullptr, FALSE);
  return 1;
}

}  // namespace

Dumpdescriptor* Dumpofwindow(HWND window) {
  return window ? reinterpret_cast<Dumpdescriptor*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

LRESULT CALLBACK Dumpwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor* dump = Dumpofwindow(window);
  if (!dump) return DefMDIChildProcA(window, message, wparam, lparam);
  Tablewindow& table = dump->table;
  switch (message) {
    case WM_PAINT: Painttable(window, &table, Drawdumpline); return 0;
    case WM_DESTROY:
      SetWindowLongPtrA(window, 0, 0);
      table.window = nullptr;
      Freedump(dump);
      break;
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEWHEEL:
      Tablefunction(&table, window, message, wparam, lparam);
      return 0;
    case WM_WINDOWPOSCHANGED:
    case TWM_SCROLLBARS: return Tablefunction(&table, window, message, wparam, lparam);
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE && Hasflag(dump->dumptype, DUMPTYPE_ESCCLOSES)) {
        Destroymdichild(window);
        return 0;
      }
      return Tablefunction(&table, window, message, wparam, lparam);
    case WM_SYSKEYDOWN: return Tablefunction(&table, window, message, wparam, lparam);
    case TWM_SCROLL:
    case TWM_ALTSCROLL:
    case TWM_MOVE: return Scrolldump(*dump, message, static_cast<int>(lparam));
    case TWM_THUMB: return Thumbdump(*dump, static_cast<int>(lparam));
    case TWM_CLICK:
    case TWM_SHIFTCLICK: {
      const int changed = Clickdump(*dump, message == TWM_SHIFTCLICK, static_cast<uint32_t>(wparam),
                                    static_cast<int>(lparam));
      if (changed > 0) Redraw(*dump, window);
      return changed;
    }
    case TWM_FOLLOW: {
      const int handled = Followdump(*dump, static_cast<uint32_t>(wparam), static_cast<int>(lparam));
      if (handled) InvalidateRect(window, nullptr, FALSE);
      return handled;
    }
    case TWM_HEADER: return Headerclick(*dump, window, static_cast<int>(wparam));
    case TWM_MENU: Tablefunction(&table, window, TWM_MENU, 0, 0); return 0;
    case TWM_REDRAW:
    case TWM_MEMCHANGED:
    case TWM_BPCHANGED: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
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
    title = Memorytitle(name, base, size);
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
