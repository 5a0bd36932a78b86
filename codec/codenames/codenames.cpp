#include "codec/codenames/codenames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "base/text.h"
#include "codec/known/database.h"
#include "karveth/compress.h"
#include "karveth/log.h"

Codenames gCodenames[CODESLOT_COUNT];

namespace {

enum { kLinelength = 255, kTextfull = 1048574 };

void Freeslot(Codenames& slot) {
  std::free(slot.pairs);
  std::free(slot.text);
  slot = {};
}

void Appendu32(std::string& out, uint32_t value) {
  char raw[4];
  Store<uint32_t>(raw, value);
  out.append(raw, 4);
}

}  // namespace

const char* Findcodename(int slot, uint32_t code) {
  if (slot < 0 || slot >= CODESLOT_COUNT) return nullptr;
  const Codenames& table = gCodenames[slot];
  if (!table.pairs || !table.text || table.count <= 0) return nullptr;
  const Codepair* begin = table.pairs;
  const Codepair* end = begin + table.count;
  const Codepair* found = std::lower_bound(begin, end, code, [](const Codepair& pair, uint32_t key) { return pair.code < key; });
  if (found == end || found->code != code) return nullptr;
  return table.text + found->nameoffset;
}

void Discardcodenames() {
  for (Codenames& slot : gCodenames) Freeslot(slot);
}

bool Loadcodenamebytes(int slot, Byteview bytes) {
  if (slot < 0 || slot >= CODESLOT_COUNT) return false;
  Codenames& table = gCodenames[slot];
  Freeslot(table);
  Bytereader reader(bytes);
  const uint32_t count = reader.u32();
  if (!reader.ok()) return false;
  if (count == 0 || count > CODENAMES_MAXCOUNT) return true;  // the part stays empty
  auto* pairs = static_cast<Codepair*>(std::calloc(count, sizeof(Codepair)));
  if (!pairs || !Readcompressedblock(pairs, count * sizeof(Codepair), reader)) {
    std::free(pairs);
    return false;
  }
  const uint32_t length = reader.u32();
  if (!reader.ok() || length == 0 || length > CODENAMES_MAXTEXT) {
    std::free(pairs);
    return reader.ok();
  }
  auto* text = static_cast<char*>(std::calloc(length + 1, 1));
  if (!text || !Readcompressedblock(text, length, reader)) {
    std::free(pairs);
    std::free(text);
    return false;
  }
  // A name offset outside the text would lead a lookup astray, and pairs out of order would hide codes from it.
  const auto bycode = [](const Codepair& a, const Codepair& b) { return a.code < b.code; };
  if (!std::all_of(pairs, pairs + count, [&](const Codepair& pair) { return pair.nameoffset < length; }) ||
      !std::is_sorted(pairs, pairs + count, bycode)) {
    std::free(pairs);
    std::free(text);
    return false;
  }
  table = {pairs, static_cast<int32_t>(count), text};
  return true;
}

std::optional<Bytebuffer> Compilecodenametext(std::string_view source) {
  std::vector<Codepair> pairs;
  std::string names;
  int number = 0;
  std::string_view fault;
  std::string_view faultline;
  while (!source.empty() && fault.empty()) {
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = line.substr(0, kLinelength);
    ++number;
    faultline = line;
    std::string_view rest = Trimleft(line);
    if (rest.empty() || rest.front() == ';') continue;
    if (Hexvalue(rest.front()) < 0) {
      fault = "Record must begin with hex number";
      break;
    }
    uint64_t code = 0;
    while (!rest.empty() && Hexvalue(rest.front()) >= 0) {
      code = (code * 16 + Hexvalue(rest.front())) & 0xFFFFFFFF;
      rest.remove_prefix(1);
    }
    rest = Trimleft(rest);
    if (rest.empty() || rest.front() != '"') {
      fault = "Expecting name in double quotes";
      break;
    }
    rest.remove_prefix(1);
    const size_t close = rest.find('"');
    if (pairs.size() >= CODENAMES_MAXCOUNT) fault = "Too many records";
    else if (close == 0) fault = "Empty name is not allowed";
    else if (close == std::string_view::npos) fault = "Name must be enclosed in double quotes";
    else if (names.size() + close + 1 > kTextfull) fault = "Buffer full";
    if (!fault.empty()) break;
    const std::string_view name = rest.substr(0, close);
    rest = Trimleft(rest.substr(close + 1));
    if (!rest.empty() && rest.front() != ';') {
      fault = "Extra characters on line";
      break;
    }
    pairs.push_back({static_cast<uint32_t>(code), static_cast<uint32_t>(names.size())});
    names += name;
    names += '\0';
  }
  if (!fault.empty()) {
    Text head = Formatted("  Line %i: %.*s", number, static_cast<int>(fault.size()), fault.data());
    const int room = std::max(0, 252 - head.length());
    Addtolist(0, LOGHILITE_HIGHLIGHT, "%s in '%.*s'", head.c_str(), static_cast<int>(std::min<size_t>(faultline.size(), room)),
              faultline.data());
    return std::nullopt;
  }
  if (pairs.empty()) return std::nullopt;
  std::stable_sort(pairs.begin(), pairs.end(), [](const Codepair& a, const Codepair& b) { return a.code < b.code; });
  std::string out;
  Appendu32(out, static_cast<uint32_t>(pairs.size()));
  bool packed = Writecompressedblock(pairs.data(), static_cast<uint32_t>(pairs.size() * sizeof(Codepair)), out);
  Appendu32(out, static_cast<uint32_t>(names.size()));
  packed = packed && Writecompressedblock(names.data(), static_cast<uint32_t>(names.size()), out);
  if (!packed) {
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to pack string data");
    return std::nullopt;
  }
  Bytebuffer bytes(out.size());
  if (!bytes) return std::nullopt;
  std::memcpy(bytes.data(), out.data(), out.size());
  return bytes;
}
