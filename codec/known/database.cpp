#include "codec/known/database.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytereader.h"
#include "base/file.h"
#include "base/text.h"
#include "karveth/compress.h"
#include "karveth/log.h"

Knowntable gKnownfunctions;
Knowntable gKnowntypes;
int32_t gKnownloaded;
uint32_t gKnowntypesversion = 1;

namespace {

enum : int {
  kLinelength = 255,
  kWordlimit = 127,
  kFunctionnamelimit = 254,
  kTypenamelimit = 31,
  kTextlimit = 255,
  kModulelength = 8,
  kRemovedslot = 1,  // index slots 0 and 1 mark entries dropped while compiling; no entry has those offsets
  kFunctiontextstart = 4,
  kGrowthlimit = 16 * 1024 * 1024,
};

struct Initialsize {
  int32_t text;
  int32_t slots;
};
constexpr Initialsize kFunctionsize{64 * 1024, 2048};
constexpr Initialsize kTypesize{64 * 1024, 512};

struct Basetype {
  std::string_view name;
  char letter;
};
constexpr Basetype kBasetypes[] = {
    {"ASCII", 'A'},   {"BOOL", 'B'},        {"CHAR", 'C'},     {"DUMMY", 'D'},    {"FLOAT", 'F'},  {"HEX", 'H'},
    {"INT", 'I'},     {"HANDLE", 'L'},      {"FORMAT", 'M'},   {"UNICODE", 'N'},  {"WFORMAT", 'O'}, {"ADDR", 'P'},
    {"PTR", 'P'},     {"RSRC_STRING", 'R'}, {"SCAN", 'S'},     {"WSCAN", 'T'},    {"UINT", 'U'},   {"WCHAR", 'W'},
    {"CHARPTR", 'a'}, {"ERRCODE", 'e'},     {"MESSAGE", 'm'},  {"WMESSAGE", 'n'}, {"HMODULE", 'o'}, {"RECT", 'r'},
    {"UNKNOWN", 'u'}, {"HWND", 'w'},
};

struct Structelement {
  std::string_view name;
  uint8_t datatype;
  char size;
};
constexpr Structelement kStructelements[] = {
    {"BYTE", KNOWNELEMENT_BYTE, '1'},   {"WORD", KNOWNELEMENT_WORD, '2'},   {"DWORD", KNOWNELEMENT_DWORD, '4'},
    {"FLOAT", KNOWNELEMENT_FLOAT, '4'}, {"ASCII", KNOWNELEMENT_ASCII, '4'}, {"STRING", KNOWNELEMENT_ASCII, '4'},
    {"UNICODE", KNOWNELEMENT_UNICODE, '4'},
};

// What a key keyword stores after its key byte.
enum class Operands { none, text, hex, hexname, set };
struct Keyword {
  std::string_view name;
  uint8_t key;
  Operands operands;
};
constexpr Keyword kKeywords[] = {
    {"TEXT", KNOWNKEY_TEXT, Operands::text},         {"MASK", KNOWNKEY_MASK, Operands::hex},
    {"FIELD", KNOWNKEY_FIELD, Operands::hex},        {"HEX", KNOWNKEY_HEX, Operands::none},
    {"INT", KNOWNKEY_INT, Operands::none},           {"UINT", KNOWNKEY_UINT, Operands::none},
    {"IF", KNOWNKEY_IF, Operands::hexname},          {"TRYASCII", KNOWNKEY_TRYASCII, Operands::none},
    {"TRYUNICODE", KNOWNKEY_TRYUNICODE, Operands::none}, {"ELSE", KNOWNKEY_ELSE, Operands::text},
    {"ELSEHEX", KNOWNKEY_ELSEHEX, Operands::none},   {"ELSEINT", KNOWNKEY_ELSEINT, Operands::none},
    {"ELSECHAR", KNOWNKEY_ELSECHAR, Operands::none}, {"ELSEWCHAR", KNOWNKEY_ELSEWCHAR, Operands::none},
    {"BIT", KNOWNKEY_BIT, Operands::hexname},        {"BITZ", KNOWNKEY_BITZ, Operands::hexname},
    {"BITHEX", KNOWNKEY_BITHEX, Operands::hex},      {"PURGE", KNOWNKEY_PURGE, Operands::none},
    {"OTHERWISE", KNOWNKEY_OTHERWISE, Operands::none}, {"TRYORDINAL", KNOWNKEY_TRYORDINAL, Operands::none},
    {"SET", KNOWNKEY_SET, Operands::set},            {"SETDUMMY", KNOWNKEY_SETDUMMY, Operands::none},
    {"SIGFIELD", KNOWNKEY_SIGFIELD, Operands::hex},  {"CHAR", KNOWNKEY_CHAR, Operands::none},
};

// -- Tables ----------------------------------------------------------------------------------------------------------

void Freetable(Knowntable& table) {
  std::free(table.text);
  std::free(table.index);
  table = {};
}

// Room for `textbytes` more text and one more index slot, growing as the database does: a first allocation, then the
// text doubled once (while below the growth limit) and a full index doubled.
bool Makeroom(Knowntable& table, const Initialsize& initial, int32_t textbytes) {
  if (!table.text) {
    table.text = static_cast<char*>(std::calloc(initial.text, 1));
    table.index = static_cast<uint32_t*>(std::calloc(initial.slots, sizeof(uint32_t)));
    if (!table.text || !table.index) {
      Freetable(table);
      return false;
    }
    table.textcapacity = initial.text;
    table.indexcapacity = initial.slots;
  }
  if (table.textlength + textbytes > table.textcapacity && table.textcapacity < kGrowthlimit) {
    const int32_t grown = table.textcapacity * 2;
    if (auto* text = static_cast<char*>(std::realloc(table.text, grown))) {
      table.text = text;
      table.textcapacity = grown;
    }
  }
  if (table.count >= table.indexcapacity) {
    const int32_t grown = table.indexcapacity * 2;
    if (auto* index = static_cast<uint32_t*>(std::realloc(table.index, grown * sizeof(uint32_t)))) {
      table.index = index;
      table.indexcapacity = grown;
    }
  }
  return table.textlength + textbytes <= table.textcapacity && table.count < table.indexcapacity;
}

void Appendentry(Knowntable& table, std::string_view entry) {
  std::memcpy(table.text + table.textlength, entry.data(), entry.size());
  table.index[table.count++] = static_cast<uint32_t>(table.textlength);
  table.textlength += static_cast<int32_t>(entry.size());
}

std::string_view Textat(const Knowntable& table, uint32_t offset) {
  if (offset >= static_cast<uint32_t>(table.textlength)) return {};
  const char* start = table.text + offset;
  return {start, strnlen(start, table.textlength - offset)};
}

// -- Words -----------------------------------------------------------------------------------------------------------

constexpr bool Iswordcharacter(char c) { return Isletter(c) || Isdigit(c) || c == '$' || c == '@' || c == '_'; }

struct Word {
  std::string_view text;
  bool quoted = false;
  bool empty() const { return text.empty() && !quoted; }
};

class Linereader {
 public:
  explicit Linereader(std::string_view line) : line_(line) {}

  void skipblanks() {
    while (at_ < line_.size() && Isblank(line_[at_])) ++at_;
  }
  bool startswith(std::string_view prefix) const { return line_.substr(at_).starts_with(prefix); }
  bool take(char c) {
    if (at_ < line_.size() && line_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  char peek() const { return at_ < line_.size() ? line_[at_] : '\0'; }
  void skip(size_t count) { at_ = std::min(line_.size(), at_ + count); }
  std::string_view rest() const { return line_.substr(at_); }

  // A quoted string (up to the closing quote or the line end) or a run of word characters, cut at `limit`: the rest of
  // a longer word is read as the next word.
  Word word(size_t limit = kWordlimit) {
    skipblanks();
    Word result;
    if (take('"')) {
      result.quoted = true;
      const size_t close = line_.find('"', at_);
      const size_t end = close == std::string_view::npos ? line_.size() : close;
      result.text = line_.substr(at_, std::min(end - at_, limit));
      at_ += result.text.size();
      if (at_ == end && close != std::string_view::npos) ++at_;
    } else {
      size_t end = at_;
      while (end < line_.size() && end - at_ < limit && Iswordcharacter(line_[end])) ++end;
      result.text = line_.substr(at_, end - at_);
      at_ = end;
    }
    skipblanks();
    return result;
  }

  // Only blanks or a comment remain.
  bool atend() {
    skipblanks();
    return at_ >= line_.size() || line_[at_] == ';';
  }

 private:
  std::string_view line_;
  size_t at_ = 0;
};

// An optional 0x, then hexadecimal digits only; a word without digits reads as 0.
std::optional<uint32_t> Readhex(std::string_view word) {
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) word.remove_prefix(2);
  uint64_t value = 0;
  for (const char c : word) {
    if (Hexvalue(c) < 0) return std::nullopt;
    value = value * 16 + Hexvalue(c);
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<char> Baseletter(std::string_view name) {
  for (const Basetype& type : kBasetypes) {
    if (type.name == name) return type.letter;
  }
  return std::nullopt;
}

// A type word as it is stored: a base-type letter and '=', or the type name and ':'.
std::string Typeitem(std::string_view type, std::string_view name) {
  std::string item;
  if (const std::optional<char> letter = Baseletter(type)) {
    item += *letter;
    item += '=';
  } else {
    item += type;
    item += ':';
  }
  item += name;
  return item;
}

// -- The compiler ----------------------------------------------------------------------------------------------------

enum class Block { outside, function, type };

class Compiler {
 public:
  // The message of the first error, or empty.
  std::string_view compileline(std::string_view line) {
    Linereader reader(line);
    reader.skipblanks();
    if (reader.startswith("...")) return ellipsis(reader);
    const Word first = reader.word();
    if (first.empty()) return reader.atend() ? "" : "Syntax error";
    if (!first.quoted) {
      const std::string_view keyword = first.text;
      if (Equalnocase(keyword, "INFO")) {
        if (block_ != Block::outside) return "END expected";
        const std::string_view rest = reader.rest();
        Addtolist(0, LOGHILITE_GREY, "  Info: %.*s", static_cast<int>(std::min<size_t>(rest.size(), 244)),
                  rest.data());
        return "";
      }
      if (Equalnocase(keyword, "EXPORT")) return "";
      if (Equalnocase(keyword, "FUNCTION")) return beginfunction(reader, KNOWN_FUNCTION);
      if (Equalnocase(keyword, "STDFUNC")) return beginfunction(reader, KNOWN_STDFUNC);
      if (Equalnocase(keyword, "STRUCT")) return beginfunction(reader, KNOWN_STRUCT);
      if (Equalnocase(keyword, "TYPE")) return begintype(reader);
      if (Equalnocase(keyword, "END") && block_ != Block::outside) return end();
    }
    switch (block_) {
      case Block::outside: return "FUNCTION or TYPE expected";
      case Block::type: return typekey(first, reader);
      case Block::function: return kind_ == KNOWN_STRUCT ? element(first, reader) : argument(first, reader);
    }
    return "";
  }

  bool inblock() const { return block_ != Block::outside; }

 private:
  std::string_view ellipsis(Linereader& reader) {
    if (block_ != Block::function || kind_ != KNOWN_FUNCTION) return "Ellipsys is allowed only in FUNCTION";
    reader.skip(3);
    if (!reader.atend()) return "Extra characters on line";
    return additem("...");
  }

  std::string_view beginfunction(Linereader& reader, uint8_t kind) {
    if (block_ != Block::outside) return "END expected";
    reader.skipblanks();
    const bool plus = reader.take('+');
    Word name = reader.word(kFunctionnamelimit);
    if (name.text.empty()) return "Syntax error";
    module_.clear();
    if (reader.take('.')) {
      if (plus) return "Can't apply optional underscore to module name";
      module_ = name.text.substr(0, kModulelength);
      for (char& c : module_) c = Toupper(c);
      reader.skipblanks();
      const bool plusname = reader.take('+');
      name = reader.word(kFunctionnamelimit);
      if (name.text.empty()) return "Syntax error";
      name_ = plusname ? "+" : "";
    } else {
      name_ = plus ? "+" : "";
    }
    name_ += name.text;
    kind_ = kind;
    items_.clear();
    itemcount_ = 0;
    block_ = Block::function;
    return "";
  }

  std::string_view begintype(Linereader& reader) {
    if (block_ != Block::outside) return "END expected";
    const Word name = reader.word(kTypenamelimit);
    if (name.text.empty()) return "Wrong typename";
    name_ = name.text;
    for (char& c : name_) c = Toupper(c);
    keys_.clear();
    lastkeywasif_ = false;
    block_ = Block::type;
    return "";
  }

  std::string_view additem(std::string_view item) {
    const size_t added = item.size() + (items_.empty() ? 0 : 1);
    if (itemcount_ >= KNOWN_MAXARGUMENTS || items_.size() + added > KNOWN_MAXARGTEXT) return "Too many arguments";
    if (!items_.empty()) items_ += ',';
    items_ += item;
    ++itemcount_;
    return "";
  }

  std::string_view argument(const Word& name, Linereader& reader) {
    const Word type = reader.word();
    if (name.text.empty() || type.text.empty()) return "Name or type of argument missed";
    if (!reader.atend()) return "Extra characters on line";
    return additem(Typeitem(type.text, name.text));
  }

  std::string_view element(const Word& elementtype, Linereader& reader) {
    const Structelement* found = nullptr;
    for (const Structelement& candidate : kStructelements) {
      if (candidate.name == elementtype.text) found = &candidate;
    }
    if (!found || elementtype.quoted) return "Unknown type of structure element";
    char size = found->size;
    if (reader.take(':')) {
      const char digit = reader.peek();
      if (Hexvalue(digit) < 0) return "Size of structure element missed";
      reader.skip(1);
      if (digit == '0' || Iswordcharacter(reader.peek())) return "Invalid size of structure element";
      size = Toupper(digit);
    }
    const Word name = reader.word();
    if (name.empty()) return "Syntax error";
    const Word type = reader.word();
    if (type.text.empty()) return "Name or type of argument missed";
    if (!reader.atend()) return "Extra characters on line";
    std::string item;
    item += static_cast<char>(KNOWN_KINDBASE + found->datatype);
    item += size;
    item += '@';
    item += Typeitem(type.text, name.text);
    return additem(item);
  }

  std::string_view typekey(const Word& keyword, Linereader& reader) {
    const Keyword* found = nullptr;
    for (const Keyword& candidate : kKeywords) {
      if (Equalnocase(candidate.name, keyword.text)) found = &candidate;
    }
    if (!found) return "Unknown keyword";
    std::string key(1, static_cast<char>(found->key));
    switch (found->operands) {
      case Operands::none:
        if (found->key == KNOWNKEY_SETDUMMY && !lastkeywasif_) return "SETDUMMY is allowed only immediately after IF";
        break;
      case Operands::text: {
        const Word text = reader.word(kTextlimit);
        if (found->key == KNOWNKEY_TEXT && text.text.empty()) return "";
        key += text.text;
        key += '\0';
        break;
      }
      case Operands::hex:
      case Operands::hexname: {
        const std::optional<uint32_t> value = Readhex(reader.word(kTextlimit).text);
        if (!value) return "Valid hex number expected";
        char raw[4];
        Store<uint32_t>(raw, *value);
        key.append(raw, sizeof raw);
        if (found->operands == Operands::hexname) {
          key += reader.word(kTextlimit).text;
          key += '\0';
        }
        break;
      }
      case Operands::set: {
        if (!lastkeywasif_) return "SETx is allowed only immediately after IF";
        const Word substitution = reader.word();
        if (substitution.text.empty()) return "Name of substitution missed";
        const Word name = reader.word();
        const Word type = reader.word();
        if (type.text.empty()) return "Type of argument missed";
        key += substitution.text;
        key += '@';
        key += Typeitem(type.text, name.text);
        key += '\0';
        break;
      }
    }
    if (found->key != KNOWNKEY_SET && found->key != KNOWNKEY_SETDUMMY) lastkeywasif_ = found->key == KNOWNKEY_IF;
    if (keys_.size() + key.size() + 1 > KNOWN_MAXKEYTEXT) return "Too many keys";
    keys_ += key;
    return "";
  }

  std::string_view end() {
    const Block closed = block_;
    block_ = Block::outside;
    if (closed == Block::function) {
      std::string entry = name_;
      entry += '\0';
      entry += module_;
      entry += '\0';
      entry += static_cast<char>(kind_);
      entry += items_;
      entry += '\0';
      if (!Makeroom(gKnownfunctions, kFunctionsize, static_cast<int32_t>(entry.size()))) return "Function table full";
      if (gKnownfunctions.textlength == 0) gKnownfunctions.textlength = kFunctiontextstart;
      if (!Makeroom(gKnownfunctions, kFunctionsize, static_cast<int32_t>(entry.size()))) return "Function table full";
      Appendentry(gKnownfunctions, entry);
    } else {
      std::string entry = name_;
      entry += '\0';
      entry += keys_;
      entry += '\0';
      if (!Makeroom(gKnowntypes, kTypesize, static_cast<int32_t>(entry.size()))) return "Argument table full";
      Appendentry(gKnowntypes, entry);
    }
    return "";
  }

  Block block_ = Block::outside;
  uint8_t kind_ = KNOWN_FUNCTION;
  std::string name_;
  std::string module_;
  std::string items_;
  int itemcount_ = 0;
  std::string keys_;
  bool lastkeywasif_ = false;
};

// -- After compiling -------------------------------------------------------------------------------------------------

bool Functionbefore(uint32_t left, uint32_t right) {
  const Knownentry a = Readknownentry(left);
  const Knownentry b = Readknownentry(right);
  if (const int order = a.name.compare(b.name)) return order < 0;
  if (const int order = a.module.compare(b.module)) return order < 0;
  return left > right;
}

bool Typebefore(uint32_t left, uint32_t right) {
  if (const int order = Comparenocase(Textat(gKnowntypes, left), Textat(gKnowntypes, right))) return order < 0;
  return left > right;
}

// The new entries are sorted and merged into the sorted ones.
template <typename Before>
void Sortindex(Knowntable& table, int32_t sortedcount, Before before) {
  uint32_t* index = table.index;
  if (!index) return;
  std::sort(index + sortedcount, index + table.count, before);
  std::inplace_merge(index, index + sortedcount, index + table.count, before);
}

// The kind and the argument types, without the argument names.
std::string Signature(const Knownentry& entry) {
  std::string signature(1, static_cast<char>(entry.kind));
  bool inname = false;
  for (const char c : entry.arguments) {
    if (c == ',') inname = false;
    if (inname) continue;
    signature += c;
    if (c == ':' || c == '=') inname = true;
  }
  return signature;
}

std::string Shownname(const Knownentry& entry) {
  if (entry.module.empty()) return std::string(entry.name.substr(0, 228));
  Text shown = Formatted("%.*s.%.*s", static_cast<int>(std::min<size_t>(entry.module.size(), 24)), entry.module.data(),
                         static_cast<int>(std::min<size_t>(entry.name.size(), 230)), entry.name.data());
  return std::string(shown.view().substr(0, 228));
}

// Equal definitions keep the earliest; different definitions of one name and module drop them all.
void Dropduplicates() {
  Knowntable& table = gKnownfunctions;
  int32_t first = 0;
  while (first < table.count) {
    const Knownentry head = Readknownentry(table.index[first]);
    int32_t last = first + 1;
    while (last < table.count) {
      const Knownentry next = Readknownentry(table.index[last]);
      if (next.name != head.name || next.module != head.module) break;
      ++last;
    }
    if (last - first > 1) {
      bool equal = true;
      const std::string signature = Signature(head);
      for (int32_t at = first + 1; at < last; ++at) equal = equal && Signature(Readknownentry(table.index[at])) == signature;
      const std::string shown = Shownname(head);
      if (equal) {
        Addtolist(0, LOGHILITE_GREY, "  Duplicated function: '%s'", shown.c_str());
        // The index holds later definitions first: the last slot of the run is the earliest definition.
        for (int32_t at = first; at < last - 1; ++at) table.index[at] = kRemovedslot;
      } else {
        Addtolist(0, LOGHILITE_GREY, "  Ambiguous function:  '%s'", shown.c_str());
        for (int32_t at = first; at < last; ++at) table.index[at] = kRemovedslot;
      }
    }
    first = last;
  }
  const auto end = std::remove_if(table.index, table.index + table.count, [](uint32_t slot) { return slot <= kRemovedslot; });
  table.count = static_cast<int32_t>(end - table.index);
}

void Reportredefinedtypes(int32_t oldcount) {
  if (gKnowntypes.count == oldcount) return;
  for (int32_t at = 1; at < gKnowntypes.count; ++at) {
    const std::string_view name = Textat(gKnowntypes, gKnowntypes.index[at]);
    if (Equalnocase(name, Textat(gKnowntypes, gKnowntypes.index[at - 1]))) {
      Addtolist(0, LOGHILITE_GREY, "  Redefined type: '%.*s'", static_cast<int>(name.size()), name.data());
    }
  }
}

void Logerror(int line, std::string_view message, std::string_view text) {
  Text head = Formatted("  Line %i: %.*s in", line, static_cast<int>(message.size()), message.data());
  const int room = std::max(0, 252 - head.length() - 3);
  Addtolist(0, LOGHILITE_HIGHLIGHT, "%s '%.*s'", head.c_str(),
            static_cast<int>(std::min<size_t>(text.size(), room)), text.data());
}

class Textlines : public Descriptionlines {
 public:
  explicit Textlines(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next() override {
    if (done_) return std::nullopt;
    const size_t end = text_.find('\n');
    std::string_view line = text_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
      if (line.empty()) return std::nullopt;
    } else {
      text_.remove_prefix(end + 1);
    }
    // A line ends at a NUL, as a line read from a file does: a NUL inside a name or text would end it in the
    // table too, and what follows would be read as the entry's next field.
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line.substr(0, kLinelength);
  }

 private:
  std::string_view text_;
  bool done_ = false;
};

// Lines of a file as a line reader of 256 characters gives them: a longer line is split.
class Filelines : public Descriptionlines {
 public:
  explicit Filelines(const char* path) : file_(path, "rt") {}
  bool ok() const { return static_cast<bool>(file_); }
  std::optional<std::string_view> next() override {
    if (!file_ || !std::fgets(line_, sizeof line_, file_.get())) return std::nullopt;
    size_t length = std::strlen(line_);
    while (length > 0 && (line_[length - 1] == '\n' || line_[length - 1] == '\r')) --length;
    return std::string_view(line_, length);
  }

 private:
  File file_;
  char line_[kLinelength + 1];
};

bool Loadtable(Bytereader& reader, Knowntable& table, int32_t spareslots, int32_t sparetext) {
  const uint32_t count = reader.u32();
  if (!reader.ok() || count > INT32_MAX / 8) return false;
  table.indexcapacity = static_cast<int32_t>(count) + spareslots;
  table.index = static_cast<uint32_t*>(std::calloc(table.indexcapacity, sizeof(uint32_t)));
  if (!table.index || !Readcompressedblock(table.index, count * 4, reader)) return false;
  table.count = static_cast<int32_t>(count);
  const uint32_t length = reader.u32();
  if (!reader.ok() || length > INT32_MAX / 2) return false;
  table.textcapacity = static_cast<int32_t>(length) + sparetext;
  table.text = static_cast<char*>(std::calloc(table.textcapacity, 1));
  if (!table.text || !Readcompressedblock(table.text, length, reader)) return false;
  table.textlength = static_cast<int32_t>(length);
  // Every offset must lead to an entry inside the text.
  return std::all_of(table.index, table.index + table.count,
                     [&](uint32_t offset) { return offset < length; });
}

void Appendcount(std::string& out, uint32_t value) {
  char raw[4];
  Store<uint32_t>(raw, value);
  out.append(raw, 4);
}

}  // namespace

bool Writecompressedblock(const void* data, uint32_t size, std::string& out) {
  Bytebuffer packed(COMPRESS_BOUND(static_cast<uint64_t>(size)) + 4096);
  const unsigned long packedsize = packed && size ? Compress(data, size, packed.data(), packed.size()) : 0;
  if (packedsize == 0) return false;
  char raw[4];
  Store<uint32_t>(raw, static_cast<uint32_t>(packedsize));
  out.append(raw, 4);
  out.append(reinterpret_cast<const char*>(packed.data()), packedsize);
  return true;
}

bool Readcompressedblock(void* destination, uint32_t size, Bytereader& reader) {
  const uint32_t packedsize = reader.u32();
  const Byteview packed = reader.bytes(packedsize);
  if (!reader.ok()) return false;
  if (!destination || size == 0) return true;
  return Decompress(packed.data(), packed.size(), destination, size) == size;
}

Knownentry Readknownentry(uint32_t offset) {
  Knownentry entry;
  entry.name = Textat(gKnownfunctions, offset);
  const uint32_t moduleat = offset + static_cast<uint32_t>(entry.name.size()) + 1;
  entry.module = Textat(gKnownfunctions, moduleat);
  const uint32_t kindat = moduleat + static_cast<uint32_t>(entry.module.size()) + 1;
  if (kindat < static_cast<uint32_t>(gKnownfunctions.textlength)) {
    entry.kind = static_cast<uint8_t>(gKnownfunctions.text[kindat]);
    entry.arguments = Textat(gKnownfunctions, kindat + 1);
  }
  return entry;
}

bool Compiledescriptions(Descriptionlines& lines) {
  const int32_t oldfunctions = gKnownfunctions.count;
  const int32_t oldtypes = gKnowntypes.count;
  Compiler compiler;
  int number = 0;
  std::string last;
  std::string_view error;
  while (const std::optional<std::string_view> line = lines.next()) {
    ++number;
    last.assign(*line);
    error = compiler.compileline(last);
    if (!error.empty()) break;
  }
  if (error.empty() && compiler.inblock()) error = "END expected";
  if (!error.empty()) Logerror(number, error, last);
  Sortindex(gKnownfunctions, oldfunctions, Functionbefore);
  Dropduplicates();
  Sortindex(gKnowntypes, oldtypes, Typebefore);
  Reportredefinedtypes(oldtypes);
  ++gKnowntypesversion;
  gKnownloaded = 1;
  return error.empty();
}

bool Compiledescriptiontext(std::string_view text) {
  Textlines lines(text);
  return Compiledescriptions(lines);
}

bool Compiledescriptionfile(const char* path) {
  Filelines lines(path);
  if (!lines.ok()) return false;
  return Compiledescriptions(lines);
}

int Discardknowndata() {
  Freetable(gKnownfunctions);
  Freetable(gKnowntypes);
  gKnownloaded = 0;
  ++gKnowntypesversion;
  return 0;
}

std::optional<Bytebuffer> Packknowntables() {
  std::string out;
  bool failed = false;
  for (const Knowntable* table : {&gKnownfunctions, &gKnowntypes}) {
    Appendcount(out, static_cast<uint32_t>(table->count));
    failed = !Writecompressedblock(table->index, static_cast<uint32_t>(table->count) * 4, out) || failed;
    Appendcount(out, static_cast<uint32_t>(table->textlength));
    failed = !Writecompressedblock(table->text, static_cast<uint32_t>(table->textlength), out) || failed;
  }
  if (failed) return std::nullopt;
  Bytebuffer bytes(out.size());
  if (!bytes) return std::nullopt;
  std::memcpy(bytes.data(), out.data(), out.size());
  return bytes;
}

bool Writeknownfile(const char* path) {
  const std::optional<Bytebuffer> packed = Packknowntables();
  if (!packed) {
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to pack function descriptions");
    return false;
  }
  if (!Writewholefile(path, packed->span())) {
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to create output file '%s'", path);
    return false;
  }
  return true;
}

bool Loadknownbytes(Byteview bytes) {
  Discardknowndata();
  Bytereader reader(bytes);
  constexpr int32_t kSparefunctionslots = 512, kSparefunctiontext = 32 * 1024;
  constexpr int32_t kSparetypeslots = 128, kSparetypetext = 16 * 1024;
  if (!Loadtable(reader, gKnownfunctions, kSparefunctionslots, kSparefunctiontext) ||
      !Loadtable(reader, gKnowntypes, kSparetypeslots, kSparetypetext)) {
    Discardknowndata();
    return false;
  }
  ++gKnowntypesversion;
  gKnownloaded = 1;
  return true;
}
