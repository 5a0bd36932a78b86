#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "codec/commands/names.h"
#include "codec/known/known.h"
#include "codec/tokens/tokens.h"
#include "engine/session/session.h"
#include "karveth/expression.h"
#include "karveth/known.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"

const char* gTokeninput;
const char* gTokenstart;
int gTokenkind;
int gTokenpriority;
char gTokentext[TEXTLEN];
uint32_t gTokenvalue;
Float80 gTokenfloat;
const char* gTokenerror;

namespace {

constexpr int kLongestidentifier = TEXTLEN - 1;
constexpr int kLongeststring = TEXTLEN - 1;
constexpr int kLonghexname = 8;

// What a keyword reads as. The special forms need a look at what follows them.
enum Keywordform { KEYWORD_PLAIN, KEYWORD_ST, KEYWORD_SIZE, KEYWORD_LOCALARG, KEYWORD_IN };

struct Keyword {
  int kind;
  uint32_t value;
  Keywordform form = KEYWORD_PLAIN;
};

using Keywordtable = std::unordered_map<std::string_view, Keyword>;

void Addnames(Keywordtable& table, const std::string_view* names, int count, int kind) {
  for (int i = 0; i < count; i++) table.emplace(names[i], Keyword{kind, static_cast<uint32_t>(i)});
}

// Every keyword once; emplace keeps the first entry, so the order of the lists decides a clash as the scanner's
// documented order does.
Keywordtable Buildkeywords() {
  Keywordtable table;
  Addnames(table, gRegnames[0], 9, TOKEN_REG8);
  Addnames(table, gRegnames[1], 9, TOKEN_REG16);
  Addnames(table, gRegnames[2], 9, TOKEN_REG32);
  table.emplace("RA", Keyword{TOKEN_REG32, 9});
  table.emplace("RB", Keyword{TOKEN_REG32, 10});
  Addnames(table, gSegnames, 6, TOKEN_SEGREG);
  table.emplace("ST", Keyword{TOKEN_FPUREG, 0, KEYWORD_ST});
  Addnames(table, gFpunames, 9, TOKEN_FPUREG);
  Addnames(table, gMmxnames, 9, TOKEN_MMXREG);
  Addnames(table, gSsenames, 9, TOKEN_XMMREG);
  Addnames(table, gCrnames, 9, TOKEN_CREG);
  Addnames(table, gDrnames, 9, TOKEN_DREG);
  for (int size : {1, 2, 4, 6, 8, 10, 16})
    table.emplace(gSizenames[size], Keyword{TOKEN_SIZE, static_cast<uint32_t>(size), KEYWORD_SIZE});
  table.emplace("XMMWORD", Keyword{TOKEN_SIZE, 16, KEYWORD_SIZE});
  table.emplace("EIP", Keyword{TOKEN_EIP, 0});
  constexpr struct {
    std::string_view name;
    int kind;
    uint32_t value;
  } kPlain[] = {
      {"SHORT", TOKEN_JUMPSIZE, 1},  {"LONG", TOKEN_JUMPSIZE, 2},    {"NEAR", TOKEN_JUMPSIZE, 4},
      {"FAR", TOKEN_JUMPSIZE, 8},    {"REP", TOKEN_REP, 0},          {"REPE", TOKEN_REPE, 0},
      {"REPZ", TOKEN_REPE, 0},       {"REPNE", TOKEN_REPNE, 0},      {"REPNZ", TOKEN_REPNE, 0},
      {"LOCK", TOKEN_LOCK, 0},       {"PTR", TOKEN_PTR, 0},          {"CONST", TOKEN_ANYCONST, 0},
      {"OFFSET", TOKEN_ANYCONST, 0}, {"SIGNED", TOKEN_SIGNED, 0},    {"UNSIGNED", TOKEN_UNSIGNED, 0},
      {"CHAR", TOKEN_CHAR, 0},       {"FLOAT", TOKEN_FLOATCAST, 0},  {"DOUBLE", TOKEN_DOUBLE, 0},
      {"FLOAT10", TOKEN_FLOAT10, 0}, {"STRING", TOKEN_STRINGCAST, 0}, {"UNICODE", TOKEN_UNICODE, 0},
      {"MSG", TOKEN_MSG, 0},         {"WINTEXT", TOKEN_WINTEXT, 0},  {"GETWINDOWTEXT", TOKEN_WINTEXT, 0},
      {"DB", TOKEN_DATA, 1},         {"DW", TOKEN_DATA, 2},          {"DD", TOKEN_DATA, 4},
      {"DQ", TOKEN_DATA, 8},         {"DT", TOKEN_DATA, 10},
  };
  table.emplace("LOCAL", Keyword{TOKEN_LOCAL, 0, KEYWORD_LOCALARG});
  table.emplace("ARG", Keyword{TOKEN_ARG, 0, KEYWORD_LOCALARG});
  for (const auto& keyword : kPlain) table.emplace(keyword.name, Keyword{keyword.kind, keyword.value});
  table.emplace("IN", Keyword{TOKEN_OPERATOR, TOKENOP_IN, KEYWORD_IN});
  return table;
}

const Keywordtable& Keywords() {
  static const Keywordtable table = Buildkeywords();
  return table;
}

bool Isblank(char c) { return c == ' ' || c == '\t'; }
bool Isidentstart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }
bool Isidentchar(char c) { return Isidentstart(c) || std::isdigit(static_cast<unsigned char>(c)); }
bool Isdigit(char c) { return c >= '0' && c <= '9'; }
int Hexdigit(char c) {
  if (Isdigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Skipblanks() {
  while (Isblank(*gTokeninput)) gTokeninput++;
}

void Fail(const char* message) {
  gTokenkind = TOKEN_ERROR;
  gTokenerror = message;
}

void Settext(std::string_view text) {
  const size_t length = std::min(text.size(), sizeof gTokentext - 1);
  std::memcpy(gTokentext, text.data(), length);
  gTokentext[length] = '\0';
}

void Setinteger(int kind, uint32_t value) {
  gTokenkind = kind;
  gTokenvalue = value;
}

void Storefloat(long double value) { std::memcpy(gTokenfloat.bytes, &value, sizeof gTokenfloat.bytes); }

// Reads the token after the current one without keeping it unless the caller says so.
struct Lookahead {
  const char* saved = gTokeninput;
  Lookahead() { Gettoken(GETTOKEN_NAMES); }
  bool isoperator(uint32_t value) const { return gTokenkind == TOKEN_OPERATOR && gTokenvalue == value; }
  void putback() const { gTokeninput = saved; }
};

void Readnumber() {
  const char* p = gTokeninput;
  bool prefix = false;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    prefix = true;
    p += 2;
  }
  uint32_t hex = 0, decimal = 0;
  long double mantissa = 0;
  bool hexletter = false;
  int digits = 0;
  for (int digit; (digit = Hexdigit(*p)) >= 0; p++, digits++) {
    hex = hex * 16 + static_cast<uint32_t>(digit);
    decimal = decimal * 10 + static_cast<uint32_t>(digit);
    mantissa = mantissa * 10 + digit;
    if (digit >= 10) hexletter = true;
  }
  gTokeninput = p;
  if (digits == 0) return Fail("Hexadecimal digits after 0x... expected");
  if (*p == 'h' || *p == 'H') {
    if (prefix) return Fail("Please don't mix 0xXXXX and XXXXh forms");
    gTokeninput = p + 1;
    return Setinteger(TOKEN_INTEGER, hex);
  }
  if (*p != '.' || p[1] == '.') return Setinteger(TOKEN_INTEGER, hex);
  if (prefix || hexletter) return Fail("Not a decimal number");
  p++;
  gTokeninput = p;
  if (!Isdigit(*p) && *p != 'e' && *p != 'E') return Setinteger(TOKEN_DECIMAL, decimal);
  long double factor = 1;
  for (; Isdigit(*p); p++) {
    factor *= 0.1L;
    mantissa += (*p - '0') * factor;
  }
  if (*p == 'e' || *p == 'E') {
    p++;
    const bool negative = *p == '-';
    if (negative) p++;
    gTokeninput = p;
    if (!Isdigit(*p)) return Fail("Invalid exponent");
    int exponent = 0;
    for (; Isdigit(*p); p++)
      if (exponent < 65536) exponent = exponent * 10 + (*p - '0');
    mantissa *= powl(10.0L, negative ? -exponent : exponent);
  }
  gTokeninput = p;
  gTokenkind = TOKEN_FLOAT;
  Storefloat(mantissa);
}

void Readcharacter() {
  const char* p = gTokeninput + 1;
  if (*p == '\'') {
    gTokeninput = p + 1;
    return Fail("Empty character constant");
  }
  if (*p == '\\') p++;
  if (*p == '\0' || p[1] != '\'') {
    gTokeninput = *p ? p + 1 : p;
    return Fail("Unterminated character constant");
  }
  gTokeninput = p + 2;
  Setinteger(TOKEN_INTEGER, static_cast<unsigned char>(*p));
}

void Readstring() {
  const char* p = gTokeninput + 1;
  int length = 0;
  while (length < kLongeststring && *p != '"') {
    char c = *p;
    if (c == '\0') {
      gTokeninput = p;
      return Fail("Unterminated string");
    }
    if (c == '\\') {
      switch (p[1]) {
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case '\0':
          gTokeninput = p + 1;
          return Fail("Unterminated string");
        default:
          gTokeninput = p + 1;
          return Fail("Unknown character sequence");
      }
      p++;
    }
    gTokentext[length++] = c;
    p++;
  }
  gTokentext[length] = '\0';
  if (*p == '"') p++;
  gTokeninput = p;
  Setinteger(TOKEN_STRING, static_cast<uint32_t>(length));
}

struct Operatorform {
  std::string_view text;
  uint32_t value;
  int priority;
};

// Two-character forms stand before the one-character forms that begin them.
constexpr Operatorform kOperators[] = {
    {"<<", TOKENOP_SHL, 3},    {">>", TOKENOP_SHR, 3}, {"<=", TOKENOP_LE, 4}, {">=", TOKENOP_GE, 4},
    {"==", TOKENOP_EQ, 5},     {"!=", TOKENOP_NE, 5},  {"&&", TOKENOP_ANDAND, 9}, {"||", TOKENOP_OROR, 10},
    {"*", '*', 1},             {"/", '/', 1},          {"%", '%', 1},         {"+", '+', 2},
    {"-", '-', 2},             {"<", '<', 4},          {">", '>', 4},         {"&", '&', 6},
    {"^", '^', 7},             {"|", '|', 8},
};

void Readimport(int flags) {
  if (!(flags & GETTOKEN_IMPORTS)) {
    gTokeninput += 2;
    return Fail("Syntax error");
  }
  const char* p = gTokeninput + 2;
  const char* end = std::strchr(p, '>');
  if (!end) {
    gTokeninput = p + std::strlen(p);
    return Fail("Unterminated import name");
  }
  if (end - p > kLongestidentifier) {
    gTokeninput = p + kLongestidentifier;
    return Fail("Too long import name");
  }
  Settext({p, static_cast<size_t>(end - p)});
  gTokeninput = end + 1;
  gTokenkind = TOKEN_IMPORT;
}

void Readoperator(int flags) {
  const std::string_view rest(gTokeninput, std::strlen(gTokeninput));
  if (rest.starts_with("..")) {
    gTokeninput += 2;
    Settext("..");
    return Setinteger(TOKEN_RANGE, TOKENOP_RANGE);
  }
  if (rest.starts_with("<&")) return Readimport(flags);
  for (const Operatorform& form : kOperators) {
    if (!rest.starts_with(form.text)) continue;
    gTokeninput += form.text.size();
    Settext(form.text);
    gTokenpriority = form.priority;
    return Setinteger(TOKEN_OPERATOR, form.value);
  }
  gTokeninput++;
  Settext(rest.substr(0, 1));
  Setinteger(TOKEN_OPERATOR, static_cast<unsigned char>(rest[0]));
  if (rest[0] != ']') return;
  // [a][b] reads as [a+b].
  const Lookahead next;
  if (next.isoperator('[')) {
    Settext("][");
    gTokenpriority = 2;
    return Setinteger(TOKEN_OPERATOR, '+');
  }
  next.putback();
  Settext("]");
  gTokenpriority = 0;
  Setinteger(TOKEN_OPERATOR, ']');
}

bool Ishexname(std::string_view name) {
  if (name.empty() || name.size() > kLonghexname) return false;
  for (char c : name)
    if (Hexdigit(c) < 0) return false;
  return true;
}

const Module* Findmodulenamed(std::string_view name) {
  const Sorteddata& modules = gModules;
  const auto* items = static_cast<const Module*>(modules.items);
  for (int i = 0; i < modules.count; i++) {
    const Module& module = items[i];
    const std::string_view shortname(module.shortname, strnlen(module.shortname, sizeof module.shortname));
    if (shortname.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; k++)
      same = std::toupper(static_cast<unsigned char>(shortname[k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same) return &module;
  }
  return nullptr;
}

// An identifier that is no keyword becomes the value it names.
void Resolvename(const std::string& name) {
  uint32_t value = 0;
  const int constant = Findknownconstant(name.c_str(), &value);
  if (constant == 0) return Setinteger(TOKEN_INTEGER, value);
  if (constant > 0) return Fail("Ambiguous constant");
  uint32_t start = 0, end = 0xFFFFFFFF;
  const bool inmodule = gTokeninput[0] == '.' && gTokeninput[1] != '.';
  if (inmodule) {
    if (!gModules.items) return Fail("Unable to process label");
    const Module* module = name.size() <= MODULE_SHORTNAMELEN ? Findmodulenamed(name) : nullptr;
    if (!module) return Fail("Unknown module");
    start = module->base;
    end = module->base + module->size;
    gTokeninput++;
    Gettoken(GETTOKEN_NAMES | GETTOKEN_IMPORTS);
    if (gTokenkind == TOKEN_ERROR) return;
    if (gTokenkind != TOKEN_NAME && gTokenkind != TOKEN_IMPORT) return Fail("Label expected");
  } else {
    Settext(name);
    gTokenkind = TOKEN_NAME;
  }
  if (gTokenkind == TOKEN_IMPORT) {
    const uint32_t slot = Findimportbyname(gTokentext, start, end);
    if (slot == 0) return Fail("Unknown import name");
    return Setinteger(TOKEN_INTEGER, slot);
  }
  uint32_t address = 0;
  const int type = Findlabelbyname(gTokentext, &address, start, end);
  if (type <= 0) {
    // The program writes hexadecimal numbers without a leading 0 ([EBP+C], FFFFFFFF): a name that nothing defines
    // and that reads as one is one.
    if (!inmodule && Ishexname(name)) return Setinteger(TOKEN_INTEGER, std::stoul(name, nullptr, 16));
    return Fail("Unknown identifier");
  }
  if (type == NAMETYPE_CONST && inmodule) return Fail("Constant has no associated module");
  Setinteger(TOKEN_INTEGER, address);
}

void Readidentifier(int flags) {
  const char* p = gTokeninput;
  while (Isidentchar(*p)) p++;
  const size_t length = static_cast<size_t>(p - gTokeninput);
  if (length > kLongestidentifier) {
    gTokeninput = p;
    return Fail("Too long identifier");
  }
  const std::string name(gTokeninput, length);
  Settext(name);
  gTokeninput = p;
  Skipblanks();
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto found = Keywords().find(upper);
  if (found != Keywords().end()) {
    const Keyword& keyword = found->second;
    switch (keyword.form) {
      case KEYWORD_PLAIN: return Setinteger(keyword.kind, keyword.value);
      case KEYWORD_ST: {
        const char* after = gTokeninput;
        Gettoken(GETTOKEN_NAMES);
        if (gTokenkind != TOKEN_OPERATOR || gTokenvalue != '(') {
          gTokeninput = after;
          Settext(name);
          return Setinteger(TOKEN_FPUREG, 0);
        }
        Gettoken(GETTOKEN_NAMES);
        if ((gTokenkind != TOKEN_INTEGER && gTokenkind != TOKEN_DECIMAL) || gTokenvalue > 7)
          return Fail("FPU registers have indexes 0 to 7");
        const uint32_t index = gTokenvalue;
        Gettoken(GETTOKEN_NAMES);
        if (gTokenkind != TOKEN_OPERATOR || gTokenvalue != ')') return Fail("Closing parenthesis expected");
        Settext(gFpunames[index]);
        return Setinteger(TOKEN_FPUREG, index);
      }
      case KEYWORD_SIZE: {
        const Lookahead next;
        if (gTokenkind != TOKEN_PTR) next.putback();
        Settext(name);
        return Setinteger(TOKEN_SIZE, keyword.value);
      }
      case KEYWORD_LOCALARG: {
        if (*gTokeninput != '.') break;
        gTokeninput++;
        Skipblanks();
        if (!Isdigit(*gTokeninput)) return Fail("Integer number expected");
        uint32_t n = 0;
        while (Isdigit(*gTokeninput)) n = n * 10 + static_cast<uint32_t>(*gTokeninput++ - '0');
        Skipblanks();
        return Setinteger(keyword.kind, n);
      }
      case KEYWORD_IN:
        if (flags & GETTOKEN_INNAME) return Setinteger(TOKEN_NAME, static_cast<uint32_t>(length));
        gTokenpriority = 1;
        return Setinteger(TOKEN_OPERATOR, TOKENOP_IN);
    }
  }
  if (flags & GETTOKEN_NAMES) return Setinteger(TOKEN_NAME, static_cast<uint32_t>(length));
  Resolvename(name);
}

}  // namespace

namespace {

void Scan(int flags) {
  gTokentext[0] = '\0';
  gTokenvalue = 0;
  gTokenpriority = 0;
  if (!gTokeninput) return Fail("NULL input line");
  Skipblanks();
  gTokenstart = gTokeninput;
  const char c = *gTokeninput;
  if (c == '\0' || c == ';') {
    gTokenkind = TOKEN_END;
    return;
  }
  if (Isidentstart(c)) return Readidentifier(flags);
  if (Isdigit(c)) {
    Readnumber();
  } else if (c == '\'') {
    Readcharacter();
  } else if (c == '"') {
    return Readstring();
  } else {
    return Readoperator(flags);
  }
  if (gTokenkind != TOKEN_ERROR && gTokenkind != TOKEN_FLOAT) Skipblanks();
}

}  // namespace

// The look-aheads inside one token read tokens of their own; the token's start is where the whole token began.
void Gettoken(int flags) {
  const char* start = gTokeninput;
  while (start && Isblank(*start)) start++;
  Scan(flags);
  if (start) gTokenstart = start;
}
