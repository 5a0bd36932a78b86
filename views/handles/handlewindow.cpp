// The Handles window: the kernel object handles that the debuggee holds, with their types, reference counts, access
// rights, sizes and names, native and translated. Only the NT platform lists them, through the system services that
// start-up binds.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/buffer.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/plugins/plugins.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/plugin.h"
#include "karveth/session.h"
#include "views/handles/handlenames.h"
#include "views/handles/handles.h"
#include "views/handles/systemhandles.h"

Registryroot gRegistryroots[REGISTRYROOT_COUNT] = {
    {0x80000000, "HKEY_CLASSES_ROOT", "Software", 0, "\\REGISTRY\\MACHINE\\SOFTWARE\\CLASSES"},
    {0x80000001, "HKEY_CURRENT_USER", "Software", 0, ""},
    {0x80000003, "HKEY_USERS", ".Default", 0, "\\REGISTRY\\USER"},
    {0x80000002, "HKEY_LOCAL_MACHINE", "Software", 0, "\\REGISTRY\\MACHINE"},
    {0x80000005, "HKEY_CURRENT_CONFIG", "Software", 0, ""},
};

namespace {

constexpr char kClass[] = "AHANDLES";
constexpr char kIcon[] = "ICO_HEAP";
constexpr char kTitle[] = "Handles";
constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr uint32_t kFiledumptype = DUMP_HEXASCII16;
constexpr int kTypecriterion = 1;
constexpr int kTagcolumn = 4;

enum Column { kHandle, kType, kRefs, kAccess, kTag, kInfo, kName, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Handle", 9, 0},
    {"Type", 15, 0},
    {"Refs", 6, 0},
    {"Access", 9, COLUMNMODE_FLAT},
    {"T", 3, COLUMNMODE_HEADERMSG},
    {"Info", 12, COLUMNMODE_FLAT},
    {"Name", 256, COLUMNMODE_FLAT},
};

enum Command : UINT {
  kActualize = 1,
  kNamemode = 2,
  kHidemode = 3,
  kTagall = 4,
  kUntagall = 5,
  kDumpfile = 11,
};

// ---- The system services ------------------------------------------------------------------------------------------

using Ntstatus = LONG;
using Querysysteminformation = Ntstatus(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using Duplicateobject = Ntstatus(WINAPI*)(HANDLE, HANDLE, HANDLE, HANDLE*, ACCESS_MASK, ULONG, ULONG);
using Queryobject = Ntstatus(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
using Querysemaphore = Ntstatus(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
using Querydosdevice = DWORD(WINAPI*)(const char*, char*, DWORD);

constexpr ULONG kObjectbasic = 0;
constexpr ULONG kObjectname = 1;
constexpr ULONG kObjecttype = 2;
constexpr ULONG kSameaccess = 2;  // DUPLICATE_SAME_ACCESS
constexpr uint32_t kFirstlistsize = 8192;
constexpr int kListattempts = 10;
constexpr uint32_t kBasicsize = 56;
constexpr uint32_t kPointercountoffset = 12;
constexpr uint32_t kTypebuffersize = 8288;
constexpr uint32_t kNamebuffersize = 8200;
constexpr DWORD kFilequerylimitms = 200;
constexpr char kUnknownfile[] = "File (?\?\?)";  // escaped so that it is no trigraph

bool Success(Ntstatus status) { return status >= 0; }

template <typename Function>
Function Service(FARPROC address) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// A counted UTF-16 string at the start of a query's answer, as ANSI text of at most `limit` characters.
std::string Countedstring(const Bytebuffer& answer, size_t limit) {
  if (answer.size() < 8) return {};
  uint16_t bytes = 0;
  uint32_t pointer = 0;
  std::memcpy(&bytes, answer.data(), 2);
  std::memcpy(&pointer, answer.data() + 4, 4);
  const auto* start = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(pointer));
  // The string lies inside the answer buffer; anything else is not trusted.
  if (bytes == 0 || start < answer.data() || start + bytes > answer.data() + answer.size()) return {};
  char text[TEXTLEN * 4];
  const int length = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(start), bytes / 2, text,
                                         sizeof text - 1, nullptr, nullptr);
  return std::string(text, static_cast<size_t>(std::clamp<int>(length, 0, static_cast<int>(limit))));
}

std::string Queryobjectstring(HANDLE handle, ULONG informationclass, uint32_t buffersize, size_t limit) {
  Bytebuffer answer(buffersize);
  if (!answer) return {};
  ULONG length = 0;
  const Ntstatus status = Service<Queryobject>(gNtqueryobject)(handle, informationclass, answer.data(),
                                                               static_cast<ULONG>(answer.size()), &length);
  return Success(status) ? Countedstring(answer, limit) : std::string();
}

// What is learnt of a file handle on a worker thread: on a synchronous pipe with a read pending, a query of the
// name (or of the type) waits until the read ends, so the listing waits for it only a short while. The record
// belongs to the last of the two threads that lets it go; the duplicate handle goes with it.
struct Filequery {
  HANDLE handle;
  LONG owners;
  DWORD filetype;
  DWORD size;
  std::string name;
};

void Releasefilequery(Filequery* query) {
  if (InterlockedDecrement(&query->owners) != 0) return;
  CloseHandle(query->handle);
  delete query;
}

DWORD WINAPI Runfilequery(void* context) {
  auto* query = static_cast<Filequery*>(context);
  query->filetype = GetFileType(query->handle);
  query->name = Queryobjectstring(query->handle, kObjectname, kNamebuffersize, HANDLEITEM_NAMELEN - 1);
  if (query->filetype == FILE_TYPE_DISK) {
    const DWORD size = GetFileSize(query->handle, nullptr);
    query->size = size == INVALID_FILE_SIZE ? 0 : size;
  }
  Releasefilequery(query);
  return 0;
}

// Takes over the duplicate. False when the query did not return in time: its name counts as not found.
bool Queryfile(HANDLE duplicate, DWORD& filetype, DWORD& size, std::string& name) {
  auto* query = new Filequery{duplicate, 2, FILE_TYPE_UNKNOWN, 0, {}};
  const HANDLE worker = CreateThread(nullptr, 0, Runfilequery, query, 0, nullptr);
  if (!worker) {
    query->owners = 1;
    Releasefilequery(query);
    return false;
  }
  const bool answered = WaitForSingleObject(worker, kFilequerylimitms) == WAIT_OBJECT_0;
  CloseHandle(worker);
  if (answered) {
    filetype = query->filetype;
    size = query->size;
    name = query->name;
  }
  Releasefilequery(query);
  return answered;
}

Devicenames Readdevicenames() {
  Devicenames devices;
  if (!gQuerydosdevicea) return devices;
  const auto query = Service<Querydosdevice>(gQuerydosdevicea);
  char target[PATHLEN * 4];
  auto first = [&](const char* device) -> std::string {
    const DWORD length = query(device, target, sizeof target);
    return length > 0 ? std::string(target) : std::string();
  };
  for (int drive = 0; drive < DRIVECOUNT; ++drive) {
    const char device[3] = {static_cast<char>('a' + drive), ':', '\0'};
    devices.drives[static_cast<size_t>(drive)] = first(device);
  }
  for (int port = 0; port < PORTCOUNT; ++port) {
    char device[8];
    Formattext(device, "COM%i", port);
    devices.ports[static_cast<size_t>(port)] = first(device);
  }
  return devices;
}

// The system's handle list, or an empty buffer.
Bytebuffer Readsystemhandles() {
  const auto query = Service<Querysysteminformation>(gNtquerysysteminformation);
  uint64_t size = kFirstlistsize;
  for (int attempt = 0; attempt < kListattempts; ++attempt) {
    Bytebuffer list(size);
    if (!list) return {};
    ULONG needed = 0;
    if (Success(query(kSystemhandleinformation, list.data(), static_cast<ULONG>(list.size()), &needed))) return list;
    size = needed > size ? needed : size * 2;
  }
  return {};
}

void Fillfile(Handleitem& item, HANDLE duplicate, const Devicenames& devices, bool& handedover) {
  DWORD filetype = FILE_TYPE_UNKNOWN;
  DWORD size = 0;
  std::string name;
  handedover = true;
  if (!Queryfile(duplicate, filetype, size, name)) {
    item.nativename[0] = '\0';
    Copytext(item.objecttype, kUnknownfile);
    return;
  }
  Copytext(item.nativename, name);
  const std::string_view native = Fieldtext(item.nativename);
  if (filetype == FILE_TYPE_PIPE) {
    Copytext(item.objecttype, "File (pipe)");
  } else if (filetype == FILE_TYPE_CHAR) {
    Copytext(item.objecttype, "File (char)");
    Copytext(item.name, Translateportname(native, devices));
  } else if (filetype == FILE_TYPE_DISK) {
    std::string path = Translatedrivename(native, devices);
    if (path.empty()) path = std::string(native);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const char* type = attributes == INVALID_FILE_ATTRIBUTES                ? kUnknownfile
                       : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0      ? "File (dir)"
                       : (attributes & FILE_ATTRIBUTE_SYSTEM) != 0         ? "File (sys)"
                       : (attributes & FILE_ATTRIBUTE_TEMPORARY) != 0      ? "File (temp)"
                                                                            : "File";
    Copytext(item.objecttype, type);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) item.detail = size;
    Copytext(item.name, path);
  } else {
    Copytext(item.objecttype, "File (dev)");
  }
}

void Describe(Handleitem& item, HANDLE duplicate, const Devicenames& devices, bool& handedover) {
  Bytebuffer basic(kBasicsize);
  ULONG length = 0;
  if (basic && Success(Service<Queryobject>(gNtqueryobject)(duplicate, kObjectbasic, basic.data(), kBasicsize,
                                                             &length))) {
    uint32_t pointers = 0;
    std::memcpy(&pointers, basic.data() + kPointercountoffset, 4);
    item.refcount = static_cast<int32_t>(pointers) - 1;
  }
  const std::string type = Queryobjectstring(duplicate, kObjecttype, kTypebuffersize, HANDLEITEM_TYPELEN - 1);
  if (!type.empty()) Copytext(item.objecttype, type);
  if (Equalnocase(type, "File")) {
    Fillfile(item, duplicate, devices, handedover);
    return;
  }
  Copytext(item.nativename, Queryobjectstring(duplicate, kObjectname, kNamebuffersize, HANDLEITEM_NAMELEN - 1));
  if (Equalnocase(type, "Key")) {
    Copytext(item.name, Translatekeyname(Fieldtext(item.nativename), gRegistryroots));
  } else if (Equalnocase(type, "Semaphore") && gNtquerysemaphore) {
    LONG counts[2] = {};
    if (Success(Service<Querysemaphore>(gNtquerysemaphore)(duplicate, 0, counts, sizeof counts, &length))) {
      item.detail = static_cast<uint32_t>(counts[0]);
      item.detail2 = static_cast<uint32_t>(counts[1]);
    }
  }
}

// ---- Drawing -------------------------------------------------------------------------------------------------------

bool Isnew(const Handleitem& item) { return (item.type & ITEM_NEW) != 0; }
bool Istagged(const Handleitem& item) { return (item.type & HANDLEITEM_TAGGED) != 0; }
bool Detailchanged(const Handleitem& item) {
  return item.detail != item.olddetail || item.detail2 != item.olddetail2;
}

int Accesscell(char* text, char* mask, int* flags, const Handleitem& item) {
  *flags |= DRAWFLAG_MASK;
  std::memset(mask, CHARATTR_GREY, TEXTLEN - 1);
  const int hexlength = Formattext({text, TEXTLEN}, "%08lX ", static_cast<unsigned long>(item.access));
  std::memset(mask, Isnew(item) ? CHARATTR_HILITE : 0, static_cast<size_t>(hexlength));
  char decoded[TEXTLEN] = "";
  std::string texts;
  Decodeknownargument(0, "ACCESS_MASK_STD:", item.access & 0xFFFF0000, 1, decoded, nullptr, nullptr);
  texts = decoded;
  if (!texts.empty() && !texts.ends_with('|')) texts += '|';
  Decodeknownargument(0, (std::string(Accesstypeof(Fieldtext(item.objecttype))) + ":").c_str(), item.access & 0xFFFF,
                      1, decoded, nullptr, nullptr);
  texts += decoded;
  while (texts.ends_with('|')) texts.pop_back();
  Textbuilder out({text + hexlength, static_cast<size_t>(TEXTLEN - hexlength)});
  out.add(texts);
  return hexlength + out.length();
}

int Drawhandle(char* text, char* mask, int* flags, void* entry, int column) {
  if (!text || !entry) return 0;
  const auto& item = *static_cast<Handleitem*>(entry);
  if (Isnew(item) && column != kAccess) *flags |= DRAWFLAG_HILITE;
  const std::span<char> cell(text, TEXTLEN);
  switch (column) {
    case kHandle: return Formattext(cell, "%08lX", static_cast<unsigned long>(item.handle));
    case kType: return Copytext(cell, Fieldtext(item.objecttype));
    case kRefs:
      if (item.refcount != item.oldrefcount) *flags |= DRAWFLAG_HILITE;
      return Formattext(cell, "%4i.", item.refcount);
    case kAccess: return Accesscell(text, mask, flags, item);
    case kTag: return Istagged(item) ? Copytext(cell, "*") : 0;
    case kInfo: {
      const std::string_view type = Fieldtext(item.objecttype);
      if (Detailchanged(item)) *flags |= DRAWFLAG_HILITE;
      if (type.starts_with("File") && item.detail != 0)
        return Formattext(cell, "Size %lu. (%08lX) bytes", static_cast<unsigned long>(item.detail),
                          static_cast<unsigned long>(item.detail));
      if (type == "Semaphore" && item.detail2 != 0)
        return Formattext(cell, "Count %li. of %li.", static_cast<long>(item.detail), static_cast<long>(item.detail2));
      return 0;
    }
    case kName: {
      const bool native = gShowinternalhandles || item.name[0] == '\0';
      return Copytext(cell, Fieldtext(native ? item.nativename : item.name));
    }
    default: return 0;
  }
}

// ---- Commands ------------------------------------------------------------------------------------------------------

Handleitem* Selectedhandle() { return static_cast<Handleitem*>(Selecteditem(gHandlewindow)); }

void Tagall(bool tagged) {
  for (Handleitem& item : Itemsof<Handleitem>(gHandles)) {
    if (tagged)
      item.type |= HANDLEITEM_TAGGED;
    else
      item.type &= ~uint32_t{HANDLEITEM_TAGGED};
  }
}

bool Anytagged(bool tagged) {
  for (const Handleitem& item : Itemsof<Handleitem>(gHandles))
    if (Istagged(item) == tagged) return true;
  return false;
}

void Dumpfile(const Handleitem& item) {
  const char* path = item.name[0] ? item.name : item.nativename;
  Showfilequery query{kFiledumptype, 0, 0, 0, nullptr, 0};
  if (Broadcast(TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), reinterpret_cast<LPARAM>(path)) == TWM_CLAIMED)
    return;
  Createdumpwindow(path, 0, 0, 0, kFiledumptype, nullptr);
}

HMENU Buildmenu(const Handleitem* item) {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle) AppendMenuA(menu, MF_STRING, kActualize, "Actualize");
  AppendMenuA(menu, MF_STRING, kNamemode, gShowinternalhandles ? "Show translated names\tTab" : "Show native names\tTab");
  AppendMenuA(menu, MF_STRING, kHidemode,
              gHideirrelevanthandles ? "Show unimportant handles" : "Hide unimportant handles");
  if (Anytagged(false)) AppendMenuA(menu, MF_STRING, kTagall, "Tag all handles");
  if (Anytagged(true)) AppendMenuA(menu, MF_STRING, kUntagall, "Untag all handles");
  if (item && Fieldtext(item->objecttype) == "File") {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kDumpfile, "Dump file");
  }
  return menu;
}

void Runcommand(UINT command, Handleitem* item) {
  switch (command) {
    case kActualize: Updatehandlelist(); break;
    case kNamemode:
      gShowinternalhandles = !gShowinternalhandles;
      Updatehandlelist();
      break;
    case kHidemode:
      gHideirrelevanthandles = !gHideirrelevanthandles;
      Updatehandlelist();
      break;
    case kTagall: Tagall(true); break;
    case kUntagall: Tagall(false); break;
    case kDumpfile:
      if (item) Dumpfile(*item);
      break;
    default: Pluginmenucommand(ORIGIN_HANDLES, command, item); break;
  }
}

LRESULT Keyinput(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_TAB && !shift && !ctrl) {
    gShowinternalhandles = !gShowinternalhandles;
    InvalidateRect(window, nullptr, FALSE);
    return 1;
  }
  if (Tablefunction(&gHandlewindow, window, message, key, lparam)) return 1;
  return Offerkeytoplugins(ORIGIN_HANDLES, message, key, lparam, Selectedhandle());
}

LRESULT CALLBACK Handlewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gHandlewindow, Drawhandle); return 0;
    case WM_KEYDOWN:
    case TWM_KEY: return Keyinput(window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY:
      if (Tablefunction(&gHandlewindow, window, message, wparam, lparam)) return 1;
      return Offerkeytoplugins(ORIGIN_HANDLES, message, wparam, lparam, Selectedhandle());
    case TWM_HEADER:
      if (static_cast<int>(wparam) == kTagcolumn) {
        Tagall(true);
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case TWM_MENU: {
      const UINT command =
          Tracklistmenu(gHandlewindow, window, Buildmenu(Selectedhandle()), ORIGIN_HANDLES, Selectedhandle());
      if (command != 0) {
        Runcommand(command, Selectedhandle());
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case TWM_CLOSING: gRestorewindows |= RESTORE_HANDLES; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gHandlewindow, window, message, wparam, lparam);
}

}  // namespace

void Initregistrykeynames() {
  if (!gNtqueryobject) return;
  for (Registryroot& root : gRegistryroots) {
    root.prefixlength = static_cast<int32_t>(std::strlen(root.prefix));
    HKEY key = nullptr;
    if (RegOpenKeyA(reinterpret_cast<HKEY>(static_cast<uintptr_t>(root.root)), root.probe, &key) != ERROR_SUCCESS)
      continue;
    const std::string name = Queryobjectstring(key, kObjectname, kNamebuffersize, HANDLEITEM_NAMELEN - 1);
    RegCloseKey(key);
    if (!name.empty()) Learnrootprefix(root, name);
  }
}

int Updatehandlelist() {
  if (!gNtquerysysteminformation || !gNtqueryobject || !gNtduplicateobject) return 0;
  const Bytebuffer list = Readsystemhandles();
  if (!list || list.size() < 4) return 0;
  uint32_t count = 0;
  std::memcpy(&count, list.data(), 4);
  count = std::min<uint32_t>(count, static_cast<uint32_t>((list.size() - 4) / sizeof(Systemhandle)));
  const bool wasempty = gHandles.count == 0;
  for (Handleitem& item : Itemsof<Handleitem>(gHandles)) item.type &= ~uint32_t{ITEM_CONFIRMED};
  const Devicenames devices = Readdevicenames();
  const auto duplicate = Service<Duplicateobject>(gNtduplicateobject);
  // The list gives the owner's id in 16 bits only.
  const uint32_t owner = gProcessid & 0xFFFF;
  for (uint32_t i = 0; i < count && gProcesshandle; ++i) {
    Systemhandle entry;
    std::memcpy(&entry, list.data() + 4 + i * sizeof entry, sizeof entry);
    if ((entry.processid & 0xFFFF) != owner) continue;
    HANDLE copy = nullptr;
    const HANDLE source = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(entry.handle));
    if (!Success(duplicate(gProcesshandle, source, GetCurrentProcess(), &copy, 0, 0, kSameaccess)) || !copy) continue;
    Handleitem item{};
    item.handle = entry.handle;
    item.size = 1;
    const auto* previous = static_cast<const Handleitem*>(Findsorteddata(&gHandles, item.handle));
    item.type = ITEM_CONFIRMED | (previous ? previous->type & HANDLEITEM_TAGGED : 0);
    if (!previous && !wasempty) item.type |= ITEM_NEW;
    Formattext(item.objecttype, "%i", entry.objecttype);
    item.access = entry.access;
    bool handedover = false;
    Describe(item, copy, devices, handedover);
    item.oldrefcount = previous ? previous->refcount : item.refcount;
    item.olddetail = previous ? previous->detail : item.detail;
    item.olddetail2 = previous ? previous->detail2 : item.detail2;
    if (!gHideirrelevanthandles || !Isunimportanthandle(item)) Addsorteddata(&gHandles, &item);
    if (!handedover) CloseHandle(copy);
  }
  Deletenonconfirmedsorteddata(&gHandles);
  if (gHandlewindow.window) InvalidateRect(gHandlewindow.window, nullptr, FALSE);
  return gHandles.count;
}

HWND Createhandlewindow() {
  const bool firstuse = gHandlewindow.bar.columns == 0;
  const bool open = gHandlewindow.window != nullptr;
  Setupbar(gHandlewindow, kColumnspecs, kWindowmode);
  if (firstuse) Sortsorteddata(&gHandles, kTypecriterion);
  if (!open) Updatehandlelist();
  return Openlistwindow(gHandlewindow, kClass, kIcon, Handlewindowproc, kTitle, 15, kColumns);
}
