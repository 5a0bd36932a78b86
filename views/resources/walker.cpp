// The resource walker, the module's string-table blocks, string lookup and language names.
#include "views/resources/walker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/text.h"
#include "codec/known/platform.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/sorteddata.h"

namespace {

int Nolanguagename(uint32_t, char* text, int size) {
  if (text && size > 0) text[0] = '\0';
  return 0;
}

constexpr uint32_t kHighbit = 0x80000000;
constexpr uint32_t kHeadersize = 16;
constexpr uint32_t kEntrysize = 8;
constexpr uint32_t kDataentrysize = 16;
constexpr int kFirstcapacity = 16;
constexpr int kStringsperblock = 16;
constexpr int kMaxstring = 255;
// The most that sixteen counted strings can take; what a block claims beyond it holds none of its strings.
constexpr uint32_t kMaxblockbytes = kStringsperblock * (1 + 0xFFFF) * sizeof(uint16_t);

struct Language {
  uint32_t id;
  const char* name;
};
constexpr Language kLanguagenames[] = {
    {0x00, "Neutral"},    {0x01, "Arabic"},     {0x02, "Bulgarian"},  {0x03, "Catalan"},    {0x04, "Chinese"},
    {0x05, "Czech"},      {0x06, "Danish"},     {0x07, "German"},     {0x08, "Greek"},      {0x09, "English"},
    {0x0A, "Spanish"},    {0x0B, "Finnish"},    {0x0C, "French"},     {0x0D, "Hebrew"},     {0x0E, "Hungarian"},
    {0x0F, "Icelandic"},  {0x10, "Italian"},    {0x11, "Japanese"},   {0x12, "Korean"},     {0x13, "Dutch"},
    {0x14, "Norwegian"},  {0x15, "Polish"},     {0x16, "Portuguese"}, {0x18, "Romanian"},   {0x19, "Russian"},
    {0x1A, "Croatian"},   {0x1B, "Slovak"},     {0x1C, "Albanian"},   {0x1D, "Swedish"},    {0x1E, "Thai"},
    {0x1F, "Turkish"},    {0x20, "Urdu"},       {0x21, "Indonesian"}, {0x22, "Ukrainian"},  {0x23, "Belarusian"},
    {0x24, "Slovenian"},  {0x25, "Estonian"},   {0x26, "Latvian"},    {0x27, "Lithuanian"}, {0x29, "Farsi"},
    {0x2A, "Vietnamese"}, {0x2D, "Basque"},     {0x2F, "Macedonian"}, {0x36, "Afrikaans"},  {0x38, "Faeroese"},
    {0x39, "Hindi"},      {0x3E, "Malay"},      {0x41, "Swahili"},
};

constexpr const char* kResourcetypes[] = {
    "NULL",         "CURSOR", "BITMAP",    "ICON",        "MENU",     "DIALOG", "STRING",
    "FONTDIR",      "FONT",   "ACCELERATORS", "RCDATA",   "MESSAGETABLE", "GROUP_CURSOR", "13",
    "GROUP_ICON",   "15",     "VERSION",   "DLGINCLUDE",  "18",       "PLUGPLAY", "VXD",
};

const char* Primaryname(uint32_t primary) {
  for (const Language& language : kLanguagenames) {
    if (language.id == primary) return language.name;
  }
  return nullptr;
}

// A walk of one tree. A sound tree has at most one entry per 8 bytes of directory; a damaged one may share
// subdirectories and fan out without end, so a walk that visits far more entries than that is a damaged tree.
struct Walk {
  Resourcedircopy& copy;
  Sorteddata* target;
  Module& module;
  uint64_t budget;
  bool full = false;  // the string-block array could not grow
};

bool Appendblock(Module& module, const Stringblock& block) {
  if (module.stringblockcount >= module.stringblockcapacity) {
    const int capacity = module.stringblockcapacity > 0 ? module.stringblockcapacity * 2 : kFirstcapacity;
    void* grown = std::realloc(module.stringblocks, sizeof(Stringblock) * static_cast<size_t>(capacity));
    if (!grown) return false;
    module.stringblocks = static_cast<Stringblock*>(grown);
    module.stringblockcapacity = capacity;
  }
  module.stringblocks[module.stringblockcount] = block;
  // A damaged size would have every lookup read and allocate up to 4 GB.
  module.stringblocks[module.stringblockcount++].size = std::min(block.size, kMaxblockbytes);
  return true;
}

void Freeblocks(Module& module) {
  std::free(module.stringblocks);
  module.stringblocks = nullptr;
  module.stringblockcount = module.stringblockcapacity = 0;
}

int Walklevel(Walk& walk, int level, uint32_t directory, Resource resource) {
  const Resourcedircopy& copy = walk.copy;
  if (level > RESOURCE_MAXLEVEL || directory < copy.address) return -1;
  const uint64_t offset = directory - copy.address;
  if (offset + kHeadersize > copy.size) return -1;
  Bytereader header(Directorybytes(copy), offset + 12);
  const uint32_t count = uint32_t{header.u16()} + header.u16();
  if (count == 0) return 0;
  if (offset + kHeadersize + uint64_t{count} * kEntrysize > copy.size) return -1;
  int leaves = 0;
  Bytereader entries(Directorybytes(copy), offset + kHeadersize);
  for (uint32_t i = 0; i < count; ++i) {
    if (walk.budget == 0) return -1;
    --walk.budget;
    const uint32_t name = entries.u32();
    const uint32_t target = entries.u32();
    if (walk.full) continue;
    switch (level) {
      case 0:
        if (!walk.target && name != RESTYPE_STRING) continue;
        resource.restype = static_cast<int32_t>(name);
        break;
      case 1:
        if (!walk.target && (name & kHighbit) != 0) continue;
        resource.resname = static_cast<int32_t>(name);
        break;
      default: resource.language = static_cast<int32_t>(name); break;
    }
    if ((target & kHighbit) != 0) {
      const int below = Walklevel(walk, level + 1, copy.address + (target & ~kHighbit), resource);
      if (below < 0) return below;
      leaves += below;
      continue;
    }
    if (uint64_t{target} + kDataentrysize > copy.size) return -1;
    Bytereader data(Directorybytes(copy), target);
    resource.address = data.u32() + walk.module.base;
    resource.size = data.u32();
    if (walk.target) {
      Addsorteddata(walk.target, &resource);
    } else if (!Appendblock(walk.module, {resource.resname, resource.language, resource.address, resource.size})) {
      Flash("Unable to allocate memory");
      walk.full = true;  // the rest of this directory is skipped; the walk goes on above it
      continue;
    }
    ++leaves;
  }
  return leaves;
}

bool Hasresources(const Module& module) { return module.resourcesize != 0 && module.resourcebase != 0; }

// A copy of the module's resource directory; NULL when it cannot be had (`report` says whether a failed allocation
// is reported) or read.
Resourcedircopy* Readdirectory(const Module& module) {
  const uint64_t bytes = uint64_t{sizeof(Resourcedircopy)} + module.resourcesize + 1;
  auto* copy = static_cast<Resourcedircopy*>(bytes <= 0x7FFFFFFF ? std::calloc(1, bytes) : nullptr);
  if (!copy) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(module.resourcesize + 9));
    return nullptr;
  }
  copy->address = module.resourcebase;
  copy->size = module.resourcesize;
  if (Readmemory(copy + 1, copy->address, copy->size, MEMMODE_USER) != copy->size) {
    std::free(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

Resourceplatform gResourceplatform = {Nolanguagename};

const char* Resourcetypename(uint32_t type) {
  return type < std::size(kResourcetypes) ? kResourcetypes[type] : nullptr;
}

int Widetoansicut(const uint16_t* wide, int count, char* text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = '\0';
  // Fewer characters until the converted text fits: a conversion that does not fit fails as a whole.
  int low = 0, high = std::max(count, 0);
  int best = 0;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int length = middle > 0 ? Widetoansi(wide, middle, text, size) : 0;
    if (middle == 0 || length > 0) {
      best = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  // Half of a surrogate pair is no character.
  if (best > 0 && wide[best - 1] >= 0xD800 && wide[best - 1] <= 0xDBFF) --best;
  return best > 0 ? Widetoansi(wide, best, text, size) : (text[0] = '\0', 0);
}

int Walkresources(int level, Resourcedircopy* copy, Sorteddata* target, Module* module, uint32_t directory,
                  Resource resource) {
  if (!copy || !module) return -1;
  Walk walk{*copy, target, *module, uint64_t{copy->size} / kEntrysize * 4 + 64};
  return Walklevel(walk, level, directory, resource);
}

Resourcedircopy* Listresources(Sorteddata* target, Module* module) {
  if (!module || !Hasresources(*module)) return nullptr;
  Resourcedircopy* copy = Readdirectory(*module);
  if (!copy) return nullptr;
  Resource resource{};
  resource.directory = copy;
  if (Walkresources(0, copy, target, module, copy->address, resource) < 0) {
    // The rows already added point into the copy that goes.
    Deletesorteddatarange(target, 0, 0xFFFFFFFF);
    std::free(copy);
    Error("Unable to walk resource tree");
    return nullptr;
  }
  return copy;
}

int Scanresourcestrings(Module* module) {
  if (!module) return 0;
  module->type |= MODULETYPE_RESSTRINGS;
  if (!Hasresources(*module)) return 0;
  Resourcedircopy* copy = Readdirectory(*module);
  if (!copy) return 0;
  module->stringblockcount = 0;
  Resource resource{};
  resource.directory = copy;
  if (Walkresources(0, copy, nullptr, module, copy->address, resource) <= 0 || module->stringblockcount == 0)
    Freeblocks(*module);
  std::free(copy);
  return module->stringblockcount;
}

int Listresourcestrings(Sorteddata* target, Module* module) {
  if (!target || !target->items || !module) return -1;
  Deletesorteddatarange(target, 0, 0xFFFFFFFF);
  if (Scanresourcestrings(module) == 0) {
    Flash("No strings");
    return -1;
  }
  const std::span<const Stringblock> blocks(module->stringblocks, static_cast<size_t>(module->stringblockcount));
  uint32_t largest = 0;
  for (const Stringblock& block : blocks) largest = std::max(largest, block.size);
  Buffer<uint16_t> data(largest / 2 + 1);
  if (!data) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(largest));
    return -1;
  }
  std::vector<Resourcestring> rows;
  for (const Stringblock& block : blocks) {
    if (Readmemory(data.data(), block.address, block.size, MEMMODE_USER) != block.size) {
      Deletesorteddatarange(target, 0, 0xFFFFFFFF);
      return -1;
    }
    const uint32_t units = block.size / 2;
    uint32_t p = 0;
    for (int j = 0; j < kStringsperblock && p < units; ++j) {
      const uint32_t count = data[p];
      if (uint64_t{p} + count + 1 > units) break;
      if (count != 0) {
        // The block id is any number that the directory holds; the string number wraps with it.
        const uint32_t stringid = (static_cast<uint32_t>(block.blockid) - 1) * kStringsperblock + j;
        rows.push_back({block.address + 2 * p + 2, 2 * count, 0, static_cast<int32_t>(stringid), block.language});
      }
      p += count + 1;
    }
  }
  // In address order every row is an append.
  std::ranges::sort(rows, {}, &Resourcestring::address);
  for (const Resourcestring& row : rows) Addsorteddata(target, &row);
  return 0;
}

int Getresourcestring(Module* module, uint32_t id, char* text) {
  if (!text) return 0;
  text[0] = '\0';
  if (!module) return 0;
  if (module->stringblockcount == 0 && (module->type & MODULETYPE_RESSTRINGS) == 0) Scanresourcestrings(module);
  const std::span<const Stringblock> blocks(module->stringblocks,
                                            module->stringblocks ? static_cast<size_t>(module->stringblockcount) : 0);
  const auto block = std::ranges::find_if(
      blocks, [&](const Stringblock& b) { return static_cast<uint32_t>(b.blockid) == (id >> 4) + 1; });
  if (block == blocks.end() || block->size < 2) return 0;
  Buffer<uint16_t> data((uint64_t{block->size} + 1) / 2);  // room for an odd last byte
  if (!data || Readmemory(data.data(), block->address, block->size, MEMMODE_USER | MEMMODE_SILENT) != block->size)
    return 0;
  const uint32_t units = block->size / 2;
  uint32_t p = 0;
  for (uint32_t skip = id & 15; skip > 0; --skip) {
    if (p >= units) return 0;
    p += uint32_t{data[p]} + 1;
  }
  if (p >= units) return 0;
  const uint32_t count = std::min({uint32_t{data[p]}, uint32_t{kMaxstring}, units - p - 1});
  return Widetoansicut(&data[p + 1], static_cast<int>(count), text, TEXTLEN);
}

int Getlanguagename(uint32_t language, char* text, int length) {
  if (!text || length < 1) return 0;
  text[0] = '\0';
  language &= 0xFFFF;
  Text name;
  if (language == 0) {
    name = "Language Neutral";
  } else if (language == 0x409) {
    name = "English (US)";
  } else if (const char* primary = language < 0x400 ? Primaryname(language) : nullptr) {
    name = primary;
  } else {
    char system[TEXTLEN] = "";
    if (gResourceplatform.languagename(language, system, TEXTLEN) > 0 &&
        !Startswithnocase(system, "Language Neutral")) {
      name = system;
    } else if (const char* row = Primaryname(language & 0x3FF)) {
      name = Formatted("%s (Unknown sublanguage)", row);
    }
  }
  return Formattext({text, static_cast<size_t>(length)}, "%.*s", length - 1, name.c_str());
}
