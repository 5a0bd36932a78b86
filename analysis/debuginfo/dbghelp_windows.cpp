// Microsoft-format symbols, source files, lines and locals through the system symbol handler, bound at run time.
#include <windows.h>
// The symbol handler's declarations need windows.h first.
#include <dbghelp.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/symbols.h"
#include "base/file.h"
#include "base/handle.h"
#include "base/path.h"
#include "base/scope.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "karveth/log.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

constexpr DWORD kSymboloptions = SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_IGNORE_NT_SYMPATH;
constexpr ULONG kFunctiontag = 5;
// The number of EBP in the handler's register numbering, older and current.
constexpr ULONG kEbpregisters[] = {8, 22};
constexpr size_t kFirstfunctions = 1024;
constexpr size_t kMostfunctions = 0x80000;
constexpr size_t kLongestname = 251;
constexpr int64_t kOnehour = 3600000;  // milliseconds
constexpr int64_t kTicksperms = 10000;
constexpr int kGrey = LOGHILITE_GREY;

// A function that start-up bound, as its real type.
template <typename Function>
Function* Asfunction(FARPROC bound) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(bound));
}

// The module-information record of the oldest handler interface, which every version accepts.
struct Symmoduleinfo {
  DWORD sizeofstruct;
  DWORD baseofimage;
  DWORD imagesize;
  DWORD timedatestamp;
  DWORD checksum;
  DWORD numsyms;
  DWORD symtype;
  char modulename[32];
  char imagename[256];
  char loadedimagename[256];
};
static_assert(sizeof(Symmoduleinfo) == 572);

struct Symline {
  DWORD sizeofstruct;
  void* key;
  DWORD linenumber;
  char* filename;
  DWORD address;
};
static_assert(sizeof(Symline) == 20);

using Symlinefromaddressfunction = BOOL WINAPI(HANDLE, DWORD, PDWORD, Symline*);
using Symlinefromnamefunction = BOOL WINAPI(HANDLE, PCSTR, PCSTR, DWORD, PLONG, Symline*);
using Canonicalizefunction = BOOL WINAPI(LPSTR, LPCSTR);

enum Symtype : DWORD {
  SYMTYPE_NONE = 0,
  SYMTYPE_COFF = 1,
  SYMTYPE_CODEVIEW = 2,
  SYMTYPE_PDB = 3,
  SYMTYPE_EXPORT = 4,
  SYMTYPE_SYM = 6,
  SYMTYPE_DIA = 7
};

const char* Symtypename(DWORD type) {
  switch (type) {
    case SYMTYPE_COFF: return "COFF";
    case SYMTYPE_CODEVIEW: return "CodeView";
    case SYMTYPE_PDB: return "PDB";
    case SYMTYPE_SYM: return "SYM";
    case SYMTYPE_DIA: return "DIA";
    default: return "Microsoft";
  }
}

// The handler's functions, bound by name when a module is read.
struct Symfunctions {
  DWORD(WINAPI* setoptions)(DWORD) = nullptr;
  BOOL(WINAPI* initialize)(HANDLE, PCSTR, BOOL) = nullptr;
  BOOL(WINAPI* setsearchpath)(HANDLE, PCSTR) = nullptr;
  HANDLE(WINAPI* finddebuginfofile)(PCSTR, PCSTR, PSTR, PFIND_DEBUG_FILE_CALLBACK, PVOID) = nullptr;
  DWORD(WINAPI* loadmodule)(HANDLE, HANDLE, PCSTR, PCSTR, DWORD, DWORD) = nullptr;
  BOOL(WINAPI* getmoduleinfo)(HANDLE, DWORD, Symmoduleinfo*) = nullptr;
  BOOL(WINAPI* unloadmodule)(HANDLE, DWORD) = nullptr;
  BOOL(WINAPI* enumsourcefiles)(HANDLE, ULONG64, PCSTR, PSYM_ENUMSOURCEFILES_CALLBACK, PVOID) = nullptr;
  BOOL(WINAPI* enumsymbols)(HANDLE, ULONG64, PCSTR, PSYM_ENUMERATESYMBOLS_CALLBACK, PVOID) = nullptr;
  BOOL(WINAPI* setcontext)(HANDLE, PIMAGEHLP_STACK_FRAME, PIMAGEHLP_CONTEXT) = nullptr;
  BOOL(WINAPI* enumeratesymbols)(HANDLE, DWORD, PSYM_ENUMSYMBOLS_CALLBACK, PVOID) = nullptr;

  void bind() {
    Bindfunction(setoptions, gDbghelp, "SymSetOptions");
    Bindfunction(initialize, gDbghelp, "SymInitialize");
    Bindfunction(setsearchpath, gDbghelp, "SymSetSearchPath");
    Bindfunction(finddebuginfofile, gDbghelp, "FindDebugInfoFileEx");
    Bindfunction(loadmodule, gDbghelp, "SymLoadModule");
    Bindfunction(getmoduleinfo, gDbghelp, "SymGetModuleInfo");
    Bindfunction(unloadmodule, gDbghelp, "SymUnloadModule");
    Bindfunction(enumsourcefiles, gDbghelp, "SymEnumSourceFiles");
    Bindfunction(enumsymbols, gDbghelp, "SymEnumSymbols");
    Bindfunction(setcontext, gDbghelp, "SymSetContext");
    Bindfunction(enumeratesymbols, gDbghelp, "SymEnumerateSymbols");
  }
};

struct Symfunctionitem {
  uint32_t address;
  uint32_t size;
  uint32_t bodyoffset;  // from the start to the end of the frame set-up, 0 none
  uint32_t namekey;
};

// What one read of a module's symbols shares between the enumeration callbacks.
struct Symread {
  Module* module;
  uint32_t counter = 1;  // the next debug string; string 0 is the module's short name
  std::vector<Symfunctionitem> functions;
  bool collecting = false;                    // functions are collected as items
  std::vector<std::string> sourcefiles;       // lower case, of the Table of source files' entries of this read
  const Symfunctionitem* function = nullptr;  // whose locals are being enumerated

  bool full() const { return counter >= module->size; }
  // Stores a name as the next debug string and returns its key.
  uint32_t store(std::string_view name, bool quick) {
    const uint32_t key = module->base + counter++;
    const std::string text(name);
    if (quick)
      Quickinsertname(key, NAMETYPE_DEBUGSTRING, text.c_str());
    else
      Insertname(key, NAMETYPE_DEBUGSTRING, text.c_str());
    return key;
  }
};

// A symbol name as stored: longer names keep their first 252 characters and get "...".
std::string Symbolname(std::string_view name) {
  if (name.size() <= kLongestname) return std::string(name);
  return std::string(name.substr(0, kLongestname + 1)) + "...";
}

// A source file rejected because it does not exist, while the option asks for that.
bool Ismissingsource(const Module& module, std::string_view file) {
  if (!gHidemissingsources) return false;
  Path path = file;
  if (Folderof(file).empty()) path = Joinpath(Folderof(Fieldtext(module.path)), file);
  return path.empty() || !Fileexists(path.c_str());
}

void Addsourcefile(Symread& read, std::string_view file) {
  if (read.full()) return;
  const uint32_t key = read.store(file, false);
  Sourcefileitem item{key, 1, 0};
  Addsorteddata(&gSourcefiles, &item);
  std::string lower(file);
  Makelower(lower.data());
  read.sourcefiles.push_back(std::move(lower));
}

BOOL CALLBACK Addsymsourcefile(PSOURCEFILE source, PVOID context) {
  auto* read = static_cast<Symread*>(context);
  if (!source || !source->FileName || source->FileName[0] == '\0' || !read || !read->module) return TRUE;
  const std::string_view file = source->FileName;
  if (!Ismissingsource(*read->module, file)) Addsourcefile(*read, Symbolname(file));
  return TRUE;
}

BOOL CALLBACK Addsymsymbol(PSYMBOL_INFO symbol, ULONG, PVOID context) {
  auto* read = static_cast<Symread*>(context);
  if (!symbol || !read) return TRUE;
  if (symbol->Flags & (SYMFLAG_REGISTER | SYMFLAG_FRAMEREL | SYMFLAG_LOCAL)) return TRUE;
  const std::string name = Symbolname(std::string_view(symbol->Name, strnlen(symbol->Name, symbol->NameLen)));
  if (name.empty()) return TRUE;
  Module& module = *read->module;
  const auto address = static_cast<uint32_t>(symbol->Address);
  if (name == "WinMain") module.mainprogram = address;
  if (symbol->Tag != kFunctiontag || !read->collecting) {
    Quickinsertname(address, NAMETYPE_LIBRARY, name.c_str());
    return TRUE;
  }
  if (read->full()) return FALSE;
  if (read->functions.size() >= kMostfunctions) return TRUE;
  const uint32_t key = read->store(name, true);
  read->functions.push_back({address, symbol->Size, Findbodyoffset(address, symbol->Size), key});
  return TRUE;
}

BOOL CALLBACK Addsymlocal(PSYMBOL_INFO symbol, ULONG, PVOID context) {
  auto* read = static_cast<Symread*>(context);
  if (!symbol || !read || !read->function || !(symbol->Flags & SYMFLAG_LOCAL)) return TRUE;
  Module* module = Findmodule(read->function->address);
  if (!module) return TRUE;
  if (read->full()) return FALSE;
  const std::string name = Symbolname(std::string_view(symbol->Name, strnlen(symbol->Name, symbol->NameLen)));
  if (name.empty()) return TRUE;
  const uint32_t key = read->store(name, true);
  Debugvariable variable{
      -1, DEBUGKIND_LOCALDATA,      0, static_cast<int32_t>(symbol->Address), static_cast<int32_t>(symbol->Size),
      -1, static_cast<int32_t>(key)};
  if (symbol->Flags & SYMFLAG_REGREL) {
    if (std::ranges::find(kEbpregisters, symbol->Register) == std::end(kEbpregisters)) return TRUE;
    variable.kind = DEBUGKIND_BPREL;
  }
  Adddebugvariable(module, DEBUG_LEVELPROCEDURE, &variable);
  return TRUE;
}

BOOL CALLBACK Addenumeratedsymbol(PCSTR text, ULONG address, ULONG, PVOID context) {
  auto* read = static_cast<Symread*>(context);
  if (!text || text[0] == '\0' || !read) return TRUE;
  Module& module = *read->module;
  const std::string name = Symbolname(text);
  Quickinsertname(address, NAMETYPE_LIBRARY, name.c_str());
  if (name == "WinMain") module.mainprogram = address;
  if (!Range{module.codebase, module.codesize}.contains(address) || !gSymgetlinefromaddr) return TRUE;
  Symline line{sizeof(Symline), nullptr, 0, nullptr, 0};
  DWORD displacement = 0;
  auto* getline = Asfunction<Symlinefromaddressfunction>(gSymgetlinefromaddr);
  if (!getline(gSymprocess, address, &displacement, &line) || !line.filename || line.filename[0] == '\0') return TRUE;
  std::string lower = Symbolname(line.filename);
  Makelower(lower.data());
  if (std::ranges::find(read->sourcefiles, lower) != read->sourcefiles.end()) return TRUE;
  if (!Ismissingsource(module, line.filename)) Addsourcefile(*read, Symbolname(line.filename));
  return TRUE;
}

BOOL CALLBACK Checksymfiletime(HANDLE file, PCSTR, PVOID context) {
  const auto* moduletime = static_cast<const FILETIME*>(context);
  FILETIME candidate{};
  if (!moduletime || !GetFileTime(file, nullptr, nullptr, &candidate)) return FALSE;
  const auto ticks = [](const FILETIME& time) {
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  };
  const int64_t difference = (ticks(*moduletime) - ticks(candidate)) / kTicksperms;
  return difference == 0 || difference == kOnehour || difference == -kOnehour;
}

// A ".sym" file of the module in the usual places, opened; INVALID_HANDLE_VALUE when none is acceptable.
HANDLE Opensymbolfile(std::string_view stem, std::string_view modulefolder, FILETIME* moduletime) {
  const std::string file = std::string(stem) + ".sym";
  const std::string insym = "sym\\" + file;
  const std::string insymbols = "symbols\\sym\\" + file;
  // The program's own folder has no "symbols" tree.
  const Path candidates[] = {
      Joinpath(gSymbolicdatapath, insymbols), Joinpath(gSymbolicdatapath, insym), Joinpath(gSymbolicdatapath, file),
      Joinpath(modulefolder, insymbols),      Joinpath(modulefolder, insym),      Joinpath(modulefolder, file),
      Joinpath(gProgramdir, insym),           Joinpath(gProgramdir, file),
  };
  for (const Path& candidate : candidates) {
    if (candidate.empty()) continue;  // too long to name the file
    HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    if (Checksymfiletime(handle, candidate.c_str(), moduletime)) return handle;
    CloseHandle(handle);
  }
  return INVALID_HANDLE_VALUE;
}

bool Opensession(const Symfunctions& sym) {
  if (gSymprocess) return true;
  if (!sym.initialize) return false;
  const HANDLE process =
      gPlatform == PLATFORM_NT ? gProcesshandle : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(gProcessid));
  if (!sym.initialize(process, nullptr, FALSE)) return false;
  gSymprocess = process;
  return true;
}

// Puts the functions in address order when none overlaps another: the table then stores the same scopes whatever
// the order, and appends each instead of moving its items, which for the handler's own order costs time in the
// square of the count. Overlapping functions keep the handler's order, on which replacing and refusing depend.
void Orderfunctions(std::vector<Symfunctionitem>& functions) {
  std::vector<Symfunctionitem> sorted = functions;
  std::ranges::stable_sort(sorted, {}, &Symfunctionitem::address);
  for (size_t index = 1; index < sorted.size(); ++index) {
    const Symfunctionitem& previous = sorted[index - 1];
    if (uint64_t{previous.address} + std::max<uint32_t>(previous.size, 1) > sorted[index].address) return;
  }
  functions = std::move(sorted);
}

// Collects functions with their locals as scopes; the handler's newer interface.
void Readsymbols(const Symfunctions& sym, Symread& read) {
  Module& module = *read.module;
  read.functions.reserve(kFirstfunctions);
  read.collecting = true;
  sym.enumsourcefiles(gSymprocess, module.base, nullptr, Addsymsourcefile, &read);
  sym.enumsymbols(gSymprocess, module.base, nullptr, Addsymsymbol, &read);
  Orderfunctions(read.functions);
  for (const Symfunctionitem& function : read.functions) {
    Debugscope scope{function.address,
                     function.size,
                     DEBUGKIND_GLOBALPROC,
                     function.address + function.bodyoffset,
                     function.namekey,
                     0,
                     -1,
                     -1,
                     -1};
    Adddebugscope(DEBUG_LEVELPROCEDURE, &scope);
    if (function.bodyoffset != 0) {
      IMAGEHLP_STACK_FRAME frame{};
      static_assert(sizeof frame == 128);
      // The context is the end of the frame set-up, where the function's own frame is complete: handlers that
      // place locals by the call frame's rules (Wine's, for DWARF) place them relative to EBP there, as they stay
      // for the whole body, but relative to the stack as they are at the function's first command.
      frame.InstructionOffset = function.address + function.bodyoffset;
      if (sym.setcontext(gSymprocess, &frame, nullptr)) {
        read.function = &function;
        sym.enumsymbols(gSymprocess, 0, nullptr, Addsymlocal, &read);
        read.function = nullptr;
      }
    }
    Closedebugscope(DEBUG_LEVELPROCEDURE);
  }
  read.functions.clear();
}

}  // namespace

int Readdbghelpinfo(Module* module, uint32_t, const char* path) {
  // The system's own DLLs are passed over: where the symbol handler finds their information (as it does for every
  // built-in DLL under Wine) reading it takes seconds a DLL, at every start, for names that the exports give anyway.
  if (!gDbghelp || !module || !path || module->systemdll) return -1;
  Symfunctions sym;
  sym.bind();
  if (sym.setoptions) sym.setoptions(kSymboloptions | (gDemangle ? SYMOPT_UNDNAME : 0));
  if (!Opensession(sym) || !sym.loadmodule || !sym.getmoduleinfo) return -1;
  const std::string_view folder = Folderof(path);
  const std::string_view stem = Stemof(path);
  if (sym.setsearchpath) sym.setsearchpath(gSymprocess, std::string(folder).c_str());

  FILETIME moduletime{};
  {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    GetFileTime(file, nullptr, nullptr, &moduletime);
    CloseHandle(file);
  }
  HANDLE symbolfile = INVALID_HANDLE_VALUE;
  if (sym.finddebuginfofile) {
    const std::string searchpath = std::string(folder) + ";" + gSymbolicdatapath + ";" + gProgramdir;
    char found[MAX_PATH] = "";
    symbolfile =
        sym.finddebuginfofile(std::string(stem).c_str(), searchpath.c_str(), found, Checksymfiletime, &moduletime);
    if (symbolfile == nullptr || symbolfile == INVALID_HANDLE_VALUE)
      symbolfile = Opensymbolfile(stem, folder, &moduletime);
  }
  const Scopeexit closesymbolfile([&] {
    if (symbolfile != INVALID_HANDLE_VALUE && symbolfile != nullptr) CloseHandle(symbolfile);
  });
  const std::string shortname(Fieldtext(module->shortname));
  const HANDLE loaded = symbolfile == INVALID_HANDLE_VALUE ? nullptr : symbolfile;
  if (!sym.loadmodule(gSymprocess, loaded, std::string(Filenameof(path)).c_str(), shortname.c_str(), module->base,
                      module->size))
    return -1;
  Symmoduleinfo info{};
  info.sizeofstruct = sizeof info;
  if (!sym.getmoduleinfo(gSymprocess, module->base, &info) || info.symtype == SYMTYPE_NONE ||
      info.symtype == SYMTYPE_EXPORT) {
    if (sym.unloadmodule) sym.unloadmodule(gSymprocess, module->base);
    module->symbolsloaded = 0;
    return -1;
  }
  module->symbolsloaded = 1;
  const HCURSOR previous = SetCursor(gWaitcursor);
  Symread read{module};
  // The short name is string 0, so that no symbol's key is the module base, which names no scope.
  Insertname(module->base, NAMETYPE_DEBUGSTRING, shortname.c_str());
  if (sym.enumsymbols && sym.setcontext && sym.enumsourcefiles)
    Readsymbols(sym, read);
  else if (sym.enumeratesymbols)
    sym.enumeratesymbols(gSymprocess, module->base, Addenumeratedsymbol, &read);
  Mergequicknames();
  Addtolist(0, kGrey, "  Debugging information (%s format) available", Symtypename(info.symtype));
  SetCursor(previous);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------------------
// What the line table asks of the handler.

bool Symlinesbyaddress() { return gSymprocess && gSymgetlinefromaddr; }
namespace {

using Enumlinesfunction = BOOL WINAPI(HANDLE, ULONG64, PCSTR, PCSTR, PSYM_ENUMLINES_CALLBACK, PVOID);

Enumlinesfunction* Enumlines() {
  static Enumlinesfunction* enumlines = nullptr;
  static HMODULE boundfrom = nullptr;
  if (boundfrom != gDbghelp) {
    boundfrom = gDbghelp;
    enumlines = nullptr;
    if (gDbghelp) Bindfunction(enumlines, gDbghelp, "SymEnumLines");
  }
  return enumlines;
}

// The first address of each line of a module, by lower-case file name (without folder) and line counted from 1,
// from the handler's list of all the module's lines; line 0 holds the file's first address, for a search of any
// line. Handlers that cannot look a line up by name (Wine's SymGetLineFromName always fails, whatever the debug
// format) still list lines; the list is taken once a module.
using Modulelines = std::map<std::pair<std::string, uint32_t>, uint32_t>;
constexpr uint32_t kAnylistedline = 0;
std::map<uint32_t, Modulelines> gModulelines;

BOOL CALLBACK Addsymline(PSRCCODEINFO info, PVOID context) {
  auto* lines = static_cast<Modulelines*>(context);
  if (!info || !lines || info->FileName[0] == '\0') return TRUE;
  std::string name(Filenameof(std::string_view(info->FileName, strnlen(info->FileName, sizeof info->FileName))));
  Makelower(name.data());
  const auto address = static_cast<uint32_t>(info->Address);
  for (const uint32_t line : {static_cast<uint32_t>(info->LineNumber), kAnylistedline}) {
    const auto [entry, added] = lines->try_emplace({name, line}, address);
    if (!added && address < entry->second) entry->second = address;
  }
  return TRUE;
}

const Modulelines& Listedlines(uint32_t base) {
  auto [entry, added] = gModulelines.try_emplace(base);
  if (added) Enumlines()(gSymprocess, base, nullptr, nullptr, Addsymline, &entry->second);
  return entry->second;
}

}  // namespace

bool Symlinesbyname() { return gSymprocess && (gSymgetlinefromname || Enumlines()); }

bool Symlinefromaddress(uint32_t address, Symbolline& found) {
  if (!Symlinesbyaddress()) return false;
  auto* getline = Asfunction<Symlinefromaddressfunction>(gSymgetlinefromaddr);
  Symline line{sizeof(Symline), nullptr, 0, nullptr, 0};
  DWORD displacement = 0;
  if (!getline(gSymprocess, address, &displacement, &line) || !line.filename) return false;
  found = {line.address, line.linenumber, displacement, Path(line.filename)};
  return true;
}

bool Symlinefromname(uint32_t base, std::string_view module, std::string_view file, uint32_t number,
                     Symbolline& found) {
  if (!Symlinesbyname()) return false;
  if (gSymgetlinefromname) {
    auto* getline = Asfunction<Symlinefromnamefunction>(gSymgetlinefromname);
    Symline line{sizeof(Symline), nullptr, 0, nullptr, 0};
    LONG displacement = 0;
    if (getline(gSymprocess, std::string(module).c_str(), std::string(file).c_str(), number, &displacement, &line)) {
      found = {line.address, line.linenumber, static_cast<uint32_t>(displacement),
               line.filename ? Path(line.filename) : Path()};
      return true;
    }
  }
  if (!Enumlines()) return false;
  std::string name(file);
  Makelower(name.data());
  const Modulelines& lines = Listedlines(base);
  const auto entry = lines.find({name, number});
  if (entry == lines.end()) return false;
  found = {entry->second, number, 0, Path(file)};
  return true;
}

void Forgetsymbollines(uint32_t start, uint32_t end) {
  std::erase_if(gModulelines, [&](const auto& entry) { return entry.first >= start && entry.first < end; });
}

bool Canonicalizepath(Path& path) {
  if (!gPathcanonicalizea) return false;
  auto* canonicalize = Asfunction<Canonicalizefunction>(gPathcanonicalizea);
  char result[MAX_PATH] = "";
  if (!canonicalize(result, path.c_str())) return false;
  path = Path(result);
  return true;
}
