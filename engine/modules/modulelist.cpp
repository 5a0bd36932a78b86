// The module table from the system's list of the debuggee's modules, the reading of each new module, and its unloading.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/names/names.h"
#include "analysis/records/jumpreferences.h"
#include "base/buffer.h"
#include "base/file.h"
#include "base/handle.h"
#include "base/path.h"
#include "base/range.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/calldll/calldll.h"
#include "engine/modules/modules.h"
#include "engine/modules/pefile.h"
#include "engine/opening/opening.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "engine/userdata/userdata.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dump.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "karveth/userdata.h"
#include "karveth/watches.h"
#include "views/watches/watchlist.h"

#include <psapi.h>
#include <tlhelp32.h>

extern int gKeepordinal;  // the options "Keep ordinal in name", "SFX trace mode", "Include SFX extractor in code"
extern int gSfxtracemode;
extern int gSfxincludeextractor;

namespace {

constexpr int kFirsthandles = 256;
constexpr int kMosthandles = 8192;
constexpr int kGreynotice = -1;

// The last answer of Findmodule. The pointer may be used only while the table still has the
// version noted here.
struct Foundmodule {
  Module* module = nullptr;
  uint32_t version = 0;
};
Foundmodule gFoundmodule;

// A module as the system lists it.
struct Listedmodule {
  uint32_t base;
  uint32_t size;
  Path path;
};

// The conditions under which the module list can be asked for; the placeholder handle does not
// stand for a real process.
bool Haveprocess() {
  return gProcesshandle && gProcesshandle != PROCESS_PLACEHOLDER && gProcessready && gModules.items != nullptr;
}

HMODULE Kernel32() { return gKernel32 ? gKernel32 : GetModuleHandleA("kernel32.dll"); }

// One walk of the loader's list gives base, size and path of every module. Nothing when the snapshot fails.
std::optional<std::vector<Listedmodule>> Snapshotmodules(int& result) {
  // The functions are bound at run time. If one is missing, the empty result sends Listmodules to
  // the PSAPI way.
  decltype(&CreateToolhelp32Snapshot) snapshotfunction = nullptr;
  decltype(&Module32First) first = nullptr;
  decltype(&Module32Next) next = nullptr;
  if (!Bindfunction(snapshotfunction, Kernel32(), "CreateToolhelp32Snapshot") ||
      !Bindfunction(first, Kernel32(), "Module32First") || !Bindfunction(next, Kernel32(), "Module32Next"))
    return std::nullopt;
  const Kernelhandle snapshot(snapshotfunction(TH32CS_SNAPMODULE, gProcessid));
  if (!snapshot) return std::nullopt;
  std::vector<Listedmodule> modules;
  // The first member is the structure's size, which Module32First demands to be set before the
  // call.
  MODULEENTRY32 entry{sizeof entry};
  for (BOOL more = first(snapshot.get(), &entry); more; more = next(snapshot.get(), &entry)) {
    // Without a path there is no file to read, so the entry is left out and `result` tells the
    // caller that the list is incomplete.
    if (entry.szExePath[0] == '\0') {
      result = 1;
      continue;
    }
    modules.push_back({static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.modBaseAddr)),
                       static_cast<uint32_t>(entry.modBaseSize), Path(entry.szExePath)});
  }
  // An empty list counts as a failure; taken at its word, it would leave every module unconfirmed
  // and have it deleted from the table.
  if (modules.empty()) return std::nullopt;
  return modules;
}

// The module list through PSAPI, where the snapshot is not to be had.
std::optional<std::vector<Listedmodule>> Enumeratemodules(int& result) {
  BOOL(WINAPI * enumerate)(HANDLE, HMODULE*, DWORD, DWORD*) = nullptr;
  DWORD(WINAPI * filename)(HANDLE, HMODULE, char*, DWORD) = nullptr;
  BOOL(WINAPI * information)(HANDLE, HMODULE, MODULEINFO*, DWORD) = nullptr;
  if (!Bindfunction(enumerate, gPsapi, "EnumProcessModules") ||
      !Bindfunction(filename, gPsapi, "GetModuleFileNameExA") ||
      !Bindfunction(information, gPsapi, "GetModuleInformation"))
    return std::nullopt;
  Buffer<HMODULE> handles;
  DWORD needed = 0;
  // `needed` reports the bytes for all modules, even those that did not fit. With 4-byte handles,
  // 300 modules need 1200 bytes: room for 256 gives 1024, so the next turn asks with 512. The
  // doubling ends at kMosthandles.
  for (uint32_t room = kFirsthandles;; room *= 2) {
    handles = Buffer<HMODULE>(room);
    if (!handles || !enumerate(gProcesshandle, handles.data(), room * sizeof(HMODULE), &needed)) {
      result = 1;
      return std::nullopt;
    }
    if (needed < room * sizeof(HMODULE) || room >= kMosthandles) break;
  }
  std::vector<Listedmodule> modules;
  // At the largest room `needed` may still exceed the buffer, so the count is held to the handles
  // really stored.
  const size_t count = std::min<size_t>(needed / sizeof(HMODULE), handles.size());
  for (size_t i = 0; i < count; ++i) {
    MODULEINFO info;
    Path path;
    // A module may go between the two calls, or refuse its details; it is skipped and the result
    // marked incomplete, while the others are kept.
    if (!information(gProcesshandle, handles[i], &info, sizeof info) ||
        filename(gProcesshandle, handles[i], path.data(), PATHLEN) == 0 || path.empty()) {
      result = 1;
      continue;
    }
    modules.push_back({static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.lpBaseOfDll)),
                       static_cast<uint32_t>(info.SizeOfImage), path});
  }
  return modules;
}

// The path of a DLL's file from the handle that its load event carried; empty when the system cannot tell.
Path Pathofhandle(HANDLE file) {
  DWORD(WINAPI * finalpath)(HANDLE, char*, DWORD, DWORD) = nullptr;
  Path path;
  if (!file || !Bindfunction(finalpath, Kernel32(), "GetFinalPathNameByHandleA")) return path;
  char text[PATHLEN];
  const DWORD length = finalpath(file, text, sizeof text, 0);
  // When the buffer is too small, the function returns the size it needs and not a usable text, so
  // such a length counts as a failure too.
  if (length == 0 || length >= sizeof text) return path;
  constexpr std::string_view kLongprefix = "\\\\?\\";
  std::string_view name(text, length);
  // The system answers in the form \\?\C:\dir\a.dll; without the prefix the path can be compared
  // with those of the module lists.
  if (name.starts_with(kLongprefix)) name.remove_prefix(kLongprefix.size());
  return Path(name);
}

// The size of the image mapped at `base`, from its PE header in the debuggee; 0 when no image is mapped there.
uint32_t Mappedimagesize(uint32_t base) {
  constexpr uint32_t kNewheaderoffset = 0x3C;
  // The signature and file header take 24 bytes, and SizeOfImage lies 56 bytes into the optional
  // header: 24 + 56 = 0x50.
  constexpr uint32_t kSizeofimageoffset = 0x50;  // from the PE signature
  uint16_t dossignature = 0;
  uint32_t newheader = 0, signature = 0, size = 0;
  constexpr uint32_t kMode = MEMMODE_SILENT;
  // Each read depends on the one before: `newheader` is used as an offset only after the DOS
  // signature has matched and the value was found to lie within the first page. A short read at
  // any step ends the chain with 0.
  if (Readmemory(&dossignature, base, sizeof dossignature, kMode) != sizeof dossignature || dossignature != kDossignature ||
      Readmemory(&newheader, base + kNewheaderoffset, sizeof newheader, kMode) != sizeof newheader ||
      newheader >= MEMORY_PAGESIZE ||
      Readmemory(&signature, base + newheader, sizeof signature, kMode) != sizeof signature ||
      signature != kPesignature ||
      Readmemory(&size, base + newheader + kSizeofimageoffset, sizeof size, kMode) != sizeof size)
    return 0;
  return size;
}

// Under some systems a DLL that has just been loaded is not yet in the loader's list while its load event is being
// handled: the DLLs known from their load events and still mapped join the list.
void Addloadeddlls(std::vector<Listedmodule>& listed) {
  for (int i = 0; i < gDllhandles.count; ++i) {
    const auto* dll = static_cast<const Dllhandle*>(Getsortedbyselection(&gDllhandles, i));
    // A base that the system has already listed keeps that entry, so no module comes in twice.
    if (!dll || std::any_of(listed.begin(), listed.end(), [&](const Listedmodule& m) { return m.base == dll->base; }))
      continue;
    const uint32_t size = Mappedimagesize(dll->base);
    // A DLL that is no longer mapped has size 0 and gets an empty path, which keeps it off the
    // list even though its handle is still in the table.
    Path path = size ? Pathofhandle(dll->file) : Path();
    if (!path.empty()) listed.push_back({dll->base, size, path});
  }
}

// Rounds up to whole pages: with pages of 0x1000 bytes, 0x1234 becomes 0x2000, while 0x2000 and 0
// stay as they are.
uint32_t Pagesize(uint32_t size) { return (size + MEMORY_PAGESIZE - 1) / MEMORY_PAGESIZE * MEMORY_PAGESIZE; }

// The image that a known module stands for. A DLL that is first known from its load event's file handle is listed
// by the loader later under another path, such as the system folder's name for a file that the system keeps
// elsewhere; it is the same image when its place, size and file name agree, and is not loaded anew.
bool Isknownimage(const Module& known, const Listedmodule& listed) {
  if (known.base != listed.base) return false;
  const std::string_view path = Fieldtext(known.path);
  return Equalnocase(path, listed.path) ||
         (known.size == Pagesize(listed.size) && Equalnocase(Filenameof(path), Filenameof(listed.path)));
}

// Confirms the entry of an image already known, which keeps all that was read for it, or adds a
// bare record. The new record carries no confirmation yet; Readmodulefile sets it when Listmodules
// goes through the unread modules.
void Takemodule(const Listedmodule& listed) {
  Module* known = Findmodule(listed.base);
  if (known && Isknownimage(*known, listed)) {
    known->type |= MODULETYPE_CONFIRMED;
    return;
  }
  Module module{};
  Copytext(module.path, listed.path);
  // The name is worked on in a buffer of full path length, since Makeuniquemodulename writes at
  // index MODULE_SHORTNAMELEN.
  char name[PATHLEN];
  Copytext(name, Stemof(listed.path));
  Makeuniquemodulename(name, listed.base);
  // A name of full length is stored without a terminator, so the field must be read through
  // Fieldtext and not as a C string. Shorter names end in the zeros of the cleared record.
  std::memcpy(module.shortname, name, std::min<size_t>(std::strlen(name), MODULE_SHORTNAMELEN));
  module.base = listed.base;
  module.size = Pagesize(listed.size);
  Addsorteddata(&gModules, &module);
}

// Asks the system once and keeps the answer, even an empty one. The closing backslash keeps a
// folder whose name merely starts the same from matching as a prefix.
std::string_view Wow64directory() {
  static char directory[PATHLEN];
  static bool looked = false;
  if (!looked) {
    looked = true;
    UINT(WINAPI * query)(char*, UINT) = nullptr;
    if (Bindfunction(query, Kernel32(), "GetSystemWow64DirectoryA")) {
      // One character less than the buffer is offered, which leaves room for the backslash and the
      // terminator after the longest accepted answer.
      const UINT length = query(directory, PATHLEN - 1);
      if (length == 0 || length >= PATHLEN - 1) {
        directory[0] = '\0';
      } else if (directory[length - 1] != '\\') {
        directory[length] = '\\';
        directory[length + 1] = '\0';
      }
    }
  }
  return directory;
}

// Gives the PE reader its access to the name and module tables as callbacks, so that it need not
// know them itself.
Pelookups Namelookups() {
  Pelookups lookups;
  lookups.implibdll = [](uint32_t library) {
    Text name;
    Findname(library * NAMEIMPLIB_STRIDE, NAMETYPE_IMPLIBDLL, name.data());
    return name;
  };
  lookups.implibordinal = [](uint32_t library, uint32_t ordinal) {
    Text name;
    // Each import library owns a stretch of NAMEIMPLIB_STRIDE pseudo addresses, and the ordinal is
    // the offset in it. Ordinal 0 shares its address with the library's own name; only the name
    // type tells them apart.
    Findname(library * NAMEIMPLIB_STRIDE + ordinal, NAMETYPE_IMPLIBORDINAL, name.data());
    return name;
  };
  lookups.exportname = [](uint32_t address) {
    Text name;
    Findname(address, NAMETYPE_EXPORT, name.data());
    return name;
  };
  lookups.modulebyname = [](std::string_view dll) -> const Module* {
    const auto* modules = static_cast<const Module*>(gModules.items);
    // The wanted name is cut to the length of the short names in the table, or a long DLL name
    // could never match.
    for (int i = 0; modules && i < gModules.count; ++i)
      if (Equalnocase(Fieldtext(modules[i].shortname), dll.substr(0, MODULE_SHORTNAMELEN))) return &modules[i];
    return nullptr;
  };
  return lookups;
}

void Reportfailure(int state, const char* path) {
  switch (state) {
    case PEREAD_UNREADABLE: Error("Unable to open or read executable file '%s'", path); break;
    case PEREAD_BADFORMAT: Error("Bad or unknown format of 32-bit executable file '%s'", path); break;
    case PEREAD_NOMEMORY: Error("File '%s' contains too much data", path); break;
    default: break;
  }
}

void Freeowned(void*& memory) {
  std::free(memory);
  memory = nullptr;
}

}  // namespace

// Consecutive lookups tend to fall in the same module, so the last answer is tried before the
// table is searched. Address 0 belongs to no module and also drops the remembered one.
Module* Findmodule(uint32_t address) {
  if (address == 0) {
    gFoundmodule = {};
    return nullptr;
  }
  Module* module = gFoundmodule.module;
  // The version is compared before the module is touched, because a changed table may have moved
  // or freed the record. A remembered null never answers; the table is then searched again.
  if (module && gFoundmodule.version == gModules.version && Range{module->base, module->size}.contains(address))
    return module;
  module = static_cast<Module*>(Findsorteddata(&gModules, address));
  gFoundmodule = {module, gModules.version};
  return module;
}

// Brings the table into line with the system by mark and sweep: all confirmations are cleared, the
// listed modules confirmed or added, the new ones read, and the rest deleted. Returns -1 without a
// process, 1 when the list is missing or incomplete, else 0.
int Listmodules() {
  if (!Haveprocess()) return -1;
  int result = 0;
  std::optional<std::vector<Listedmodule>> listed = Snapshotmodules(result);
  if (!listed) listed = Enumeratemodules(result);
  // A list that could not be had says nothing of which modules went: the table stays as it was.
  if (!listed) return 1;
  // Has to come before the sweep, or a DLL still missing from the loader's list would be deleted
  // right after its load event.
  Addloadeddlls(*listed);
  auto* modules = static_cast<Module*>(gModules.items);
  for (int i = 0; i < gModules.count; ++i) modules[i].type &= ~MODULETYPE_CONFIRMED;
  for (const Listedmodule& module : *listed) Takemodule(module);
  for (int i = 0; i < gModules.count; ++i) {
    // The table's address is fetched anew on every turn, since the additions above may have moved
    // the items.
    auto* module = static_cast<Module*>(gModules.items) + i;
    // This must precede the deletion below: reading is what confirms a newly added module.
    if (module->pestate == PESTATE_UNREAD) Readmodulefile(module);
  }
  Deletenonconfirmedsorteddata(&gModules);
  if (gModulewindow.window) InvalidateRect(gModulewindow.window, nullptr, FALSE);
  gModuleschanged = 0;
  return result;
}

// Fills the module from its file: facts, names, user data and debug information. Returns the
// PEREAD state, or -1 for a null module.
int Readmodulefile(Module* module) {
  if (module == nullptr) return -1;
  const std::string_view path = Fieldtext(module->path);
  Message(module->base, "Module %s", module->path);
  if (gMainwindow) UpdateWindow(gMainwindow);
  Updatelist();
  // The assignment replaces all earlier flags, so the confirmation has to be set again here for
  // the module to survive the sweep in Listmodules.
  module->type = MODULETYPE_NEW | MODULETYPE_CONFIRMED | (module->base == gMainbase ? MODULETYPE_MAIN : 0);
  const bool main = module->type & MODULETYPE_MAIN;
  // The main module never counts as a system DLL, even when it is run from the system folder.
  module->systemdll = !main && Issystempath(path, gSystemdirectory, Wow64directory());
  Getfileversion(module->path, module->fileversion);

  Peoptions options;
  options.mainmodule = main;
  options.keepordinal = gKeepordinal;
  options.sfxtrace = gSfxtracemode;
  options.sfxincludeextractor = gSfxincludeextractor;
  Peresult result;
  const Bytebuffer file = Readwholefile(module->path);
  if (!main && file && Isplatformbuiltin(file.span())) module->systemdll = 1;
  const int state = file ? Readpefile(*module, file.span(), options, Namelookups(), result) : PEREAD_UNREADABLE;
  // Notices and names gathered before a failure are still taken over, as both loops run whatever
  // the state. A notice without an address is tied to the module's base.
  for (const Penotice& notice : result.notices)
    Addtolist(notice.address ? notice.address : module->base, kGreynotice, "%s", notice.text.c_str());
  for (const Pename& name : result.names)
    Quickinsertname(name.address, name.kind == Penamekind::exported ? NAMETYPE_EXPORT : NAMETYPE_IMPORT,
                    name.text.c_str());
  // Most modules do not supply these addresses; a zero must not wipe out what an earlier module
  // gave.
  if (result.exitthread) gExitthreadaddress = result.exitthread;
  if (result.exitprocess) gExitprocessaddress = result.exitprocess;
  // The quickly inserted names are merged once, after the last of them, and not one by one.
  Mergequicknamesex(NAMEMERGE_PREFERNAMED);

  if (state == PEREAD_OK) {
    if (result.entryalert) {
      const std::string_view name = Fieldtext(module->shortname);
      const Text text = Formatted(
          "Module '%.*s' has entry point outside the code (as specified in the PE header). Maybe this file is "
          "self-extracting or self-modifying. Please keep it in mind when setting breakpoints!",
          static_cast<int>(name.size()), name.data());
      MessageBoxA(gMainwindow, text.c_str(), "Entry Point Alert", MB_OK | MB_ICONWARNING);
    }
    Loaduserdata(module, result.fixupaddress, result.fixupvalue, result.sfx);
    Readdebuginfo(module, result.debugdirectoryoffset, module->path);
    if (gModulewindow.window) InvalidateRect(gModulewindow.window, nullptr, FALSE);
  } else {
    Reportfailure(state, module->path);
  }
  // A failure is recorded as well, so the next Listmodules does not read the file and report the
  // same error again.
  module->pestate = state == PEREAD_OK ? PESTATE_READ : PESTATE_FAILED;
  return state;
}

// Takes out everything that hangs on the module's address range and frees what the record owns.
// The record itself is left to the caller, with its pointers nulled.
void Unloadmodule(Itemheader* item) {
  auto* module = reinterpret_cast<Module*>(item);
  const uint32_t base = module->base;
  const uint32_t end = static_cast<uint32_t>(Range{base, module->size}.end());
  Message(base, "Unload %s", module->path);
  // The Call DLL export dialog works on the DLL under test only.
  if (gLoadeddll != 0 && base == gLoadeddll) Closecalldlldialog();

  // The window goes before its rows are destroyed below, so it cannot draw from freed data.
  if (module->nameswindow.window) {
    Destroymdichild(module->nameswindow.window);
    module->nameswindow.window = nullptr;
  }
  gAllnames.namesoutdated = 1;
  if (gAllnames.nameswindow.window) SendMessageA(gAllnames.nameswindow.window, TWM_BPCHANGED, 0, 0);
  Destroysorteddata(&module->nameswindow.rows);

  // Saving comes before the deletions, while the tables still hold the module's entries.
  Saveuserdata(module);
  Deletenamerange(base, end, NAMETYPE_ANY);
  Deletesorteddatarange(&gProcedures, base, end);
  Deletesorteddatarange(&gSwitches, base, end);
  if (module->type & MODULETYPE_MAIN) {
    // Watches and histories are kept as names at the pseudo addresses 1 to NAMEWATCH_COUNT,
    // outside any module's range, so the deletion by range above does not reach them. The end is
    // exclusive, hence the + 1.
    Deletenamerange(1, NAMEWATCH_COUNT + 1, NAMETYPE_ANY);  // the watches and histories
    gWatchesdirty = 1;
  }
  Deletebreakpoints(base, end, 1);
  Deletecallpairs(base, end);
  Freehittrace(module);

  void* owned[] = {module->stringblocks, module->analysismap, module->hittracespare, module->debugvariables,
                   module->debugtypes};
  // Only the array's copies of the pointers become null here; the fields of the module are cleared
  // one by one below, or they would keep pointing at freed memory.
  for (void*& memory : owned) Freeowned(memory);
  module->stringblocks = nullptr;
  module->stringblockcount = module->stringblockcapacity = 0;
  module->analysismap = nullptr;
  module->codecrc = 0;
  module->hittracespare = nullptr;
  module->debugvariables = nullptr;
  module->debugvariablecount = module->debugvariablecapacity = 0;
  module->debugtypes = nullptr;
  Freepefacts(*module);

  Deletejumpreferences(module);
  Deletelinerange(base, end);
  Deletedebuginfo(module);
  // The debug help library knows the module by its base, and is told only if symbols were loaded
  // and both it and its process handle exist.
  if (module->symbolsloaded && gDbghelp && gSymprocess) {
    BOOL(WINAPI * unload)(HANDLE, DWORD) = nullptr;
    if (Bindfunction(unload, gDbghelp, "SymUnloadModule")) unload(gSymprocess, base);
  }
  module->symbolsloaded = 0;
}

// Nulls the handle after closing it, so that a second call on the same record closes nothing.
void Closedllhandle(Itemheader* item) {
  auto* dll = reinterpret_cast<Dllhandle*>(item);
  if (dll->file) CloseHandle(dll->file);
  dll->file = nullptr;
}

// Writes the file's version text into `version`, which must have room for MODULE_VERSIONLEN
// characters. It is emptied first, so a failure leaves an empty text and returns 0.
int Getfileversion(const char* path, char* version) {
  if (version == nullptr) return 0;
  version[0] = '\0';
  if (path == nullptr || path[0] == '\0') return 0;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return 0;
  Bytebuffer data(size);
  if (!data || !GetFileVersionInfoA(path, 0, size, data.data())) return 0;
  const auto lookup = [&](const char* key) -> std::string_view {
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), key, reinterpret_cast<void**>(&value), &length) || value == nullptr) return {};
    // The view points into `data` and is good only as long as that buffer lives. The reported
    // length may include the terminator, which strnlen leaves out.
    return std::string_view(value, strnlen(value, length));
  };
  std::string_view found;
  struct Translation {
    WORD language, codepage;
  };
  Translation* translations = nullptr;
  UINT bytes = 0;
  // The file's own translation table names the string blocks to try, and the first non-empty
  // version wins. Language 0x0409 with codepage 0x04B0 asks for
  // \StringFileInfo\040904b0\FileVersion.
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes))
    for (UINT i = 0; translations && found.empty() && i < bytes / sizeof(Translation); ++i)
      found = lookup(
          Formatted("\\StringFileInfo\\%04x%04x\\FileVersion", translations[i].language, translations[i].codepage)
              .c_str());
  // Some files have no translation table, or one that leads to no string; the common US English
  // blocks and the neutral one are tried in turn.
  for (const char* key : {"\\StringFileInfo\\040904E4\\FileVersion", "\\StringFileInfo\\040904B0\\FileVersion",
                          "\\StringFileInfo\\00000000\\FileVersion"})
    if (found.empty()) found = lookup(key);
  return Copytext({version, MODULE_VERSIONLEN}, found);
}
