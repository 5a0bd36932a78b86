// The structure-script interpreter and the PE-header decoder built on it.
#include "views/structures/structure.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "codec/disasm/options.h"
#include "codec/known/known.h"
#include "karveth/expression.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/texthelpers.h"

// Section headers follow the optional header, whose size the COFF header gives; that holds for any number of data
// directories.
const char kPeheaderscript[] =
    "ASSERT WORD[%A]==5A4D\n"
    "AT %A,28,STRUCT DOSheader\n"
    "AT %A+3C,4,DWORD Offset to PE signature\n"
    "LET %A=%A+[%A+3C]\n"
    "AT %A,4,ASCII PE signature (PE)\n"
    "ASSERT [%A]==4550\n"
    "AT %A+4,14,STRUCT COFFheader\n"
    "ASSERT WORD[%A+18]==010B\n"
    "AT %A+18,1C,STRUCT COFFoptstdheader\n"
    "AT %A+34,44,STRUCT COFFspecificheader\n"
    "AT %A+78,DWORD[%A+74]*8,STRUCT COFFdirectory\n"
    "REP WORD[%A+6],%A+18+WORD[%A+14]+%B*28,28,STRUCT COFFsection\n"
    "END\n";

namespace {

constexpr uint32_t kLargestitem = 1024;
constexpr size_t kFieldlimit = 255;
constexpr size_t kHexbytes = 32;
constexpr size_t kListlimit = 248;
constexpr uint8_t kElementseparator = 0x40;
constexpr uint8_t kStructkind = KNOWN_STRUCT & 0x3F;

// ---- Parsing, once per script ------------------------------------------------------------------------------------

enum class Statementkind { end, assertion, let, item, repeat, brokenrepeat, broken };

// A linear address "prefix+%B*stride", whose repetitions can be found without evaluating each.
struct Linearaddress {
  std::string base;
  uint32_t stride = 0;
};

struct Statement {
  Statementkind kind = Statementkind::broken;
  std::string expression;  // of ASSERT and LET, or the count of REP
  std::string address;
  std::string size;
  std::string type;
  std::string comment;
  std::optional<Linearaddress> linear;  // of REP lines whose size does not depend on %B
};

bool Consume(std::string_view& text, std::string_view keyword) {
  if (!Startswithnocase(text, keyword)) return false;
  text.remove_prefix(keyword.size());
  return true;
}

// The text up to the next comma; nullopt when the line ends first. Cut to the field limit.
std::optional<std::string> Field(std::string_view& text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string field(text.substr(0, std::min(comma, kFieldlimit)));
  text.remove_prefix(comma + 1);
  return field;
}

bool Dependsonb(std::string_view text) { return Findnocase(text, "%B") != std::string_view::npos; }

// True when every operator of the text outside brackets binds at least as tightly as '+', so that text + term is
// (text) + (term).
bool Additiveonly(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if (c == '[' || c == '(') ++depth;
    else if (c == ']' || c == ')') --depth;
    else if (depth == 0 && std::string_view("=<>&|^!?~,").find(c) != std::string_view::npos) return false;
  }
  return depth == 0;
}

std::optional<Linearaddress> Linearform(std::string_view address) {
  const size_t at = Findnocase(address, "+%B*");
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  const std::string_view prefix = address.substr(0, at);
  const std::string_view stride = address.substr(at + 4);
  if (stride.empty() || stride.size() > 8 || Dependsonb(prefix) || !Additiveonly(prefix)) return std::nullopt;
  uint32_t value = 0;
  for (const char c : stride) {
    if (Hexvalue(c) < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(Hexvalue(c));
  }
  if (value == 0) return std::nullopt;
  return Linearaddress{std::string(prefix), value};
}

bool Istypechar(char c) { return Isletter(c) || Isdigit(c) || c == '_'; }

// The fields of an AT line, or of a REP line after its count.
void Parseitem(Statement& statement, std::string_view text) {
  std::optional<std::string> address = Field(text);
  std::optional<std::string> size = address ? Field(text) : std::nullopt;
  if (!address || !size) return;
  statement.address = std::move(*address);
  statement.size = std::move(*size);
  text = Trimleft(text);
  size_t typelength = 0;
  while (typelength < text.size() && typelength < kFieldlimit && Istypechar(text[typelength])) ++typelength;
  statement.type = std::string(text.substr(0, typelength));
  text = Trimleft(text.substr(typelength));
  statement.comment = std::string(text.substr(0, std::min(text.find(';'), kFieldlimit)));
}

Statement Parseline(std::string_view line) {
  Statement statement;
  std::string_view text = Trimleft(line);
  if (Consume(text, "END")) {
    statement.kind = Statementkind::end;
  } else if (Consume(text, "ASSERT ")) {
    statement.kind = Statementkind::assertion;
    statement.expression = std::string(text);
  } else if (Consume(text, "LET %A=")) {
    statement.kind = Statementkind::let;
    statement.expression = std::string(text);
  } else if (Consume(text, "AT ")) {
    Parseitem(statement, text);
    if (!statement.address.empty() || !statement.size.empty()) statement.kind = Statementkind::item;
  } else if (Consume(text, "REP ")) {
    std::optional<std::string> count = Field(text);
    if (!count) {
      statement.kind = Statementkind::brokenrepeat;
      return statement;
    }
    // A REP line whose item is broken still has its count evaluated, which may end decoding.
    statement.kind = Statementkind::repeat;
    statement.expression = std::move(*count);
    Parseitem(statement, text);
    if (!statement.address.empty() && !Dependsonb(statement.size)) statement.linear = Linearform(statement.address);
  }
  return statement;
}

std::vector<Statement> Parsescript(std::string_view script) {
  std::vector<Statement> statements;
  while (!script.empty()) {
    const size_t end = script.find('\n');
    statements.push_back(Parseline(script.substr(0, end)));
    if (end == std::string_view::npos) break;
    script.remove_prefix(end + 1);
  }
  return statements;
}

// The parsed form of the script last used; the built-in one is parsed once for the whole run.
const std::vector<Statement>& Parsed(const char* script) {
  static std::string text;
  static std::vector<Statement> statements;
  static bool parsed = false;
  if (!parsed || text != script) {
    text = script;
    statements = Parsescript(text);
    parsed = true;
  }
  return statements;
}

// ---- Evaluation --------------------------------------------------------------------------------------------------

struct Block {
  const uint8_t* copy;
  uint32_t base;
  uint32_t size;

  bool contains(uint32_t address) const { return address >= base && address - base < size; }
  uint32_t end() const { return base + size; }
};

std::optional<uint32_t> Evaluate(const std::string& text, uint32_t a, uint32_t b, const Block& block) {
  if (text.empty()) return std::nullopt;
  Exprresult result{};
  const int consumed = Evaluateexpression(&result, text.c_str(), a, b, block.copy, block.base,
                                          block.copy ? block.size : 0, 0, 1);
  if (result.kind == EXPR_NONE || result.datatype != EXPRTYPE_UNSIGNED) return std::nullopt;
  if (consumed < static_cast<int>(Trimright(text).size())) return std::nullopt;
  uint32_t value = 0;
  std::memcpy(&value, result.value, sizeof(value));
  return value;
}

// ---- Output ------------------------------------------------------------------------------------------------------

struct Names {
  const char* dd;
  const char* dw;
  const char* db;
};

Names Mnemonics() {
  if (gDisasmsyntax == SYNTAX_HLA) return {"dword", "word", "byte"};
  return {"DD", "DW", "DB"};
}

uint32_t Dwordof(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), 4));
  return value;
}

void Hexdump(Disasmresult& result, std::span<const uint8_t> bytes, bool spaced) {
  Textbuilder dump(Textspan(result.dump));
  for (size_t i = 0; i < std::min(bytes.size(), kHexbytes); ++i) dump.addf(spaced ? "%02X " : "%02X", bytes[i]);
  if (bytes.size() > kHexbytes) dump.add("...");
}

void Asciitext(Disasmresult& result, std::span<const uint8_t> bytes) {
  Textbuilder text(Textspan(result.text));
  text.add("ASCII ");
  const int written = Stringtotext(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                   text.tail().data(), static_cast<int>(text.tail().size()));
  text.advance(static_cast<size_t>(std::max(written, 0)));
  Hexdump(result, bytes, true);
}

void Valuetext(Disasmresult& result, std::span<const uint8_t> bytes, int kind) {
  const Names names = Mnemonics();
  const std::span<char> text = Textspan(result.text);
  if (bytes.size() == 1) {
    Formattext(text, "%s %02X", names.db, bytes[0]);
  } else if (bytes.size() == 2) {
    Formattext(text, "%s %04X", names.dw, Dwordof(bytes));
  } else if (bytes.size() == 4 && kind == KNOWNELEMENT_DWORD) {
    Formattext(text, "%s %08X", names.dd, Dwordof(bytes));
  } else {
    Textbuilder list(text);
    list.addf("%s %02X", names.db, bytes[0]);
    for (size_t i = 1; i < bytes.size() && list.view().size() < kListlimit; ++i) list.addf(",%02X", bytes[i]);
  }
}

// ---- Items -------------------------------------------------------------------------------------------------------

struct Query {
  Block block;
  uint32_t address;
  Disasmresult* result;
  bool texts;
  uint8_t* bytes;  // room for the largest item
};

// What an item line leads to.
enum class Outcome { decoded, skipped };

struct Element {
  uint32_t offset;
  uint32_t size;
  int kind;
  std::string argument;  // the argument description for Decodeknownargument
};

// The element of a structure description that holds `offset`, walking from offset 0; nullopt when the walk ends
// first (end of the description, a malformed element, or one reaching past `itemsize`).
std::optional<Element> Findelement(const char* description, uint32_t offset, uint32_t itemsize) {
  std::string_view elements(description + 1);  // behind the kind byte
  uint32_t at = 0;
  while (!elements.empty()) {
    const size_t comma = elements.find(',');
    const std::string_view element = elements.substr(0, comma);
    if (element.size() < 3 || Hexvalue(element[1]) < 0 || static_cast<uint8_t>(element[2]) != kElementseparator)
      return std::nullopt;
    const auto size = static_cast<uint32_t>(Hexvalue(element[1]));
    if (uint64_t{at} + size > itemsize) return std::nullopt;
    if (offset >= at && offset < at + size)
      return Element{at, size, static_cast<uint8_t>(element[0]) & 0x1F, std::string(element.substr(3))};
    at += size;
    if (comma == std::string_view::npos) break;
    elements.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

bool Fetch(const Query& q, uint32_t start, std::span<uint8_t> bytes) {
  if (q.block.copy && q.block.contains(start) && bytes.size() <= q.block.end() - start) {
    std::memcpy(bytes.data(), q.block.copy + (start - q.block.base), bytes.size());
    return true;
  }
  if (q.block.copy) return false;
  return Readmemory(bytes.data(), start, static_cast<uint32_t>(bytes.size()), MEMMODE_USER | MEMMODE_SILENT) ==
         bytes.size();
}

// Fills the result for a decoded item [start, start + size) of data kind `kind`; the texts only with q.texts.
struct Decoded {
  uint32_t start;
  uint32_t size;
  int kind;
  uint32_t offset = 0;  // of the decoded part in the item's bytes
};

std::optional<Decoded> Decodestruct(const Query& q, const Statement& line, uint32_t start, uint32_t size,
                                    std::span<const uint8_t> itembytes) {
  char name[TEXTLEN];
  Copytext(name, line.comment);
  const char* description = Findknownfunction(0, FINDKNOWN_STRUCT, 0, name);
  if (!description || (static_cast<uint8_t>(description[0]) & 0x3F) != kStructkind) return std::nullopt;
  const std::optional<Element> element = Findelement(description, q.address - start, size);
  if (!element) return std::nullopt;
  const uint32_t elementstart = start + element->offset;
  q.result->address = elementstart;
  if (elementstart != q.address) return std::nullopt;
  if (q.texts) {
    const std::span<const uint8_t> bytes = itembytes.subspan(element->offset, element->size);
    if (element->kind == KNOWNELEMENT_BYTE && bytes.size() > 1) {
      Asciitext(*q.result, bytes);
    } else if (!bytes.empty()) {
      Valuetext(*q.result, bytes, element->kind);
    }
    Decodeknownargument(0, element->argument.c_str(), Dwordof(bytes), 1, q.result->comment, nullptr, nullptr);
  }
  return Decoded{elementstart, element->size, element->kind, element->offset};
}

std::optional<Decoded> Decodeknowntype(const Query& q, const Statement& line, uint32_t start, uint32_t size,
                                       std::span<const uint8_t> bytes) {
  if (start != q.address || size > 4 || size == 0 || !Findknowntype(line.type.c_str())) return std::nullopt;
  if (q.texts) {
    const std::string description = line.type + ":" + line.comment;
    Decodeknownargument(0, description.c_str(), Dwordof(bytes), 1, q.result->comment, nullptr, nullptr);
    Valuetext(*q.result, bytes, size == 4 ? KNOWNELEMENT_DWORD : KNOWNELEMENT_BYTE);
  }
  return Decoded{start, size, KNOWNELEMENT_DWORD};
}

std::optional<Decoded> Decodeitem(const Query& q, const Statement& line, uint32_t start, uint32_t size,
                                  std::span<const uint8_t> bytes) {
  const Names names = Mnemonics();
  const std::string_view type = line.type;
  const bool atstart = start == q.address;
  struct Fixed {
    std::string_view name;
    uint32_t size;
    const char* format;
    const char* mnemonic;
  };
  const Fixed fixed[] = {{"DWORD", 4, "%s %08X", names.dd}, {"WORD", 2, "%s %04X", names.dw},
                         {"BYTE", 1, "%s %02X", names.db}};
  for (const Fixed& f : fixed) {
    if (!Equalnocase(type, f.name)) continue;
    if (!atstart || size != f.size) return std::nullopt;
    if (q.texts) Formattext(Textspan(q.result->text), f.format, f.mnemonic, Dwordof(bytes));
    return Decoded{start, size, static_cast<int>(f.size)};
  }
  if (Equalnocase(type, "ASCII")) {
    if (!atstart) return std::nullopt;
    if (q.texts) Asciitext(*q.result, bytes);
    return Decoded{start, size, 0};
  }
  if (Equalnocase(type, "STRUCT")) return Decodestruct(q, line, start, size, bytes);
  return Decodeknowntype(q, line, start, size, bytes);
}

// One repetition's item, if it covers the queried address: its outcome, or nullopt when it does not cover it (or
// cannot be evaluated, which skips the line as well).
std::optional<std::optional<Decoded>> Tryitem(const Query& q, const Statement& line, uint32_t a, uint32_t b,
                                             bool& skipline) {
  const std::optional<uint32_t> start = Evaluate(line.address, a, b, q.block);
  if (!start) {
    skipline = true;
    return std::nullopt;
  }
  if (!q.block.contains(*start) || *start > q.address) return std::nullopt;
  const std::optional<uint32_t> wanted = Evaluate(line.size, a, b, q.block);
  if (!wanted) {
    skipline = true;
    return std::nullopt;
  }
  const uint32_t size = std::min({*wanted, q.block.end() - *start, kLargestitem});
  if (uint64_t{*start} + size <= q.address) return std::nullopt;
  // The item covers the address; whatever follows, the line ends here.
  skipline = true;
  uint8_t* bytes = q.bytes;
  if (q.texts) {
    if (!Fetch(q, *start, {bytes, size})) return std::optional<Decoded>{};
    q.result->dump[0] = '\0';
    q.result->comment[0] = '\0';
    q.result->text[0] = '\0';
  } else {
    std::memset(bytes, 0, size);
  }
  q.result->address = *start;
  return Decodeitem(q, line, *start, size, {bytes, size});
}

// The repetition of a linear REP line that could cover the address, or nullopt when none can.
std::optional<uint32_t> Linearrepetition(const Query& q, const Statement& line, uint32_t a, uint32_t count) {
  const std::optional<uint32_t> first = Evaluate(line.linear->base, a, 0, q.block);
  const std::optional<uint32_t> wanted = Evaluate(line.size, a, 0, q.block);
  if (!first || !wanted) return 0;  // evaluated in order, so the first repetition meets the error
  const int64_t stride = line.linear->stride;
  const int64_t size = std::min(*wanted, kLargestitem);
  const int64_t last = *first + (int64_t{count} - 1) * stride;
  if (last > 0xFFFFFFFF) return std::nullopt;  // wraps: not linear in 32 bits
  // The first repetition whose item ends above the address and starts inside the block.
  const int64_t lowest = std::max<int64_t>(int64_t{q.address} - size + 1, q.block.base) - *first;
  const int64_t b = lowest <= 0 ? 0 : (lowest + stride - 1) / stride;
  if (b >= count || *first + b * stride > q.address) return UINT32_MAX;
  return static_cast<uint32_t>(b);
}

enum class Flow { next, end, decoded };

Flow Runitemline(const Query& q, const Statement& line, uint32_t a, uint32_t count, std::optional<Decoded>& decoded) {
  if (line.address.empty() && line.size.empty()) return Flow::next;
  bool skipline = false;
  auto tryone = [&](uint32_t b) {
    std::optional<std::optional<Decoded>> outcome = Tryitem(q, line, a, b, skipline);
    if (outcome && *outcome) decoded = **outcome;
  };
  if (line.kind == Statementkind::repeat && line.linear && count > 1) {
    if (const std::optional<uint32_t> b = Linearrepetition(q, line, a, count)) {
      if (*b != UINT32_MAX) tryone(*b);
      return decoded ? Flow::decoded : Flow::next;
    }
  }
  for (uint32_t b = 0; b < count && !skipline; ++b) tryone(b);
  return decoded ? Flow::decoded : Flow::next;
}

void Finishdecoded(const Query& q, const Statement& line, const Decoded& decoded, std::span<const uint8_t> bytes) {
  q.result->address = decoded.start;
  q.result->commandtype = decoded.kind;
  if (!q.texts) return;
  if (!q.result->comment[0] && !Equalnocase(line.type, "STRUCT")) Copytext(Textspan(q.result->comment), line.comment);
  if (!q.result->dump[0]) Hexdump(*q.result, bytes, false);
}

int Singlebyte(const Query& q) {
  Disasmresult& result = *q.result;
  result.comment[0] = '\0';
  if (!q.block.contains(q.address)) {
    result.dump[0] = result.text[0] = '\0';
    result.commandtype = 0;
    return 0;
  }
  result.commandtype = KNOWNELEMENT_BYTE;
  if (!q.texts) return 1;
  uint8_t byte = 0;
  if (!Fetch(q, q.address, {&byte, 1})) {
    Copytext(Textspan(result.dump), "??");
    Copytext(Textspan(result.text), "???");
    result.commandtype = 0;
    return 1;
  }
  Formattext(Textspan(result.dump), "%02X", byte);
  Formattext(Textspan(result.text), "%s %02X", Mnemonics().db, byte);
  return 1;
}

}  // namespace

int Decodestructure(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result,
                    int mode, const char* script) {
  if (!result || !script) return 0;
  uint8_t bytes[kLargestitem];
  const Query q{{copy, base, size}, address, result, mode > 0, bytes};
  result->address = address;
  uint32_t a = base;
  uint32_t b = 0;
  for (const Statement& line : Parsed(script)) {
    if (line.kind == Statementkind::end || line.kind == Statementkind::brokenrepeat) break;
    if (line.kind == Statementkind::assertion) {
      const std::optional<uint32_t> value = Evaluate(line.expression, a, b, q.block);
      if (!value || *value == 0) break;
      continue;
    }
    if (line.kind == Statementkind::let) {
      const std::optional<uint32_t> value = Evaluate(line.expression, a, b, q.block);
      if (!value) break;
      a = *value;
      continue;
    }
    if (line.kind != Statementkind::item && line.kind != Statementkind::repeat) continue;
    uint32_t count = 1;
    if (line.kind == Statementkind::repeat) {
      const std::optional<uint32_t> value = Evaluate(line.expression, a, 0, q.block);
      if (!value) break;
      count = static_cast<int32_t>(*value) > 0 ? *value : 0;
    }
    std::optional<Decoded> decoded;
    if (Runitemline(q, line, a, count, decoded) == Flow::decoded) {
      Finishdecoded(q, line, *decoded, {bytes + decoded->offset, decoded->size});
      return static_cast<int>(decoded->size);
    }
    b = line.kind == Statementkind::repeat && count > 0 ? count - 1 : 0;
  }
  return Singlebyte(q);
}

uint32_t Decodepeheader(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result,
                        int mode) {
  if (!copy && !result && mode == 0) return kLargestitem;
  return static_cast<uint32_t>(Decodestructure(copy, base, size, address, result, mode, kPeheaderscript));
}
