// Placing an address in a module: its fixups, its analysis byte, its file offset, and names for ranges.
#include <cstring>

#include "base/range.h"
#include "base/text.h"
#include "engine/modules/modules.h"
#include "engine/session/session.h"
#include "karveth/modules.h"
#include "karveth/session.h"

namespace {

std::string_view Shortname(const Module& module) { return Fieldtext(module.shortname); }

Range Imageof(const Module& module) { return {module.base, module.size}; }

}  // namespace

// Finds the fixup that covers `address` or, failing that, the first one above it, so the caller
// must still check that the result holds the address. Null when no module or fixup fits. The
// bisection relies on the fixups being sorted by address and not overlapping.
Fixup* Findfixup(Module* module, uint32_t address) {
  if (module == nullptr) module = Findmodule(address);
  if (module == nullptr || module->fixups == nullptr || module->fixupcount <= 0) return nullptr;
  int low = 0;
  int high = module->fixupcount;
  while (low < high) {
    const int middle = (low + high) / 2;
    const Fixup& fixup = module->fixups[middle];
    if (address < fixup.address) {
      high = middle;
    } else if (Range{fixup.address, fixup.size}.contains(address)) {
      return &module->fixups[middle];
    } else {
      low = middle + 1;
    }
  }
  // With fixups of 4 bytes at 0x1000 and 0x1010, address 0x1008 ends the search with `low` at 1
  // and gives the second one; 0x1020 ends with `low` at 2 and gives null.
  return low < module->fixupcount ? &module->fixups[low] : nullptr;
}

// The map holds one byte for each byte of code, so the offset into the code is the index.
// `bytesleft` counts `address` itself: code at 0x401000 of size 0x1000 leaves 0x10 bytes at
// 0x401FF0. It is zeroed first, so every failure reports 0. Unloadmodule frees the map, and the
// pointer must not be kept beyond that.
uint8_t* Finddecode(uint32_t address, uint32_t* bytesleft) {
  if (bytesleft) *bytesleft = 0;
  Module* module = Findmodule(address);
  if (module == nullptr || module->analysismap == nullptr) return nullptr;
  const Range code{module->codebase, module->codesize};
  if (!code.contains(address)) return nullptr;
  if (bytesleft) *bytesleft = static_cast<uint32_t>(code.end() - address);
  return module->analysismap + (address - module->codebase);
}

uint32_t Findfileoffset(Module* module, uint32_t address) {
  if (address == 0) return 0;
  if (module == nullptr) module = Findmodule(address);
  if (module == nullptr || !Imageof(*module).contains(address)) return 0;
  const uint32_t rva = address - module->base;
  // The headers are mapped as they lie in the file, so their offsets agree. The module's base
  // therefore gives 0, the same value as a failure.
  if (rva < module->headersize) return rva;
  if (module->sections == nullptr) return 0;
  for (int i = 0; i < module->sectioncount; ++i) {
    const Sectionheader& section = module->sections[i];
    // The raw size decides, since memory past the raw data has no bytes in the file. A section at
    // 0x1000 with 0x200 raw bytes at file offset 0x400 turns 0x1010 into 0x410, while 0x1300 gives
    // 0.
    if (Range{section.virtualaddress, section.sizeofrawdata}.contains(rva))
      return rva - section.virtualaddress + section.pointertorawdata;
  }
  return 0;
}

int Decoderange(uint32_t address, uint32_t size, char* text) {
  if (text == nullptr) return 0;
  const std::span<char> buffer = Textspan(text);
  if (size == 0) return Copytext(buffer, "empty range");
  if (address == 0 && size == 0xFFFFFFFF) return Copytext(buffer, "whole memory");
  if (const Module* module = Findmodule(address); module && module->sections) {
    const std::string_view name = Shortname(*module);
    if (address == module->base && size == module->size)
      return Formattext(buffer, "%.*s", static_cast<int>(name.size()), name.data());
    for (int i = 0; i < module->sectioncount; ++i) {
      const Sectionheader& section = module->sections[i];
      if (section.virtualsize == 0 || address != module->base + section.virtualaddress) continue;
      const std::string_view sectionname = Fieldtext(section.name);
      return Formattext(buffer, "%.*s:%.*s", static_cast<int>(name.size()), name.data(),
                        static_cast<int>(sectionname.size()), sectionname.data());
    }
  }
  // The last address is inclusive: 0x1000 bytes at 0x401000 read 00401000..00401FFF.
  return Formattext(buffer, "%08X..%08X", address, static_cast<uint32_t>(address + size - 1));
}

// Sizes sort with the largest first, the other keys ascending. Equal keys and unlisted criteria
// fall back to the base.
int Comparemodules(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Module*>(first);
  const auto& b = *reinterpret_cast<const Module*>(second);
  int order = 0;
  switch (criterion) {
    case 1: order = a.size > b.size ? -1 : a.size < b.size ? 1 : 0; break;
    case 2: order = a.entry < b.entry ? -1 : a.entry > b.entry ? 1 : 0; break;
    case 3: order = Comparenocase(Shortname(a), Shortname(b)); break;
    case 5: order = Comparenocase(Fieldtext(a.path), Fieldtext(b.path)); break;
    default: break;
  }
  if (order != 0) return order;
  return a.base < b.base ? -1 : a.base > b.base ? 1 : 0;
}

// Compares instead of subtracting, since a difference such as 0x80000001 - 1 would turn negative
// as an int.
int Comparefixups(const Fixup* first, const Fixup* second) {
  const uint32_t a = first->address;
  const uint32_t b = second->address;
  return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// Whether a module at another base has this short name.
bool Nametaken(std::string_view name, uint32_t base) {
  const auto* modules = static_cast<const Module*>(gModules.items);
  for (int i = 0; modules && i < gModules.count; ++i)
    if (modules[i].base != base && Equalnocase(Shortname(modules[i]), name)) return true;
  return false;
}

}  // namespace

// Changes `name` in place. The buffer needs at least MODULE_SHORTNAMELEN + 1 characters, because
// the terminator is written at that index whatever the length.
void Makeuniquemodulename(char* name, uint32_t base) {
  if (name == nullptr) return;
  name[MODULE_SHORTNAMELEN] = '\0';
  for (int i = 0; i < MODULE_SHORTNAMELEN && name[i]; ++i)
    if (name[i] == '.' || name[i] == ' ') name[i] = '_';
  // The suffixes run _1 .. _9, then _A, _B and on.
  for (int round = 0; Nametaken(name, base) && round < 35; ++round) {
    const size_t length = std::strlen(name);
    if (round == 0) {
      // A name too long for the suffix loses its last characters to it; the 3 bytes include the
      // terminator. Later rounds only replace the final character.
      std::memcpy(name + std::min<size_t>(length, MODULE_SHORTNAMELEN - 2), "_1", 3);
    } else {
      // The 7 jumps over the characters between '9' and 'A': round 8 gives '9', round 9 gives '1'
      // + 16 = 'A', and round 34 gives 'Z'.
      const int digit = round < 9 ? round : round + 7;
      name[length - 1] = static_cast<char>('1' + digit);
    }
  }
}

uint32_t gExitthreadaddress = 0;
uint32_t gExitprocessaddress = 0;
int gModuleschanged = 0;

bool Isplatformbuiltin(Byteview file) {
  constexpr size_t kStubtextoffset = 0x40;  // just after the DOS header, where a stub program would begin
  constexpr std::string_view kBuiltin = "Wine builtin DLL";
  // The size is checked before the 16 characters are viewed, so a file shorter than 0x50 bytes is
  // simply not a match.
  return file.size() >= kStubtextoffset + kBuiltin.size() &&
         std::string_view(reinterpret_cast<const char*>(file.data()) + kStubtextoffset, kBuiltin.size()) == kBuiltin;
}

bool Issystempath(std::string_view path, std::string_view systemdirectory, std::string_view wow64directory) {
  // An empty directory is a prefix of every path and would make all modules system ones, hence the
  // tests for it.
  return (!systemdirectory.empty() && Startswithnocase(path, systemdirectory)) ||
         (!wow64directory.empty() && Startswithnocase(path, wow64directory));
}
