// The scanner and the evaluator of the command language, over a fake thread, memory, modules and names.
#include <cstring>
#include <string>

#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "base/text.h"
#include "codec/known/database.h"
#include "codec/tokens/tokens.h"
#include "engine/session/session.h"
#include "karveth/expression.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kThread = 7;
constexpr uint32_t kData = 0x402000;
constexpr uint32_t kTeb = 0x7FFDE000;

struct Token {
  int kind;
  uint32_t value;
  std::string text;  // the token text, or the error
};

Token Scan(const char* text, int flags = 0) {
  gTokeninput = text;
  Gettoken(flags);
  return {gTokenkind, gTokenvalue, gTokenkind == TOKEN_ERROR ? gTokenerror : gTokentext};
}

struct Evaluated {
  std::string text;
  int kind;
  int type;
  int count;
};

Evaluated Eval(const char* text, int wholeline = 1, const uint8_t* copy = nullptr, uint32_t base = 0,
               uint32_t size = 0) {
  Exprresult result{};
  const int count = Evaluateexpression(&result, text, 0x11, 0x22, copy, base, size, kThread, wholeline);
  return {result.text, result.kind, result.datatype, count};
}

// A thread with known registers, a data page, a module with a label and an import, and the name table.
struct World {
  World() {
    Fakereset();
    REQUIRE(Createnametable() == 0);
    Registers registers{};
    registers.general[0] = 0x80;  // EAX, so AL = 80
    registers.general[1] = 4;     // ECX
    registers.general[3] = kData;  // EBX
    registers.general[5] = 0x12FF00;  // EBP
    registers.eip = 0x401000;
    registers.selectors[4] = 0x3B;  // FS
    registers.segmentbases[4] = kTeb;
    registers.fputop = 7;
    registers.fputags[7] = 0;
    const long double pi = 3.14159265358979323846L;
    std::memcpy(registers.fpu[7].bytes, &pi, 10);
    registers.fputags[0] = 3;
    Fakethread(kThread, registers);
    const uint8_t data[] = {0xFF, 0xFE, 0x12, 0x34, 'H', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0, 0, 0x04, 0x20, 0x40, 0};
    Fakememory(kData, Byteview(data, sizeof data));
    const uint8_t teb[] = {0x78, 0x56, 0x34, 0x12};
    Fakememory(kTeb, Byteview(teb, sizeof teb));
    REQUIRE(Createsorteddata(&gModules, "Table of modules", sizeof(Module), 16, nullptr, nullptr) == 0);
    const Module module = Modulerecord(0x400000, 0x10000, "TEST");
    Addsorteddata(&gModules, &module);
    Fakemodule(module);
    Insertname(0x401234, NAMETYPE_LABEL, "Start");
    Insertname(0x403000, NAMETYPE_IMPORT, "KERNEL32.ExitProcess");
  }
  ~World() {
    Destroysorteddata(&gModules);
    Destroynametable();
    Fakereset();
  }
};

}  // namespace

TEST_CASE("tokens: numbers, registers, keywords and operators") {
  struct Case {
    const char* text;
    int kind;
    uint32_t value;
  };
  const Case cases[] = {
      {"10", TOKEN_INTEGER, 0x10},     {"10.", TOKEN_DECIMAL, 10},      {"10h", TOKEN_INTEGER, 0x10},
      {"0x10", TOKEN_INTEGER, 0x10},   {"'A'", TOKEN_INTEGER, 'A'},     {"'\\n'", TOKEN_INTEGER, 'n'},
      {"'\\''", TOKEN_INTEGER, '\''},  {"st", TOKEN_FPUREG, 0},         {"st(3)", TOKEN_FPUREG, 3},
      {"ST0", TOKEN_FPUREG, 0},        {"dword ptr", TOKEN_SIZE, 4},    {"PTR", TOKEN_PTR, 0},
      {"LOCAL.3", TOKEN_LOCAL, 3},     {"ARG . 2", TOKEN_ARG, 2},       {"in", TOKEN_OPERATOR, TOKENOP_IN},
      {"R32", TOKEN_REG32, 8},         {"RB", TOKEN_REG32, 10},         {"gs", TOKEN_SEGREG, 5},
      {"XMMWORD", TOKEN_SIZE, 16},     {"far", TOKEN_JUMPSIZE, 8},      {"repz", TOKEN_REPE, 0},
      {"OFFSET", TOKEN_ANYCONST, 0},   {"DT", TOKEN_DATA, 10},          {"..", TOKEN_RANGE, TOKENOP_RANGE},
      {"<=", TOKEN_OPERATOR, TOKENOP_LE}, {"||", TOKEN_OPERATOR, TOKENOP_OROR}, {"][", TOKEN_OPERATOR, '+'},
      {"] x", TOKEN_OPERATOR, ']'},    {"; rest", TOKEN_END, 0},        {"\"a\\tb\"", TOKEN_STRING, 3},
      // Hexadecimal numbers that begin with a letter, as the program itself writes them.
      {"C", TOKEN_INTEGER, 0xC},       {"FFFFFFFF", TOKEN_INTEGER, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    const Token token = Scan(c.text);
    CHECK(token.kind == c.kind);
    CHECK(token.value == c.value);
  }
  CHECK(Scan("in", GETTOKEN_INNAME).kind == TOKEN_NAME);
  CHECK(Scan("nosuch", GETTOKEN_NAMES).kind == TOKEN_NAME);
  CHECK(Scan(std::string(255, 'q').c_str(), GETTOKEN_NAMES).kind == TOKEN_NAME);

  long double value = 0;
  REQUIRE(Scan("1.5").kind == TOKEN_FLOAT);
  std::memcpy(&value, gTokenfloat.bytes, 10);
  CHECK(value == 1.5L);
  REQUIRE(Scan("1.E3").kind == TOKEN_FLOAT);
  std::memcpy(&value, gTokenfloat.bytes, 10);
  CHECK(value == 1000.0L);
  const char* longexponent = "1.0e1234567 +";
  REQUIRE(Scan(longexponent).kind == TOKEN_FLOAT);
  CHECK(gTokeninput == longexponent + 11);  // every exponent digit, and not the blank after it

  // The input stays on the ';' that starts a comment.
  const char* line = "NOP ;comment";
  gTokeninput = line;
  Gettoken(GETTOKEN_NAMES);
  Gettoken(GETTOKEN_NAMES);
  CHECK(gTokenkind == TOKEN_END);
  CHECK(*gTokeninput == ';');
}

TEST_CASE("tokens: errors") {
  struct Case {
    const char* text;
    const char* message;
    int flags;
  };
  const std::string toolong(256, 'q');
  const Case cases[] = {
      {"0x10h", "Please don't mix 0xXXXX and XXXXh forms", 0},
      {"1A.", "Not a decimal number", 0},
      {"0x", "Hexadecimal digits after 0x... expected", 0},
      {"1.5E+3", "Invalid exponent", 0},
      {"ST(8)", "FPU registers have indexes 0 to 7", 0},
      {"ST(1", "Closing parenthesis expected", 0},
      {"LOCAL.x", "Integer number expected", 0},
      {"''", "Empty character constant", 0},
      {"'ab'", "Unterminated character constant", 0},
      {"'", "Unterminated character constant", 0},
      {"\"abc", "Unterminated string", 0},
      {"\"a\\q\"", "Unknown character sequence", 0},
      {"<&abc>", "Syntax error", 0},
      {"<&abc", "Unterminated import name", GETTOKEN_IMPORTS},
      {toolong.c_str(), "Too long identifier", GETTOKEN_NAMES},
      {nullptr, "NULL input line", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.message);
    const Token token = Scan(c.text, c.flags);
    CHECK(token.kind == TOKEN_ERROR);
    CHECK(token.text == c.message);
  }
}

TEST_CASE("tokens: names resolve to labels, imports and modules") {
  World world;
  CHECK(Scan("Start").value == 0x401234);
  CHECK(Scan("test.Start").value == 0x401234);
  CHECK(Scan("TEST.<&ExitProcess>").value == 0x403000);
  CHECK(Scan("nosuch").text == "Unknown identifier");
  CHECK(Scan("other.Start").text == "Unknown module");
  CHECK(Scan("ninechars.Start").text == "Unknown module");
  CHECK(Scan("TEST.5").text == "Label expected");
  CHECK(Scan("TEST.<&Nothing>").text == "Unknown import name");
  // A defined name wins over the hexadecimal reading; a module-qualified name is never a number.
  Insertname(0x405000, NAMETYPE_LABEL, "ABC");
  CHECK(Scan("ABC").value == 0x405000);
  CHECK(Scan("TEST.C").text == "Unknown identifier");
}

TEST_CASE("tokens: constants of the known types") {
  Discardknowndata();
  Compiledescriptiontext("TYPE GENERIC_X\n  BIT 80000000 \"GENERIC_READ|\"\nEND\n"
                         "TYPE A_X\n  BIT 8 \"MF_CHECKED|\"\nEND\nTYPE B_X\n  BIT 4 \"MF_CHECKED|\"\nEND\n");
  const Scopeexit cleanup([] { Discardknowndata(); });
  const Token read = Scan("GENERIC_READ");
  CHECK(read.kind == TOKEN_INTEGER);
  CHECK(read.value == 0x80000000);
  CHECK(Scan("MF_CHECKED").text == "Ambiguous constant");
}

TEST_CASE("expression: values and their texts") {
  World world;
  struct Case {
    const char* text;
    std::string shown;
  };
  const Case cases[] = {
      {"10+10", "00000020"},
      {"10.+10.", "20. (14)"},
      {"AL.", "-128. (FFFFFF80)"},
      {"AL", "80"},
      {"AX", "0080"},
      {"2+3*4", "0000000E"},
      {"(2+3)*4", "00000014"},
      {"10-2-3", "0000000B"},
      {"1<<4|1", "00000011"},
      {"-1.", "-1. (FFFFFFFF)"},
      {"-1", "-1. (FFFFFFFF)"},
      {"SIGNED BYTE [402000]", "-1. (FFFFFFFF)"},
      {"[SIGNED BYTE 402000]", "-1. (FFFFFFFF)"},
      {"BYTE [402000]", "FF"},
      {"WORD [EBX]", "FEFF"},
      {"[402000]", "3412FEFF"},
      {"[EBX][2]", "65483412"},
      {"QWORD [402000]", "6C6C65483412FEFF"},
      {"FS:[0]", "12345678"},
      {"STRING [402004]", "Hello"},
      {"\"text\"", "text"},
      {"402004==\"HELLO\"", "00000001"},
      {"402004==\"Help\"", "00000000"},
      {"[402010]==\"hel\"", "00000001"},  // the dword is the address of the string, compared over 3 characters
      {"STRING [402004]+1", "ello"},
      {"5 IN (1, 3..7)", "00000001"},
      {"8 IN (1, 3..7)", "00000000"},
      {"ECX IN (3..5)", "00000001"},
      {"%A+%b", "00000033"},
      {"LOCAL.2", "0012FEF8"},
      {"ARG.1", "0012FF08"},
      {"EIP", "00401000"},
      {"Start", "00401234"},
      {"-80000000/-1", "-2147483648. (80000000)"},
      {"-80000000%-1", "0. (0)"},
      {"-7./2.", "-3. (FFFFFFFD)"},
      {"-8.>>1", "7FFFFFFC"},
      {"-8.>>1.", "-4. (FFFFFFFC)"},
      {"-1.<1.", "00000001"},
      {"FFFFFFFF<1", "00000000"},
      {"!0", "00000001"},
      {"~0", "FFFFFFFF"},
      {"3 && 0 || 2", "00000001"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CHECK(Eval(c.text).text == c.shown);
  }
  CHECK(Eval("AL.").kind == (EXPR_REG8 | EXPR_SIGNED));
  CHECK(Eval("ST").kind == EXPR_FPUREG);
  CHECK(Eval("ST").text.starts_with("3.14159"));
  CHECK(Eval("1.0/3.0").kind == EXPR_FLOAT10);
  CHECK(Eval("\"abc\"").kind == EXPR_TEXT);
}

TEST_CASE("expression: errors and where they stop") {
  World world;
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "No expression"},
      {"nosuch", "Unknown identifier"},
      {"1/0", "Division by 0"},
      {"-1./0.", "Division by 0"},
      {"1.0/0.0", "Division by 0"},
      {"5 IN 7", "IN list must begin with opening parenthesis"},
      {"\"a\" IN (1)", "Left operand of IN must be integer"},
      {"1 2", "Extra characters on line"},
      {"(1", "Closing parenthesis expected"},
      {"[1", "Closing bracket expected"},
      {"[500000]", "???"},
      {"R32", "Undefined registers not allowed in expression"},
      {"ST1", "FPU register marked as invalid"},
      {"%C", "Parameter is either %A or %B"},
      {"SIGNED FLOAT [402000]", "SIGNED/UNSIGNED is not allowed with given memory type"},
      {"TBYTE [402000]", "Unsupported size declaration"},
      {"BYTE 5", "Syntax error"},
      {"10000:[0]", "Selector out of 16-bit range"},
      {"2B:[0]", "Unable to get base of selector"},
      {"\"a\"*2", "Operation is not supported for these data types"},
      {"-\"a\"", "Unary operation not supported for this data type"},
      {"WINTEXT(5)", "Window with this handle doesn't exist"},
      {"QWORD [402000]+1", "Operation is not supported for these data types"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    const Evaluated result = Eval(c.text);
    CHECK(result.text == c.message);
    CHECK(result.kind == 0);
  }
  CHECK(Eval("1 2", 0).count == 2);
  CHECK(Eval("1 2", 0).text == "00000001");
  CHECK(Eval("1+", 1).count == 2);
  Exprresult result{};
  CHECK(Evaluateexpression(nullptr, "1", 0, 0, nullptr, 0, 0, 0, 1) == 0);
  CHECK(Evaluateexpression(&result, "EAX", 0, 0, nullptr, 0, 0, 999, 1) > 0);
  CHECK(std::string(result.text) == "Unable to get contents of register");

  // Any line of TEXTLEN characters may nest as deep as it likes; a longer text that nests deeper is refused, where
  // it would have overflowed the stack.
  const std::string line = std::string(TEXTLEN / 2 - 1, '(') + "1" + std::string(TEXTLEN / 2 - 1, ')');
  CHECK(Eval(line.c_str()).text == "00000001");
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  CHECK(Eval(deep.c_str()).text == "Expression is too deeply nested");
}

TEST_CASE("expression: a memory copy is read instead of the debuggee") {
  World world;
  const uint8_t copy[] = {1, 2, 3, 4, 5, 6};
  CHECK(Eval("[1000]", 1, copy, 0x1000, sizeof copy).text == "04030201");
  CHECK(Eval("WORD [1004]", 1, copy, 0x1000, sizeof copy).text == "0605");
  // Outside the copy there is nothing to read, even where the debuggee has memory.
  CHECK(Eval("[1004]", 1, copy, 0x1000, sizeof copy).text == "???");
  CHECK(Eval("[402000]", 1, copy, 0x1000, sizeof copy).text == "???");
}
