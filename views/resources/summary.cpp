// Summaries of resource data, names, and the orders of the resource tables.
#include "views/resources/summary.h"

#include <algorithm>
#include <unordered_map>

#include "base/bytereader.h"
#include "base/text.h"
#include "karveth/memory.h"
#include "views/resources/walker.h"

namespace {

enum : uint32_t {
  kTypecursor = 1,
  kTypemenu = 4,
  kTypedialog = 5,
  kTypestring = 6,
  kTypegroupcursor = 12,
  kTypegroupicon = 14,
  kTypeversion = 16,
};

constexpr size_t kSummarylimit = 248;
constexpr size_t kNamelimit = 255;
constexpr uint32_t kStringbytes = 510;
constexpr uint32_t kNamedbit = 0x80000000;

std::u16string Readwide(Bytereader& reader, size_t limit) {
  std::u16string text;
  while (reader.remaining() >= 2) {
    const char16_t c = reader.u16();
    if (c == 0) return text;
    if (text.size() < limit) text.push_back(c);
  }
  reader.fail();
  return text;
}

void Align4(Bytereader& reader) { reader.seek((reader.position() + 3) & ~size_t{3}); }

// The texts of the top-level items of a menu, walking the popups' items past.
struct Menuwalk {
  Bytereader reader;
  bool extended;
  std::u16string out;

  void add(const std::u16string& text) {
    if (text.empty()) return;
    if (!out.empty()) out.push_back(u',');
    out += text;
    if (out.size() > kSummarylimit) out.resize(kSummarylimit);
  }

  // Reads the items of one menu level; false when the data ends first.
  bool level(int depth) {
    if (depth > 16) return false;
    while (reader.ok() && !reader.atend()) {
      uint16_t flags = 0;
      bool popup = false;
      if (extended) {
        Align4(reader);
        reader.skip(12);  // type, state, id
        flags = reader.u16();
        popup = (flags & 0x01) != 0;
      } else {
        flags = reader.u16();
        popup = (flags & 0x10) != 0;
        if (!popup) reader.skip(2);
      }
      const std::u16string text = Readwide(reader, kNamelimit);
      if (!reader.ok()) return false;
      if (depth == 0) add(text);
      if (popup) {
        if (extended) {
          Align4(reader);
          reader.skip(4);  // help id
        }
        if (!level(depth + 1)) return false;
      }
      if ((flags & 0x80) != 0) return true;
    }
    return false;
  }
};

Summary Menusummary(Byteview data) {
  Summary summary;
  if (data.size() <= 7) return summary;
  Bytereader header(data);
  const uint16_t version = header.u16();
  const uint16_t offset = header.u16();
  const bool standard = version == 0 && offset == 0;
  const bool extended = version == 1 && offset == 4;
  if (!standard && !extended) return summary;
  Menuwalk walk{Bytereader(data, extended ? 8 : 4), extended, {}};
  walk.level(0);
  summary.wide = walk.out;
  return summary;
}

Summary Dialogsummary(Byteview data) {
  Summary summary;
  Bytereader reader(data);
  const bool extended = data.size() > 4 && (reader.u16(), reader.u16() == 0xFFFF);
  uint32_t position = extended ? 26 : 18;
  char16_t name[TEXTLEN];
  const auto size = static_cast<uint32_t>(data.size());
  for (int field = 0; field < 3; ++field) {
    const int length = Getresourcename(data.data(), size, &position, name);
    if (position == 0) return summary;
    if (field == 2) summary.wide.assign(name, static_cast<size_t>(length));
  }
  return summary;
}

Summary Stringsummary(Byteview data) {
  Summary summary;
  Bytereader reader(data);
  while (reader.remaining() >= 2) {
    const uint16_t count = reader.u16();
    if (count == 0) continue;
    if (reader.remaining() < size_t{count} * 2) return summary;
    for (uint16_t i = 0; i < count; ++i) {
      const char16_t c = reader.u16();
      if (summary.wide.size() < kNamelimit) summary.wide.push_back(c);
    }
    return summary;
  }
  return summary;
}

Summary Groupsummary(Byteview data, bool cursors) {
  Summary summary;
  summary.unicode = false;
  if (data.size() < 6) return summary;
  Bytereader reader(data, 4);
  const uint16_t count = reader.u16();
  std::string out = cursors ? "CURSOR " : "ICON ";
  for (uint16_t i = 0; i < count && reader.remaining() >= 14; ++i) {
    Bytereader entry(reader.bytes(14), 12);
    out += Formatted(i ? ",%X" : "%X", entry.u16()).view();
    if (out.size() > kSummarylimit) break;
  }
  summary.ansi = out.substr(0, kSummarylimit);
  return summary;
}

Summary Versionsummary(Byteview data) {
  Summary summary;
  constexpr std::u16string_view key = u"FileDescription";
  constexpr size_t keybytes = (key.size() + 1) * 2;
  for (size_t at = 0; at + keybytes <= data.size(); at += 2) {
    Bytereader reader(data, at);
    bool match = true;
    for (size_t i = 0; i <= key.size() && match; ++i) match = reader.u16() == (i < key.size() ? key[i] : 0);
    if (!match) continue;
    Bytereader value(data, (at + keybytes + 3) & ~size_t{3});
    summary.wide = Readwide(value, kNamelimit);
    return summary;
  }
  return summary;
}

// ---- Sorting -------------------------------------------------------------------------------------------------------

std::unordered_map<uint32_t, std::u16string> gSortstrings;

const std::u16string& Sortstring(const Resourcestring& row) {
  const auto found = gSortstrings.find(row.address);
  if (found != gSortstrings.end()) return found->second;
  std::u16string text;
  if (!Readresourcestring(row, text)) text.clear();
  return gSortstrings.emplace(row.address, std::move(text)).first->second;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

int Comparewide(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return Lower(a[i]) < Lower(b[i]) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0;
}

template <typename Value>
int Order(Value a, Value b) {
  return a < b ? -1 : a > b;
}

int Comparenames(const Resource& a, const Resource& b) {
  const bool anamed = (static_cast<uint32_t>(a.resname) & kNamedbit) != 0;
  const bool bnamed = (static_cast<uint32_t>(b.resname) & kNamedbit) != 0;
  if (!anamed && !bnamed) return Order(a.resname, b.resname);
  if (anamed != bnamed) return anamed ? 1 : -1;
  std::u16string aname, bname;
  const bool avalid = a.directory && Directoryname(*a.directory, a.resname, aname);
  const bool bvalid = b.directory && Directoryname(*b.directory, b.resname, bname);
  if (avalid != bvalid) return avalid ? -1 : 1;
  return Comparewide(aname, bname);
}

}  // namespace

Summary Summarizedata(uint32_t type, Byteview data) {
  switch (type) {
    case kTypemenu: return Menusummary(data);
    case kTypedialog: return Dialogsummary(data);
    case kTypestring: return Stringsummary(data);
    case kTypegroupcursor: return Groupsummary(data, true);
    case kTypegroupicon: return Groupsummary(data, false);
    case kTypeversion: return Versionsummary(data);
    default: return {};
  }
}

Summary Summarizeresource(const Resource& resource) {
  const auto type = static_cast<uint32_t>(resource.restype);
  if (!resource.directory || (type & kNamedbit) != 0) return {};
  const Resourcedircopy& copy = *resource.directory;
  if (resource.address < copy.address || uint64_t{resource.address} + resource.size > uint64_t{copy.address} + copy.size) {
    Summary summary;
    summary.crosses = true;
    return summary;
  }
  return Summarizedata(type, Directorybytes(copy).subspan(resource.address - copy.address, resource.size));
}

int Getresourcename(const uint8_t* data, uint32_t size, uint32_t* position, char16_t* name) {
  if (!position || !name) return 0;
  name[0] = 0;
  if (*position == 0 || !data) return 0;
  Bytereader reader({data, size}, *position);
  const uint16_t first = reader.u16();
  if (!reader.ok()) {
    *position = 0;
    return 0;
  }
  std::u16string text;
  if (first == 0xFFFF) {
    const uint16_t id = reader.u16();
    const Text number = Formatted("Id %04X", id);
    text.assign(number.view().begin(), number.view().end());
  } else if (first != 0) {
    text.push_back(static_cast<char16_t>(first));
    text += Readwide(reader, kNamelimit - 1);
  }
  if (!reader.ok()) {
    *position = 0;
    return 0;
  }
  *position = static_cast<uint32_t>(reader.position());
  std::copy(text.begin(), text.end(), name);
  name[text.size()] = 0;
  return static_cast<int>(text.size());
}

bool Directoryname(const Resourcedircopy& copy, int32_t field, std::u16string& name) {
  name.clear();
  const auto value = static_cast<uint32_t>(field);
  if ((value & kNamedbit) == 0) return true;
  Bytereader reader(Directorybytes(copy), value & ~kNamedbit);
  const uint16_t count = reader.u16();
  const Byteview characters = reader.bytes(uint64_t{count} * 2);
  if (!reader.ok()) return false;
  Bytereader text(characters);
  for (uint16_t i = 0; i < count && i < kNamelimit; ++i) name.push_back(text.u16());
  return true;
}

bool Readresourcestring(const Resourcestring& row, std::u16string& text) {
  text.clear();
  const uint32_t bytes = std::min(row.size, kStringbytes);
  char16_t buffer[kStringbytes / 2] = {};
  if (bytes > 0 && Readmemory(buffer, row.address, bytes, MEMMODE_USER | MEMMODE_SILENT) != bytes) return false;
  for (uint32_t i = 0; i < bytes / 2 && buffer[i] != 0; ++i) text.push_back(buffer[i]);
  return true;
}

void Forgetsortstrings() { gSortstrings.clear(); }

int Compareresources(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Resource*>(first);
  const auto& b = *reinterpret_cast<const Resource*>(second);
  int order = 0;
  switch (criterion) {
    case 1: order = Order(static_cast<uint32_t>(a.restype), static_cast<uint32_t>(b.restype)); break;
    case 2: order = Comparenames(a, b); break;
    case 3: order = Order(a.language, b.language); break;
    case 4: order = Order(b.size, a.size); break;
    default: break;
  }
  return order != 0 ? order : Order(a.address, b.address);
}

int Compareresourcestrings(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Resourcestring*>(first);
  const auto& b = *reinterpret_cast<const Resourcestring*>(second);
  int order = 0;
  switch (criterion) {
    case 1: order = Order(a.stringid, b.stringid); break;
    case 2: order = Order(a.language, b.language); break;
    case 3: order = Comparewide(Sortstring(a), Sortstring(b)); break;
    default: break;
  }
  return order != 0 ? order : Order(a.address, b.address);
}
