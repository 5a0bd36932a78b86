#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/symbols.h"
#include "analysis/sources/cache.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sources.h"

Sorteddata gLinetable;
HANDLE gSymprocess;

namespace {

constexpr int kLinetablecapacity = 8192;

// The last answer of Getlinefromaddress and the line table's version when it was given.
struct Lineanswer {
  Sourceline* record = nullptr;
  uint32_t version = 0;
  bool valid = false;
};
Lineanswer gLastline;
// The last line that the symbol handler gave; it covers the line's first address up to the address asked for.
Sourceline gSymbolline;

bool Tableholdslines() { return gLinetable.items && gLinetable.count > 0; }

bool Contains(const Sourceline& line, uint32_t address) { return Range{line.address, line.size}.contains(address); }

// The name keys of the source files of each module, by lower-case name; the lowest key for a name. Built again
// when the Table of source files changes, which happens whenever a module's debug information is read or goes.
struct Sourcekeys {
  uint32_t version = 0;
  std::unordered_map<uint32_t, std::unordered_map<std::string, uint32_t>> modules;
};

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Tolower(c);
  return lower;
}

// The name key of a module's source file of that name, 0 when none. The symbol handler names only files that its
// reader stored as the module's source files, before any other debug string, so the lowest such key is the first
// debug string of that name. A handler may name the file of a line by its full path where its list of source files
// holds the name as compiled (Wine's gives "Z:\app\main.c" for "./main.c"), so a file's resolved path names it too.
uint32_t Findsourcekey(const Module& module, std::string_view file) {
  static Sourcekeys cache;
  if (cache.version != gSourcefiles.version) cache = {gSourcefiles.version, {}};
  auto [entry, added] = cache.modules.try_emplace(module.base);
  if (added) {
    const auto* items = static_cast<const Sourcefileitem*>(gSourcefiles.items);
    const int first = Findsorteddataindex(&gSourcefiles, module.base, Moduleend(module));
    char name[TEXTLEN];
    for (int index = first; first >= 0 && index < gSourcefiles.count && items[index].namekey < Moduleend(module);
         ++index)
      if (Findname(items[index].namekey, NAMETYPE_DEBUGSTRING, name) > 0)
        entry->second.try_emplace(Lowercase(name), items[index].namekey);
    char path[PATHLEN];
    for (int index = first; first >= 0 && index < gSourcefiles.count && items[index].namekey < Moduleend(module);
         ++index)
      if (Getsourcepath(items[index].namekey, path) > 0)
        entry->second.try_emplace(Lowercase(path), items[index].namekey);
  }
  const auto found = entry->second.find(Lowercase(file));
  return found == entry->second.end() ? 0 : found->second;
}

// Asks the symbol handler for the line of an address in a module that it loaded.
Sourceline* Symbolicline(uint32_t address) {
  if (!gSymprocess) return nullptr;
  const Module* module = Findmodule(address);
  if (!module || !module->symbolsloaded) return nullptr;
  Symbolline found;
  if (!Symlinesbyaddress() || !Symlinefromaddress(address, found)) return nullptr;
  const uint32_t key = Findsourcekey(*module, found.file);
  if (key == 0) return nullptr;
  gSymbolline = {found.address, found.displacement + 1, key, found.line - 1};
  return &gSymbolline;
}

// Resolved paths by name key. A key's string and its module's path change only when the module's debug information
// goes, which forgets them all.
std::unordered_map<uint32_t, Path> gSourcepaths;

const char* Cachedsourcepath(uint32_t key) {
  auto [entry, added] = gSourcepaths.try_emplace(key);
  if (added) Getsourcepath(key, entry->second.data());
  return entry->second.c_str();
}

// The line records by file and line, for the source window, which asks for each line that it draws. Rebuilt when
// the line table changes.
struct Lineindex {
  uint32_t version = 0;
  std::unordered_map<uint64_t, std::vector<int>> records;  // by name key and line: indexes in address order
  std::vector<uint32_t> keys;                              // every name key of the table
};

const Lineindex& Currentlineindex() {
  static Lineindex index;
  if (index.version == gLinetable.version && !index.keys.empty()) return index;
  index = {gLinetable.version, {}, {}};
  const auto* records = static_cast<const Sourceline*>(gLinetable.items);
  for (int position = 0; position < gLinetable.count; ++position) {
    std::vector<int>& found = index.records[uint64_t{records[position].namekey} << 32 | records[position].line];
    if (found.empty() && std::ranges::find(index.keys, records[position].namekey) == index.keys.end())
      index.keys.push_back(records[position].namekey);
    found.push_back(position);
  }
  return index;
}

// The address of the first record in address order of a line of the file at `path` that overlaps [start, end), 0
// when none: what walking the table from the range's first record finds.
uint32_t Indexedaddress(uint32_t start, uint32_t end, const char* path, uint32_t line) {
  const Lineindex& index = Currentlineindex();
  const auto* records = static_cast<const Sourceline*>(gLinetable.items);
  uint32_t best = 0;
  for (const uint32_t key : index.keys) {
    const auto found = index.records.find(uint64_t{key} << 32 | line);
    if (found == index.records.end() || !Equalnocase(Cachedsourcepath(key), path)) continue;
    // Records do not overlap, so their ends ascend with their starts.
    const auto after = std::ranges::partition_point(found->second, [&](int position) {
      return Range{records[position].address, records[position].size}.end() <= start;
    });
    if (after == found->second.end() || records[*after].address >= end) continue;
    if (best == 0 || records[*after].address < best) best = records[*after].address;
  }
  return best;
}

int Comparemodulesof(uint32_t first, uint32_t second) {
  const Module* left = Findmodule(first);
  const Module* right = Findmodule(second);
  if (!left || !right) return 0;
  return Comparenocase(Fieldtext(left->shortname), Fieldtext(right->shortname));
}

}  // namespace

void Forgetsourcepaths() { gSourcepaths.clear(); }

int Createlinetable(void) {
  Clearsourcecache();
  Forgetsourcepaths();
  Forgetsymbollines(0, UINT32_MAX);
  gLastline = {};
  return Createsorteddata(&gLinetable, nullptr, sizeof(Sourceline), kLinetablecapacity, nullptr, nullptr);
}

void Deletelinerange(uint32_t start, uint32_t end) {
  Deletesorteddatarange(&gLinetable, start, end);
  Forgetsymbollines(start, end);
  // The answer may have come from the symbol handler for a module that is going, which no table version tells.
  gLastline = {};
}

int Havelineinfo(void) {
  if (Tableholdslines()) return 1;
  // The lines of modules read through the symbol handler are asked of it and never enter the table.
  if (!gSymprocess || !gModules.items) return 0;
  const auto* modules = static_cast<const Module*>(gModules.items);
  return std::any_of(modules, modules + gModules.count, [](const Module& module) { return module.symbolsloaded; });
}

Sourceline* Getlinefromaddress(uint32_t address) {
  if (address == 0) return nullptr;
  if (gLastline.valid && gLastline.version == gLinetable.version && gLastline.record &&
      Contains(*gLastline.record, address))
    return gLastline.record;
  Sourceline* found = static_cast<Sourceline*>(Findsorteddata(&gLinetable, address));
  if (!found) found = Symbolicline(address);
  gLastline = {found, gLinetable.version, true};
  return found;
}

uint32_t Getaddressfromline(uint32_t start, uint32_t end, const char* path, uint32_t line) {
  const bool anyline = line == static_cast<uint32_t>(DEBUG_ANYLINE);
  const int first = Tableholdslines() ? Findsorteddataindex(&gLinetable, start, end) : -1;
  if (first >= 0 && path && !anyline) {
    if (const uint32_t address = Indexedaddress(start, end, path, line)) return address;
  } else if (first >= 0) {
    const auto* records = static_cast<const Sourceline*>(gLinetable.items);
    // Records of one file mostly follow each other, so the path of the last key is compared once.
    uint32_t lastkey = 0;
    bool lastmatched = false;
    for (int index = first; index < gLinetable.count && records[index].address < end; ++index) {
      const Sourceline& record = records[index];
      if (!anyline && record.line != line) continue;
      if (path && record.namekey != lastkey) {
        lastkey = record.namekey;
        lastmatched = Equalnocase(Cachedsourcepath(record.namekey), path);
      }
      if (!path || lastmatched) return record.address;
    }
  }
  // The symbol handler looks lines up by file name; without a path there is nothing to ask.
  if (!path || !gSymprocess || !Symlinesbyname() || !gModules.items) return 0;
  const auto* modules = static_cast<const Module*>(gModules.items);
  for (int index = 0; index < gModules.count; ++index) {
    const Module& module = modules[index];
    if (!module.symbolsloaded) continue;
    if (module.base >= end) return 0;
    if (Modulerange(module).end() < start) continue;
    Symbolline found;
    if (!Symlinefromname(module.base, Fieldtext(module.shortname), Filenameof(path), line + 1, found)) continue;
    return anyline || found.line == line + 1 ? found.address : 0;
  }
  return 0;
}

int Getsourcefilelimits(uint32_t namekey, uint32_t* start, uint32_t* end) {
  const Sorteddata& table = gScopetables[DEBUG_LEVELSOURCE];
  const auto* scopes = static_cast<const Debugscope*>(table.items);
  for (int index = 0; scopes && index < table.count; ++index) {
    if (scopes[index].namekey != namekey) continue;
    if (start) *start = scopes[index].start;
    if (end) *end = scopes[index].start + scopes[index].size;
    return 0;
  }
  return -1;
}

int Getsourcepath(uint32_t namekey, char* path) {
  if (!path) return 0;
  path[0] = '\0';
  char name[TEXTLEN];
  if (Findname(namekey, NAMETYPE_DEBUGSTRING, name) == 0) return 0;
  const std::string_view text = name;
  const bool hasdrive = text.size() >= 2 && text[1] == ':';
  const std::string_view folder = Folderof(text);
  Path resolved = text;
  if (!hasdrive && (folder.empty() || folder == ".\\" || folder == "./")) {
    const Module* module = Findmodule(namekey);
    if (module) {
      // A name too long to join stays as it is rather than be cut into another file's name.
      const Path joined = Joinpath(Folderof(Fieldtext(module->path)), Filenameof(text));
      if (!joined.empty()) resolved = joined;
    }
  }
  Canonicalizepath(resolved);
  return Copytext({path, PATHLEN}, resolved.view());
}

int Comparesourcefiles(const Itemheader* first, const Itemheader* second, int criterion) {
  int order = 0;
  if (criterion == 1) {
    char left[TEXTLEN], right[TEXTLEN];
    Findname(first->start, NAMETYPE_DEBUGSTRING, left);
    Findname(second->start, NAMETYPE_DEBUGSTRING, right);
    order = Comparenocase(Stemof(left), Stemof(right));
    if (order == 0) order = Comparenocase(Extensionof(left), Extensionof(right));
  } else if (criterion == 2) {
    order = Comparenocase(Cachedsourcepath(first->start), Cachedsourcepath(second->start));
  }
  if (order == 0) order = Comparemodulesof(first->start, second->start);
  if (order == 0 && first->start != second->start) order = first->start < second->start ? -1 : 1;
  return order;
}
