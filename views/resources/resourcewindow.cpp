// The Resources and Resource strings windows of a module: one window per command, each with its own table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/startup/startup.h"
#include "framework/table/ownmenu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/resources.h"
#include "views/resources/resources.h"
#include "views/resources/summary.h"
#include "views/resources/walker.h"

namespace {

constexpr uint32_t kWindowmode =
    TABLEMODE_TOPMOST | TABLEMODE_CLASSKEY | TABLEMODE_APPEARANCE | TABLEMODE_SORTMENU | TABLEMODE_COPYMENU;
constexpr int kRows = 20;
constexpr uint32_t kLanguagelabel = 5;  // "%04X " before the language's name
constexpr int kTypenames = 21;
constexpr uint32_t kNamedbit = 0x80000000;

enum Command : UINT { kRefresh = 1, kDump = 2 };

enum Resourcecolumn { kAddress, kType, kName, kLanguage, kSize, kInformation, kResourcecolumns };
constexpr Columnspec kResourcecolumnspecs[kResourcecolumns] = {
    {"Address", 9, 0},  {"Type", 13, 0},
    {"Name", 13, 0},    {"Language", 14, 0},
    {"Size$    (decimal)", 9, 0}, {"Information", 256, COLUMNMODE_FLAT},
};
enum Stringcolumn { kStringaddress, kIndex, kStringlanguage, kString, kStringcolumns };
constexpr Columnspec kStringcolumnspecs[kStringcolumns] = {
    {"Address", 9, 0}, {"Index$(decimal)", 7, 0}, {"Language", 14, 0}, {"String", 256, 0}};

// One window: its table, and the directory copy its rows point into (Resources) or its module's base (Resource
// strings).
struct Resourcewindow {
  Tablewindow table;
  Resourcedircopy* copy;
  uint32_t modulebase;
};

Resourcewindow* Recordof(HWND window) { return reinterpret_cast<Resourcewindow*>(GetWindowLongPtrA(window, 0)); }

void Setcolumns(Tablewindow& table, std::span<const Columnspec> columns) {
  table.bar.columns = static_cast<int32_t>(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    table.bar.title[i] = const_cast<char*>(columns[i].title);
    table.bar.defaultwidth[i] = columns[i].width;
    table.bar.mode[i] = columns[i].mode;
  }
  table.mode = kWindowmode;
  table.font = table.bar.font = gDefaultfont;
  table.colours = static_cast<int16_t>(gDefaultcolours);
  table.highlighting = 0;
  table.hscroll = static_cast<int16_t>(gHorizontalscroll != 0);
  table.barshown = 1;
  Defaultbar(&table.bar);
}

int Widecell(char* text, int* flags, std::u16string_view wide) {
  const size_t length = std::min<size_t>(wide.size(), TABLE_MAXCHARS);
  std::memcpy(text, wide.data(), length * 2);
  *flags |= DRAWFLAG_UNICODE;
  return static_cast<int>(length);
}

int Languagecell(char* text, char* mask, int* flags, int32_t language) {
  const std::span<char> out(text, TABLE_TEXTSIZE);
  int length = Formattext(out, "%04X ", static_cast<unsigned>(language & 0xFFFF));
  length += Getlanguagename(static_cast<uint32_t>(language), text + length, TEXTLEN - length);
  std::memset(mask, 0, static_cast<size_t>(std::min(length, int{TABLE_MAXCHARS})));
  std::memset(mask, CHARATTR_GREY, kLanguagelabel);
  *flags |= DRAWFLAG_MASK;
  return length;
}

int Fieldcell(char* text, int* flags, const Resource& resource, int32_t field, bool standardnames) {
  const auto value = static_cast<uint32_t>(field);
  if ((value & kNamedbit) == 0) {
    if (standardnames && value < kTypenames) {
      *flags |= DRAWFLAG_GREY;
      return Copytext({text, TABLE_TEXTSIZE}, Resourcetypename(value));
    }
    *flags |= DRAWFLAG_HILITE;
    return Formattext({text, TABLE_TEXTSIZE}, "%X", value);
  }
  std::u16string name;
  if (!resource.directory || !Directoryname(*resource.directory, field, name))
    return Copytext({text, TABLE_TEXTSIZE}, "?");
  return Widecell(text, flags, name);
}

int Drawresource(char* text, char* mask, int* flags, void* item, int column) {
  const auto& resource = *static_cast<const Resource*>(item);
  const std::span<char> out(text, TABLE_TEXTSIZE);
  switch (column) {
    case kAddress: return Formattext(out, "%08lX", static_cast<unsigned long>(resource.address));
    case kType: return Fieldcell(text, flags, resource, resource.restype, true);
    case kName: return Fieldcell(text, flags, resource, resource.resname, false);
    case kLanguage: return Languagecell(text, mask, flags, resource.language);
    case kSize:
      return Formattext(out, "%08lX (%li.)", static_cast<unsigned long>(resource.size),
                        static_cast<long>(resource.size));
    case kInformation: {
      const Summary summary = Summarizeresource(resource);
      if (summary.crosses) {
        *flags |= DRAWFLAG_HILITE;
        return Copytext(out, "(Resource crosses section limits)");
      }
      if (!summary.unicode) return Copytext(out, summary.ansi);
      return Widecell(text, flags, summary.wide);
    }
    default: return 0;
  }
}

int Drawresourcestring(char* text, char* mask, int* flags, void* item, int column) {
  const auto& row = *static_cast<const Resourcestring*>(item);
  const std::span<char> out(text, TABLE_TEXTSIZE);
  switch (column) {
    case kStringaddress: return Formattext(out, "%08lX", static_cast<unsigned long>(row.address));
    case kIndex: return Formattext(out, "%5lX (%li.)", static_cast<unsigned long>(row.stringid), static_cast<long>(row.stringid));
    case kStringlanguage: return Languagecell(text, mask, flags, row.language);
    case kString: {
      std::u16string string;
      if (!Readresourcestring(row, string)) {
        *flags |= DRAWFLAG_GREY;
        return Copytext(out, "(Unable to read memory)");
      }
      for (char16_t& c : string) {
        if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) c = u'.';
      }
      return Widecell(text, flags, string);
    }
    default: return 0;
  }
}

void Dumpresource(const Resource& resource) {
  if (resource.size == 0) return;  // a size of 0 would ask for a dump of a file by this name
  const auto type = static_cast<uint32_t>(resource.restype);
  const char* name = (type & kNamedbit) == 0 ? Resourcetypename(type) : nullptr;
  const Text title = name ? Formatted("%s at %08X", name, resource.address) : Formatted("Resource at %08X", resource.address);
  const uint32_t display = type == RESTYPE_STRING         ? DUMP_UNICODE64
                           : type == RESTYPE_MESSAGETABLE ? DUMP_ASCII64
                                                          : DUMP_HEXASCII16;
  Createdumpwindow(title.c_str(), resource.address, resource.size, resource.address, display, nullptr);
}

void Dumpstring(const Resourcestring& row) {
  if (row.size == 0) return;
  const Text title = Formatted("String %X", static_cast<unsigned>(row.stringid));
  Createdumpwindow(title.c_str(), row.address, row.size, row.address, DUMP_UNICODE64, nullptr);
}

void Refreshresources(HWND window, Resourcewindow& record) {
  Tablewindow& table = record.table;
  if (Createsorteddata(&table.rows, "Table of resources", sizeof(Resource), 64, Compareresources, nullptr) != 0) {
    Error("Unable to allocate table of resources");
    Destroymdichild(window);
    return;
  }
  table.firstrow = 0;
  table.shift = 0;
  Module* module = record.copy ? Findmodule(record.copy->address) : nullptr;
  std::free(record.copy);
  record.copy = module ? Listresources(&table.rows, module) : nullptr;
  SetWindowLongPtrA(window, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(record.copy));
}

void Refreshstrings(Resourcewindow& record) {
  if (Module* module = Findmodule(record.modulebase); module && module->base == record.modulebase)
    Listresourcestrings(&record.table.rows, module);
}

LRESULT Menu(HWND window, Resourcewindow& record, bool strings) {
  Tablewindow& table = record.table;
  Sortsorteddata(&table.rows, table.rows.criterion);
  void* selected = Getsortedbyselection(&table.rows, table.rows.selectedrow);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kRefresh, "Refresh");
  if (selected) AppendMenuA(menu, MF_STRING, kDump, "Dump");
  const UINT command = Trackownmenu(table, window, menu);
  if (command == kRefresh) {
    if (strings) Refreshstrings(record);
    else Refreshresources(window, record);
    InvalidateRect(window, nullptr, FALSE);
  } else if (command == kDump && selected) {
    if (strings) Dumpstring(*static_cast<const Resourcestring*>(selected));
    else Dumpresource(*static_cast<const Resource*>(selected));
  }
  return command != 0;
}

LRESULT Windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool strings) {
  Resourcewindow* record = Recordof(window);
  if (!record) return DefMDIChildProcA(window, message, wparam, lparam);
  if (strings) Forgetsortstrings();  // strings read for a sort are kept only while one message is handled
  Tablewindow& table = record->table;
  switch (message) {
    case WM_PAINT: Painttable(window, &table, strings ? Drawresourcestring : Drawresource); return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    case TWM_MENU: return Menu(window, *record, strings);
    case WM_DESTROY: {
      const LRESULT result = Defaultlistproc(table, window, message, wparam, lparam);
      SetWindowLongPtrA(window, 0, 0);
      Destroysorteddata(&table.rows);
      std::free(record->copy);
      std::free(record);
      return result;
    }
    default: break;
  }
  return Defaultlistproc(table, window, message, wparam, lparam);
}

LRESULT CALLBACK Resourcewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Windowproc(window, message, wparam, lparam, false);
}

LRESULT CALLBACK Resourcestringwindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Windowproc(window, message, wparam, lparam, true);
}

struct Windowkind {
  const char* classname;
  WNDPROC procedure;
  const char* tablename;
  uint32_t itemsize;
  int capacity;
  Sortcallback* sort;
  std::span<const Columnspec> columns;
  int shownwidth;  // columns the window is opened wide enough for
  const char* title;
};

// Opens a window of the kind over the module; `fill` lists the rows and says whether there are any to show.
template <typename Fill>
HWND Openwindow(Module* module, const Windowkind& kind, Fill fill) {
  if (!module || Registerkxclass(kind.classname, "ICO_RESOURCE", kind.procedure) != 0) return nullptr;
  auto* record = static_cast<Resourcewindow*>(std::calloc(1, sizeof(Resourcewindow)));
  if (!record) return nullptr;
  Tablewindow& table = record->table;
  auto release = [&] {
    Destroysorteddata(&table.rows);
    std::free(record->copy);
    std::free(record);
    return nullptr;
  };
  if (Createsorteddata(&table.rows, kind.tablename, kind.itemsize, kind.capacity, kind.sort, nullptr) != 0)
    return release();
  record->modulebase = module->base;
  if (!fill(*record, *module)) return release();
  Setcolumns(table, kind.columns);
  const Text title = Formatted(kind.title, MODULE_SHORTNAMELEN, module->shortname);
  const HWND window = Newtablewindow(&table, kRows, kind.shownwidth, kind.classname, title.c_str());
  if (!window) return release();
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
  SetWindowLongPtrA(window, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(record->copy));
  SendMessageA(gMdiclient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window), 0);
  SetFocus(window);
  InvalidateRect(window, nullptr, FALSE);
  return window;
}

}  // namespace

HWND Createresourcewindow(Module* module) {
  static const Windowkind kind{"ARES", Resourcewindowproc, "Table of resources", sizeof(Resource), 64,
                               Compareresources, kResourcecolumnspecs, 5, "Resources of module %.*s"};
  return Openwindow(module, kind, [](Resourcewindow& record, Module& owner) {
    record.copy = Listresources(&record.table.rows, &owner);
    return record.copy != nullptr;
  });
}

HWND Createresourcestringwindow(Module* module) {
  static const Windowkind kind{"ARESSTR", Resourcestringwindowproc, "Table of resource strings",
                               sizeof(Resourcestring), 128, Compareresourcestrings, kStringcolumnspecs, 4,
                               "Resource strings in module %.*s"};
  return Openwindow(module, kind, [](Resourcewindow& record, Module& owner) {
    return Listresourcestrings(&record.table.rows, &owner) == 0;
  });
}
