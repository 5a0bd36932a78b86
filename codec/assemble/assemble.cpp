#include "codec/assemble/assemble.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "codec/assemble/operand.h"
#include "codec/commands/commandindex.h"
#include "codec/commands/commandtable.h"
#include "codec/commands/names.h"
#include "codec/disasm/options.h"
#include "codec/tokens/fpuscope.h"
#include "codec/tokens/tokens.h"
#include "codec/walk/codebytes.h"
#include "karveth/expression.h"

namespace {

constexpr int kOperands = 3;
constexpr int kLongestmnemonic = 16;

// Error bits of one row's check, lowest first in the order their messages are chosen.
enum Rowerror {
  ROWERR_JUMPSIZE = 0x01,
  ROWERR_COUNT = 0x02,
  ROWERR_TYPE = 0x04,
  ROWERR_NOSIZE = 0x08,
  ROWERR_BADSIZE = 0x10,
  ROWERR_DIFFERENTSIZE = 0x20,
  ROWERR_SEGMENT = 0x40,
  ROWERR_RANGE = 0x80,
  ROWERR_TWOREGISTERS = 0x100,
};

constexpr const char* kRowmessages[] = {
    "Invalid jump size modifier",       "Wrong number of operands", "Command does not support given operands",
    "Please specify operand size",      "Bad operand size",         "Different size of operands",
    "Invalid segment register",         "Constant out of expected range",
};

// The line as read: prefixes, the full mnemonic and the operands in the order written.
struct Asmline {
  const char* text = nullptr;
  std::string mnemonic;
  const char* aftermnemonic = nullptr;
  int rep = 0;  // TOKEN_REP, TOKEN_REPE, TOKEN_REPNE or 0
  bool lock = false;
  bool search = false;
  Asmoperand operands[kOperands];
  int count = 0;
};

// The sizes that a row's spelling of the mnemonic gives.
struct Rowsizes {
  int operand;
  int address;
};

// One ':' form of a size-dependent name; '*' takes a W or D, or gives the default size.
bool Matchform(std::string_view form, std::string_view mnemonic, int* size) {
  size_t at = 0;
  for (const char c : form) {
    if (c == '*') {
      const char letter = at < mnemonic.size() ? Toupper(mnemonic[at]) : '\0';
      if (letter == 'W' || letter == 'D') {
        *size = letter == 'W' ? 2 : 4;
        at++;
      } else {
        *size = gSizesensitive ? 4 : 2;
      }
      continue;
    }
    if (at >= mnemonic.size() || Toupper(c) != Toupper(mnemonic[at])) return false;
    at++;
  }
  return at == mnemonic.size();
}

std::optional<Rowsizes> Matchmnemonic(std::string_view name, std::string_view mnemonic) {
  if (name.empty()) return std::nullopt;
  const char lead = name[0];
  if (lead != '&' && lead != '$') {
    if (name.find(':') != std::string_view::npos) return std::nullopt;
    for (size_t start = 0; start <= name.size();) {
      const size_t comma = std::min(name.find(',', start), name.size());
      if (Equalnocase(name.substr(start, comma - start), mnemonic)) return Rowsizes{0, 4};
      start = comma + 1;
    }
    return std::nullopt;
  }
  name.remove_prefix(1);
  int size = 2;
  for (size_t start = 0, form = 0; start <= name.size(); form++) {
    const size_t colon = std::min(name.find(':', start), name.size());
    if (form > 0) size = 4;
    int formsize = size;
    if (Matchform(name.substr(start, colon - start), mnemonic, &formsize))
      return lead == '&' ? Rowsizes{formsize, 4} : Rowsizes{0, formsize};
    start = colon + 1;
  }
  return std::nullopt;
}

int Explicitcount(const Opcodeentry& row) {
  int count = 0;
  while (count < kOperands && row.kind[count] != OPKIND_NONE && row.kind[count] < OPKIND_IMPLICIT) count++;
  return count;
}

bool Hasbytesize(const Opcodeentry& row) {
  return row.bits == OPBITS_W || row.bits == (OPBITS_W | OPBITS_S) || row.bits == OPBITS_W3 || row.bits == OPBITS_IO;
}
bool Hasw0(const Opcodeentry& row) {
  return row.bits == OPBITS_W || row.bits == (OPBITS_W | OPBITS_S) || row.bits == OPBITS_IO;
}
bool Hassbit(const Opcodeentry& row) { return row.bits == OPBITS_S || row.bits == (OPBITS_W | OPBITS_S); }

bool Isjumpkind(int kind) {
  return kind == OPKIND_JMPRM || kind == OPKIND_JMPFARMEM || kind == OPKIND_REL8 || kind == OPKIND_REL ||
         kind == OPKIND_FARIMM;
}

// The segment whose PUSH or POP a segment-register row encodes.
int Rowsegment(const Opcodeentry& row) {
  const uint8_t first = row.code & 0xFF;
  if (first == 0x0F) return ((row.code >> 8) & 0xFF) >= 0xA8 ? SEG_GS : SEG_FS;
  return (first >> 3) & 7;
}

bool Isregister(const Asmoperand& op, int type) { return op.type == type; }
bool Ismemory(const Asmoperand& op) { return op.type == OPKIND_RM; }
bool Isregisternumber(const Asmoperand& op, int number) {
  return op.type == OPKIND_REG && (op.index == number || op.index == ASMREG_ANY);
}
bool Isexactly(const Asmoperand& op, int base) {
  return Ismemory(op) && op.base == base && op.index < 0 && op.displacement == 0 && !op.undefined;
}

// The state of checking one row against the operands.
struct Rowcheck {
  const Opcodeentry* row = nullptr;
  int size = 0;  // the operand size D, 0 while unknown
  int addresssize = 4;
  bool byteallowed = false;
  int errors = 0;

  void setsize(int operandsize) {
    if (size == 0)
      size = operandsize;
    else if (operandsize != size)
      errors |= ROWERR_DIFFERENTSIZE;
  }
  void registersize(const Asmoperand& op) {
    if (op.size == 1 && !byteallowed) errors |= ROWERR_BADSIZE;
    setsize(op.size);
  }
  void memorysize(const Asmoperand& op, int allowed) {
    if (op.size != 0 && op.size != allowed) errors |= ROWERR_BADSIZE;
  }

  // Checks of one operand against one kind of the row: each records its failure in the errors, and `needs`
  // returns whether the operand has the type that the kind takes.
  bool needs(bool accepted) {
    if (!accepted) errors |= ROWERR_TYPE;
    return accepted;
  }
  void range(const Asmoperand& op, int32_t low, int32_t high) {
    if (needs(op.type == OPKIND_IMM) && !op.undefined && (op.displacement < low || op.displacement > high))
      errors |= ROWERR_RANGE;
  }
  void memoryonly(const Asmoperand& op, int allowed) {
    if (needs(Ismemory(op))) memorysize(op, allowed);
  }
  void registerormemory(const Asmoperand& op, int registertype, int allowed) {
    if (needs(Isregister(op, registertype) || Ismemory(op)) && Ismemory(op)) memorysize(op, allowed);
  }
};

// The state of one call's row search.
struct Search {
  int modifiers = 0;  // of the first operand, JUMP_WRITTEN while no jump kind has looked at them
  bool noshort = false;
  int matched = 0;
  int fewest = kOperands;
  int most = 0;
  int lasterrors = 0;
};

// General registers, and the register-or-memory kinds that take them.
bool Checkgeneralregister(int kind, const Asmoperand& op, Rowcheck& check) {
  switch (kind) {
    case OPKIND_REG:
    case OPKIND_REGOPCODE:
      if (check.needs(Isregister(op, OPKIND_REG))) check.registersize(op);
      return true;
    case OPKIND_REGPAIR:
      if (!check.needs(Isregister(op, OPKIND_REG))) return true;
      check.registersize(op);
      if (op.index >= ASMREG_ANY) check.errors |= ROWERR_TWOREGISTERS;
      return true;
    case OPKIND_REG16:
      if (check.needs(Isregister(op, OPKIND_REG)) && op.size != 2) check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_REG32:
      if (!check.needs(Isregister(op, OPKIND_REG))) return true;
      if (op.size != 4) check.errors |= ROWERR_BADSIZE;
      check.setsize(4);
      return true;
    case OPKIND_ACC:
      if (check.needs(Isregisternumber(op, REG_EAX))) check.registersize(op);
      return true;
    case OPKIND_AX:
      if (!check.needs(Isregisternumber(op, REG_EAX))) return true;
      if (op.size != 2) check.errors |= ROWERR_BADSIZE;
      check.setsize(op.size);
      return true;
    case OPKIND_DX:
      if (check.needs(Isregisternumber(op, REG_EDX)) && op.size != 2) check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_CL:
      if (check.needs(Isregisternumber(op, REG_ECX)) && op.size != 1) check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_RM:
      if (!check.needs(Isregister(op, OPKIND_REG) || Ismemory(op))) return true;
      if (Ismemory(op) && op.size == 0) return true;
      if (op.size != 1 && op.size != 2 && op.size != 4) {
        check.errors |= ROWERR_BADSIZE;
        return true;
      }
      check.registersize(op);
      return true;
    case OPKIND_RM8:
    case OPKIND_RM16:
    case OPKIND_RM32: {
      const int allowed = kind == OPKIND_RM8 ? 1 : kind == OPKIND_RM16 ? 2 : 4;
      if (check.needs(Isregister(op, OPKIND_REG) || Ismemory(op))) check.memorysize(op, allowed);
      return true;
    }
    case OPKIND_R32:
      if (check.needs(Isregister(op, OPKIND_REG))) check.memorysize(op, 4);
      return true;
    default: return false;
  }
}

// FPU, MMX, SSE, segment, control and debug registers, and the memory forms that stand for MMX and SSE ones.
bool Checkotherregister(int kind, const Asmoperand& op, Rowcheck& check) {
  switch (kind) {
    case OPKIND_ST0: check.needs(Isregister(op, OPKIND_STI) && (op.index == 0 || op.index == ASMREG_ANY)); return true;
    case OPKIND_STI: check.needs(Isregister(op, OPKIND_STI)); return true;
    case OPKIND_MMX:
    case OPKIND_3DNOW: check.needs(Isregister(op, OPKIND_MMX)); return true;
    case OPKIND_SSE: check.needs(Isregister(op, OPKIND_SSE)); return true;
    case OPKIND_RMMMX:
    case OPKIND_RM3DNOW: check.registerormemory(op, OPKIND_MMX, 8); return true;
    case OPKIND_RMMX:
    case OPKIND_R3DNOW: check.needs(Isregister(op, OPKIND_MMX)); return true;
    case OPKIND_RMSSE: check.registerormemory(op, OPKIND_SSE, 16); return true;
    case OPKIND_RSSE: check.needs(Isregister(op, OPKIND_SSE)); return true;
    case OPKIND_RMSSE32: check.registerormemory(op, OPKIND_SSE, 4); return true;
    case OPKIND_RMSSE64: check.memoryonly(op, 8); return true;
    case OPKIND_SREGSRC:
    case OPKIND_SREGDST:
      if (!check.needs(op.type == OPKIND_SREGSRC)) return true;
      if (kind == OPKIND_SREGDST && op.index == SEG_CS) check.errors |= ROWERR_SEGMENT;
      check.setsize(2);
      return true;
    case OPKIND_SREGOPCODE:
      // Each segment register has a row of its own; the row must be the one for the register written.
      check.needs(op.type == OPKIND_SREGSRC && op.index == Rowsegment(*check.row));
      return true;
    case OPKIND_CR:
    case OPKIND_DR:
      if (check.needs(op.type == kind)) check.setsize(4);
      return true;
    default: return false;
  }
}

// Memory operands of a fixed size or form: addresses, FPU data, string operands and MOV's offsets.
bool Checkmemoryoperand(int kind, const Asmoperand& op, Rowcheck& check) {
  switch (kind) {
    case OPKIND_ADDRESS: check.needs(Ismemory(op)); return true;
    case OPKIND_FARPTRSEG:
      check.memoryonly(op, 6);
      check.setsize(4);
      return true;
    case OPKIND_DESCRIPTOR: check.memoryonly(op, 6); return true;
    case OPKIND_BOUNDS: {
      if (!check.needs(Ismemory(op))) return true;
      const int size = gDisasmsyntax == SYNTAX_MASM && op.size > 1 ? op.size / 2 : op.size;
      if (size != 0 && size != check.size) check.errors |= ROWERR_DIFFERENTSIZE;
      return true;
    }
    case OPKIND_MINT16:
    case OPKIND_MCONTROL: check.memoryonly(op, 2); return true;
    case OPKIND_MINT32:
    case OPKIND_MFLOAT4: check.memoryonly(op, 4); return true;
    case OPKIND_M64:
    case OPKIND_MFLOAT8: check.memoryonly(op, 8); return true;
    case OPKIND_MBCD:
    case OPKIND_MFLOAT10: check.memoryonly(op, 10); return true;
    case OPKIND_MFPUENV:
    case OPKIND_MFPUSTATE:
    case OPKIND_MFXSTATE: check.memoryonly(op, 0); return true;
    case OPKIND_STRSRC:
    case OPKIND_STRDST:
      if (!check.needs(Isexactly(op, kind == OPKIND_STRSRC ? REG_ESI : REG_EDI))) return true;
      if (kind == OPKIND_STRDST && op.segment >= 0 && op.segment != SEG_ES) check.errors |= ROWERR_SEGMENT;
      if (op.size == 1 || op.size == 2 || op.size == 4)
        check.registersize(op);
      else if (op.size != 0)
        check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_XLAT: check.needs(op.type == OPKIND_XLAT); return true;
    case OPKIND_MOFFS:
      if (!check.needs(Ismemory(op) && op.base < 0 && op.index < 0)) return true;
      // A written size must agree with the accumulator's, or MOV EAX,BYTE PTR [x] would load a dword.
      if (op.size != 0) check.registersize(op);
      return true;
    default: return false;
  }
}

// Immediate constants and their ranges.
bool Checkimmediate(int kind, const Asmoperand& op, Rowcheck& check) {
  switch (kind) {
    case OPKIND_IMM:
    case OPKIND_IMMMASK:
      if (check.needs(op.type == OPKIND_IMM) && check.size > 4) check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_VXD:
      if (!check.needs(op.type == OPKIND_IMM)) return true;
      if (check.size == 0) check.size = 4;
      if (check.size != 4) check.errors |= ROWERR_BADSIZE;
      return true;
    case OPKIND_IMMS8: check.range(op, -128, 127); return true;
    case OPKIND_ONE: check.range(op, 1, 1); return true;
    case OPKIND_SHIFT:
    case OPKIND_IMM8: check.range(op, -128, 255); return true;
    case OPKIND_IMM16: check.range(op, 0, 65535); return true;
    default: return false;
  }
}

// Jump and call destinations; `modifiers` are the first operand's SHORT, LONG, NEAR and FAR.
bool Checkjumpoperand(int kind, const Asmoperand& op, Rowcheck& check, int modifiers, bool noshort) {
  auto forbid = [&check, modifiers](int bits) {
    if (modifiers & bits) check.errors |= ROWERR_JUMPSIZE;
  };
  switch (kind) {
    case OPKIND_JMPRM:
      if (check.needs(Isregister(op, OPKIND_REG) || Ismemory(op))) check.memorysize(op, 4);
      forbid(JUMP_SHORT | JUMP_FAR);
      return true;
    case OPKIND_JMPFARMEM:
      check.memoryonly(op, 6);
      forbid(JUMP_SHORT | JUMP_LONG | JUMP_NEAR);
      return true;
    case OPKIND_REL8:
      check.needs(op.type == OPKIND_IMM && !noshort);
      forbid(JUMP_LONG | JUMP_FAR);
      return true;
    case OPKIND_REL:
      check.needs(op.type == OPKIND_IMM);
      forbid(JUMP_SHORT | JUMP_FAR);
      return true;
    case OPKIND_FARIMM:
      check.needs(op.type == OPKIND_FARIMM);
      forbid(JUMP_SHORT | JUMP_NEAR);
      return true;
    default: return false;
  }
}

void Checkoperand(int kind, const Asmoperand& op, Rowcheck& check, Search& search) {
  const int modifiers = search.modifiers;
  if (Isjumpkind(kind)) search.modifiers &= ~JUMP_WRITTEN;
  const bool known = Checkgeneralregister(kind, op, check) || Checkotherregister(kind, op, check) ||
                     Checkmemoryoperand(kind, op, check) || Checkimmediate(kind, op, check) ||
                     Checkjumpoperand(kind, op, check, modifiers, search.noshort);
  if (!known) check.errors |= ROWERR_TYPE;
}

// The operand at row position `position`, in the order the syntax writes them.
const Asmoperand* Givenoperand(const Asmline& line, const Opcodeentry& row, int position) {
  const bool reversed = gDisasmsyntax == SYNTAX_HLA && !(row.flags & OPFL_KEEPORDER);
  const int at = reversed ? line.count - 1 - position : position;
  if (at < 0 || at >= line.count) return nullptr;
  return &line.operands[at];
}

void Checkrow(const Asmline& line, Rowcheck& check, Search& search) {
  const Opcodeentry& row = *check.row;
  for (int position = 0; position < kOperands; position++) {
    const int kind = row.kind[position];
    if (kind == OPKIND_NONE || kind >= OPKIND_IMPLICIT) {
      if (line.count > position) check.errors |= ROWERR_COUNT;
      return;
    }
    const Asmoperand* op = Givenoperand(line, row, position);
    if (!op || op->type == 0) {
      check.errors |= ROWERR_COUNT;
      return;
    }
    Checkoperand(kind, *op, check, search);
    if (search.modifiers & JUMP_WRITTEN) check.errors |= ROWERR_JUMPSIZE;
    if (check.errors) return;
  }
}

// The bytes of one encoding as they are built: the command from the opcode on, and the prefixes apart.
struct Encoding {
  std::array<uint8_t, ASM_CODESIZE> code{};
  std::array<uint8_t, ASM_CODESIZE> mask{};
  std::array<uint8_t, ASM_CODESIZE> registera{};
  std::array<uint8_t, ASM_CODESIZE> registerb{};
  int opcode = 0;  // position of the last opcode byte
  bool modrm = false;
  bool sib = false;
  int segment = -1;  // segment prefix to emit
  std::array<uint8_t, 8> tail{};  // displacement, then immediates
  std::array<uint8_t, 8> tailmask{};
  int tailsize = 0;
  int jumpsize = 0;
  bool jumpundefined = false;
  int32_t jumptarget = 0;

  void field(int byte, int shift, int reg) {
    const uint8_t bits = static_cast<uint8_t>(7 << shift);
    if (reg < ASMREG_ANY) {
      code[byte] |= static_cast<uint8_t>(reg << shift);
      mask[byte] |= bits;
    } else if (reg == ASMREG_RA) {
      registera[byte] |= bits;
    } else if (reg == ASMREG_RB) {
      registerb[byte] |= bits;
    }
  }
  void append(uint32_t value, int size, bool undefined) {
    for (int i = 0; i < size && tailsize < static_cast<int>(tail.size()); i++) {
      tail[tailsize] = static_cast<uint8_t>(value >> (8 * i));
      tailmask[tailsize++] = undefined ? 0 : 0xFF;
    }
  }
  int modrmbyte() const { return opcode + 1; }
};

bool Fitssigned8(int32_t value) { return value >= -128 && value <= 127; }

// The fields of the ModRM and SIB bytes.
constexpr uint8_t kModmask = 0xC0;  // mod, bits 6..7
constexpr uint8_t kModregister = 0xC0;
constexpr uint8_t kModdisp8 = 0x40, kModdisp32 = 0x80;
constexpr uint8_t kRegmask = 0x38;   // reg, bits 3..5
constexpr uint8_t kRmmask = 0x07;    // r/m, bits 0..2
constexpr uint8_t kRmsib = 0x04;     // a SIB byte follows
constexpr uint8_t kRmdisp32 = 0x05;  // with mod 00: a displacement alone
constexpr uint8_t kScalemask = 0xC0;
constexpr int kScaleshift = 6;
constexpr int kSibnoindex = 4, kSibnobase = 5;

// Fills ModRM, SIB and displacement for a memory operand; an error text or nullptr.
const char* Encodememory(Encoding& e, const Asmoperand& op, int constsize) {
  const int modrm = e.modrmbyte();
  const int sib = modrm + 1;
  e.modrm = true;
  int base = op.base, index = op.index, scale = op.scale;
  const int32_t displacement = op.displacement;
  const bool undefined = op.undefined;
  const bool shortform = (constsize & ASMCONST_SHORTDISP) && (undefined || Fitssigned8(displacement));
  int dispsize = 0;
  auto displaced = [&]() {
    dispsize = shortform ? 1 : 4;
    e.code[modrm] |= shortform ? kModdisp8 : kModdisp32;
  };
  if (base < 0 && index < 0) {
    e.code[modrm] |= kRmdisp32;
    e.mask[modrm] |= kModmask | kRmmask;
    dispsize = 4;
  } else if (index < 0 && base != REG_ESP) {
    e.mask[modrm] |= kModmask;
    if (displacement != 0 || undefined || base == REG_EBP) displaced();
    e.field(modrm, 0, base);
  } else {
    // [EBP+r] needs a displacement byte that [r+EBP] does not.
    if (base == REG_EBP && scale == 1 && displacement == 0 && !undefined) std::swap(base, index);
    if (index == REG_ESP && scale == 1) std::swap(base, index);
    // [r*2+d] is shorter as [r+r+d] while d fits a byte.
    if (base < 0 && scale == 2 && !undefined && Fitssigned8(displacement)) {
      base = index;
      scale = 1;
    }
    if (index == REG_ESP) return "Invalid indexing mode";
    e.sib = true;
    e.code[modrm] |= kRmsib;
    e.mask[modrm] |= kModmask | kRmmask;
    if (base < 0)
      dispsize = 4;
    else if (displacement != 0 || undefined || base == REG_EBP)
      displaced();
    const int scalebits = scale == 8 ? 3 : scale == 4 ? 2 : scale == 2 ? 1 : 0;
    e.code[sib] |= static_cast<uint8_t>(index < 0 ? 0 : scalebits << kScaleshift);
    e.mask[sib] |= kScalemask;
    e.field(sib, 3, index < 0 ? kSibnoindex : index);
    e.field(sib, 0, base < 0 ? kSibnobase : base);
  }
  e.append(static_cast<uint32_t>(displacement), dispsize, undefined);
  if (op.segment >= 0) {
    const bool variable = base >= ASMREG_ANY;
    const int standard = base < 0 ? SEG_DS : variable ? -1 : gModrm32segment[base];
    if (op.segment != standard) e.segment = op.segment;
  }
  return nullptr;
}

void Setnonstandardsegment(Encoding& e, const Asmoperand& op) {
  if (op.segment >= 0 && op.segment != SEG_DS) e.segment = op.segment;
}

// Kinds that encode in the ModRM reg field, the r/m field or the low bits of the opcode.
enum Placement { PLACE_NONE, PLACE_REG, PLACE_RM, PLACE_OPCODE, PLACE_PAIR };

Placement Placeof(int kind) {
  switch (kind) {
    case OPKIND_REG:
    case OPKIND_REG16:
    case OPKIND_REG32:
    case OPKIND_MMX:
    case OPKIND_3DNOW:
    case OPKIND_SSE:
    case OPKIND_SREGSRC:
    case OPKIND_SREGDST:
    case OPKIND_CR:
    case OPKIND_DR: return PLACE_REG;
    case OPKIND_REGPAIR: return PLACE_PAIR;
    case OPKIND_REGOPCODE:
    case OPKIND_STI: return PLACE_OPCODE;
    default:
      return kind >= OPKIND_RM && kind <= OPKIND_MFXSTATE ? PLACE_RM : PLACE_NONE;
  }
}

struct Encodeoutcome {
  const char* error = nullptr;
  bool retry = false;  // the short jump does not reach: search again without short forms
  int length = 0;
};

// The row's own bytes, the opcode position, the size bit, and the immediates that the row itself carries.
const char* Seedencoding(const Asmline& line, const Rowcheck& check, Encoding& e, Encoding& immediates) {
  const Opcodeentry& row = *check.row;
  for (int i = 0; i < 4; i++) {
    e.code[i] = static_cast<uint8_t>(row.code >> (8 * i));
    e.mask[i] = static_cast<uint8_t>(row.mask >> (8 * i));
  }
  const bool sseprefixed = (row.type & CMDCLASS_MASK) == CMDCLASS_SSE && e.code[0] == 0xF3;
  e.opcode = line.rep || sseprefixed ? row.length : row.length - 1;
  if (Hasw0(row) || row.bits == OPBITS_W3) {
    if (check.size == 0) return "Please specify operand size";
    const uint8_t w = row.bits == OPBITS_W3 ? 0x08 : 0x01;
    if (check.size == 2 || check.size == 4) e.code[e.opcode] |= w;
    e.mask[e.opcode] |= w;
  }
  if ((row.type & CMDCLASS_MASK) == CMDCLASS_3DNOW) {
    // The suffix byte stands where ModRM is built; it goes after the operands as the command's immediate.
    const uint8_t suffix = e.code[2];
    e.code[2] = 0;
    e.mask[2] = 0;
    immediates.append(suffix, 1, false);
  }
  if (row.flags & OPFL_PREDICATE) immediates.append(row.type & CMDTYPE_SUBTYPE, 1, false);
  if (e.mask[e.modrmbyte()] != 0) e.modrm = true;
  return nullptr;
}

// Places one explicit operand: a register field, a memory operand, a segment, an immediate or a jump. `size` is the
// operand size, which an immediate may still settle.
const char* Placeoperand(int kind, const Asmoperand& op, const Opcodeentry& row, int constsize, int& size,
                         Encoding& e, Encoding& immediates) {
  const int modrm = e.modrmbyte();
  switch (Placeof(kind)) {
    case PLACE_REG:
      e.modrm = true;
      e.field(modrm, 3, op.index);
      return nullptr;
    case PLACE_PAIR:
      e.modrm = true;
      e.field(modrm, 3, op.index);
      e.field(modrm, 0, op.index);
      return nullptr;
    case PLACE_OPCODE: e.field(e.opcode, 0, op.index); return nullptr;
    case PLACE_RM:
      e.modrm = true;
      if (op.type == OPKIND_RM) return Encodememory(e, op, constsize);
      e.code[modrm] |= kModregister;
      e.mask[modrm] |= kModmask;
      e.field(modrm, 0, op.index);
      return nullptr;
    case PLACE_NONE: break;
  }
  const uint32_t value = static_cast<uint32_t>(op.displacement);
  switch (kind) {
    case OPKIND_STRSRC:
    case OPKIND_XLAT: Setnonstandardsegment(e, op); return nullptr;
    case OPKIND_MOFFS:
      Setnonstandardsegment(e, op);
      e.append(value, 4, op.undefined);
      return nullptr;
    case OPKIND_IMM:
    case OPKIND_IMMMASK:
    case OPKIND_VXD: {
      if (size == 0 && Explicitcount(row) < 2 && Hassbit(row)) size = 4;
      if (size == 0) return "Please specify operand size";
      int immsize = size;
      if (Hassbit(row)) {
        const bool fits = op.undefined || Fitssigned8(op.displacement);
        if ((constsize & ASMCONST_SHORTIMM) && (size == 2 || size == 4) && fits) {
          immsize = 1;
          e.code[e.opcode] |= OPBITS_S;
        }
        e.mask[e.opcode] |= OPBITS_S;
      }
      if (immsize < 4 && !op.undefined) {
        // The bits above the immediate must all be zeros or all ones.
        const int32_t high = op.displacement >> (8 * immsize);
        if (high != 0 && high != -1) return "Constant does not fit into operand";
      }
      immediates.append(value, immsize, op.undefined);
      return nullptr;
    }
    case OPKIND_IMMS8:
    case OPKIND_SHIFT:
    case OPKIND_IMM8: immediates.append(value, 1, op.undefined); return nullptr;
    case OPKIND_IMM16: immediates.append(value, 2, op.undefined); return nullptr;
    case OPKIND_REL8:
    case OPKIND_REL:
      e.jumpsize = kind == OPKIND_REL8 ? 1 : 4;
      e.jumptarget = op.displacement;
      e.jumpundefined = op.undefined;
      return nullptr;
    case OPKIND_FARIMM:
      e.append(value, 4, op.undefined);
      immediates.append(static_cast<uint32_t>(op.segment), 2, op.undefined);
      return nullptr;
    case OPKIND_ONE:
    case OPKIND_ACC:
    case OPKIND_AX:
    case OPKIND_DX:
    case OPKIND_CL:
    case OPKIND_ST0:
    case OPKIND_SREGOPCODE:
    case OPKIND_STRDST: return nullptr;
    default: return "Internal Assembler error";
  }
}

struct Prefixbytes {
  std::array<uint8_t, 4> bytes{};
  int count = 0;
};

// LOCK, operand size, address size and segment, in this order.
const char* Buildprefixes(const Asmline& line, const Rowcheck& check, int size, int segment, Prefixbytes& prefixes) {
  const Opcodeentry& row = *check.row;
  if (line.lock) {
    if (!(row.flags & OPFL_LOCK)) return "LOCK prefix not allowed";
    prefixes.bytes[prefixes.count++] = kLockprefix;
  }
  if (size == 2 && row.bits != OPBITS_DATA16) prefixes.bytes[prefixes.count++] = kOperandsizeprefix;
  if (check.addresssize == 2) prefixes.bytes[prefixes.count++] = kAddresssizeprefix;
  if (segment >= 0) {
    if (segment > SEG_GS) return "Internal Assembler error";
    prefixes.bytes[prefixes.count++] = kSegmentprefixes[segment];
  }
  return nullptr;
}

// Copies prefixes, command, displacement, immediates and the jump displacement into the model; in search mode the
// register masks as well, with zeroed entries for the prefixes.
void Writemodel(const Asmline& line, const Prefixbytes& prefixes, const Encoding& e, int commandlength,
                uint32_t jumpfield, Asmmodel* model) {
  std::memset(model->code, 0, sizeof model->code);
  std::memset(model->mask, 0, sizeof model->mask);
  int at = 0;
  const auto put = [&](uint8_t code, uint8_t mask) {
    model->code[at] = code;
    model->mask[at++] = mask;
  };
  for (int i = 0; i < prefixes.count; i++) put(prefixes.bytes[i], 0xFF);
  for (int i = 0; i < commandlength; i++) put(e.code[i], e.mask[i]);
  for (int i = 0; i < e.tailsize; i++) put(e.tail[i], e.tailmask[i]);
  for (int i = 0; i < e.jumpsize; i++) put(static_cast<uint8_t>(jumpfield >> (8 * i)), e.jumpundefined ? 0 : 0xFF);
  if (!line.search) return;
  auto* sequence = reinterpret_cast<Sequencemodel*>(model);
  std::memset(sequence->registera, 0, sizeof sequence->registera);
  std::memset(sequence->registerb, 0, sizeof sequence->registerb);
  for (int i = 0; i < commandlength; i++) {
    sequence->registera[prefixes.count + i] = e.registera[i];
    sequence->registerb[prefixes.count + i] = e.registerb[i];
  }
}

Encodeoutcome Encoderow(const Asmline& line, const Rowcheck& check, uint32_t address, int constsize,
                        const Search& search, Asmmodel* model, char* message) {
  const Opcodeentry& row = *check.row;
  Encoding e;
  Encoding immediates;  // they follow the displacement, so they are gathered apart
  if (const char* error = Seedencoding(line, check, e, immediates)) return {error};
  int size = check.size;
  for (int position = 0; position < kOperands && row.kind[position] != OPKIND_NONE; position++) {
    const int kind = row.kind[position];
    if (kind == OPKIND_SETCCREG) {
      e.modrm = true;
      e.mask[e.modrmbyte()] |= kRegmask;
    }
    if (kind >= OPKIND_IMPLICIT) continue;
    const Asmoperand& op = *Givenoperand(line, row, position);
    if (const char* error = Placeoperand(kind, op, row, constsize, size, e, immediates)) return {error};
  }
  for (int i = 0; i < immediates.tailsize; i++) {
    if (e.tailsize >= static_cast<int>(e.tail.size())) return {"Internal Assembler error"};
    e.tail[e.tailsize] = immediates.tail[i];
    e.tailmask[e.tailsize++] = immediates.tailmask[i];
  }
  Prefixbytes prefixes;
  if (const char* error = Buildprefixes(line, check, size, e.segment, prefixes)) return {error};

  const int commandlength = e.opcode + 1 + (e.modrm ? 1 : 0) + (e.sib ? 1 : 0);
  const int length = prefixes.count + commandlength + e.tailsize + e.jumpsize;
  if (length > ASM_CODESIZE) return {"Internal Assembler error"};
  uint32_t jumpfield = 0;
  if (e.jumpsize) {
    const uint32_t target = static_cast<uint32_t>(e.jumptarget);
    model->jumpsize = e.jumpsize;
    model->jumpoffset = target - static_cast<uint32_t>(length);
    model->jumpposition = length - e.jumpsize;
    if (address != 0) {
      const int32_t relative = static_cast<int32_t>(target - static_cast<uint32_t>(length) - address);
      if (e.jumpsize == 1 && !e.jumpundefined && !Fitssigned8(relative)) {
        if ((search.modifiers & JUMP_SHORT) || search.noshort) {
          std::snprintf(message, TEXTLEN, "Relative jump out of range, use %s LONG form", line.mnemonic.c_str());
          return {message};
        }
        return {nullptr, true};
      }
      jumpfield = static_cast<uint32_t>(relative);
    }
  }
  Writemodel(line, prefixes, e, commandlength, jumpfield, model);
  return {nullptr, false, length};
}

// The message for a line that no row took.
const char* Nomatchmessage(const Asmline& line, const Search& search) {
  if (search.matched == 0) {
    gTokeninput = line.aftermnemonic;
    return "Unrecognized command";
  }
  if (line.count < search.fewest) return "Too few operands";
  if (line.count > search.most) return "Too many operands";
  if (search.lasterrors & ROWERR_TWOREGISTERS) return "Please use 2-register form of this command";
  if (search.matched > 1) return "Command does not support given operands";
  for (int bit = 0; bit < 8; bit++)
    if (search.lasterrors & (1 << bit)) return kRowmessages[bit];
  return "Erroneous command";
}

int Assembleline(Asmline& line, uint32_t address, Asmmodel* model, int attempt, int constsize, char* message) {
  if (line.mnemonic == "POP" && line.count >= 1 && line.operands[0].type == OPKIND_SREGSRC &&
      line.operands[0].index == SEG_CS)
    return Asmfailure(line.text, message, "Unable to POP CS");
  const auto rows = Rowsspelled(line.mnemonic);
  Search search;
  for (int pass = 0; pass < 2; pass++) {
    search.modifiers = line.operands[0].jumpmodifiers ? line.operands[0].jumpmodifiers | JUMP_WRITTEN : 0;
    search.matched = 0;
    search.fewest = kOperands;
    search.most = 0;
    int remaining = attempt;
    bool retry = false;
    for (const uint16_t index : rows) {
      const Opcodeentry& row = gCommandtable[index];
      const std::optional<Rowsizes> sizes = Matchmnemonic(row.name, line.mnemonic);
      if (!sizes) continue;
      Rowcheck check;
      check.row = &row;
      check.size = row.bits == OPBITS_DATA16 ? 2 : sizes->operand;
      check.addresssize = sizes->address;
      check.byteallowed = Hasbytesize(row);
      search.matched++;
      const int explicitcount = Explicitcount(row);
      search.fewest = std::min(search.fewest, explicitcount);
      search.most = std::max(search.most, explicitcount);
      Checkrow(line, check, search);
      search.lasterrors = check.errors;
      if (check.errors) continue;
      if (remaining > 0) {
        remaining--;
        search.matched = 0;
        continue;
      }
      const Encodeoutcome outcome = Encoderow(line, check, address, constsize, search, model, message);
      if (outcome.retry) {
        retry = true;
        break;
      }
      if (outcome.error) {
        const std::string error = outcome.error;  // may be the message buffer itself
        model->jumpsize = 0;
        model->jumpoffset = 0;
        model->jumpposition = 0;
        return Asmfailure(line.text, message, error.c_str());
      }
      model->length = outcome.length;
      Copycomment(message);
      return outcome.length;
    }
    if (!retry) break;
    model->jumpsize = 0;
    model->jumpoffset = 0;
    model->jumpposition = 0;
    search.noshort = true;
  }
  return Asmfailure(line.text, message, Nomatchmessage(line, search));
}

bool Ishla() { return gDisasmsyntax == SYNTAX_HLA; }

// Reads prefixes, the mnemonic and the operands; an error text or nullptr.
const char* Readline(Asmline& line) {
  constexpr int kFlags = GETTOKEN_NAMES | GETTOKEN_INNAME;
  while (gTokenkind == TOKEN_REP || gTokenkind == TOKEN_REPE || gTokenkind == TOKEN_REPNE || gTokenkind == TOKEN_LOCK) {
    if (gTokenkind == TOKEN_LOCK) {
      if (line.lock) return "Duplicated LOCK prefix";
      line.lock = true;
      Gettoken(kFlags);
      continue;
    }
    if (line.rep) return "Duplicated REP prefix";
    line.rep = gTokenkind;
    while (*gTokeninput == ' ' || *gTokeninput == '\t') gTokeninput++;
    if (*gTokeninput == '.') {
      if (!Ishla()) return "To use HLA syntax, change disasm mode to HLA";
      gTokeninput++;
    }
    Gettoken(kFlags);
  }
  if (gTokenkind == TOKEN_ERROR) return gTokenerror;
  if (gTokenkind != TOKEN_NAME || std::strlen(gTokentext) > kLongestmnemonic) return "Command mnemonic expected";
  line.aftermnemonic = gTokeninput;
  std::string mnemonic = gTokentext;
  for (char& c : mnemonic) c = Toupper(c);
  static constexpr const char* kRepnames[] = {"REP ", "REPE ", "REPNE "};
  line.mnemonic = line.rep ? kRepnames[line.rep - TOKEN_REP] + mnemonic : mnemonic;
  Gettoken(0);
  const bool hla = gTokenkind == TOKEN_OPERATOR && gTokenvalue == '(';
  if (hla) {
    if (!Ishla()) return "To use HLA syntax, change disasm mode to HLA";
    Gettoken(0);
  }
  for (int i = 0; i < kOperands; i++) {
    Parseoperand(&line.operands[i], line.search);
    if (gTokenkind == TOKEN_ERROR) return gTokenerror;
    if (line.operands[i].type != 0) line.count = i + 1;
    if (gTokenkind != TOKEN_OPERATOR || gTokenvalue != ',') break;
    if (i + 1 < kOperands) Gettoken(0);
  }
  if (hla) {
    if (gTokenkind != TOKEN_OPERATOR || gTokenvalue != ')') return "Closing parenthesis expected";
    Gettoken(0);
  }
  if (gTokenkind == TOKEN_ERROR) return gTokenerror;
  if (gTokenkind != TOKEN_END) return "Extra input after operand";
  return nullptr;
}

}  // namespace

int Asmfailure(const char* text, char* message, const char* error) {
  std::snprintf(message, TEXTLEN, "%s", error);
  return gTokeninput > text ? static_cast<int>(text - gTokeninput) : 0;
}

void Copycomment(char* message) {
  message[0] = '\0';
  if (!gTokeninput || *gTokeninput != ';') return;
  const char* comment = gTokeninput + 1;
  while (*comment == ' ' || *comment == '\t') comment++;
  std::snprintf(message, TEXTLEN, "%s", comment);
}

int Assemble(const char* text, uint32_t address, Asmmodel* model, int attempt, int constsize, char* message) {
  if (!text || !model || !message) {
    if (message) std::snprintf(message, TEXTLEN, "%s", "Internal KARVETH error");
    if (model) model->length = 0;
    return 0;
  }
  model->length = 0;
  model->jumpsize = 0;
  model->jumpoffset = 0;
  model->jumpposition = 0;
  message[0] = '\0';
  const Maskedfpu masked;  // the scanner reads float constants at full precision
  gTokeninput = text;
  Gettoken(GETTOKEN_NAMES | GETTOKEN_INNAME);
  if (gTokenkind == TOKEN_END) return 0;
  if (gTokenkind == TOKEN_DATA) return Assembledata(text, static_cast<int>(gTokenvalue), model, attempt, message);
  Asmline line;
  line.text = text;
  line.search = (attempt & ASMATTEMPT_SEARCH) != 0;
  if (const char* error = Readline(line)) return Asmfailure(text, message, error);
  return Assembleline(line, address, model, attempt & ASMATTEMPT_NUMBER, constsize, message);
}
