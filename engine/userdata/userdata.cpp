// Saving and loading a module's user-data file. A save builds the whole file in memory and replaces the old one only
// once it is written; a load takes what is sound from a file that may be damaged.
#include "karveth/userdata.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/callpairs/callpairs.h"
#include "analysis/names/names.h"
#include "analysis/records/jumpreferences.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "engine/plugins/plugins.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "engine/userdata/format.h"
#include "engine/userdata/userdata.h"
#include "engine/userdata/variables.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/compress.h"
#include "karveth/debuginfo.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/patches.h"
#include "karveth/session.h"
#include "karveth/texthelpers.h"
#include "karveth/watches.h"
#include "views/watches/watchlist.h"

namespace {

constexpr int kGreyline = -1;
constexpr int kHighlightline = 1;
constexpr int kMaxsuffix = 99;
constexpr int kModulenameshown = 8;
constexpr DWORD kCursordelay = 500;  // ms of reading before the wait cursor shows

// The names whose loss a changed code CRC implies: they describe the code.
constexpr int kCodenametypes[] = {
    NAMETYPE_LABEL,       NAMETYPE_LIBRARY,       NAMETYPE_COMMENT,   NAMETYPE_LIBCOMMENT, NAMETYPE_ASSUMED,
    NAMETYPE_ANALYSERCOMMENT, NAMETYPE_BPCONDITION, NAMETYPE_BPLOG, NAMETYPE_BPEXPLANATION, NAMETYPE_BPCOMMANDS,
    NAMETYPE_ARGCOMMENT,  NAMETYPE_LOOPS,         NAMETYPE_CASEVALUE,
};

struct Fileidentity {
  uint32_t size;
  uint64_t time;
};

// The module file's size and last-write time, or none when it cannot be opened.
std::optional<Fileidentity> Identityof(const char* path) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME written{};
  const BOOL timed = GetFileTime(file, nullptr, nullptr, &written);
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  if (!timed) return std::nullopt;
  return Fileidentity{size, (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime};
}

bool Ismain(const Module& module) { return (module.type & MODULETYPE_MAIN) != 0; }

// With "Save out-of-module user data" the main module's file also keeps the labels, comments, conditions and
// breakpoints that lie in no module, at addresses relative to the main module.
bool Outofmodule(const Module& module) { return Ismain(module) && gSaveoutofmodule; }

// The module other than `module` that holds the address, which an out-of-module walk passes over; NULL when none.
const Module* Othermodule(const Module& module, uint32_t address) {
  const Module* holder = Findmodule(address);
  return holder && holder->base != module.base ? holder : nullptr;
}

// Where a walk that met a name or breakpoint inside another module goes on: that module's end, 0 when it reaches
// `end`.
uint32_t Pastmodule(const Module& other, uint64_t end) {
  const uint64_t past = uint64_t{other.base} + other.size;
  return past < end ? static_cast<uint32_t>(past) : 0;
}

// Each name of the type in start..end-1 with its text in `name`; with `skipothers` set, names inside modules other
// than `module` are passed over.
template <typename Visit>
void Walknames(const Module& module, int type, uint32_t start, uint64_t end, bool skipothers, char* name,
               Visit visit) {
  const auto from = [&](uint32_t address) { return Findname(address, type, name) > 0 ? address : Findnextname(name); };
  for (uint32_t address = from(start); address != 0 && address < end;) {
    if (const Module* other = skipothers ? Othermodule(module, address) : nullptr) {
      const uint32_t past = Pastmodule(*other, end);
      if (past == 0) break;
      address = from(past);
      continue;
    }
    visit(address);
    address = Findnextname(name);
  }
}

Byteview Wordbytes(const uint32_t& word) { return {reinterpret_cast<const uint8_t*>(&word), sizeof(word)}; }

// Whether the file at `candidate` names `modulepath` in its \nFil record, looking at no more than ten records. Only
// the file's beginning is read, where the writer puts that record: a file may hold megabytes of analysis.
constexpr uint32_t kIdentityprefix = 16384;

bool Describesmodule(const char* candidate, const char* modulepath) {
  File file(candidate, "rb");
  const std::optional<uint32_t> size = file.size();
  if (!size) return false;
  Bytebuffer prefix(std::min(*size, kIdentityprefix));
  if (!prefix || !file.readat(0, prefix.span())) return false;
  int looked = 0;
  bool found = false;
  Walkuddrecords(prefix.span(), [&](const Uddrecord& record) {
    if (record.tag == UDDTAG_FILE) {
      if (record.data.size() <= PATHLEN) found = Equalnocase(Readuddpath(record), modulepath);
      return false;
    }
    return ++looked < 10;
  });
  return found;
}

// ---- Writing ---------------------------------------------------------------------------------------------------

void Writenames(Uddwriter& file, const Module& module, bool pass1) {
  for (uint32_t entry : Uddnametypes()) {
    if (((entry & UDDNAME_PASS1) != 0) != pass1) continue;
    if ((entry & UDDNAME_ANALYSIS) != 0 && !gSaveanalysis) continue;
    const bool absolute = (entry & UDDNAME_ABSOLUTE) != 0;
    if (absolute && !Ismain(module)) continue;
    const int type = static_cast<int>(entry & UDDNAME_TYPEMASK);
    const bool everywhere = pass1 && Outofmodule(module);
    const uint32_t start = absolute || everywhere ? 1 : module.base;
    const uint64_t end = everywhere                              ? 0xFFFFFFFFull
                         : !absolute                             ? uint64_t{module.base} + module.size
                         : (entry & UDDNAME_WHOLESPACE) != 0     ? 0xFFFFFFFFull
                                                                 : 0x1001;
    const uint32_t relative = absolute ? 0 : module.base;
    const uint32_t tag = UDDTAG_NAME | (static_cast<uint32_t>(type) << 24);
    char name[TEXTLEN];
    const auto add = [&](uint32_t address) {
      std::vector<uint8_t> data(4);
      const uint32_t stored = address - relative;
      std::memcpy(data.data(), &stored, 4);
      data.insert(data.end(), name, name + std::strlen(name) + 1);
      file.add(tag, data);
    };
    Walknames(module, type, start, end, everywhere, name, add);
  }
}

// Breakpoints of the module; out of module, also those in no module, which come back disabled.
void Writebreakpoints(Uddwriter& file, const Module& module) {
  const bool everywhere = Outofmodule(module);
  const uint64_t end = everywhere ? 0x100000000ull : uint64_t{module.base} + module.size;
  uint32_t type = 0;
  uint8_t byte = 0;
  for (uint32_t address = Getnextbreakpoint(everywhere ? 1 : module.base, &type, &byte); address != 0 && address < end;
       address = Getnextbreakpoint(address + 1, &type, &byte)) {
    if (const Module* other = everywhere ? Othermodule(module, address) : nullptr) {
      const uint32_t past = Pastmodule(*other, end);
      if (past == 0) break;
      address = past - 1;  // the loop goes on at the module's end
      continue;
    }
    uint32_t kept = type & (BPTYPE_ACTIVE | BPTYPE_DISABLED);
    if (kept == 0) continue;
    // Other modules were passed over above, so an address outside this one lies in no module.
    if (everywhere && (kept & BPTYPE_ACTIVE) != 0 && address - module.base >= module.size)
      kept = (kept & ~BPTYPE_ACTIVE) | BPTYPE_DISABLED;
    const uint32_t relative = address - module.base;
    if (byte == kInt3) {
      file.addwords(UDDTAG_BREAKPOINT, {relative, kept});
    } else {
      std::vector<uint8_t> data(9);
      std::memcpy(data.data(), &relative, 4);
      std::memcpy(data.data() + 4, &kept, 4);
      data[8] = byte;
      file.add(UDDTAG_BREAKPOINTCMD, data);
    }
    if (address == 0xFFFFFFFF) break;
  }
}

// The items of a table that start in the module, in address order.
template <typename Item, typename Visit>
void Foritemsin(Sorteddata& table, const Module& module, Visit visit) {
  const int first = Findsorteddataindex(&table, module.base, module.base + module.size);
  if (first < 0) return;
  const std::span<Item> items(static_cast<Item*>(table.items), static_cast<size_t>(table.count));
  for (size_t i = static_cast<size_t>(first); i < items.size(); ++i) {
    const uint32_t start = reinterpret_cast<const Itemheader&>(items[i]).start;
    if (start - module.base >= module.size) {
      if (start >= module.base) break;
      continue;
    }
    visit(items[i]);
  }
}

template <typename Record>
Byteview Recordbytes(const Record& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof(Record)};
}

void Writeanalysis(Uddwriter& file, const Module& module) {
  Foritemsin<Proceduredata>(gProcedures, module, [&](Proceduredata procedure) {
    procedure.start -= module.base;
    file.add(UDDTAG_PROCEDURE, Recordbytes(procedure));
  });
  Foritemsin<Switchdata>(gSwitches, module, [&](Switchdata switchdata) {
    switchdata.address -= module.base;
    switchdata.lowest -= module.base;
    switchdata.highest -= module.base;
    switchdata.defaultcase -= module.base;
    file.add(UDDTAG_SWITCH, Recordbytes(switchdata));
  });
}

// A call pair as stored: the call relative to the module, the callee relative to the module that holds it (named
// by its short name when that is another module), or absolute when no module holds it.
struct Storedcallmodule {
  uint32_t call;
  uint32_t callee;
  char shortname[MODULE_SHORTNAMELEN];
};

void Writecallpairs(Uddwriter& file, const Module& module) {
  Sortcallpairs();
  for (int i = Findcallsfrom(module.base); i < gCallpaircount; ++i) {
    const Callpair& pair = gCallpairs[i];
    const uint32_t call = pair.caller - module.base;
    if (call >= module.size) break;
    const Module* holder = Findmodule(pair.callee);
    if (holder == &module) {
      file.addwords(UDDTAG_CALLINSIDE, {call, pair.callee - module.base});
    } else if (holder) {
      Storedcallmodule stored{call, pair.callee - holder->base, {}};
      std::memcpy(stored.shortname, holder->shortname, sizeof stored.shortname);
      file.add(UDDTAG_CALLMODULE, Recordbytes(stored));
    } else {
      file.addwords(UDDTAG_CALLABSOLUTE, {call, pair.callee});
    }
  }
}

void Writehardbreakpoints(Uddwriter& file, const Module& module) {
  if (!Ismain(module) || !gHardbpsupported) return;
  for (uint32_t slot = 0; slot < HARDBP_SLOTS; ++slot) {
    const Hardbpslot& hard = gHardbp[slot];
    if (hard.kind >= HARDBPTYPE_EXEC && hard.kind <= HARDBPTYPE_IO)
      file.addwords(UDDTAG_HARDBREAK, {slot, hard.address, hard.size, hard.kind});
  }
}

// The jump references are kept as they are in memory: their offsets from the code base need no relocation.
void Writejumpreferences(Uddwriter& file, const Module& module) {
  if (!gSaveanalysis || !module.jumpreferences || module.jumpreferencecount <= 0) return;
  file.add(UDDTAG_JUMPS, Byteview(reinterpret_cast<const uint8_t*>(module.jumpreferences),
                                  static_cast<size_t>(module.jumpreferencecount) * sizeof(Jumpreference)));
}

// A map of one byte per code byte: compressed when the option allows and it can be, else raw.
void Writemap(Uddwriter& file, Byteview map, uint32_t packedtag, uint32_t rawtag) {
  if (gCompressanalysis) {
    Bytebuffer packed(uint64_t{map.size()} + 4096);
    if (packed) {
      const unsigned long length = Compress(map.data(), map.size(), packed.data(), packed.size());
      if (length != 0) {
        file.add(packedtag, Byteview(packed.data(), length));
        return;
      }
    }
  }
  file.add(rawtag, map);
}

void Writehintsandmap(Uddwriter& file, const Module& module) {
  Foritemsin<Analysishint>(gAnalysishints, module, [&](Analysishint hint) {
    hint.address -= module.base;
    file.add(UDDTAG_HINT, Recordbytes(hint));
  });
  if (!gSaveanalysis || !module.analysismap || module.codesize == 0) return;
  Writemap(file, Byteview(module.analysismap, module.codesize), UDDTAG_ANALYSISPACKED, UDDTAG_ANALYSIS);
}

// The module's hit-trace map, as the analysis map is kept.
void Writetracemap(Uddwriter& file, const Module& module) {
  if (!gSavetrace || !module.hittracemap || module.codesize == 0) return;
  Writemap(file, Byteview(module.hittracemap, module.codesize), UDDTAG_TRACEPACKED, UDDTAG_TRACE);
}

// Each element of the saved variables, without its trailing zero bytes, into the main module's file. A variable
// whose element and row words would not fit in 4096 bytes (the two command texts) is left out.
constexpr uint32_t kMostvariablerecord = 4096;

void Writevariables(Uddwriter& file, const Module& module) {
  if (!Ismain(module)) return;
  for (uint16_t row = 0; row < UDD_VARIABLEROWS; ++row) {
    const Uddvariable& variable = gUddvariables[row];
    if (!variable.address || variable.size + sizeof(uint32_t) > kMostvariablerecord) continue;
    for (uint16_t element = 0; element < variable.count; ++element) {
      const auto* value = static_cast<const uint8_t*>(variable.address) + size_t{element} * variable.size;
      uint32_t length = variable.size;
      while (length > 0 && value[length - 1] == 0) --length;
      std::vector<uint8_t> data(sizeof row + sizeof element);
      std::memcpy(data.data(), &row, sizeof row);
      std::memcpy(data.data() + sizeof row, &element, sizeof element);
      data.insert(data.end(), value, value + length);
      file.add(UDDTAG_VARIABLE, data);
    }
  }
}

void Writepatches(Uddwriter& file, Module& module) {
  Scanpatches(&module);
  for (const Patchitem& patch :
       std::span(static_cast<const Patchitem*>(gPatches.items), gPatches.items ? gPatches.count : 0)) {
    if (patch.address < module.base || patch.address - module.base >= module.size) continue;
    const uint32_t size = std::min<uint32_t>(patch.size, PATCH_MAXSIZE);
    std::vector<uint8_t> data(8);
    const uint32_t relative = patch.address - module.base;
    std::memcpy(data.data(), &relative, 4);
    std::memcpy(data.data() + 4, &size, 4);
    data.insert(data.end(), patch.oldbytes, patch.oldbytes + size);
    data.insert(data.end(), patch.newbytes, patch.newbytes + size);
    file.add(UDDTAG_PATCH, data);
  }
}

// The plug-ins write their records to a stream; they join the file once they are complete records.
void Writepluginrecords(Uddwriter& file, Module& module) {
  std::FILE* stream = std::tmpfile();
  if (!stream) return;
  Callpluginsaveudd(stream, &module);
  std::vector<uint8_t> bytes;
  if (std::fflush(stream) == 0 && std::fseek(stream, 0, SEEK_SET) == 0) {
    uint8_t chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), stream)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(stream);
  Bytereader reader(Byteview(bytes.data(), bytes.size()));
  while (!reader.atend()) {
    const uint32_t tag = reader.u32();
    const uint32_t size = reader.u32();
    const Byteview data = reader.bytes(size);
    if (!reader.ok() || size > UDD_MAXPLUGINRECORD) break;
    file.add(tag, data);
  }
}

bool Hasnamesorbreakpoints(const Module& module) {
  const uint64_t end = uint64_t{module.base} + module.size;
  char name[TEXTLEN];
  for (uint32_t entry : Uddnametypes()) {
    if ((entry & UDDNAME_ABSOLUTE) != 0) continue;
    const int type = static_cast<int>(entry & UDDNAME_TYPEMASK);
    if (Findname(module.base, type, name) > 0) return true;
    const uint32_t next = Findnextname(name);
    if (next != 0 && next < end) return true;
  }
  uint32_t type = 0;
  for (uint32_t address = Getnextbreakpoint(module.base, &type, nullptr); address != 0 && address < end;
       address = Getnextbreakpoint(address + 1, &type, nullptr)) {
    if ((type & (BPTYPE_ACTIVE | BPTYPE_DISABLED)) != 0) return true;
    if (address == 0xFFFFFFFF) break;
  }
  return false;
}

bool Hassomethingtosave(const Module& module) {
  if (Ismain(module)) return true;
  if (gSaveanalysis && module.analysismap) return true;
  if (gSavetrace && module.hittracemap) return true;
  if (module.realsfxentry != 0) return true;
  return Hasnamesorbreakpoints(module);
}

// ---- Reading ---------------------------------------------------------------------------------------------------

enum Breakpointflag : uint32_t {
  kOutsidemodules = 0x1,
  kOutsidecode = 0x2,
  kInsidecode = 0x4,
};

struct Loadstate {
  Module& module;
  Fileidentity identity;
  uint32_t fixupaddress;
  uint32_t fixupvalue;
  bool sfx;
  bool outofmodule;
  uint32_t version[2] = {0, 0};
  bool crcchanged = false;
  uint32_t breakpointflags = 0;
};

bool Incode(const Module& module, uint32_t address) {
  return address >= module.codebase && address - module.codebase < module.codesize;
}

bool Checkcrc(Loadstate& state, uint32_t stored) {
  Module& module = state.module;
  module.codecrc = stored;
  if (state.sfx) return true;
  uint32_t delta = module.base - module.preferredbase;
  uint32_t inmemory = 0;
  if (state.fixupaddress != 0 &&
      Readmemory(&inmemory, state.fixupaddress, 4, MEMMODE_USER | MEMMODE_SILENT) == 4 && inmemory == state.fixupvalue)
    delta = 0;
  const uint32_t computed = Calculatecrc(nullptr, module.codebase, module.codesize, &module, delta);
  if (gUddignorecrc)
    module.codecrc = computed;
  else if (stored != 0 && computed != stored)  // 0: the CRC was never taken, as for a module never analysed
    state.crcchanged = true;
  return true;
}

void Loadname(const Loadstate& state, const Uddrecord& record) {
  const std::optional<Uddname> name = Readuddname(record);
  if (!name) return;
  const uint32_t entry = Uddnameentry(name->type);
  if (entry == 0 || ((entry & UDDNAME_ANALYSIS) != 0 && !gSaveanalysis)) return;
  uint32_t address = name->address;
  if ((entry & UDDNAME_ABSOLUTE) == 0) {
    const bool anywhere = state.outofmodule && (entry & UDDNAME_PASS1) != 0;
    if (address >= state.module.size && !anywhere) return;
    address += state.module.base;
  }
  Quickinsertname(address, name->type, name->text.c_str());
}

void Loadbreakpoint(Loadstate& state, const Uddrecord& record) {
  const std::optional<Uddbreakpoint> breakpoint = Readuddbreakpoint(record);
  if (!breakpoint) return;
  const Module& module = state.module;
  const uint32_t address = breakpoint->address + module.base;
  const bool inmodule = breakpoint->address < module.size;
  if (!breakpoint->originalbyte) {
    if (!Incode(module, address)) {
      if (!state.outofmodule) return;
      if (!inmodule) state.breakpointflags |= kOutsidemodules;
    }
    Setbreakpointext(address, breakpoint->type | BPTYPE_PASSCOUNT | BPTYPE_KEEPNAMES, 0, 0);
    return;
  }
  if (!inmodule && !state.outofmodule) return;
  if (Incode(module, address) && state.sfx) return;
  uint8_t byte = 0;
  if (Readmemory(&byte, address, 1, MEMMODE_USER | MEMMODE_SILENT) == 1 && byte == *breakpoint->originalbyte) {
    Setbreakpointext(address, breakpoint->type | BPTYPE_PASSCOUNT | BPTYPE_KEEPNAMES, 0, 0);
    return;
  }
  Setbreakpointext(address, BPTYPE_PASSCOUNT | BPTYPE_KEEPNAMES | BPTYPE_HAVEBYTE | BPTYPE_DISABLED,
                   *breakpoint->originalbyte, 0);
  state.breakpointflags |= !inmodule ? kOutsidemodules : Incode(module, address) ? kInsidecode : kOutsidecode;
}

void Loadpatch(const Loadstate& state, const Uddrecord& record) {
  const std::optional<Uddpatch> stored = Readuddpatch(record);
  if (!stored) return;
  const Module& module = state.module;
  const uint32_t address = stored->address + module.base;
  if (address < module.codebase || address - module.codebase >= module.codesize) return;
  Patchitem patch{};
  patch.address = address;
  patch.size = static_cast<uint32_t>(stored->oldbytes.size());
  std::memcpy(patch.oldbytes, stored->oldbytes.data(), patch.size);
  std::memcpy(patch.newbytes, stored->newbytes.data(), patch.size);
  Addsorteddata(&gPatches, &patch);
}

template <typename Record>
std::optional<Record> Readrecord(const Uddrecord& record) {
  if (record.data.size() < sizeof(Record)) return std::nullopt;
  Record value;
  std::memcpy(&value, record.data.data(), sizeof(Record));
  return value;
}

void Loadprocedure(const Loadstate& state, const Uddrecord& record) {
  std::optional<Proceduredata> procedure = Readrecord<Proceduredata>(record);
  if (!procedure || procedure->start >= state.module.size) return;
  procedure->start += state.module.base;
  Addsorteddata(&gProcedures, &*procedure);
}

// The default destination is 0 when a switch has none; such a switch is kept.
void Loadswitch(const Loadstate& state, const Uddrecord& record) {
  std::optional<Switchdata> switchdata = Readrecord<Switchdata>(record);
  const uint32_t size = state.module.size;
  if (!switchdata || switchdata->address >= size || switchdata->lowest >= size || switchdata->highest >= size) return;
  switchdata->address += state.module.base;
  switchdata->lowest += state.module.base;
  switchdata->highest += state.module.base;
  switchdata->defaultcase = switchdata->defaultcase < size ? switchdata->defaultcase + state.module.base : 0;
  Addsorteddata(&gSwitches, &*switchdata);
}

// The module whose short name is the stored one, or NULL.
const Module* Modulenamed(const char (&shortname)[MODULE_SHORTNAMELEN]) {
  for (int i = 0; i < gModules.count; ++i) {
    const auto* module = static_cast<const Module*>(Getsortedbyselection(&gModules, i));
    if (std::memcmp(module->shortname, shortname, MODULE_SHORTNAMELEN) == 0) return module;
  }
  return nullptr;
}

// A call pair of the module; a callee that no longer lies where it was stored becomes unknown.
void Loadcallpair(const Loadstate& state, const Uddrecord& record) {
  const Module& module = state.module;
  const bool othermodule = record.tag == UDDTAG_CALLMODULE;
  if (record.data.size() != (othermodule ? sizeof(Storedcallmodule) : 2 * sizeof(uint32_t))) return;
  Storedcallmodule stored{};  // the two words of the other records are its first two fields
  std::memcpy(&stored, record.data.data(), record.data.size());
  if (stored.call >= module.size) return;
  uint32_t callee = CALLPAIR_UNKNOWN;
  if (record.tag == UDDTAG_CALLINSIDE) {
    if (stored.callee < module.size) callee = module.base + stored.callee;
  } else if (othermodule) {
    const Module* holder = Modulenamed(stored.shortname);
    if (holder && stored.callee < holder->size) callee = holder->base + stored.callee;
  } else {
    callee = stored.callee;
  }
  Addcallpair(module.base + stored.call, callee);
}

// One element of a saved variable; the bytes that the file leaves out are zero.
void Loadvariable(const Uddrecord& record) {
  if (record.data.size() < 2 * sizeof(uint16_t)) return;
  uint16_t row = 0, element = 0;
  std::memcpy(&row, record.data.data(), sizeof row);
  std::memcpy(&element, record.data.data() + sizeof row, sizeof element);
  const size_t length = record.data.size() - sizeof row - sizeof element;
  if (row >= UDD_VARIABLEROWS) return;
  const Uddvariable& variable = gUddvariables[row];
  if (!variable.address || element >= variable.count || length > variable.size) return;
  auto* value = static_cast<uint8_t*>(variable.address) + size_t{element} * variable.size;
  std::memcpy(value, record.data.data() + sizeof row + sizeof element, length);
  std::memset(value + length, 0, variable.size - length);
  Settleuddelement(gUddvariablekinds[row], std::span(value, variable.size));
}

void Loadhint(const Loadstate& state, const Uddrecord& record) {
  std::optional<Analysishint> hint = Readrecord<Analysishint>(record);
  if (!hint || uint64_t{hint->address} + hint->size >= state.module.size) return;
  hint->address += state.module.base;
  Addsorteddata(&gAnalysishints, &*hint);
}

// The analysis map, raw or packed; a map of any size but the code size is refused before anything is allocated.
bool Loadanalysismap(const Loadstate& state, const Uddrecord& record) {
  Module& module = state.module;
  if (state.sfx || !gSaveanalysis || module.analysismap || state.crcchanged || module.codesize == 0) return true;
  Bytebuffer map(module.codesize);
  if (!map) return true;
  if (record.tag == UDDTAG_ANALYSIS) {
    if (record.data.size() != module.codesize) return true;
    std::memcpy(map.data(), record.data.data(), module.codesize);
  } else {
    if (Getoriginaldatasize(record.data.data(), record.data.size()) != module.codesize) return true;
    if (Decompress(record.data.data(), record.data.size(), map.data(), map.size()) != module.codesize) return true;
  }
  module.analysismap = map.release();
  return true;
}

void Loadhardbreakpoint(const Loadstate& state, const Uddrecord& record) {
  if (!Ismain(state.module) || !gHardbpsupported) return;
  Bytereader reader(record.data);
  const uint32_t slot = reader.u32();
  Hardbpslot hard{};
  hard.address = reader.u32();
  hard.size = reader.u32();
  hard.kind = reader.u32();
  if (!reader.ok() || slot >= HARDBP_SLOTS) return;
  if (hard.kind < HARDBPTYPE_EXEC || hard.kind > HARDBPTYPE_IO) return;
  if (hard.size != 1 && hard.size != 2 && hard.size != 4) return;
  gHardbp[slot] = hard;
}

// References whose offsets lie outside the code are dropped.
void Loadjumpreferences(const Loadstate& state, const Uddrecord& record) {
  Module& module = state.module;
  Deletejumpreferences(&module);
  if (state.sfx || !gSaveanalysis || state.crcchanged) return;
  const size_t count = record.data.size() / sizeof(Jumpreference);
  if (count == 0) return;
  Buffer<Jumpreference> references(count);
  if (!references) return;
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    Jumpreference reference;
    std::memcpy(&reference, record.data.data() + i * sizeof(Jumpreference), sizeof(Jumpreference));
    if (reference.source < module.codesize && reference.destination < module.codesize) references[kept++] = reference;
  }
  if (kept == 0) return;
  module.jumpreferencecount = static_cast<int32_t>(kept);
  module.jumpreferences = references.release();
}

// The records whose data a reader may take in whole however large; any other must be smaller than kMostrecord.
bool Unlimitedrecord(uint32_t tag) {
  return tag == UDDTAG_JUMPS || tag == UDDTAG_ANALYSIS || tag == UDDTAG_ANALYSISPACKED || tag == UDDTAG_TRACE ||
         tag == UDDTAG_TRACEPACKED;
}
constexpr size_t kMostrecord = 0x1100;

// One record; false ends the reading.
bool Loadrecord(Loadstate& state, const Uddrecord& record) {
  Module& module = state.module;
  if (!Unlimitedrecord(record.tag) && record.data.size() >= kMostrecord) {
    Addtolist(0, kGreyline, "  Error reading .udd file");
    return false;
  }
  switch (record.tag) {
    case UDDTAG_VERSION: {
      Bytereader reader(record.data);
      state.version[0] = reader.u32();
      state.version[1] = reader.u32();
      return true;
    }
    case UDDTAG_FILE:
      if (!gUddignorepath && !Equalnocase(Readuddpath(record), Fieldtext(module.path))) {
        Addtolist(0, kGreyline, "  Different path, discarding .udd data");
        return false;
      }
      return true;
    case UDDTAG_FILESIZE:
      if (const auto size = Readudduint(record); size && *size != state.identity.size) {
        Addtolist(0, kGreyline, "  Size changed, discarding .udd data");
        return false;
      }
      return true;
    case UDDTAG_TIMESTAMP:
      if (const auto time = Readudduint64(record); !gUddignoretimestamp && time && *time != state.identity.time) {
        Addtolist(0, kGreyline, "  Date/time changed, discarding .udd data");
        return false;
      }
      return true;
    case UDDTAG_CODECRC:
      if (const auto stored = Readudduint(record)) Checkcrc(state, *stored);
      return true;
    case UDDTAG_SFXENTRY:
      if (const auto entry = Readudduint(record)) module.realsfxentry = *entry;
      return true;
    case UDDTAG_BREAKPOINT:
      if (!state.sfx) Loadbreakpoint(state, record);
      return true;
    case UDDTAG_BREAKPOINTCMD: Loadbreakpoint(state, record); return true;
    case UDDTAG_PATCH: Loadpatch(state, record); return true;
    case UDDTAG_PROCEDURE:
      if (!state.sfx) Loadprocedure(state, record);
      return true;
    case UDDTAG_SWITCH:
      if (!state.sfx) Loadswitch(state, record);
      return true;
    case UDDTAG_HINT: Loadhint(state, record); return true;
    case UDDTAG_HARDBREAK: Loadhardbreakpoint(state, record); return true;
    case UDDTAG_JUMPS: Loadjumpreferences(state, record); return true;
    case UDDTAG_ANALYSIS:
    case UDDTAG_ANALYSISPACKED: return Loadanalysismap(state, record);
    case UDDTAG_TRACE:
    case UDDTAG_TRACEPACKED: return true;  // hit-trace maps are kept for the user, not read back
    case UDDTAG_VARIABLE: Loadvariable(record); return true;
    case UDDTAG_CALLINSIDE:
    case UDDTAG_CALLMODULE:
    case UDDTAG_CALLABSOLUTE:
      if (!state.sfx) Loadcallpair(state, record);
      return true;
    default:
      if (state.sfx) return true;
      if ((record.tag & 0x00FFFFFF) == UDDTAG_NAME) {
        Loadname(state, record);
      } else {
        std::vector<uint8_t> data(record.data.begin(), record.data.end());
        Callpluginuddrecord(&module, record.tag, static_cast<uint32_t>(data.size()), data.data());
      }
      return true;
  }
}

void Forgetcodedata(Loadstate& state) {
  Module& module = state.module;
  Addtolist(0, kGreyline, "  CRC changed, discarding .udd data");
  for (int type : kCodenametypes) Deletenamerange(module.base, module.base + module.size, type);
  Deletejumpreferences(&module);
  Deletesorteddatarange(&gProcedures, module.base, module.base + module.size);
  Deletesorteddatarange(&gSwitches, module.base, module.base + module.size);
  Deletebreakpoints(module.base, module.base + module.size, 1);
  Deletecallpairs(module.base, module.base + module.size);
  state.breakpointflags = 0;
  module.realsfxentry = 0;
}

void Disablesuspiciousbreakpoints(const Loadstate& state) {
  const Module& module = state.module;
  if ((state.breakpointflags & (kOutsidecode | kInsidecode)) != 0)
    Error(
        "In module '%.*s' Karveth encountered several corrupted breakpoints, where first byte of the actual command "
        "differs from that in the previous debugging session. This happens when program was recompiled or code is "
        "self-modifying (for example, self-extracting). For security reasons, Karveth will disable suspicious INT3 "
        "breakpoints. You can re-enable them in Breakpoints window.",
        kModulenameshown, module.shortname);
  else
    Error(
        "Debugged application contains several breakpoints that belong to no particular module. For security "
        "reasons, Karveth will disable all such breakpoints. You can re-enable them in Breakpoints window.");
  const uint64_t end = uint64_t{module.base} + module.size;
  uint32_t type = 0;
  for (uint32_t address = Getnextbreakpoint(module.base, &type, nullptr); address != 0 && address < end;
       address = Getnextbreakpoint(address + 1, &type, nullptr)) {
    const bool incode = Incode(module, address);
    if ((type & BPTYPE_ACTIVE) != 0 && ((incode && (state.breakpointflags & kInsidecode) != 0) ||
                                        (!incode && (state.breakpointflags & kOutsidecode) != 0)))
      Setbreakpointext(address, BPTYPE_KEEPNAMES | BPTYPE_HAVEBYTE | BPTYPE_DISABLED, 0, 0);
    if (address == 0xFFFFFFFF) break;
  }
}

void Finishload(Loadstate& state) {
  Module& module = state.module;
  const bool reanalyse = (state.version[0] != kUddversion[0] || state.version[1] != kUddversion[1]) &&
                         gAutoanalyse && Ismain(module);
  if (state.crcchanged || reanalyse) {
    Freebuffer(module.analysismap);
    module.codecrc = 0;
  }
  if (state.crcchanged) Forgetcodedata(state);
  if (state.breakpointflags != 0) Disablesuspiciousbreakpoints(state);
  if (Ismain(module)) gWatchesdirty = 1;
}

// Lends the debuggee's code of the module to the memory service while the file is read.
class Lentcode {
 public:
  explicit Lentcode(const Module& module) : copy_(module.codesize) {
    if (!copy_ || module.codesize == 0) return;
    if (Readmemory(copy_.data(), module.codebase, module.codesize, MEMMODE_USER | MEMMODE_SILENT) != module.codesize)
      return;
    Havecopyofmemory(copy_.data(), module.codebase, module.codesize);
    lent_ = true;
  }
  ~Lentcode() {
    if (lent_) Havecopyofmemory(nullptr, 0, 0);
  }
  Lentcode(const Lentcode&) = delete;
  Lentcode& operator=(const Lentcode&) = delete;

 private:
  Bytebuffer copy_;
  bool lent_ = false;
};

}  // namespace

int Writeuddrecord(FILE* file, uint32_t tag, uint32_t size, const void* data) {
  if (!file || (!data && size != 0)) return -1;
  const uint32_t header[2] = {tag, size};
  if (std::fwrite(header, sizeof(header), 1, file) != 1) return -1;
  if (size != 0 && std::fwrite(data, size, 1, file) != 1) return -1;
  return 0;
}

void Finduddfile(const char* modulepath, char* path) {
  Path folder(Textorempty(gUddpath));
  if (!folder.empty() && !folder.view().ends_with('\\')) folder = Joinpath(folder.view(), "");
  const std::string stem(Stemof(Textorempty(modulepath)));
  const Path plain = Joinpath(folder.view(), stem + ".udd");
  Copytext({path, PATHLEN}, plain.view());
  if (gUddignorepath) return;
  WIN32_FIND_DATAA found{};
  const Path pattern = Joinpath(folder.view(), stem + "*.udd");
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    bool answered = false;
    do {
      const Path candidate = Joinpath(folder.view(), found.cFileName);
      if (Describesmodule(candidate.c_str(), modulepath)) {
        Copytext({path, PATHLEN}, candidate.view());
        answered = true;
      }
    } while (!answered && FindNextFileA(search, &found));
    FindClose(search);
    if (answered) return;
  }
  if (GetFileAttributesA(plain.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  for (int suffix = 1; suffix <= kMaxsuffix; ++suffix) {
    const Text name = Formatted("%s%s_%i.udd", folder.c_str(), stem.c_str(), suffix);
    if (name.length() > 255) break;
    if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
      Copytext({path, PATHLEN}, name.view());
      return;
    }
  }
}

int Saveuserdata(Module* module) {
  if (!module || module->path[0] == '\0') return -1;
  char uddpath[PATHLEN];
  Finduddfile(module->path, uddpath);
  const Path backuppath = Withextension(uddpath, ".bak");
  if (!Hassomethingtosave(*module)) {
    // As before: with backups on, a file that has nothing left to hold becomes the backup.
    if (gBackupuddfiles && Fileexists(uddpath)) {
      DeleteFileA(backuppath.c_str());
      MoveFileA(uddpath, backuppath.c_str());
    }
    return 0;
  }
  const std::optional<Fileidentity> identity = Identityof(module->path);
  if (!identity) {
    Addtolist(0, kHighlightline, "Unable to save user data of module %.*s", kModulenameshown, module->shortname);
    return -1;
  }
  Uddwriter file;
  file.add(UDDTAG_MODULE, {reinterpret_cast<const uint8_t*>(kUddsignature.data()), kUddsignature.size()});
  file.addwords(UDDTAG_VERSION, {kUddversion[0], kUddversion[1], kUddversion[2], kUddversion[3]});
  const std::string_view path = Fieldtext(module->path);
  std::vector<uint8_t> pathbytes(path.begin(), path.end());
  pathbytes.push_back(0);
  file.add(UDDTAG_FILE, pathbytes);
  file.add(UDDTAG_FILESIZE, Wordbytes(identity->size));
  file.addwords(UDDTAG_TIMESTAMP,
                {static_cast<uint32_t>(identity->time), static_cast<uint32_t>(identity->time >> 32)});
  file.add(UDDTAG_CODECRC, Wordbytes(module->codecrc));
  if (module->realsfxentry != 0) file.add(UDDTAG_SFXENTRY, Wordbytes(module->realsfxentry));
  Writenames(file, *module, true);
  Writenames(file, *module, false);
  Writeanalysis(file, *module);
  Writecallpairs(file, *module);
  Writebreakpoints(file, *module);
  Writehardbreakpoints(file, *module);
  Writejumpreferences(file, *module);
  Writehintsandmap(file, *module);
  Writetracemap(file, *module);
  Writevariables(file, *module);
  Writepatches(file, *module);
  Writepluginrecords(file, *module);
  file.add(UDDTAG_END, {});
  const std::vector<uint8_t>& bytes = file.bytes();
  if (!Writewholefile(uddpath, Byteview(bytes.data(), bytes.size()), gBackupuddfiles ? backuppath.c_str() : nullptr)) {
    Addtolist(0, kHighlightline, "Unable to save user data of module %.*s", kModulenameshown, module->shortname);
    return -1;
  }
  return 0;
}

int Loaduserdata(Module* module, uint32_t fixupaddress, uint32_t fixupvalue, int sfx) {
  if (!module || module->path[0] == '\0') return -1;
  char uddpath[PATHLEN];
  Finduddfile(module->path, uddpath);
  const Bytebuffer file = Readwholefile(uddpath);
  if (!file) return -1;
  const std::optional<Fileidentity> identity = Identityof(module->path);
  if (!identity) return -1;
  module->realsfxentry = 0;
  Loadstate state{*module, *identity, fixupaddress, fixupvalue, sfx != 0, Outofmodule(*module)};
  {
    Lentcode lent(*module);
    // A long reading shows the wait cursor; a short one does not flicker it.
    const DWORD started = GetTickCount();
    std::optional<Waitcursor> waiting;
    const Uddwalkend end = Walkuddrecords(file.span(), [&](const Uddrecord& record) {
      if (!waiting && GetTickCount() - started > kCursordelay) waiting.emplace();
      return Loadrecord(state, record);
    });
    if (end == Uddwalkend::TRUNCATED) Addtolist(0, kGreyline, "  Error reading .udd file");
    if (end == Uddwalkend::END) Finishload(state);
  }
  Mergequicknamesex(NAMEMERGE_PLAIN);
  return 0;
}
