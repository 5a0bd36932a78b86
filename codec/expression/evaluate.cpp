#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "base/scope.h"
#include "codec/commands/fpustack.h"
#include "codec/commands/names.h"
#include "codec/expression/window.h"
#include "codec/known/known.h"
#include "codec/tokens/fpuscope.h"
#include "codec/tokens/tokens.h"
#include "codec/walk/codebytes.h"
#include "karveth/disasm.h"
#include "karveth/expression.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
constexpr int kLoosest = 10;
constexpr int kLongesttext = TEXTLEN - 1;
constexpr int kMaxnesting = TEXTLEN;
constexpr uint32_t kNamedregisters = 8;  // of each kind that has numbered registers: ST0..ST7, MM0..MM7, ...

// A float taken as an integer, truncated as the processor converts it. A value that no 64-bit integer holds (too
// large, too small or NaN) gives the processor's integer indefinite, whose low 32 bits are 0.
uint32_t Floatasinteger(long double real) {
  constexpr long double kLimit = 9223372036854775808.0L;  // 2 to the 63rd
  if (!(real >= -kLimit && real < kLimit)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(real));
}

// One operand or result while an expression is evaluated.
struct Value {
  int kind = EXPR_NONE;
  int type = EXPRTYPE_TEXT;
  uint32_t integer = 0;
  uint64_t qword = 0;
  long double real = 0;
  std::string text;  // kind EXPR_TEXT
  uint32_t address = 0;

  bool isinteger() const { return type == EXPRTYPE_UNSIGNED || type == EXPRTYPE_SIGNED; }
  bool isfloat() const { return type == EXPRTYPE_FLOAT; }
  bool issigned() const { return type == EXPRTYPE_SIGNED; }
  bool isstring() const { return kind == EXPR_ASCII || kind == EXPR_UNICODE || kind == EXPR_TEXT; }
  // An integer, or a float taken as one.
  bool address32(uint32_t* out) const {
    if (isinteger()) {
      *out = integer;
      return true;
    }
    if (isfloat()) {
      *out = Floatasinteger(real);
      return true;
    }
    return false;
  }
};

Value Integer(uint32_t value, bool signedvalue = false) {
  Value v;
  v.kind = signedvalue ? int{EXPRTYPE_SIGNED} : int{EXPR_DWORD};
  v.type = signedvalue ? EXPRTYPE_SIGNED : EXPRTYPE_UNSIGNED;
  v.integer = value;
  return v;
}

Value Real(long double value) {
  Value v;
  v.kind = EXPR_FLOAT10;
  v.type = EXPRTYPE_FLOAT;
  v.real = value;
  return v;
}

long double Loadfloat10(const uint8_t* bytes) {
  long double value = 0;
  std::memcpy(&value, bytes, 10);
  return value;
}

// The state of one evaluation.
struct Evaluation {
  const char* error = nullptr;
  uint32_t a = 0, b = 0;
  const uint8_t* copy = nullptr;
  uint32_t copybase = 0, copysize = 0;
  const Registers* registers = nullptr;
  int depth = 0;  // unary terms being read, one inside the other

  bool failed() const { return error != nullptr; }
  Value fail(const char* message) {
    if (!error) error = message;
    return {};
  }
  void next(int flags = 0) {
    Gettoken(flags);
    if (gTokenkind == TOKEN_ERROR && !error) error = gTokenerror;
  }

  // Up to `size` bytes at `address`, no further than the end of the copy or of the memory block; the count read.
  uint32_t readupto(uint8_t* buffer, uint32_t address, uint32_t size) const {
    if (copy) {
      if (address < copybase || address - copybase >= copysize) return 0;
      const uint32_t count = std::min(size, copysize - (address - copybase));
      std::memcpy(buffer, copy + (address - copybase), count);
      return count;
    }
    const Memoryblock* block = Findmemory(address);
    if (!block) return 0;
    const uint32_t count = std::min<uint64_t>(size, uint64_t(block->base) + block->size - address);
    return count && Readmemory(buffer, address, count, kSilentread) == count ? count : 0;
  }
  // Exactly `size` bytes, or false.
  bool readexactly(uint8_t* buffer, uint32_t address, uint32_t size) const {
    if (copy) {
      const uint64_t end = uint64_t(address) + size;
      if (address < copybase || end > uint64_t(copybase) + copysize) return false;
      std::memcpy(buffer, copy + (address - copybase), size);
      return true;
    }
    return Readmemory(buffer, address, size, kSilentread) == size;
  }

  Value expression(int loosest = kLoosest);
  Value climb(Value left, int loosest);
  Value unary();
  Value memory(int sign, int memtype, bool selected, uint32_t selector);
  bool innerprefixes(int& sign, int& memtype);
  bool addselectorbase(uint32_t selector, uint32_t& address);
  Value loadmemory(int memtype, int sign, uint32_t address);
  Value primary();
  Value framevalue();
  Value messagevalue();
  Value windowtext();
  Value fpuregister();
  Value segmentregister();
  Value prefixed();
  Value unaryoperation(uint32_t op, Value v);
  Value registervalue();
  Value intest(const Value& left);
  Value apply(uint32_t op, Value left, Value right);
  Value comparestrings(uint32_t op, const Value& left, const Value& right);
  std::string fetchtext(const Value& v);
};

bool Isoperator(uint32_t value) { return gTokenkind == TOKEN_OPERATOR && gTokenvalue == value; }
bool Isbinary() { return gTokenkind == TOKEN_OPERATOR && gTokenpriority > 0; }

Value Evaluation::expression(int loosest) {
  Value first = unary();
  return failed() ? Value{} : climb(std::move(first), loosest);
}

// Operators of equal priority associate to the left; a tighter one after the right operand takes it first.
Value Evaluation::climb(Value left, int loosest) {
  while (!failed() && Isbinary() && gTokenpriority <= loosest) {
    const uint32_t op = gTokenvalue;
    const int priority = gTokenpriority;
    next();
    if (failed()) break;
    if (op == TOKENOP_IN) {
      left = intest(left);
      continue;
    }
    Value right = unary();
    while (!failed() && Isbinary() && gTokenpriority < priority) right = climb(std::move(right), priority - 1);
    if (failed()) break;
    left = apply(op, std::move(left), std::move(right));
  }
  return failed() ? Value{} : left;
}

Value Evaluation::intest(const Value& left) {
  if (!left.isinteger()) return fail("Left operand of IN must be integer");
  if (!Isoperator('(')) return fail("IN list must begin with opening parenthesis");
  next();
  bool found = false;
  for (;;) {
    const Value low = expression();
    if (failed()) return {};
    if (!low.isinteger()) return fail("Integer expression expected");
    uint32_t high = low.integer;
    if (gTokenkind == TOKEN_RANGE) {
      next();
      const Value upper = expression();
      if (failed()) return {};
      if (!upper.isinteger()) return fail("Integer expression expected");
      high = upper.integer;
    }
    if (left.integer >= low.integer && left.integer <= high) found = true;
    if (Isoperator(')')) break;
    if (!Isoperator(',')) return fail("Syntax error");
    next();
  }
  next();
  return Integer(found ? 1 : 0);
}

Value Evaluation::unary() {
  // Every nesting of brackets, parentheses and unary operators comes through here, and each takes stack: a text
  // long enough to nest deeper than any line of TEXTLEN characters can is refused rather than let overflow it.
  if (depth >= kMaxnesting) return fail("Expression is too deeply nested");
  ++depth;
  const Scopeexit leave([this] { --depth; });
  int sign = 0;  // TOKEN_SIGNED or TOKEN_UNSIGNED
  int memtype = 0;
  bool typed = false, selected = false, bracket = false;
  uint32_t selector = 0;
  for (;;) {
    if (failed()) return {};
    if (Isoperator('[')) {
      if (bracket) break;
      bracket = true;
      next();
      continue;
    }
    if (gTokenkind == TOKEN_SIGNED || gTokenkind == TOKEN_UNSIGNED) {
      if (sign) break;
      sign = gTokenkind;
      next();
      continue;
    }
    int cast = 0;
    switch (gTokenkind) {
      case TOKEN_SIZE:
        if (gTokenvalue != 1 && gTokenvalue != 2 && gTokenvalue != 4 && gTokenvalue != 8)
          return fail("Unsupported size declaration");
        cast = static_cast<int>(gTokenvalue);
        break;
      case TOKEN_CHAR: cast = EXPR_BYTE | EXPR_SIGNED; break;
      case TOKEN_JUMPSIZE:
        if (gTokenvalue == 1) cast = EXPR_WORD | EXPR_SIGNED;
        if (gTokenvalue == 2) cast = EXPR_DWORD | EXPR_SIGNED;
        break;
      case TOKEN_FLOATCAST: cast = EXPR_FLOAT4; break;
      case TOKEN_DOUBLE: cast = typed && memtype == (EXPR_DWORD | EXPR_SIGNED) ? EXPR_FLOAT10 : EXPR_FLOAT8; break;
      case TOKEN_FLOAT10: cast = EXPR_FLOAT10; break;
      case TOKEN_STRINGCAST: cast = EXPR_ASCII; break;
      case TOKEN_UNICODE: cast = EXPR_UNICODE; break;
      default: break;
    }
    if (cast) {
      // LONG DOUBLE is one type: the DOUBLE replaces the LONG.
      const bool longdouble = cast == EXPR_FLOAT10 && gTokenkind == TOKEN_DOUBLE;
      if (typed && !longdouble) break;
      typed = true;
      memtype = cast;
      next();
      continue;
    }
    // A selector: a primary followed by ':'.
    if (!selected && (gTokenkind == TOKEN_SEGREG || gTokenkind == TOKEN_INTEGER || gTokenkind == TOKEN_DECIMAL ||
                      gTokenkind == TOKEN_FLOAT || gTokenkind == TOKEN_REG16 || gTokenkind == TOKEN_REG32)) {
      const char* start = gTokenstart;
      const Value candidate = primary();
      if (failed()) return {};
      if (Isoperator(':')) {
        uint32_t value = 0;
        if (!candidate.address32(&value)) return fail("Invalid type of selector");
        if (value > SELECTOR_MASK) return fail("Selector out of 16-bit range");
        selected = true;
        selector = value;
        next();
        continue;
      }
      if (!bracket && !sign && !typed) return candidate;
      gTokeninput = start;  // not a selector: read it again as the start of the operand
      next();
    }
    break;
  }
  if (failed()) return {};
  if (bracket) return memory(sign, memtype, selected, selector);
  if (sign || typed || selected) return fail("Syntax error");
  return primary();
}

Value Evaluation::memory(int sign, int memtype, bool selected, uint32_t selector) {
  // Prefixes may also stand inside the brackets.
  Value inner = Isoperator('[') ? fail("Syntax error") : Value{};
  if (!innerprefixes(sign, memtype)) return {};
  inner = expression();
  if (failed()) return {};
  if (!Isoperator(']')) return fail("Closing bracket expected");
  uint32_t address = 0;
  if (!inner.address32(&address)) return fail("Invalid type of memory address");
  if (selected && !addselectorbase(selector, address)) return fail("Unable to get base of selector");
  if (memtype == 0) memtype = EXPR_DWORD;
  if (memtype & EXPR_SIGNED) {
    if (sign == TOKEN_UNSIGNED) memtype &= ~EXPR_SIGNED;
  } else if (sign == TOKEN_SIGNED) {
    memtype |= EXPR_SIGNED;
  }
  return loadmemory(memtype, sign, address);
}

// The sign and the one type that may stand inside the brackets, before the address. False on an error.
bool Evaluation::innerprefixes(int& sign, int& memtype) {
  while (!failed()) {
    if ((gTokenkind == TOKEN_SIGNED || gTokenkind == TOKEN_UNSIGNED) && !sign) {
      sign = gTokenkind;
    } else if (gTokenkind == TOKEN_SIZE && !memtype) {
      if (gTokenvalue != 1 && gTokenvalue != 2 && gTokenvalue != 4 && gTokenvalue != 8) {
        fail("Unsupported size declaration");
        return false;
      }
      memtype = static_cast<int>(gTokenvalue);
    } else if (gTokenkind == TOKEN_CHAR && !memtype) {
      memtype = EXPR_BYTE | EXPR_SIGNED;
    } else if (gTokenkind == TOKEN_FLOATCAST && !memtype) {
      memtype = EXPR_FLOAT4;
    } else if (gTokenkind == TOKEN_DOUBLE && !memtype) {
      memtype = EXPR_FLOAT8;
    } else if (gTokenkind == TOKEN_FLOAT10 && !memtype) {
      memtype = EXPR_FLOAT10;
    } else if (gTokenkind == TOKEN_STRINGCAST && !memtype) {
      memtype = EXPR_ASCII;
    } else if (gTokenkind == TOKEN_UNICODE && !memtype) {
      memtype = EXPR_UNICODE;
    } else {
      break;
    }
    next();
  }
  return !failed();
}

// Adds the base of the segment that the thread's selector register holds; false when no register holds it.
bool Evaluation::addselectorbase(uint32_t selector, uint32_t& address) {
  int found = -1;
  for (int i = 0; registers && i < REGISTERS_SEGMENTS; i++)
    if ((registers->selectors[i] & SELECTOR_MASK) == selector) found = i;
  if (found < 0) return false;
  address += registers->segmentbases[found];
  return true;
}

// The value of a read memory item of type `base`.
Value Memoryitem(int base, bool signedread, const uint8_t* bytes) {
  Value v;
  switch (base) {
    case EXPR_BYTE: v.integer = signedread ? uint32_t(int32_t(int8_t(bytes[0]))) : bytes[0]; break;
    case EXPR_WORD: {
      uint16_t word;
      std::memcpy(&word, bytes, 2);
      v.integer = signedread ? uint32_t(int32_t(int16_t(word))) : word;
      break;
    }
    case EXPR_DWORD: std::memcpy(&v.integer, bytes, 4); break;
    case EXPR_QWORD: std::memcpy(&v.qword, bytes, 8); break;
    case EXPR_FLOAT4: {
      float single;
      std::memcpy(&single, bytes, 4);
      v.real = single;
      break;
    }
    case EXPR_FLOAT8: {
      double twice;
      std::memcpy(&twice, bytes, 8);
      v.real = twice;
      break;
    }
    case EXPR_FLOAT10: v.real = Loadfloat10(bytes); break;
  }
  v.type = base == EXPR_QWORD ? EXPRTYPE_QWORD
           : base == EXPR_FLOAT4 || base == EXPR_FLOAT8 || base == EXPR_FLOAT10 ? EXPRTYPE_FLOAT
           : signedread ? EXPRTYPE_SIGNED
                        : EXPRTYPE_UNSIGNED;
  return v;
}

// Reads the item of `memtype` at the address; a text is read only when it is used.
Value Evaluation::loadmemory(int memtype, int sign, uint32_t address) {
  const int base = memtype & ~EXPR_SIGNED;
  const bool signedread = memtype & EXPR_SIGNED;
  const bool nosigned = base == EXPR_FLOAT4 || base == EXPR_FLOAT8 || base == EXPR_FLOAT10 || base == EXPR_QWORD;
  const bool nosign = base == EXPR_ASCII || base == EXPR_UNICODE || base == EXPR_QWORD;
  if ((signedread && nosigned) || (sign && nosign))
    return fail("SIGNED/UNSIGNED is not allowed with given memory type");
  if (base == EXPR_ASCII || base == EXPR_UNICODE) {
    Value v;
    v.kind = memtype;
    v.address = address;
    v.type = EXPRTYPE_TEXT;
    next();
    return v;
  }
  static constexpr uint32_t kSizes[] = {0, 1, 2, 0, 4, 4, 0, 8, 8, 10};
  uint8_t bytes[10] = {};
  if (!readexactly(bytes, address, kSizes[base])) return fail("???");
  Value v = Memoryitem(base, signedread, bytes);
  v.kind = memtype;
  v.address = address;
  next();
  return v;
}

Value Evaluation::registervalue() {
  const int kind = gTokenkind;
  const uint32_t index = gTokenvalue;
  if (index >= kNamedregisters) return fail("Undefined registers not allowed in expression");
  if (!registers) return fail("Unable to get contents of register");
  Value v;
  v.type = EXPRTYPE_UNSIGNED;
  v.address = index;
  int bits = 32;
  switch (kind) {
    case TOKEN_REG8:
      v.kind = EXPR_REG8;
      v.integer = (registers->general[gReg8to32[index]] >> (index >= 4 ? 8 : 0)) & 0xFF;
      bits = 8;
      break;
    case TOKEN_REG16:
      v.kind = EXPR_REG16;
      v.integer = registers->general[index] & 0xFFFF;
      bits = 16;
      break;
    default:
      v.kind = EXPR_REG32;
      v.integer = registers->general[index];
      break;
  }
  next();
  if (!failed() && Isoperator('.')) {
    // A register followed by a point is read as signed.
    if (bits < 32) v.integer = uint32_t(int32_t(v.integer << (32 - bits)) >> (32 - bits));
    v.kind |= EXPR_SIGNED;
    v.type = EXPRTYPE_SIGNED;
    next();
  }
  return v;
}

Value Evaluation::primary() {
  if (failed()) return {};
  switch (gTokenkind) {
    case TOKEN_OPERATOR: return prefixed();
    case TOKEN_REG8:
    case TOKEN_REG16:
    case TOKEN_REG32: return registervalue();
    case TOKEN_EIP: {
      if (!registers) return fail("Unable to get contents of register");
      next();
      return Integer(registers->eip);
    }
    case TOKEN_LOCAL:
    case TOKEN_ARG: return framevalue();
    case TOKEN_MSG: return messagevalue();
    case TOKEN_WINTEXT: return windowtext();
    case TOKEN_INTEGER: {
      const Value v = Integer(gTokenvalue);
      next();
      return v;
    }
    case TOKEN_DECIMAL: {
      const Value v = Integer(gTokenvalue, true);
      next();
      return v;
    }
    case TOKEN_FLOAT: {
      const Value v = Real(Loadfloat10(gTokenfloat.bytes));
      next();
      return v;
    }
    case TOKEN_FPUREG: return fpuregister();
    case TOKEN_SEGREG: return segmentregister();
    case TOKEN_STRING: {
      Value v;
      v.kind = EXPR_TEXT;
      v.text.assign(gTokentext, gTokenvalue);
      v.integer = gTokenvalue;
      next();
      return v;
    }
    case TOKEN_MMXREG:
    case TOKEN_XMMREG:
    case TOKEN_CREG:
    case TOKEN_DREG:
      if (gTokenvalue >= kNamedregisters) return fail("Undefined registers not allowed in expression");
      return fail("Syntax error");
    default: return fail("Syntax error");
  }
}

// LOCAL.n and ARG.n: the address of the stack slot n below or above the frame's EBP.
Value Evaluation::framevalue() {
  if (!registers) return fail("Unable to get contents of register");
  const uint32_t ebp = registers->general[REG_EBP];
  const uint32_t n = gTokenvalue;
  const uint32_t address = gTokenkind == TOKEN_LOCAL ? ebp - kStackslot * n : ebp + kStackslot * (n + 1);
  next();
  return Integer(address);
}

// MSG: the message argument of the known function that the thread is about to call.
Value Evaluation::messagevalue() {
  if (!registers) return fail("Unable to get contents of EIP");
  Calldecode decode;
  if (Preparecalldecode(&decode, registers->eip, 0, registers->general[REG_ESP], 0) != 0 || decode.message == 0)
    return fail("Not a known function with message argument");
  next();
  return Integer(decode.message);
}

// WINTEXT(handle): the title of a window of the debuggee.
Value Evaluation::windowtext() {
  next();
  if (!Isoperator('(')) return fail("Opening parenthesis expected");
  next();
  const Value handle = expression();
  if (failed()) return {};
  if (!handle.isinteger()) return fail("Integer expression expected");
  if (!Isoperator(')')) return fail("Closing parenthesis expected");
  char text[TEXTLEN];
  const int length = Windowtext(handle.integer, text);
  if (length < 0) return fail("Window with this handle doesn't exist");
  Value v;
  v.kind = EXPR_TEXT;
  v.text.assign(text, std::min(length, kLongesttext));
  v.integer = static_cast<uint32_t>(v.text.size());
  next();
  return v;
}

// ST0..ST7, counted from the top of the FPU stack.
Value Evaluation::fpuregister() {
  const uint32_t index = gTokenvalue;
  if (index >= kNamedregisters) return fail("Undefined registers not allowed in expression");
  if (!registers) return fail("Unable to get contents of register");
  const int physical = Physicalfpu(*registers, static_cast<int>(index));
  if (registers->fputags[physical] == FPUTAG_EMPTY) return fail("FPU register marked as invalid");
  Value v = Real(Loadfloat10(registers->fpu[physical].bytes));
  v.kind = EXPR_FPUREG;
  v.address = index;
  next();
  return v;
}

Value Evaluation::segmentregister() {
  if (!registers) return fail("Unable to get contents of register");
  Value v = Integer(registers->selectors[gTokenvalue] & SELECTOR_MASK);
  v.kind = EXPR_SEGREG;
  v.address = gTokenvalue;
  next();
  return v;
}

// What an operator may begin: a parenthesis, the parameters %A and %B, or a unary operator.
Value Evaluation::prefixed() {
  const uint32_t op = gTokenvalue;
  if (op == '(') {
    next();
    Value inner = expression();
    if (failed()) return {};
    if (!Isoperator(')')) return fail("Closing parenthesis expected");
    next();
    return inner;
  }
  if (op == '%') {
    next(GETTOKEN_NAMES);
    if (failed()) return {};
    const bool isa = gTokenkind == TOKEN_NAME && strcasecmp(gTokentext, "A") == 0;
    const bool isb = gTokenkind == TOKEN_NAME && strcasecmp(gTokentext, "B") == 0;
    if (!isa && !isb) return fail("Parameter is either %A or %B");
    next();
    return Integer(isa ? a : b);
  }
  if (op != '+' && op != '-' && op != '!' && op != '~') return fail("Syntax error");
  next();
  Value v = unary();
  if (failed()) return {};
  return unaryoperation(op, std::move(v));
}

Value Evaluation::unaryoperation(uint32_t op, Value v) {
  const char* unsupported = "Unary operation not supported for this data type";
  switch (op) {
    case '+':
      if (v.type == EXPRTYPE_UNSIGNED) {
        v.kind |= EXPR_SIGNED;
        v.type = EXPRTYPE_SIGNED;
      }
      return v;
    case '-':
      if (v.isinteger()) return Integer(0u - v.integer, true);
      if (v.isfloat()) return Real(-v.real);
      return fail(unsupported);
    case '!':
      if (v.isinteger()) return Integer(v.integer == 0);
      if (v.isfloat()) return Integer(v.real == 0);
      if (v.type == EXPRTYPE_QWORD) return Integer(v.qword == 0);
      return fail(unsupported);
    default:
      if (v.isinteger()) return Integer(~v.integer);
      if (v.type == EXPRTYPE_QWORD) {
        v.qword = ~v.qword;
        return v;
      }
      return fail(unsupported);
  }
}

// The text of a string operand; an integer opposite a string is the address of an ASCII string.
std::string Evaluation::fetchtext(const Value& v) {
  if (v.kind == EXPR_TEXT) return v.text;
  const uint32_t address = v.isinteger() ? v.integer : v.address;
  if ((v.kind & ~EXPR_SIGNED) == EXPR_UNICODE) {
    uint8_t bytes[2 * kLongesttext];
    const uint32_t count = readupto(bytes, address, sizeof bytes) & ~1u;
    std::string text;
    for (uint32_t i = 0; i + 1 < count; i += 2) {
      const uint16_t unit = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
      if (unit == 0) break;
      text += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return text;
  }
  char bytes[kLongesttext];
  const uint32_t count = readupto(reinterpret_cast<uint8_t*>(bytes), address, sizeof bytes);
  return std::string(bytes, strnlen(bytes, count));
}

Value Evaluation::comparestrings(uint32_t op, const Value& left, const Value& right) {
  const std::string first = fetchtext(left), second = fetchtext(right);
  size_t length = TEXTLEN;
  if (left.kind == EXPR_TEXT || right.kind == EXPR_TEXT) {
    length = std::max(left.kind == EXPR_TEXT ? left.text.size() : 0, right.kind == EXPR_TEXT ? right.text.size() : 0);
  }
  const bool equal = strncasecmp(first.c_str(), second.c_str(), length) == 0;
  return Integer((op == TOKENOP_EQ) == equal ? 1 : 0);
}

bool Isordered(uint32_t op) { return op == '<' || op == '>' || op == TOKENOP_LE || op == TOKENOP_GE; }

template <typename T>
uint32_t Compare(uint32_t op, T x, T y) {
  switch (op) {
    case '<': return x < y;
    case '>': return x > y;
    case TOKENOP_LE: return x <= y;
    case TOKENOP_GE: return x >= y;
    case TOKENOP_EQ: return x == y;
    case TOKENOP_NE: return x != y;
    case TOKENOP_ANDAND: return x != 0 && y != 0;
    case TOKENOP_OROR: return x != 0 || y != 0;
    default: return 0;
  }
}

bool Iscomparison(uint32_t op) {
  return Isordered(op) || op == TOKENOP_EQ || op == TOKENOP_NE || op == TOKENOP_ANDAND || op == TOKENOP_OROR;
}

Value Evaluation::apply(uint32_t op, Value left, Value right) {
  const int leftbase = left.kind & ~EXPR_SIGNED, rightbase = right.kind & ~EXPR_SIGNED;
  const bool leftstring = leftbase == EXPR_ASCII || leftbase == EXPR_UNICODE;
  const bool rightstring = rightbase == EXPR_ASCII || rightbase == EXPR_UNICODE;
  if ((op == '+' || op == '-') && leftstring && right.isinteger()) {
    const uint32_t step = leftbase == EXPR_UNICODE ? 2 * right.integer : right.integer;
    left.address = op == '+' ? left.address + step : left.address - step;
    return left;
  }
  if (op == '+' && rightstring && left.isinteger()) {
    right.address += rightbase == EXPR_UNICODE ? 2 * left.integer : left.integer;
    return right;
  }
  if (op == TOKENOP_EQ || op == TOKENOP_NE) {
    const bool ls = left.isstring(), rs = right.isstring();
    if ((ls && rs) || (ls && right.isinteger()) || (rs && left.isinteger())) return comparestrings(op, left, right);
  }
  const auto numeric = [](const Value& v) { return v.isinteger() || v.isfloat(); };
  if (!numeric(left) || !numeric(right)) return fail("Operation is not supported for these data types");
  if (left.isfloat() || right.isfloat()) {
    const auto widen = [](const Value& v) -> long double {
      if (v.isfloat()) return v.real;
      return v.issigned() ? static_cast<long double>(static_cast<int32_t>(v.integer)) : v.integer;
    };
    const long double x = widen(left), y = widen(right);
    switch (op) {
      case '*': return Real(x * y);
      case '+': return Real(x + y);
      case '-': return Real(x - y);
      case '/':
        if (y == 0) return fail("Division by 0");
        return Real(x / y);
      default:
        if (Iscomparison(op)) return Integer(Compare(op, x, y));
        return fail("Operation is not supported for these data types");
    }
  }
  const uint32_t x = left.integer, y = right.integer;
  const bool signedop = op == '*' || op == '/' || op == '%' || op == '+' || op == '-' || op == TOKENOP_SHL ||
                        op == TOKENOP_SHR || Isordered(op);
  if (left.issigned() && right.issigned() && signedop) {
    const int32_t sx = static_cast<int32_t>(x), sy = static_cast<int32_t>(y);
    switch (op) {
      case '*': return Integer(x * y, true);
      case '/':
      case '%':
        if (sy == 0) return fail("Division by 0");
        // The one quotient that does not fit traps the processor; it wraps here, and its remainder is 0.
        if (sx == INT32_MIN && sy == -1) return Integer(op == '/' ? x : 0, true);
        return Integer(static_cast<uint32_t>(op == '/' ? sx / sy : sx % sy), true);
      case '+': return Integer(x + y, true);
      case '-': return Integer(x - y, true);
      case TOKENOP_SHL: return Integer(x << (y & 31), true);
      case TOKENOP_SHR: return Integer(static_cast<uint32_t>(sx >> (y & 31)), true);
      default: return Integer(Compare(op, sx, sy));
    }
  }
  switch (op) {
    case '*': return Integer(x * y);
    case '/':
    case '%':
      if (y == 0) return fail("Division by 0");
      return Integer(op == '/' ? x / y : x % y);
    case '+': return Integer(x + y);
    case '-': return Integer(x - y);
    case TOKENOP_SHL: return Integer(x << (y & 31));
    case TOKENOP_SHR: return Integer(x >> (y & 31));
    case '&': return Integer(x & y);
    case '^': return Integer(x ^ y);
    case '|': return Integer(x | y);
    default:
      if (Iscomparison(op)) return Integer(Compare(op, x, y));
      return fail("Operation is not supported for these data types");
  }
}

void Storeerror(Exprresult* result, const char* message) {
  result->kind = 0;
  result->datatype = 0;
  result->address = 0;
  std::memset(result->value, 0, sizeof result->value);
  std::snprintf(result->text, sizeof result->text, "%s", message);
}

// Writes the value and its text; false when the kind has no text form.
bool Format(Evaluation& evaluation, const Value& v, Exprresult* result) {
  result->kind = v.kind;
  result->datatype = v.type;
  result->address = v.address;
  std::memset(result->value, 0, sizeof result->value);
  char* text = result->text;
  const int base = v.kind & ~EXPR_SIGNED;
  if (v.kind == EXPR_ASCII) {
    char bytes[kLongesttext];
    const uint32_t count = evaluation.readupto(reinterpret_cast<uint8_t*>(bytes), v.address, sizeof bytes);
    if (count == 0) {
      std::snprintf(text, TEXTLEN, "???");
    } else {
      std::memcpy(text, bytes, count);
      text[count] = '\0';
    }
    return true;
  }
  if (v.kind == EXPR_UNICODE) {
    uint8_t bytes[TEXTLEN - 2];
    const uint32_t count = evaluation.readupto(bytes, v.address, sizeof bytes) & ~1u;
    if (count < 2) {
      static constexpr char kUnreadable[] = {'?', 0, '?', 0, '?', 0, 0, 0};
      std::memcpy(text, kUnreadable, sizeof kUnreadable);
    } else {
      std::memcpy(text, bytes, count);
      text[count] = text[count + 1] = '\0';
    }
    return true;
  }
  if (v.kind == EXPR_TEXT) {
    std::snprintf(text, TEXTLEN, "%s", v.text.c_str());
    std::memcpy(result->value, &v.integer, 4);
    return true;
  }
  switch (v.type) {
    case EXPRTYPE_SIGNED:
      std::memcpy(result->value, &v.integer, 4);
      std::snprintf(text, TEXTLEN, "%li. (%lX)", static_cast<long>(static_cast<int32_t>(v.integer)),
                    static_cast<unsigned long>(v.integer));
      return true;
    case EXPRTYPE_UNSIGNED: {
      std::memcpy(result->value, &v.integer, 4);
      const char* format = base == EXPR_BYTE || v.kind == EXPR_REG8                             ? "%02lX"
                           : base == EXPR_WORD || v.kind == EXPR_REG16 || v.kind == EXPR_SEGREG ? "%04lX"
                                                                                                 : "%08lX";
      std::snprintf(text, TEXTLEN, format, static_cast<unsigned long>(v.integer));
      return true;
    }
    case EXPRTYPE_QWORD:
      std::memcpy(result->value, &v.qword, 8);
      std::snprintf(text, TEXTLEN, "%08lX%08lX", static_cast<unsigned long>(v.qword >> 32),
                    static_cast<unsigned long>(v.qword & 0xFFFFFFFF));
      return true;
    case EXPRTYPE_FLOAT:
      std::memcpy(result->value, &v.real, 10);
      Printfloat10(text, v.real);
      return true;
    default: return false;
  }
}

}  // namespace

int Evaluateexpression(Exprresult* result, const char* text, uint32_t a, uint32_t b, const uint8_t* copy,
                       uint32_t copybase, uint32_t copysize, uint32_t threadid, int wholeline) {
  if (!result) return 0;
  if (!text || !text[0]) {
    Storeerror(result, "No expression");
    return 0;
  }
  Evaluation evaluation;
  evaluation.a = a;
  evaluation.b = b;
  evaluation.copy = copy;
  evaluation.copybase = copybase;
  evaluation.copysize = copy ? copysize : 0;
  if (const Thread* thread = Findthread(threadid); thread && thread->registersvalid)
    evaluation.registers = &thread->registers;
  gTokeninput = text;
  Value value;
  {
    const Maskedfpu masked;
    evaluation.next();
    if (!evaluation.failed()) value = evaluation.expression();
    if (!evaluation.failed() && wholeline && gTokenkind != TOKEN_END) evaluation.fail("Extra characters on line");
    if (!evaluation.failed() && !Format(evaluation, value, result)) evaluation.fail("Internal Expression error");
  }
  if (evaluation.failed()) {
    Storeerror(result, evaluation.error);
    return static_cast<int>(gTokeninput - text);
  }
  return static_cast<int>(gTokenstart - text);
}
