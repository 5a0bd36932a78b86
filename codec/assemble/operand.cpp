#include "codec/assemble/operand.h"

#include <array>

#include "codec/commands/names.h"
#include "codec/tokens/tokens.h"
#include "karveth/disasm.h"
#include "karveth/expression.h"

namespace {

bool Isoperator(uint32_t value) { return gTokenkind == TOKEN_OPERATOR && gTokenvalue == value; }
bool Isconstant() { return gTokenkind == TOKEN_INTEGER || gTokenkind == TOKEN_DECIMAL || gTokenkind == TOKEN_ANYCONST; }
bool Isnumber() { return gTokenkind == TOKEN_INTEGER || gTokenkind == TOKEN_DECIMAL; }

bool Fail(const char* message) {
  gTokenkind = TOKEN_ERROR;
  gTokenerror = message;
  return false;
}

bool Validscale(uint32_t scale) { return scale <= 5 || scale == 8 || scale == 9; }

// Reads a scale after '*' into `scale`; false with the error set.
bool Readscale(uint32_t* scale) {
  Gettoken(0);
  if (gTokenkind == TOKEN_ERROR) return false;
  if (gTokenkind == TOKEN_ANYCONST) return Fail("Undefined scale is not allowed");
  if (!Isnumber()) return Fail("Syntax error");
  if (!Validscale(gTokenvalue)) return Fail("Invalid scale");
  *scale = gTokenvalue;
  Gettoken(0);
  return true;
}

bool Checkvariable(uint32_t index, bool search) {
  if (!search && (index == ASMREG_RA || index == ASMREG_RB)) return Fail("Register matching (RA,RB) is not allowed");
  return true;
}

// The terms of an address between '[' and ']': registers counted per number and constants summed.
struct Addressterms {
  std::array<int, ASMREG_SLOTS> counts{};
  bool hasal = false;
  uint32_t displacement = 0;  // sums wrap, as 32-bit addresses do
  bool undefined = false;
};

bool Readterm(Addressterms& terms, bool subtract, bool search) {
  switch (gTokenkind) {
    case TOKEN_REG32: {
      const uint32_t reg = gTokenvalue;
      if (subtract) return Fail("Unable to subtract register");
      if (!Checkvariable(reg, search)) return false;
      Gettoken(0);
      uint32_t scale = 1;
      if (Isoperator('*') && !Readscale(&scale)) return false;
      terms.counts[reg] += static_cast<int>(scale);
      return true;
    }
    case TOKEN_REG16: return Fail("Sorry, 16-bit addressing is not supported");
    case TOKEN_REG8:
      if (gTokenvalue != 0) return Fail("Syntax error");
      if (terms.hasal) return Fail("Too many registers");
      if (subtract) return Fail("Unable to subtract register");
      terms.hasal = true;
      Gettoken(0);
      return true;
    case TOKEN_INTEGER:
    case TOKEN_DECIMAL: {
      const uint32_t value = gTokenvalue;
      Gettoken(0);
      if (!Isoperator('*')) {
        terms.displacement += subtract ? 0u - value : value;
        return true;
      }
      if (!Validscale(value)) return Fail("Invalid scale");
      Gettoken(0);
      if (gTokenkind == TOKEN_ERROR) return false;
      if (gTokenkind != TOKEN_REG32) return Fail(gTokenkind == TOKEN_REG16 ? "Sorry, 16-bit addressing is not supported"
                                                                          : "Syntax error");
      if (subtract) return Fail("Unable to subtract register");
      if (!Checkvariable(gTokenvalue, search)) return false;
      terms.counts[gTokenvalue] += static_cast<int>(value);
      Gettoken(0);
      return true;
    }
    case TOKEN_ANYCONST:
      terms.undefined = true;
      Gettoken(0);
      if (Isoperator('*')) return Fail("Undefined scale is not allowed");
      return true;
    case TOKEN_LOCAL:
    case TOKEN_ARG: {
      if (subtract) return Fail("Unable to subtract register");
      const uint32_t n = gTokenvalue;
      terms.counts[REG_EBP]++;
      terms.displacement += gTokenkind == TOKEN_LOCAL ? 0u - 4 * n : 4 * n + 4;
      Gettoken(0);
      return true;
    }
    case TOKEN_ERROR: return false;
    default: return Fail("Syntax error");
  }
}

// Turns the counts into base, index and scale, register by register in number order.
bool Placeregisters(const Addressterms& terms, Asmoperand* operand) {
  int before = 0;
  for (int reg = 0; reg < ASMREG_SLOTS; reg++) {
    const int count = terms.counts[reg];
    if (count == 0) continue;
    switch (count) {
      case 3:
      case 5:
      case 9:
        if (operand->base >= 0 || operand->index >= 0) return Fail(before == 0 ? "Invalid scale" : "Too many registers");
        operand->base = operand->index = reg;
        operand->scale = count - 1;
        break;
      case 2:
      case 4:
      case 8:
        if (operand->index >= 0) return Fail(before < 2 ? "Only one register may be scaled" : "Too many registers");
        operand->index = reg;
        operand->scale = count;
        break;
      case 1:
        if (operand->base < 0) {
          operand->base = reg;
        } else if (operand->index < 0) {
          operand->index = reg;
          operand->scale = 1;
        } else {
          return Fail("Too many registers");
        }
        break;
      default: return Fail("Invalid scale");
    }
    before++;
  }
  return true;
}

// At the first term of an address (the token after '['); leaves the token after ']'.
bool Readaddress(Asmoperand* operand, bool search) {
  Addressterms terms;
  bool subtract = false;
  if (Isoperator('+') || Isoperator('-')) {
    subtract = Isoperator('-');
    Gettoken(0);
  }
  for (;;) {
    if (!Readterm(terms, subtract, search)) return false;
    if (Isoperator(']')) break;
    if (!Isoperator('+') && !Isoperator('-')) return Fail("Syntax error");
    subtract = Isoperator('-');
    Gettoken(0);
  }
  operand->displacement = static_cast<int32_t>(terms.displacement);
  operand->undefined = terms.undefined;
  if (terms.hasal) {
    for (int reg = 0; reg < ASMREG_SLOTS; reg++)
      if (terms.counts[reg] != (reg == REG_EBX ? 1 : 0)) return Fail("Invalid address");
    if (terms.displacement != 0 || terms.undefined) return Fail("Invalid address");
    operand->type = OPKIND_XLAT;
    return true;
  }
  if (!Placeregisters(terms, operand)) return false;
  operand->type = OPKIND_RM;
  return true;
}

// A memory operand: '[', a size and a segment with ':' in any order, then the address.
bool Readmemoryoperand(Asmoperand* operand, bool search) {
  bool bracket = false, sized = false, segmented = false;
  for (;;) {
    if (Isoperator('[')) {
      if (bracket) return Fail("Only one opening bracket allowed");
      bracket = true;
    } else if (gTokenkind == TOKEN_SIZE) {
      if (sized) return Fail("Duplicated size modifier");
      sized = true;
      operand->size = static_cast<int>(gTokenvalue);
    } else if (gTokenkind == TOKEN_SEGREG) {
      if (segmented) return Fail("Duplicated segment register");
      segmented = true;
      operand->segment = static_cast<int>(gTokenvalue);
      Gettoken(0);
      if (!Isoperator(':')) return gTokenkind == TOKEN_ERROR ? false : Fail("Semicolon expected");
    } else {
      break;
    }
    Gettoken(0);
  }
  if (gTokenkind == TOKEN_ERROR) return false;
  if (!bracket) return Fail(sized || segmented ? "Address expression requires brackets" : "Unrecognized operand");
  return Readaddress(operand, search);
}

bool Readregister(Asmoperand* operand, bool search) {
  struct Registerclass {
    int token, type, size;
  };
  static constexpr Registerclass kClasses[] = {
      {TOKEN_REG8, OPKIND_REG, 1},     {TOKEN_REG16, OPKIND_REG, 2}, {TOKEN_REG32, OPKIND_REG, 4},
      {TOKEN_FPUREG, OPKIND_STI, 10},  {TOKEN_MMXREG, OPKIND_MMX, 8}, {TOKEN_XMMREG, OPKIND_SSE, 16},
      {TOKEN_CREG, OPKIND_CR, 4},      {TOKEN_DREG, OPKIND_DR, 4},
  };
  for (const Registerclass& registerclass : kClasses) {
    if (gTokenkind != registerclass.token) continue;
    if (!Checkvariable(gTokenvalue, search)) return false;
    operand->type = registerclass.type;
    operand->size = registerclass.size;
    operand->index = static_cast<int>(gTokenvalue);
    Gettoken(0);
    return true;
  }
  return false;
}

bool Readconstant(Asmoperand* operand) {
  const bool negative = Isoperator('-');
  if (Isoperator('+') || negative) {
    Gettoken(0);
    if (!Isconstant()) return gTokenkind == TOKEN_ERROR ? false : Fail("Integer number expected");
  }
  operand->type = OPKIND_IMM;
  operand->undefined = gTokenkind == TOKEN_ANYCONST;
  operand->displacement = static_cast<int32_t>(negative ? 0u - gTokenvalue : gTokenvalue);
  Gettoken(0);
  if (negative || !Isoperator(':')) return true;
  Gettoken(0);
  if (!Isconstant()) return gTokenkind == TOKEN_ERROR ? false : Fail("Integer address expected");
  operand->type = OPKIND_FARIMM;
  operand->segment = operand->displacement;
  operand->displacement = static_cast<int32_t>(gTokenvalue);
  operand->undefined = operand->undefined || gTokenkind == TOKEN_ANYCONST;
  Gettoken(0);
  return true;
}

bool Readmodifiers(Asmoperand* operand) {
  while (gTokenkind == TOKEN_JUMPSIZE) {
    operand->jumpmodifiers |= static_cast<int>(gTokenvalue);
    Gettoken(0);
  }
  const int modifiers = operand->jumpmodifiers;
  auto both = [modifiers](int a, int b) { return (modifiers & a) && (modifiers & b); };
  if (both(JUMP_SHORT, JUMP_LONG) || both(JUMP_NEAR, JUMP_FAR) || both(JUMP_SHORT, JUMP_FAR))
    return Fail("Invalid combination of jump address modifiers");
  // Only a written modifier implies NEAR: a bare operand has none, so that register and memory rows still accept it.
  if (modifiers && !(modifiers & JUMP_FAR)) operand->jumpmodifiers |= JUMP_NEAR;
  return gTokenkind != TOKEN_ERROR;
}

bool Readoperand(Asmoperand* operand, bool search) {
  if (!Readmodifiers(operand)) return false;
  if (gTokenkind == TOKEN_END) return true;
  if (gTokenkind == TOKEN_REG8 || gTokenkind == TOKEN_REG16 || gTokenkind == TOKEN_REG32 ||
      gTokenkind == TOKEN_FPUREG || gTokenkind == TOKEN_MMXREG || gTokenkind == TOKEN_XMMREG ||
      gTokenkind == TOKEN_CREG || gTokenkind == TOKEN_DREG) {
    if (!Readregister(operand, search)) return false;
  } else if (Isconstant() || Isoperator('-') || Isoperator('+')) {
    if (!Readconstant(operand)) return false;
  } else if (gTokenkind == TOKEN_FLOAT) {
    return Fail("Floating-point numbers are not allowed in command");
  } else if (gTokenkind == TOKEN_SEGREG) {
    const char* after = gTokeninput;
    const int segment = static_cast<int>(gTokenvalue);
    Gettoken(0);
    if (Isoperator(':')) {
      gTokeninput = after;
      gTokenkind = TOKEN_SEGREG;
      gTokenvalue = static_cast<uint32_t>(segment);
      if (!Readmemoryoperand(operand, search)) return false;
      Gettoken(0);
    } else {
      if (gTokenkind == TOKEN_ERROR) return false;
      operand->type = OPKIND_SREGSRC;
      operand->size = 2;
      operand->index = segment;
    }
  } else {
    if (!Readmemoryoperand(operand, search)) return false;
    Gettoken(0);
  }
  const bool jumptarget = operand->type == OPKIND_IMM || operand->type == OPKIND_FARIMM || operand->type == OPKIND_RM;
  if (operand->jumpmodifiers && !jumptarget) return Fail("Jump address modifier is not allowed");
  return gTokenkind != TOKEN_ERROR;
}

}  // namespace

void Parseoperand(Asmoperand* operand, bool search) {
  if (gTokenkind == TOKEN_END || gTokenkind == TOKEN_ERROR) return;
  Readoperand(operand, search);
}
