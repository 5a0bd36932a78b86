// The read side of the database: functions by address or name, types, named constants, and the short comments for
// string pointers.
#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>

#include "base/bytes.h"
#include "base/flags.h"
#include "base/text.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "codec/known/platform.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/resources.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "karveth/texthelpers.h"

namespace {

constexpr int kMaxdepth = 10;
constexpr int kPeekbytes = 16;

std::string_view Moduleshortname(const Module* module) {
  return module ? Fieldtext(module->shortname) : std::string_view();
}

// Up to `size` bytes at `address`, not beyond the end of its memory block; the count read.
uint32_t Readwithinblock(uint32_t address, uint8_t* buffer, uint32_t size) {
  const Memoryblock* block = Findmemory(address);
  if (!block) return 0;
  const uint64_t end = uint64_t{block->base} + block->size;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, end - address));
  return count && Readmemory(buffer, address, count, MEMMODE_USER | MEMMODE_SILENT) == count ? count : 0;
}

// The first entry of that exact name, as an index position, or -1.
int32_t Findfunctionname(std::string_view name) {
  const Knowntable& table = gKnownfunctions;
  const uint32_t* found = std::lower_bound(table.index, table.index + table.count, name,
                                           [](uint32_t offset, std::string_view key) { return Readknownentry(offset).name < key; });
  if (found == table.index + table.count || Readknownentry(*found).name != name) return -1;
  return static_cast<int32_t>(found - table.index);
}

struct Candidate {
  std::string name;
  std::string module;
  bool assumed = false;
};

// The entry for a candidate name in a module: the name itself, or its optional-underscore form.
const Knownentry* Lookupcandidate(const Candidate& candidate, bool structure, Knownentry& entry) {
  int32_t at = Findfunctionname(candidate.name);
  if (at < 0) {
    std::string_view bare = candidate.name;
    if (bare.starts_with("___org_")) bare.remove_prefix(7);
    else if (bare.starts_with("_")) bare.remove_prefix(1);
    at = Findfunctionname("+" + std::string(bare));
  }
  if (at < 0) return nullptr;
  const std::string_view name = Readknownentry(gKnownfunctions.index[at]).name;
  for (; at < gKnownfunctions.count; ++at) {
    entry = Readknownentry(gKnownfunctions.index[at]);
    if (entry.name != name) break;
    if (!entry.module.empty() && !Equalnocase(entry.module, candidate.module)) continue;
    if ((entry.kind == KNOWN_STRUCT) != structure) continue;
    return &entry;
  }
  return nullptr;
}

const char* Describe(const Knownentry& entry) { return entry.arguments.data() - 1; }

void Fillname(char* name, const Knownentry& entry, const Candidate& candidate) {
  if (!name) return;
  if (!entry.module.empty()) {
    Formattext(Textspan(name), "%.*s.%.245s", static_cast<int>(entry.module.size()), entry.module.data(),
               candidate.name.c_str());
  } else if (candidate.assumed) {
    Formattext(Textspan(name), "Assumed %.246s", candidate.name.c_str());
  } else {
    Copytext(Textspan(name), candidate.name);
  }
}

Candidate Withmodule(std::string_view name, const Module* module) {
  Candidate candidate{std::string(name), std::string(Moduleshortname(module))};
  for (char& c : candidate.module) c = Toupper(c);
  return candidate;
}

const char* Tryname(const Candidate& candidate, bool structure, char* name) {
  Knownentry entry;
  if (candidate.name.empty() || !Lookupcandidate(candidate, structure, entry)) return nullptr;
  Fillname(name, entry, candidate);
  return Describe(entry);
}

// -- Constants -------------------------------------------------------------------------------------------------------

// Every constant that a type defines, by its name in upper case: the value, or nothing when types disagree.
struct Constanttable {
  uint32_t version = 0;  // gKnowntypesversion when built, 0 for never
  bool built = false;
  std::unordered_map<std::string, std::optional<uint32_t>> values;
};
Constanttable gConstants;

void Defineconstant(std::string_view name, uint32_t value) {
  std::string key(name.substr(0, 254));
  for (char& c : key) c = Toupper(c);
  const auto [slot, added] = gConstants.values.try_emplace(key, value);
  if (!added && slot->second && *slot->second != value) slot->second.reset();
}

void Buildconstants() {
  gConstants.values.clear();
  gConstants.built = true;
  gConstants.version = gKnowntypesversion;
  for (int32_t at = 0; at < gKnowntypes.count; ++at) {
    const char* text = gKnowntypes.text;
    const uint32_t limit = static_cast<uint32_t>(gKnowntypes.textlength);
    uint32_t position = gKnowntypes.index[at];
    position += static_cast<uint32_t>(strnlen(text + position, limit - position)) + 1;
    uint32_t fieldmask = 0;
    auto textat = [&](uint32_t from) { return std::string_view(text + from, strnlen(text + from, limit - from)); };
    while (position < limit && text[position] != KNOWNKEY_END) {
      const uint8_t key = static_cast<uint8_t>(text[position++]);
      switch (key) {
        case KNOWNKEY_TEXT:
        case KNOWNKEY_ELSE:
        case KNOWNKEY_SET: position += static_cast<uint32_t>(textat(position).size()) + 1; break;
        case KNOWNKEY_MASK:
        case KNOWNKEY_FIELD:
        case KNOWNKEY_SIGFIELD:
        case KNOWNKEY_BITHEX: {
          if (position + 4 > limit) return;
          const uint32_t mask = Load<uint32_t>(text + position);
          position += 4;
          if (key == KNOWNKEY_MASK) fieldmask = 0;
          if (key == KNOWNKEY_FIELD || key == KNOWNKEY_SIGFIELD) fieldmask = mask;
          break;
        }
        case KNOWNKEY_IF:
        case KNOWNKEY_BIT:
        case KNOWNKEY_BITZ: {
          if (position + 4 > limit) return;
          const uint32_t number = Load<uint32_t>(text + position);
          position += 4;
          const std::string_view name = textat(position);
          position += static_cast<uint32_t>(name.size()) + 1;
          const uint32_t value = key == KNOWNKEY_BITZ ? 0 : fieldmask ? number << std::countr_zero(fieldmask) : number;
          if (!name.empty()) Defineconstant(name, value);
          break;
        }
        default: break;
      }
    }
  }
}

// -- Guessing the argument count -------------------------------------------------------------------------------------

// Bytes of arguments that the code after a call removes from the stack; nothing when it cannot be told.
std::optional<int64_t> Stackcleanup(uint32_t calladdress, uint32_t calllength, const uint8_t* analysis, uint32_t available) {
  uint8_t code[48] = {};
  const uint32_t after = calladdress + calllength;
  const uint32_t count = Readwithinblock(after, code, sizeof code);
  if (count == 0) return std::nullopt;
  uint32_t offset = 0;
  bool poppedecx = false;
  for (int command = 0; command < 3 && offset < count; ++command) {
    // The analysis marks a plain command here; its procedure and confirmation bits do not matter.
    if (analysis && calllength + offset < available && (analysis[calllength + offset] & ANA_TYPEMASK) != ANA_COMMAND)
      return std::nullopt;
    const uint8_t* at = code + offset;
    const uint32_t left = count - offset;
    const bool addesp8 = left >= 3 && at[0] == 0x83 && at[1] == 0xC4;
    const bool subesp8 = left >= 3 && at[0] == 0x83 && at[1] == 0xEC;
    const bool addesp32 = left >= 6 && at[0] == 0x81 && at[1] == 0xC4;
    const bool subesp32 = left >= 6 && at[0] == 0x81 && at[1] == 0xEC;
    if (addesp8 || subesp8 || addesp32 || subesp32) {
      if (poppedecx) return std::nullopt;
      const int64_t bytes = addesp8 || subesp8 ? at[2] : Load<uint32_t>(at + 2);
      return addesp8 || addesp32 ? bytes : -bytes;
    }
    const bool popecx = at[0] == 0x59 || (left >= 2 && at[0] == 0x8F && at[1] == 0xC1);
    if (popecx && command == 0) {
      poppedecx = true;
      const uint32_t next = offset + (at[0] == 0x59 ? 1 : 2);
      Disasmresult result;
      if (next >= count || Disasm(code + next, count - next, after + next, nullptr, &result, DISASMMODE_LENGTH, 0) == 0)
        return std::nullopt;
      const int kind = result.commandtype & 0xF0;
      if (result.error != DISASMERROR_NONE || kind == CMDCLASS_POP || kind == CMDCLASS_RET) return std::nullopt;
      return 4;
    }
    Disasmresult result;
    const uint32_t length = Disasm(at, left, after + offset, nullptr, &result, DISASMMODE_LENGTH, 0);
    const int kind = result.commandtype & 0xF0;
    if (length == 0 || result.error != DISASMERROR_NONE || kind == CMDCLASS_PUSH || kind == CMDCLASS_POP ||
        kind == CMDCLASS_JMP || kind == CMDCLASS_JCC || kind == CMDCLASS_CALL || kind == CMDCLASS_RET)
      return std::nullopt;
    offset += length;
  }
  return std::nullopt;
}

}  // namespace

const Knowntype* Findknowntype(const char* name) {
  if (!name || !*name || gKnowntypes.count == 0) return nullptr;
  const Knowntable& table = gKnowntypes;
  auto nameof = [&](uint32_t offset) {
    return std::string_view(table.text + offset, strnlen(table.text + offset, table.textlength - offset));
  };
  const std::string_view key = name;
  const uint32_t* found = std::lower_bound(table.index, table.index + table.count, key,
                                           [&](uint32_t offset, std::string_view wanted) { return Comparenocase(nameof(offset), wanted) < 0; });
  if (found == table.index + table.count || !Equalnocase(nameof(*found), key)) return nullptr;
  return table.text + *found;
}

int Findknownconstant(const char* name, uint32_t* value) {
  if (!name || !*name || gKnowntypes.count == 0) return -1;
  if (!gConstants.built || gConstants.version != gKnowntypesversion) Buildconstants();
  std::string key(std::string_view(name).substr(0, 254));
  for (char& c : key) c = Toupper(c);
  auto found = gConstants.values.find(key);
  if (found == gConstants.values.end()) found = gConstants.values.find(key + "|");
  if (found == gConstants.values.end()) return -1;
  if (!found->second) return 1;
  if (value) *value = *found->second;
  return 0;
}

const char* Findknownfunction(uint32_t address, int mode, int depth, char* name) {
  if (depth > kMaxdepth || !gKnownloaded || gKnownfunctions.count == 0) return nullptr;
  if (mode == FINDKNOWN_NAME || mode == FINDKNOWN_STRUCT) {
    if (!name || !*name) return nullptr;
    return Tryname(Candidate{name, ""}, mode == FINDKNOWN_STRUCT, nullptr);
  }
  if (mode != FINDKNOWN_SLOT && mode != FINDKNOWN_CODE) return nullptr;
  const Module* module = Findmodule(address);
  uint8_t bytes[kPeekbytes] = {};
  const uint32_t count = Readwithinblock(address, bytes, sizeof bytes);
  char text[TEXTLEN];
  if (mode == FINDKNOWN_CODE) {
    const bool winproc = Findname(address, NAMETYPE_BPEXPLANATION, text) > 0 && std::string_view(text) == "<WinProc>";
    if (winproc || Findname(address, NAMETYPE_ASSUMED, text) > 0) {
      const std::string_view assumed = text;
      if (assumed.size() <= 2) return nullptr;
      Candidate candidate{std::string(assumed.substr(1, assumed.size() - 2)), "", true};
      if (const char* found = Tryname(candidate, false, name)) return found;
    }
    for (const int type : {NAMETYPE_LABEL, NAMETYPE_EXPORT, NAMETYPE_LIBRARY}) {
      if (Findname(address, type, text) > 0) {
        if (const char* found = Tryname(Withmodule(text, module), false, name)) return found;
      }
    }
    if (count >= 6 && bytes[0] == 0xFF && bytes[1] == 0x25) {
      if (const char* found = Findknownfunction(Load<uint32_t>(bytes + 2), FINDKNOWN_SLOT, depth + 1, name)) return found;
    }
    if (const std::optional<uint32_t> pushed = Systemstubtarget(bytes, count, address)) {
      if (const char* found = Findknownfunction(*pushed, FINDKNOWN_CODE, depth + 1, name)) return found;
    }
    return nullptr;
  }
  if (Findname(address, NAMETYPE_IMPORT, text) > 0) {
    const std::string_view import = text;
    const size_t point = import.find('.');
    if (point != std::string_view::npos) {
      Candidate candidate{std::string(import.substr(point + 1)), std::string(import.substr(0, std::min<size_t>(point, 8)))};
      for (char& c : candidate.module) c = Toupper(c);
      if (const char* found = Tryname(candidate, false, name)) return found;
    }
  }
  if (count >= 4) return Findknownfunction(Load<uint32_t>(bytes), FINDKNOWN_CODE, depth + 1, name);
  return nullptr;
}

const char* Findstdfunction(uint32_t calladdress, const uint8_t* command, const uint8_t* analysis, uint32_t size,
                            char* name, uint32_t callee) {
  if (calladdress == 0 || !command || size == 0) return nullptr;
  Disasmresult result;
  const uint32_t length = Disasm(command, size, calladdress, analysis, &result,
                                 callee ? DISASMMODE_TYPES : DISASMMODE_COMMENTS, 0);
  if (length == 0 || (result.commandtype & 0xF0) != CMDCLASS_CALL) return nullptr;
  if (callee == 0) callee = result.destination;
  if (callee == 0) return nullptr;
  const auto* procedure = static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, callee));
  if (!procedure) return nullptr;
  int64_t bytes = -1;
  if (Hasflag(procedure->type, PROC_RETNKNOWN)) {
    bytes = procedure->returnbytes;
  } else if (Hasflag(procedure->type, PROC_RETNUNKNOWN) && procedure->framerelease != 0) {
    const std::optional<int64_t> cleanup = Stackcleanup(calladdress, length, analysis, size);
    if (!cleanup) return nullptr;
    bytes = *cleanup;
  }
  if (bytes <= 0 || bytes % 4 != 0 || bytes / 4 > KNOWN_MAXARGUMENTS) return nullptr;
  const Text entryname = Formatted("StdFunc%i", static_cast<int>(bytes / 4));
  Knownentry entry;
  if (!Lookupcandidate(Candidate{std::string(entryname.view()), ""}, false, entry) || !entry.module.empty()) return nullptr;
  if (name && Findsymbolicname(callee, name) == 0) {
    const Module* module = Findmodule(callee);
    if (module) {
      const std::string_view shortname = Moduleshortname(module);
      Formattext(Textspan(name), "%.*s.%08X", static_cast<int>(shortname.size()), shortname.data(), callee);
    } else {
      Formattext(Textspan(name), "%08X", callee);
    }
  }
  return Describe(entry);
}

const char* Findunknownfunction(uint32_t calladdress, const uint8_t* command, const uint8_t* analysis, uint32_t size,
                                char* name) {
  return Findstdfunction(calladdress, command, analysis, size, name, 0);
}

int Findsymbolicname(uint32_t address, char* name) {
  char symbol[TEXTLEN];
  if (Decodeaddress(address, 0, ADDRMODE_THUNKS | ADDRMODE_NONUMBER | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED, symbol,
                    TEXTLEN, nullptr) <= 0)
    return 0;
  if (!name) return 1;
  std::string_view text = symbol;
  if (Startswithnocase(text, "<JMP.&")) text.remove_prefix(6);
  else if (text.starts_with("<&")) text.remove_prefix(2);
  const size_t point = text.substr(0, 9).find('.');
  if (point == std::string_view::npos) return 0;
  text.remove_prefix(point + 1);
  if (text.starts_with("<")) text.remove_prefix(1);
  text = text.substr(0, text.find('>'));
  return Copytext(Textspan(name), text);
}

int Decodeascii(uint32_t address, char* text, int length, int mode) {
  if (!text) return 0;
  text[0] = '\0';
  if (length < 5) return 0;
  if (address == 0) return mode == DECODEASCII_ONLYSTRING ? 0 : Copytext({text, static_cast<size_t>(length)}, "NULL");
  uint8_t bytes[256];
  const uint32_t wanted = static_cast<uint32_t>(std::min(length - 2, 256));
  const uint32_t count = Readwithinblock(address, bytes, wanted);
  const std::span<char> out(text, static_cast<size_t>(length));
  if (count == 0) return Formattext(out, "%08X ???", address);
  int prefix = 0;
  if (mode == DECODEASCII_TEXTORADDRESS || mode == DECODEASCII_ONLYSTRING) {
    int chosen = -1;
    if (count >= 4) {
      uint32_t run = 0;
      while (1 + run < count && IstextA(bytes[1 + run])) ++run;
      const bool ends = 1 + run == count || bytes[1 + run] == 0;
      if (IstextA(bytes[0]) && run >= 1 && ends) chosen = DECODEASCII_ALWAYS;
      else if (gPascalstrings && bytes[0] >= 2 && bytes[0] <= run) chosen = DECODEASCII_COUNTED;
    }
    if (chosen < 0) return mode == DECODEASCII_ONLYSTRING ? 0 : Formattext(out, "%08X", address);
    if (mode == DECODEASCII_ONLYSTRING) prefix = Copytext(out, "ASCII ");
    mode = chosen;
  }
  int written = 0;
  if (mode == DECODEASCII_COUNTED) {
    written = Formattext(out.subspan(prefix), "%02X,", bytes[0]);
    const uint32_t counted = std::min<uint32_t>(bytes[0], count - 1);
    written += Stringtotext(reinterpret_cast<const char*>(bytes + 1), static_cast<int>(counted), text + prefix + written,
                            length - prefix - written);
  } else {
    const uint32_t stringlength = static_cast<uint32_t>(std::find(bytes, bytes + count, 0) - bytes);
    written = Stringtotext(reinterpret_cast<const char*>(bytes), static_cast<int>(stringlength), text + prefix, length - prefix);
  }
  if (written <= 0) return Formattext(out, "%08X ???", address);
  return prefix + written;
}

int Decodeunicode(uint32_t address, char* text, int length) {
  if (!text) return 0;
  text[0] = '\0';
  if (length < 5) return 0;
  const std::span<char> out(text, static_cast<size_t>(length));
  if (address == 0) return Copytext(out, "NULL");
  uint8_t bytes[512];
  const uint32_t wanted = static_cast<uint32_t>(std::min(2 * length - 4, 512)) & ~1u;
  const uint32_t count = Readwithinblock(address, bytes, wanted) & ~1u;
  uint16_t wide[256];
  int widecount = 0;
  for (uint32_t at = 0; at + 1 < count; at += 2) {
    uint16_t c = Load<uint16_t>(bytes + at);
    if (c == 0) break;
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) c = '.';
    wide[widecount++] = c;
  }
  char narrow[257];
  const int narrowlength = Widetoansi(wide, widecount, narrow, sizeof narrow);
  const int written = count ? Stringtotext(narrow, narrowlength, text, length) : 0;
  if (written <= 0) return Formattext(out, "%08X ???", address);
  return written;
}
