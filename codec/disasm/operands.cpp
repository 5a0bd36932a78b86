// The operand decoders: one family of kinds after the other, each reading its bytes, writing its text in the chosen
// syntax and filling the operand fields and information slot of the result.
#include <array>
#include <cstring>

#include "codec/codenames/codenames.h"
#include "codec/commands/fpustack.h"
#include "codec/commands/names.h"
#include "codec/disasm/decoder.h"
#include "codec/disasm/options.h"
#include "codec/format/floats.h"
#include "codec/walk/codebytes.h"
#include "karveth/breakpoints.h"
#include "karveth/debuginfo.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
// Cuts the name in Addconstname. With n characters already in the text, " CONST." adds 7 and the
// name at most 248 - n, so the text ends at 255 characters at most.
constexpr int kInfolimit = 248;
// How Decodeaddress names the values that the disassembler meets.
constexpr int kNamedonly = ADDRMODE_NONUMBER | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED;
// The local-module flag is fixed here for displacements, whereas immediates and jump destinations
// take it from Localmodule() at the time of the call and so follow the option.
constexpr int kDisplacementmode = kNamedonly | ADDRMODE_LOCALMODULE;
// Writeimmediate adds ADDRMODE_STRINGS to this mode for four-byte immediates only, and the flag of
// Localmodule() for all sizes.
constexpr int kImmediatemode =
    ADDRMODE_ENTRY | ADDRMODE_OFFSET | ADDRMODE_THUNKS | ADDRMODE_SAMEMODULE | ADDRMODE_ALLOCATED;
constexpr int kRegistermode = ADDRMODE_ENTRY | ADDRMODE_STRINGS | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED;
constexpr int kJumpregistermode = kRegistermode | ADDRMODE_THUNKS;  // a jump through a register follows stubs
constexpr int kMemoryvaluemode = kRegistermode;
constexpr int kJumpdestinationmode = ADDRMODE_THUNKS | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED;
constexpr int kAddressmode =
    ADDRMODE_STRINGS | ADDRMODE_OFFSET | ADDRMODE_THUNKS | ADDRMODE_NONUMBER | ADDRMODE_ALLOCATED;
// Serves the address that a return pops and also the pointer that OPKIND_JMPRM reads from memory,
// since both are destinations of control rather than data.
constexpr int kReturnaddressmode = ADDRMODE_ENTRY | ADDRMODE_THUNKS | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED;
constexpr int kPoppedvaluemode = ADDRMODE_ENTRY | ADDRMODE_STRINGS | ADDRMODE_THUNKS | ADDRMODE_ALLOCATED;
// Without "Show local module names", a module's own names lose the module.
int Localmodule() { return gLocalmodulenames ? 0 : ADDRMODE_LOCALMODULE; }
constexpr int kOpcodesegmentshift = 3;                       // PUSH and POP of a segment register name it in bits 3..5
constexpr int kBytesize = 1, kWordsize = 2, kDwordsize = 4;  // operand sizes in bytes
constexpr uint32_t kBytemask = 0xFF, kWordmask = 0xFFFF;
constexpr int kHighbyteshift = 8;
constexpr uint8_t kSignextendbit = 0x02;            // with OPBITS_S: the immediate is a byte extended by its sign
constexpr uint32_t kShiftcountmask = 0x1F;          // the processor shifts by the low five bits only
constexpr int32_t kLowestsignedimmediate = 0x4000;  // an immediate down to minus this reads as negative
constexpr int kSymbolend = 232;                     // a symbol in the command text ends before this column
constexpr int kCommentend = 250;                    // and a comment after it in an information text before this one
constexpr int kInfosymbolend = 252;                 // a symbol in an information text ends before this column
constexpr int kInfocommentlast = 240;               // a comment joins an information text only before this column
constexpr int kVxdnamelimit = 240;
constexpr uint32_t kVxdjumpbit = 0x8000;  // a VxD service called with this bit jumps to it
constexpr std::string_view kVxdcallname = "VxDCall";

// Gives the row of gRegnames for a size. Any size other than 1 and 2 falls into the row of 32-bit
// names, so an invalid size has to be refused earlier, as Generalregister does.
int Sizeindex(int size) { return size == 1 ? 0 : size == 2 ? 1 : 2; }
int Registertype(int size) { return size == 1 ? OPTYPE_REG8 : size == 2 ? OPTYPE_REG16 : OPTYPE_REG32; }

Disasmresult& R(Decoder& decoder) { return *decoder.result; }
// Indexed by the operand's position, while the information arrays and Info() are indexed by
// Infoslot(). The two indices are separate notions and must not be exchanged.
Operandrecord& Record(Decoder& decoder) { return decoder.result->operands[decoder.position]; }
char* Info(Decoder& decoder) { return decoder.result->operandinfo[Infoslot(decoder)]; }

// Describes where the operand is, not what it holds. The value and its valid mark come from
// Setvalue, so a slot can carry type, size and address while its value remains unread.
void Setinfo(Decoder& decoder, int type, int size, uint32_t address) {
  Disasmresult& result = R(decoder);
  const int slot = Infoslot(decoder);
  result.infotype[slot] = type;
  result.infosize[slot] = size;
  result.infoaddress[slot] = address;
}

// Call this only once the value is really at hand: the memory decoders return before it when a
// read fails, which leaves the slot described but not valid.
void Setvalue(Decoder& decoder, uint32_t value) {
  const int slot = Infoslot(decoder);
  R(decoder).infovalue[slot] = value;
  R(decoder).infovalid[slot] = 1;
}

// Has to succeed before Modrm() or Regfield() is used, because those read the byte without a
// check. The size is assigned, not added, so two operands that share one ModRM byte count it once.
bool Needmodrm(Decoder& decoder) {
  if (!decoder.has(decoder.after(), 1)) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return false;
  }
  decoder.modrmsize = 1;
  return true;
}

uint8_t Modrm(const Decoder& decoder) { return decoder.bytes[decoder.after()]; }
int Regfield(const Decoder& decoder) { return Modrmreg(Modrm(decoder)); }

// Byte registers 4 to 7 are the second bytes of the first four registers: number 5 is CH, so it is
// taken from general[1], shifted right by 8 and masked. The caller must have checked that
// decoder.registers is not null.
uint32_t Registervalue(const Decoder& decoder, int number, int size) {
  const uint32_t* general = decoder.registers->general;
  if (size == kBytesize)
    return number < kLowbyteregisters ? general[number] & kBytemask
                                      : (general[number - kLowbyteregisters] >> kHighbyteshift) & kBytemask;
  return size == kWordsize ? general[number] & kWordmask : general[number];
}

// Appends the symbol and comment of a value as the register and memory information texts have them.
void Addsymbol(Decoder& decoder, Textbuilder& info, uint32_t value, int mode) {
  char symbol[TEXTLEN], comment[TEXTLEN];
  const int length = Decodeaddress(value, decoder.address, mode, symbol, TEXTLEN, comment);
  if (length > 0) {
    // The precision leaves room for what is already there: with n characters present, " (" and ")"
    // add 3 and the symbol at most 252 - n, so the whole stays within 255. The maximum with 0
    // matters because a negative precision would mean no limit at all.
    info.addf(" (%.*s)", std::max(0, kInfosymbolend - info.length()), symbol);
    // The comment of the command is filled once: a symbol found for a later operand does not
    // replace the one already stored. The same rule holds for constants and immediates below.
    if (decoder.source && R(decoder).comment[0] == '\0') Copytext(Textspan(R(decoder).comment), symbol);
  }
  if (comment[0] != '\0' && info.length() < kInfocommentlast) {
    if (length > 0)
      info.addf(", %.*s", kCommentend - info.length(), comment);
    else
      info.addf(", (%.*s)", kCommentend - info.length(), comment);
  }
}

void Addcharacter(Textbuilder& info, uint32_t value) {
  char name[32];
  if (Decodecharacter(name, value) > 0) info.add(name);
}

// Adds nothing when the value has no constant name. The prefix follows the letter case option, and
// the command's comment receives the same text without its leading blank.
void Addconstname(Decoder& decoder, Textbuilder& info, uint32_t value) {
  char name[TEXTLEN];
  if (Findname(value, NAMETYPE_CONST, name) <= 0) return;
  // Points just past the blank that the next call writes, so the copy starts at "CONST.". If the
  // text is already full that column lies beyond its end, and the minimum taken below keeps substr
  // from throwing.
  const int from = info.length() + 1;
  info.addf(" %s.%.*s", Lowercase() ? "const" : "CONST", std::max(0, kInfolimit - info.length()), name);
  if (decoder.source && R(decoder).comment[0] == '\0')
    Copytext(Textspan(R(decoder).comment), info.view().substr(static_cast<size_t>(std::min(from, info.length()))));
}

// Common end of all general register operands. With `shown` false the register is implicit: record
// and information are filled as usual, but nothing goes into the command text. Registers are
// looked at only in the registers mode, so the other modes stop after the record.
void Generalregister(Decoder& decoder, int kind, int number, int size, bool shown) {
  Disasmresult& result = R(decoder);
  if (size != 1 && size != 2 && size != 4) {
    decoder.fail(DISASMERROR_INTERNAL);
    return;
  }
  Setinfo(decoder, Registertype(size), size, static_cast<uint32_t>(number));
  Operandrecord& record = Record(decoder);
  record.type = static_cast<uint8_t>(Registertype(size));
  record.size = static_cast<uint8_t>(size);
  // The index is the number as encoded, not the containing register. AH has number 4 and marks
  // scale[4], the entry that a 32-bit operand uses for ESP, so a reader must look at the record's
  // type as well.
  record.scale[number] = 1;
  const char* name = gRegnames[Sizeindex(size)][number].data();
  if (shown && decoder.textmode()) {
    const int from = decoder.out->length();
    decoder.addname(name);
    decoder.colour(OPERAND_GENERAL, from);
  }
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  const uint32_t value = Registervalue(decoder, number, size);
  Setvalue(decoder, value);
  Textbuilder info(Textspan(Info(decoder)));
  // The counter is as wide as the address size, which Fixedregister also passes as `size`. With
  // ECX at 10h the text is "ECX=00000010 (decimal 16.)"; the prefix 67h turns it into CX with four
  // digits.
  if (kind == OPKIND_ICOUNT) {
    info.addf(decoder.addresssize == 2 ? "%s=%04lX (decimal %lu.)" : "%s=%08lX (decimal %lu.)",
              gRegnames[Sizeindex(decoder.addresssize)][1].data(), static_cast<unsigned long>(value),
              static_cast<unsigned long>(value));
    return;
  }
  if (size == 1) {
    info.addf("%s=%02X", name, static_cast<unsigned>(value));
    // CL holds a shift count here, so it reads better as a decimal number; other byte registers
    // may hold a character and show that instead.
    if (kind == OPKIND_CL)
      info.addf(" (decimal %i.)", static_cast<int>(value));
    else
      Addcharacter(info, value);
  } else if (size == 2) {
    info.addf("%s=%04lX", name, static_cast<unsigned long>(value));
    if (kind != OPKIND_AX && kind != OPKIND_IACC) Addconstname(decoder, info, value);
  } else {
    info.addf("%s=%08lX", name, static_cast<unsigned long>(value));
    // OPKIND_REG32 and the implicit accumulator show the bare number. For a jump through a
    // register the mode includes thunks, so the name found can be that of the function behind a
    // stub.
    if (kind != OPKIND_REG32 && kind != OPKIND_IACC)
      Addsymbol(decoder, info, value, kind == OPKIND_JMPRM ? kJumpregistermode : kRegistermode);
  }
  (void)result;
}

// Writes ST(index) and, in the registers mode, its contents. The value goes into the text only:
// Setvalue is not called, since ten bytes do not fit the 32-bit value field.
void Fpuregister(Decoder& decoder, int index, bool shown) {
  Setinfo(decoder, OPTYPE_FPUREG, 10, static_cast<uint32_t>(index));
  if (shown && decoder.textmode()) {
    const int from = decoder.out->length();
    decoder.addname("ST");
    if (gDisasmsyntax == SYNTAX_HLA)
      decoder.out->add(static_cast<char>('0' + index));
    else if (index != 0 || gFputop != 1)
      decoder.out->add('(').add(static_cast<char>('0' + index)).add(')');
    decoder.colour(OPERAND_FPUSSE, from);
  }
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  // ST(i) counts from the top of the stack, whereas tags and contents are stored by physical
  // register. By the x87 rule, ST(3) with the top at 6 is physical register (6 + 3) mod 8 = 1.
  const int physical = Physicalfpu(*decoder.registers, index);
  Textbuilder info(Textspan(Info(decoder)));
  char name[8];
  Formattext(name, gDisasmsyntax == SYNTAX_HLA || !(index == 0 && gFputop == 1) ? "ST%i" : "ST", index);
  if (decoder.registers->fputags[physical] == FPUTAG_EMPTY) {
    info.addf("%s=<empty>", name);
    return;
  }
  // The ten bytes are in x87 extended format, so long double must have that layout on the build
  // platform. Starting from zero gives the padding bytes beyond the tenth a defined content.
  long double value = 0;
  std::memcpy(&value, decoder.registers->fpu[physical].bytes, 10);
  info.addf("%s=", name);
  // The formatter writes directly behind the present text and returns how much it wrote; only
  // advance() makes the builder count those characters. The other number formatters are used in
  // the same way.
  info.advance(static_cast<size_t>(Formatfloat10(info.tail(), value)));
}

// Handles MMX, 3DNow! and SSE registers, any kind but the last two being taken as MMX. Callers
// therefore translate the ModRM kinds to one of the three plain kinds first, as Modrmregister
// does.
void Vectorregister(Decoder& decoder, int kind, int number) {
  Disasmresult& result = R(decoder);
  const bool sse = kind == OPKIND_SSE;
  const bool now = kind == OPKIND_3DNOW;
  Setinfo(decoder,
          sse   ? OPTYPE_SSEREG
          : now ? OPTYPE_3DNOWREG
                : OPTYPE_MMXREG,
          sse ? 16 : 8, static_cast<uint32_t>(number));
  if (decoder.textmode()) {
    const int from = decoder.out->length();
    decoder.addname(sse ? "XMM" : "MM");
    decoder.out->add(static_cast<char>('0' + number));
    decoder.colour(OPERAND_FPUSSE, from);
  }
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  Textbuilder info(Textspan(Info(decoder)));
  const char* name = sse ? gSsenames[number].data() : gMmxnames[number].data();
  if (sse) {
    // The information text stays empty when SSE decoding is off or the thread's SSE registers were
    // not obtained; the name in the command text is written all the same.
    if (!gDecodesse || !decoder.registers->ssevalid) return;
    info.addf("%s=", name);
    info.advance(static_cast<size_t>(Formatsse(info.tail(), decoder.registers->xmm[number])));
    return;
  }
  // MMX registers share storage with the FPU registers by physical number. Unlike ST(i), they do
  // not move with the top of the stack, so the number is used directly.
  const uint8_t* bytes = decoder.registers->fpu[number].bytes;
  info.addf("%s=", name);
  if (now) {
    info.advance(static_cast<size_t>(Format3dnow(info.tail(), bytes)));
    return;
  }
  // The low three bits of the row's type give the bytes per group. With 2 a blank follows bytes 6,
  // 4 and 2, as in "0011 2233 4455 6677"; with 0 all sixteen digits run together.
  const int group = decoder.row->type & 7;
  for (int i = 7; i >= 0; i--) {
    info.addf("%02X", bytes[i]);
    if (group && i > 0 && i % group == 0) info.add(' ');
  }
  (void)result;
}

// The three-bit field also has encodings above GS. These get the delayed error and leave the
// record and slot alone, yet the name is still written, so gSegnames needs an entry for all eight
// numbers.
void Segmentregister(Decoder& decoder, int number) {
  Disasmresult& result = R(decoder);
  if (number <= SEG_GS) {
    Setinfo(decoder, OPTYPE_SEGREG, 2, static_cast<uint32_t>(number));
    Operandrecord& record = Record(decoder);
    record.type = OPTYPE_SEGREG;
    record.size = 2;
    record.segment = static_cast<uint8_t>(number);
  } else {
    decoder.delay(DISASMERROR_UNDEFINEDSEGMENT);
  }
  if (decoder.textmode()) {
    const int from = decoder.out->length();
    decoder.addname(gSegnames[number]);
    decoder.colour(OPERAND_SEGSYS, from);
  }
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers || number > SEG_GS) return;
  const Registers& registers = *decoder.registers;
  Textbuilder info(Textspan(Info(decoder)));
  const uint32_t selector = registers.selectors[number] & SELECTOR_MASK;
  info.addf("%s=%04X ", gSegnames[number].data(), static_cast<unsigned>(selector));
  if (selector & SELECTOR_INDEX)
    info.addf("(%s-bit, base %lX, size %lX)", registers.segment32[number] ? "32" : "16",
              static_cast<unsigned long>(registers.segmentbases[number]),
              static_cast<unsigned long>(registers.segmentlimits[number]));
  else
    info.add("(NULL)");
  (void)result;
}

// The size in bytes and operand-type code of a ModRM kind, as its memory form has them.
struct Memorykind {
  int size;
  int type;
};

// The single place that says how wide a ModRM operand is. For OPKIND_RM the data size doubles as
// the type code, as it does for string operands and direct addresses.
Memorykind Memorykindof(const Decoder& decoder, int kind) {
  const int data = decoder.datasize;
  switch (kind) {
    case OPKIND_RM: return {data, data};
    case OPKIND_RM8: return {1, OPTYPE_BYTE};
    case OPKIND_RM16: return {2, OPTYPE_WORD};
    case OPKIND_RM32:
    case OPKIND_R32: return {4, OPTYPE_DWORD};
    case OPKIND_RMMMX:
    case OPKIND_RMMX: return {8, OPTYPE_QWORD};
    case OPKIND_RM3DNOW:
    case OPKIND_R3DNOW: return {8, OPTYPE_3DNOW};
    case OPKIND_RMSSE:
    case OPKIND_RSSE: return {16, OPTYPE_SSE};
    case OPKIND_RMSSE32: return {4, OPTYPE_FLOAT4};
    case OPKIND_RMSSE64: return {8, OPTYPE_3DNOW};
    case OPKIND_JMPRM: return {data, data == 2 ? OPTYPE_WORD : OPTYPE_DWORD};
    case OPKIND_ADDRESS: return {data, OPTYPE_NONE};
    case OPKIND_FARPTRSEG:
    // A far pointer is an offset followed by a two-byte selector: 6 bytes with 32-bit data, 4 with
    // 16-bit data. Only the 6-byte one has a type code of its own.
    case OPKIND_JMPFARMEM: return {data + 2, data == 4 ? OPTYPE_FARPTR : OPTYPE_NONE};
    case OPKIND_DESCRIPTOR: return {6, OPTYPE_FARPTR};
    // BOUND reads two limits, but the Ideal syntax names the size of one. The size given here is
    // thus not always the number of bytes in memory, and Memoryinformation computes 2 * datasize
    // for its read.
    case OPKIND_BOUNDS: return {gDisasmsyntax == SYNTAX_IDEAL ? data : 2 * data, OPTYPE_NONE};
    case OPKIND_MINT16:
    case OPKIND_MCONTROL: return {2, OPTYPE_WORD};
    case OPKIND_MINT32: return {4, OPTYPE_DWORD};
    case OPKIND_M64: return {8, OPTYPE_QWORD};
    case OPKIND_MBCD: return {10, OPTYPE_BCD};
    case OPKIND_MFLOAT4: return {4, OPTYPE_FLOAT4};
    case OPKIND_MFLOAT8: return {8, OPTYPE_FLOAT8};
    case OPKIND_MFLOAT10: return {10, OPTYPE_FLOAT10};
    // The environment and state areas of the FPU are shorter with 16-bit data, because the saved
    // control fields and pointers are then half as wide.
    case OPKIND_MFPUENV: return {data == 2 ? 14 : 28, OPTYPE_NONE};
    case OPKIND_MFPUSTATE: return {data == 2 ? 94 : 108, OPTYPE_NONE};
    default: return {512, OPTYPE_NONE};  // OPKIND_MFXSTATE
  }
}

// Tests a range, so it depends on the order of the OPKIND constants: a kind that also has a
// register form must stay outside OPKIND_ADDRESS to OPKIND_MFXSTATE.
bool Memoryonly(int kind) { return kind >= OPKIND_ADDRESS && kind <= OPKIND_MFXSTATE; }

// The register form of a ModRM kind.
void Modrmregister(Decoder& decoder, int kind, int number, int size) {
  // The vector kinds leave here with their own register set and need no size. Whatever passes both
  // tests is a general register of the given size.
  switch (kind) {
    case OPKIND_RMMMX:
    case OPKIND_RMMX: Vectorregister(decoder, OPKIND_MMX, number); return;
    case OPKIND_RM3DNOW:
    case OPKIND_R3DNOW: Vectorregister(decoder, OPKIND_3DNOW, number); return;
    case OPKIND_RMSSE:
    case OPKIND_RSSE:
    case OPKIND_RMSSE32:
    case OPKIND_RMSSE64: Vectorregister(decoder, OPKIND_SSE, number); return;
    default: break;
  }
  if (Memoryonly(kind)) {
    // The error is delayed rather than raised at once, so decoding goes on, and the operand shows
    // the 32-bit register that the r/m bits would name.
    decoder.delay(DISASMERROR_ILLEGALREGISTER);
    if (decoder.textmode()) decoder.addname(gRegnames[2][number]);
    return;
  }
  Generalregister(decoder, kind, number, size, true);
  // A jump through a register goes to the value in it, which is known only with the thread's
  // registers. The memory form sets the destination in Memoryinformation from the pointer it
  // reads.
  if (kind == OPKIND_JMPRM && decoder.registers && decoder.mode == DISASMMODE_REGISTERS)
    R(decoder).destination = Registervalue(decoder, number, size);
}

// The parts of a decoded memory address.
struct Address {
  // The index is set only by a SIB byte, and the scale means something only when an index is
  // there: a SIB byte without index still stores its scale, so users test `index` first.
  int base = -1, index = -1, scale = 0;  // register numbers, -1 none
  int base2 = -1;                        // the second register of a 16-bit form
  std::string_view form16;               // the register text of a 16-bit form
  int32_t displacement = 0;
  int dispsize = 0;
  int defaultsegment = SEG_DS;
  // The second 16-bit register needs no test of its own, since it is filled together with form16.
  bool hasregisters() const { return base >= 0 || index >= 0 || !form16.empty(); }
};

// Reads ModRM, SIB and displacement of the memory form. False with the error set when bytes are missing.
// The bytes of the displacement that a mod field asks for; `full` is the address size.
int Displacementsize(int mod, int full) {
  // Covers the regular cases only: mod 1 gives one byte, mod 2 gives the full 2 or 4, mod 0 none.
  // The encodings in which mod 0 means an address without registers must be sorted out before this
  // is called.
  return mod == MOD_DISPLACEMENT8 ? kBytesize : mod == MOD_DISPLACEMENTFULL ? full : 0;
}

// The 16-bit forms: [BX+SI] and the like from the table, or with mod 0 and r/m 6 a displacement alone.
void Address16(Decoder& decoder, int mod, int rm, Address& address) {
  // Leaves the base at -1 and form16 empty. Readdisplacement recognises the lone address by
  // exactly that.
  if (mod == MOD_NODISPLACEMENT && rm == RM_DISPLACEMENT16) {
    address.dispsize = kWordsize;
    return;
  }
  const Modrm16form& form = gModrm16[rm];
  address.form16 = form.text;
  address.base = form.first;
  address.base2 = form.second;
  address.defaultsegment = form.segment;
  address.dispsize = Displacementsize(mod, kWordsize);
  R(decoder).indexscale = 1;
}

// The 32-bit forms through a SIB byte at `offset`, which moves past it; false when the byte is not there.
bool Addresssib(Decoder& decoder, int kind, int mod, uint32_t& offset, Address& address) {
  Disasmresult& result = R(decoder);
  if (!decoder.has(offset, 1)) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return false;
  }
  const uint8_t sib = decoder.bytes[offset];
  decoder.sibsize = 1;
  offset++;
  const int base = Sibbase(sib), index = Sibindex(sib);
  // The two scale bits give 1, 2, 4 or 8.
  address.scale = 1 << Sibscale(sib);
  // Base number 5 means "no base, four-byte displacement" only with mod 0; with mod 1 or 2 it is
  // EBP as usual. Without the test on mod, [EBP+ECX*4+8] would lose its base.
  if (base == SIB_NOBASE && mod == MOD_NODISPLACEMENT) {
    address.dispsize = kDwordsize;
  } else {
    address.base = base;
    address.defaultsegment = gModrm32segment[base];
    address.dispsize = Displacementsize(mod, kDwordsize);
  }
  // Index number 4 stands for "none", which is why ESP can never be an index register.
  if (index != SIB_NOINDEX) address.index = index;
  result.indexscale = address.index >= 0 ? address.scale : address.base >= 0 ? 1 : 0;
  if (address.base < 0 && address.index >= 0 && kind == OPKIND_JMPRM) result.indexscale = address.scale;
  return true;
}

// Reads the displacement at `offset`, extended by its sign; a jump through a table of 32-bit entries notes the table.
bool Readdisplacement(Decoder& decoder, int kind, uint32_t offset, Address& address) {
  Disasmresult& result = R(decoder);
  if (!decoder.has(offset, static_cast<uint32_t>(address.dispsize))) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return false;
  }
  decoder.dispsize = address.dispsize;
  // Without a displacement nothing is read and the value is 0. One byte F8h becomes -8, while a
  // lone 16-bit address 8000h is put back to 00008000 below instead of FFFF8000.
  const uint32_t raw = address.dispsize ? decoder.read(offset, address.dispsize) : 0;
  address.displacement = address.dispsize == kBytesize   ? static_cast<int8_t>(raw)
                         : address.dispsize == kWordsize ? static_cast<int16_t>(raw)
                                                         : static_cast<int32_t>(raw);
  if (address.dispsize == kDwordsize) {
    // Four-byte displacements, direct addresses and immediates report their offset this way.
    // Relative jumps and far pointers do not.
    decoder.constant32(offset);
    // A table of 32-bit pointers is indexed by 4, or by 1 when the register was scaled before: JMP
    // [EAX*4+401000] notes 401000, a scale of 2 or 8 notes nothing. An address without an index,
    // such as [401000], passes too.
    const bool switchscale = address.index < 0 || address.scale == 1 || address.scale == kDwordsize;
    if (kind == OPKIND_JMPRM && switchscale) result.switchtable = static_cast<uint32_t>(address.displacement);
  }
  // A 16-bit displacement that stands alone is an address, not a signed offset.
  if (address.dispsize == kWordsize && address.form16.empty())
    address.displacement = static_cast<int32_t>(raw & kWordmask);
  return true;
}

// Reads the address of a ModRM memory operand: its registers, scale and displacement; false when its bytes are not
// all there.
bool Readaddress(Decoder& decoder, int kind, Address& address) {
  // Needmodrm must have succeeded before, as the byte is read here without a check.
  const uint8_t modrm = Modrm(decoder);
  const int mod = Modrmmod(modrm), rm = Modrmrm(modrm);
  uint32_t offset = decoder.after() + 1;
  if (decoder.addresssize == kWordsize) {
    Address16(decoder, mod, rm, address);
  } else if (mod == MOD_NODISPLACEMENT && rm == RM_DISPLACEMENT) {
    address.dispsize = kDwordsize;
  } else if (rm == RM_SIB) {
    if (!Addresssib(decoder, kind, mod, offset, address)) return false;
  } else {
    address.base = rm;
    address.defaultsegment = gModrm32segment[rm];
    address.dispsize = Displacementsize(mod, kDwordsize);
    R(decoder).indexscale = 1;
  }
  return Readdisplacement(decoder, kind, offset, address);
}

// Needs decoder.registers. In 16-bit addressing the sum wraps at 64K: BX = FFF0 and SI = 20h give
// 0010. Adding the full 32-bit registers does no harm, since their upper halves cannot change the
// low 16 bits of the sum.
uint32_t Addressvalue(const Decoder& decoder, const Address& address) {
  uint32_t value = static_cast<uint32_t>(address.displacement);
  const uint32_t* general = decoder.registers->general;
  if (address.base >= 0) value += general[address.base];
  if (address.base2 >= 0) value += general[address.base2];
  if (address.index >= 0) value += general[address.index] * static_cast<uint32_t>(address.scale);
  return decoder.addresssize == kWordsize ? value & kWordmask : value;
}

// Finds the address in the analysing mode, from the registers tracked over earlier commands. With
// EBX known as 1000h and ECX as 3, [EBX+ECX*4+10h] gives 1000h + 0Ch + 10h = 101Ch.
void Trackaddress(Decoder& decoder, const Address& address) {
  Knownregisters& known = R(decoder).known;
  uint32_t value = static_cast<uint32_t>(address.displacement);
  int state = KNOWN_CONSTANT;
  auto add = [&](int reg, uint32_t times) {
    if (reg < 0) return;
    const int regstate = known.states[reg];
    if (regstate == KNOWN_CONSTANT || regstate == KNOWN_FIXUP) {
      value += known.values[reg] * times;
      // Keeps the larger of the two states, so the numeric order of KNOWN_CONSTANT and KNOWN_FIXUP
      // is part of the rule.
      if (regstate > state) state = regstate;
    } else {
      state = KNOWN_UNKNOWN;
    }
  };
  // The 16-bit forms are not tracked. The address stored then holds the displacement alone, so a
  // reader must look at memorystate before using it.
  if (!address.form16.empty()) {
    state = KNOWN_UNKNOWN;
  } else {
    add(address.base, 1);
    add(address.index, static_cast<uint32_t>(address.scale));
  }
  known.memoryaddress = value;
  known.memorystate = state;
}

// Tries to replace an EBP-based address by the name of an argument or local variable. On true the
// complete bracket has been written; on false the text is untouched and the caller writes the
// address itself.
bool Localname(Decoder& decoder, const Address& address, int segment, int size) {
  if (!gShowarglocal || address.base != REG_EBP || address.index >= 0 || !address.form16.empty() ||
      (segment != SEG_SS && segment != SEG_DS))
    return false;
  char name[TEXTLEN];
  const int32_t displacement = address.displacement;
  // A name from the debugging information comes first and does not need the frame conditions
  // below, but it is looked up only when a thread is given.
  if (decoder.threadid != 0 && Getbprelname(nullptr, decoder.address, displacement, name, 192) > 0) {
    decoder.out->addf("[%s.%s]", displacement <= 0 ? "LOCAL" : "ARG", name);
    return true;
  }
  // The analysis marks the command as inside a procedure.
  const bool inprocedure = decoder.decode && (decoder.decode[0] & 0x60) != 0;
  // Numbered names assume the usual EBP frame made of dwords, so they need a command inside a
  // procedure, the stack segment, a four-byte operand and an offset divisible by 4.
  if (!inprocedure || segment != SEG_SS || size != 4 || displacement % 4 != 0) return false;
  // [EBP+8] is (8 - 4) / 4 = ARG.1 and [EBP+84h] is ARG.32, the last one named; [EBP-4] is
  // LOCAL.1. [EBP] and [EBP+4], in such a frame the saved EBP and the return address, keep their
  // plain form.
  if (displacement >= 8 && displacement <= 135)
    decoder.out->addf("[ARG.%i]", (displacement - 4) / 4);
  else if (displacement < -3)
    decoder.out->addf("[LOCAL.%i]", -displacement / 4);
  else
    return false;
  return true;
}

void Writesize(Decoder& decoder, int size) {
  const bool masm = gDisasmsyntax == SYNTAX_MASM;
  const int commandclass = R(decoder).commandtype & CMDCLASS_MASK;
  const bool vector = commandclass == CMDCLASS_MMX || commandclass == CMDCLASS_SSE || commandclass == CMDCLASS_3DNOW;
  // With the size option off, the size still appears where the command's row asks for it, but not
  // for MMX, SSE and 3DNow! commands.
  if (!gShowmemorysize && (vector || !(decoder.row->type & CMDTYPE_SHOWSIZE))) return;
  if (gDisasmsyntax == SYNTAX_HLA) decoder.addname("TYPE ");
  const char* ptr = masm ? "PTR " : "";
  if (size == 16 && gSsesizemode == 1) {
    decoder.addname("XMMWORD");
  } else if (size <= 16) {
    // Indexes the table directly, so it needs an entry for any size up to 16. Larger areas are
    // written as a number: the 28-byte FPU environment becomes "(28-BYTE)".
    decoder.addname(gSizenames[size]);
  } else {
    decoder.out->add('(').decimal(size);
    decoder.addname("-BYTE)");
  }
  decoder.out->add(' ');
  decoder.addname(ptr);
}

void Writeregisters(Decoder& decoder, const Address& address) {
  const std::string_view* names = gRegnames[2];
  if (!address.form16.empty()) {
    decoder.addname(address.form16);
    return;
  }
  if (address.base >= 0) decoder.addname(names[address.base]);
  if (address.index >= 0) {
    if (address.base >= 0) decoder.out->add('+');
    decoder.addname(names[address.index]);
    // One character is enough, as the scale is at most 8. A scale of 1 is left out.
    if (address.scale > 1) decoder.out->add('*').add(static_cast<char>('0' + address.scale));
  }
}

// Finishes the address after Writeregisters. A zero displacement disappears next to registers, but
// an address without registers must show something and becomes "0".
void Writedisplacement(Decoder& decoder, const Address& address) {
  Textbuilder& text = *decoder.out;
  const bool registers = address.hasregisters();
  if (address.displacement == 0) {
    if (!registers) text.add('0');
    return;
  }
  if (gSymbolicaddresses && decoder.commentmode()) {
    char symbol[TEXTLEN];
    const int room = kSymbolend - text.length();
    // With a null last argument only the symbol is asked for. `room` keeps it before kSymbolend,
    // leaving space in the command text for the closing bracket.
    if (room > 1 && Decodeaddress(static_cast<uint32_t>(address.displacement), decoder.address, kDisplacementmode,
                                  symbol, room, nullptr) > 0) {
      if (registers) text.add('+');
      text.add(symbol);
      return;
    }
  }
  // Only small negative values read as offsets: [EBP-10] gets its minus, while FFFF0000 next to a
  // register is more likely a high address and is added unsigned.
  if (registers && address.displacement < 0 && address.displacement >= -0x3FFF) {
    text.add('-').hex(static_cast<uint32_t>(-address.displacement));
    return;
  }
  if (registers) text.add('+');
  text.hex(static_cast<uint32_t>(address.displacement));
}

// Writes the whole memory operand. MASM syntax puts size and segment before the bracket, as in
// DWORD PTR SS:[EBP+8]; the others put them inside it, as in [DWORD SS:EBP+8].
void Writememorytext(Decoder& decoder, const Address& address, int segment, int size) {
  const bool masm = gDisasmsyntax == SYNTAX_MASM;
  const int from = decoder.out->length();
  if (!Localname(decoder, address, segment, size)) {
    if (!masm) decoder.out->add('[');
    Writesize(decoder, size);
    if (gShowdefaultsegments || segment != address.defaultsegment) {
      decoder.addname(gSegnames[segment]);
      decoder.out->add(':');
    }
    if (masm) decoder.out->add('[');
    Writeregisters(decoder, address);
    Writedisplacement(decoder, address);
    decoder.out->add(']');
  }
  // The stack colour goes by the form of the address, not by where it points: ESP or EBP as base
  // and no index.
  const bool stack = (address.base == REG_ESP || address.base == REG_EBP) && address.index < 0;
  decoder.colour(stack ? OPERAND_STACK : OPERAND_MEMORY, from);
}

bool Instack(uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  return block && (block->type & MEMBLOCKTYPE_STACK);
}

// Formats the value of a memory operand that was read.
void Writememoryvalue(Decoder& decoder, Textbuilder& info, int kind, const uint8_t* bytes, int size) {
  // Kinds with a notation of their own return from the switch. The rest fall through to plain
  // hexadecimal, highest byte first as a number reads.
  switch (kind) {
    case OPKIND_RMMMX: {
      const int group = decoder.row->type & 7;
      for (int i = 7; i >= 0; i--) {
        info.addf("%02X", bytes[i]);
        if (group && i > 0 && i % group == 0) info.add(' ');
      }
      return;
    }
    case OPKIND_RM3DNOW:
    case OPKIND_RMSSE64: info.advance(Format3dnow(info.tail(), bytes)); return;
    case OPKIND_RMSSE: info.advance(Formatsse(info.tail(), bytes)); return;
    case OPKIND_RMSSE32:
    case OPKIND_MFLOAT4: {
      float value;
      std::memcpy(&value, bytes, 4);
      info.advance(Formatfloat4(info.tail(), value));
      return;
    }
    case OPKIND_MFLOAT8: {
      double value;
      std::memcpy(&value, bytes, 8);
      info.advance(Formatfloat8(info.tail(), value));
      return;
    }
    case OPKIND_MFLOAT10: {
      long double value = 0;
      std::memcpy(&value, bytes, 10);
      info.advance(Formatfloat10(info.tail(), value));
      return;
    }
    case OPKIND_FARPTRSEG:
    case OPKIND_JMPFARMEM: {
      // The offset comes first in memory, the selector after it. Bytes 00 10 40 00 1B 00 have an
      // offset size of 4 and are written "001B:00401000".
      const int offsetsize = size - 2;
      info.addf("%04X:", bytes[offsetsize] | (bytes[offsetsize + 1] << 8));
      for (int i = offsetsize - 1; i >= 0; i--) info.addf("%02X", bytes[i]);
      return;
    }
    case OPKIND_BOUNDS: {
      uint32_t low = 0, high = 0;
      // Each limit has the data size, the lower one first. `size` is not used, the caller having
      // read twice the data size for this kind.
      const int half = decoder.datasize;
      for (int i = half - 1; i >= 0; i--) low = (low << 8) | bytes[i];
      for (int i = half - 1; i >= 0; i--) high = (high << 8) | bytes[half + i];
      info.addf(half == 4 ? "%08lX,%08lX" : "%04lX,%04lX", static_cast<unsigned long>(low),
                static_cast<unsigned long>(high));
      return;
    }
    case OPKIND_MBCD:
      info.add("BCD(");
      // Packed BCD holds two digits a byte with the lowest first, so the loop starts at byte 9,
      // which carries the sign.
      for (int i = 9; i >= 0; i--) info.addf("%X%X", bytes[i] >> 4, bytes[i] & 0xF);
      info.add(')');
      return;
    default: break;
  }
  // Large areas have no single value, so their first eight bytes appear in memory order, unlike
  // the reversed order of numbers below.
  if (size > 8) {
    for (int i = 0; i < 8; i++) info.addf("%02X ", bytes[i]);
    info.add("...");
    return;
  }
  for (int i = size - 1; i >= 0; i--) info.addf("%02X", bytes[i]);
}

// Explains an operand whose address is known. `offset` is the address within the segment and
// `linear` includes the segment base; memory is read at `linear`, and both are shown when they
// differ.
void Memoryinformation(Decoder& decoder, int kind, uint32_t linear, int segment, int size, uint32_t offset) {
  Disasmresult& result = R(decoder);
  Textbuilder info(Textspan(Info(decoder)));
  const bool stack = Instack(linear);
  // OPKIND_ADDRESS computes an address without reading memory, so it returns before the read and
  // the slot gets no value from here.
  if (kind == OPKIND_ADDRESS) {
    info.addf(stack ? "Stack address=%08lX" : "Address=%08lX", static_cast<unsigned long>(linear));
    Addsymbol(decoder, info, linear, kAddressmode);
    return;
  }
  const bool registers = decoder.mode == DISASMMODE_REGISTERS && decoder.registers;
  if ((!registers && (segment == SEG_ES || segment == SEG_SS)) || segment > SEG_GS) {
    info.addf("[%08lX]=", static_cast<unsigned long>(linear));
  } else {
    if (stack) info.add("Stack ");
    Text lowered(gSegnames[segment]);
    if (Lowercase()) Makelower(lowered.data());
    if (gDisasmsyntax == SYNTAX_MASM)
      info.addf("%s:[%08lX]=", lowered.c_str(), static_cast<unsigned long>(offset));
    else
      info.addf("[%s:%08lX]=", lowered.c_str(), static_cast<unsigned long>(offset));
    if (linear != offset) info.addf("[%08lX]=", static_cast<unsigned long>(linear));
  }
  // The minimum keeps the 512-byte FXSAVE area within the buffer; only its first bytes are shown
  // anyway. BOUND counts its limits afresh, because its stated size may cover just one.
  const int readsize = kind == OPKIND_BOUNDS ? 2 * decoder.datasize : std::min(size, 256);
  uint8_t bytes[256];
  // After a failed read neither the value nor the destination of a jump is set, so nobody takes
  // stale bytes for a result.
  if (readsize <= 0 || Readmemory(bytes, linear, static_cast<uint32_t>(readsize), kSilentread) == 0) {
    info.add("???");
    return;
  }
  Writememoryvalue(decoder, info, kind, bytes, readsize);
  // At most the four lowest bytes are gathered. For an 8-byte operand the slot's value is
  // therefore its low dword, and for BOUND with 32-bit data the lower limit.
  uint32_t value = 0;
  for (int i = std::min(readsize, 4) - 1; i >= 0; i--) value = (value << 8) | bytes[i];
  if (size == kBytesize)
    Addcharacter(info, value);
  else if (kind == OPKIND_MINT16)
    info.addf(" (decimal %i.)", static_cast<int16_t>(value));
  else if (size == 2)
    Addconstname(decoder, info, value);
  if (kind == OPKIND_RM32 || kind == OPKIND_MINT32)
    info.addf(" (decimal %li.)", static_cast<long>(static_cast<int32_t>(value)));
  if ((kind == OPKIND_RM && size == 4) || kind == OPKIND_JMPRM || (kind == OPKIND_BOUNDS && decoder.datasize == 4))
    Addsymbol(decoder, info, value, kind == OPKIND_JMPRM ? kReturnaddressmode : kMemoryvaluemode);
  if (kind == OPKIND_JMPRM) result.destination = value;
  Setvalue(decoder, value);
}

// Decodes register and memory forms alike. The record and address fields are filled first, then
// the text is written, and last comes the information, which needs an address that can be
// computed.
void Memoryoperand(Decoder& decoder, int kind) {
  Disasmresult& result = R(decoder);
  if (!Needmodrm(decoder)) return;
  const Memorykind memory = Memorykindof(decoder, kind);
  const uint8_t modrm = Modrm(decoder);
  const bool registerform = Isregisterform(modrm);
  if (kind == OPKIND_FARPTRSEG) result.warnings |= DISASMWARNING_SEGMENTMODIFIED;
  if (kind == OPKIND_JMPFARMEM) result.warnings |= DISASMWARNING_FAR;
  if (decoder.textmode()) {
    if (kind == OPKIND_JMPRM && gNearjumps) decoder.addname("NEAR ");
    if (kind == OPKIND_JMPFARMEM) decoder.addname("FAR ");
  }
  const int slot = Infoslot(decoder);
  if (registerform) {
    const int size = kind == OPKIND_RMSSE32 ? 16 : memory.size;
    Modrmregister(decoder, kind, Modrmrm(modrm), size);
    if (kind == OPKIND_RMSSE32) result.infosize[slot] = 16;
    return;
  }
  result.infotype[slot] = memory.type;
  result.infosize[slot] = memory.size;
  result.memorytype = memory.type;
  Address address;
  if (!Readaddress(decoder, kind, address)) return;
  if (decoder.mode == DISASMMODE_LENGTH) return;  // the record is not cleared in this mode, nothing adds to it
  Operandrecord& record = Record(decoder);
  record.type = static_cast<uint8_t>(memory.type);
  // The record marks areas above 16 bytes with size 0. The full size stays in infosize.
  record.size = static_cast<uint8_t>(memory.size > 16 ? 0 : memory.size);
  // Adds rather than assigns, because base and index can be the same register: [EAX+EAX*4] leaves
  // 5 in scale[EAX].
  if (address.base >= 0) record.scale[address.base] += 1;
  if (address.base2 >= 0) record.scale[address.base2] += 1;
  if (address.index >= 0) record.scale[address.index] += static_cast<uint8_t>(address.scale);
  result.addressconstant = static_cast<uint32_t>(address.displacement);
  if (address.displacement == 0) result.haszero = 1;
  if (decoder.mode == DISASMMODE_ANALYSE) Trackaddress(decoder, address);
  // A segment prefix overrides the default segment, which is SS for addresses based on ESP or EBP
  // and DS otherwise.
  const int segment = decoder.segment != SEG_NONE ? decoder.segment : address.defaultsegment;
  record.segment = static_cast<uint8_t>(segment);
  record.constant = static_cast<uint32_t>(address.displacement);
  if (decoder.textmode()) Writememorytext(decoder, address, segment, memory.size);
  const bool registers = decoder.mode == DISASMMODE_REGISTERS && decoder.registers;
  // Without the thread's registers only an address made of a displacement alone is known;
  // everything that follows needs the address.
  const bool known = registers || !address.hasregisters();
  if (!known) return;
  const uint32_t offset = registers ? Addressvalue(decoder, address) : static_cast<uint32_t>(address.displacement);
  uint32_t linear = offset;
  // DS and CS are treated as starting at 0, the others add their base: FS with base 7FFDE000 and
  // offset 18h gives 7FFDE018.
  if (registers && segment <= SEG_GS && segment != SEG_DS && segment != SEG_CS &&
      decoder.registers->segmentbases[segment] != 0)
    linear = offset + decoder.registers->segmentbases[segment];
  result.infoaddress[slot] = linear;
  // Without the thread's registers the bases of FS and GS are unknown, so their memory is not
  // read; the bare offset would lead to a wrong place.
  const bool inform = registers || (decoder.mode == DISASMMODE_COMMENTS && segment != SEG_FS && segment != SEG_GS);
  if (inform)
    Memoryinformation(decoder, kind, linear, segment, memory.size, offset);
  else
    result.infovalid[slot] = 1;
}

// "[ES:" or, in MASM syntax, "ES:[", the segment named as the options write names.
void Addsegmentopening(Textbuilder& info, int segment) {
  // Makelower changes its argument in place, so the name is copied and the shared table stays as
  // it is.
  Text segname(gSegnames[segment]);
  if (Lowercase()) Makelower(segname.data());
  info.addf(gDisasmsyntax == SYNTAX_MASM ? "%s:[" : "[%s:", segname.c_str());
}

// The `size` bytes at `linear` in hexadecimal, the highest first, with the character of a single byte; "???" when
// they cannot be read. Their value becomes the operand's.
void Addmemorybytes(Decoder& decoder, Textbuilder& info, uint32_t linear, int size) {
  // Holds four bytes at most, so callers may pass only sizes up to a dword.
  uint8_t bytes[kDwordsize];
  if (Readmemory(bytes, linear, static_cast<uint32_t>(size), kSilentread) == 0) {
    info.add("???");
    return;
  }
  for (int i = size - 1; i >= 0; i--) info.addf("%02X", bytes[i]);
  const uint32_t value = Littleendian(bytes, size);
  if (size == kBytesize) Addcharacter(info, value);
  Setvalue(decoder, value);
}

// The operand of a string command, [ESI] or [EDI], or XLAT's [EBX+AL].
struct Stringaccess {
  bool destination;
  bool xlat;
  int size;
  int reg;
  int segment;
};

// Strings are written through ES:EDI, and the processor ignores a segment prefix there. The source
// and XLAT accept a prefix and default to DS. XLAT reads one byte whatever the data size is.
Stringaccess Stringaccessof(const Decoder& decoder, int kind) {
  const bool destination = kind == OPKIND_STRDST || kind == OPKIND_ISTRDST;
  const bool xlat = kind == OPKIND_XLAT;
  const int reg = destination ? REG_EDI : xlat ? REG_EBX : REG_ESI;
  const int segment = destination ? SEG_ES : decoder.segment != SEG_NONE ? decoder.segment : SEG_DS;
  return {destination, xlat, xlat ? kBytesize : decoder.datasize, reg, segment};
}

void Writestringtext(Decoder& decoder, const Stringaccess& access) {
  const int from = decoder.out->length();
  const bool masm = gDisasmsyntax == SYNTAX_MASM;
  if (!masm) decoder.out->add('[');
  Writesize(decoder, access.size);
  // ES is always spelled out for the destination, even though it cannot be changed; a source shows
  // DS only when default segments are wanted.
  if (access.destination || gShowdefaultsegments || access.segment != SEG_DS) {
    decoder.addname(gSegnames[access.segment]);
    decoder.out->add(':');
  }
  if (masm) decoder.out->add('[');
  const bool narrow = decoder.addresssize == kWordsize;
  if (access.xlat)
    decoder.addname(narrow ? "BX+AL" : "EBX+AL");
  else
    decoder.addname(gRegnames[Sizeindex(decoder.addresssize)][access.reg]);
  decoder.out->add(']');
  decoder.colour(OPERAND_MEMORY, from);
}

// Where the string operand points with the thread's registers, and what is there.
void Stringinformation(Decoder& decoder, const Stringaccess& access) {
  const Registers& registers = *decoder.registers;
  uint32_t offset = registers.general[access.reg];
  // XLAT uses AL as an unsigned index: EBX = 402000 and AL = 05 give 402005.
  if (access.xlat) offset += registers.general[REG_EAX] & kBytemask;
  if (decoder.addresssize == kWordsize) offset &= kWordmask;
  const uint32_t linear = offset + registers.segmentbases[access.segment];
  R(decoder).infoaddress[Infoslot(decoder)] = linear;
  Textbuilder info(Textspan(Info(decoder)));
  Addsegmentopening(info, access.segment);
  if (access.xlat)
    info.addf("%li]=", static_cast<long>(offset));
  else
    info.addf("%s]=", Lowercase() ? (access.reg == REG_EDI ? "edi" : "esi")
                                  : gRegnames[Sizeindex(kDwordsize)][access.reg].data());
  if (Instack(linear)) info.add("stack ");
  if (!access.xlat || registers.segmentbases[access.segment] != 0)
    info.addf("[%08lX]=", static_cast<unsigned long>(linear));
  Addmemorybytes(decoder, info, linear, access.size);
}

// Fills the operand fields in all modes, the text only for explicit operands and the memory
// contents only with the thread's registers.
void Stringoperand(Decoder& decoder, int kind) {
  Disasmresult& result = R(decoder);
  const Stringaccess access = Stringaccessof(decoder, kind);
  const int slot = Infoslot(decoder);
  result.memorytype = access.size;
  result.infotype[slot] = access.size;
  result.infosize[slot] = access.size;
  result.indexscale = 1;
  Operandrecord& record = Record(decoder);
  record.type = static_cast<uint8_t>(access.size);
  record.size = static_cast<uint8_t>(access.size);
  // For XLAT this notes EBX alone; AL, which also takes part in the address, is not recorded.
  record.scale[access.reg] = 1;
  record.segment = static_cast<uint8_t>(access.segment);
  // The implicit kinds follow OPKIND_IMPLICIT in the enumeration. They are described in the
  // result, but the command text does not show them.
  if (decoder.textmode() && kind < OPKIND_IMPLICIT) Writestringtext(decoder, access);
  if (decoder.mode == DISASMMODE_REGISTERS && decoder.registers) Stringinformation(decoder, access);
}

// Reads the address of MOV with the accumulator into the result's fields; false when its bytes are not all there.
bool Readdirectaddress(Decoder& decoder, uint32_t& displacement, int& segment) {
  // There is no ModRM byte: the address follows the opcode. Its length is the address size, while
  // the data size describes the operand it points at, so MOV AL,[401000] has four address bytes
  // and one data byte.
  Disasmresult& result = R(decoder);
  const uint32_t offset = decoder.after();
  const int size = decoder.addresssize;
  if (!decoder.has(offset, static_cast<uint32_t>(size))) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return false;
  }
  decoder.dispsize = size;
  displacement = decoder.read(offset, size);
  if (size == kDwordsize) decoder.constant32(offset);
  segment = decoder.segment != SEG_NONE ? decoder.segment : SEG_DS;
  const int slot = Infoslot(decoder);
  result.memorytype = decoder.datasize;
  result.infotype[slot] = decoder.datasize;
  result.infosize[slot] = decoder.datasize;
  result.addressconstant = displacement;
  if (displacement == 0) result.haszero = 1;
  Operandrecord& record = Record(decoder);
  record.type = static_cast<uint8_t>(decoder.datasize);
  record.size = static_cast<uint8_t>(decoder.datasize);
  record.segment = static_cast<uint8_t>(segment);
  record.constant = displacement;
  return true;
}

void Directaddress(Decoder& decoder) {
  Disasmresult& result = R(decoder);
  uint32_t displacement = 0;
  int segment = SEG_DS;
  if (!Readdirectaddress(decoder, displacement, segment)) return;
  const int slot = Infoslot(decoder);
  const bool registers = decoder.mode == DISASMMODE_REGISTERS && decoder.registers;
  uint32_t linear = displacement;
  if (registers && segment <= SEG_GS && decoder.registers->segmentbases[segment] != 0)
    linear += decoder.registers->segmentbases[segment];
  result.infoaddress[slot] = linear;
  if (decoder.mode == DISASMMODE_ANALYSE) {
    result.infovalid[slot] = 1;
    // A direct address contains no registers, so the analyser always knows it, without
    // Trackaddress.
    result.known.memoryaddress = displacement;
    result.known.memorystate = KNOWN_CONSTANT;
  }
  if (!decoder.textmode()) return;
  // An address without registers lets this operand share the memory text code; it is then written
  // as a displacement alone, with the segment where required.
  Address address;
  address.displacement = static_cast<int32_t>(displacement);
  Writememorytext(decoder, address, segment, decoder.datasize);
  Textbuilder info(Textspan(Info(decoder)));
  if (registers)
    Addsegmentopening(info, segment);
  else
    info.add('[');
  info.addf("%08lX]=", static_cast<unsigned long>(displacement));
  if (linear != displacement) info.addf("[%08lX]=", static_cast<unsigned long>(linear));
  // Outside the modes that give comments the started text is dropped again and memory is not
  // touched.
  if (!decoder.commentmode()) {
    info.clear();
    return;
  }
  Addmemorybytes(decoder, info, linear, decoder.datasize);
}

// Decides only the colour of an immediate, as an address or as a constant. Zero never counts as an
// address.
bool Inallocated(uint32_t value) { return value != 0 && Findmemory(value) != nullptr; }

struct Immediatesize {
  int size;
  bool signextended;  // a byte extended by its sign to the data size
};

Immediatesize Immediatesizeof(const Decoder& decoder, int kind) {
  // Bit 1 of the opcode selects the short form in the groups that have it: 83h carries one byte
  // extended by its sign, 81h a full immediate. Rows without OPBITS_S use that bit for something
  // else.
  const bool signbit = (decoder.row->bits & OPBITS_S) && (decoder.bytes[decoder.opcode] & kSignextendbit);
  if (kind == OPKIND_IMMS8 || ((kind == OPKIND_IMM || kind == OPKIND_IMMMASK) && signbit)) return {kBytesize, true};
  if (kind == OPKIND_SHIFT || kind == OPKIND_IMM8) return {kBytesize, false};
  if (kind == OPKIND_IMM16) return {kWordsize, false};
  return {decoder.datasize, false};
}

// Reads the immediate into the result's fields and warnings; false when its bytes are not all there.
bool Readimmediate(Decoder& decoder, int kind, const Immediatesize& immediate, uint32_t& value) {
  Disasmresult& result = R(decoder);
  const int size = immediate.size;
  const uint32_t offset = decoder.immediateoffset();
  if (!decoder.has(offset, static_cast<uint32_t>(size))) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return false;
  }
  // Adds up, because a command can have two immediates: ENTER carries a word and then a byte.
  decoder.immsize += size;
  value = decoder.read(offset, size);
  if (immediate.signextended) {
    // The byte is widened to 32 bits and cut back to the data size: FFh gives FFFFFFFF for a dword
    // operand, FFFF for a word and FF for a byte.
    value = static_cast<uint32_t>(static_cast<int8_t>(value));
    if (decoder.datasize == kWordsize) value &= kWordmask;
    if (decoder.datasize == kBytesize) value &= kBytemask;
  }
  if (size == kDwordsize) decoder.constant32(offset);
  // A count of 0 does nothing, and one above 31 is not what it seems: SHL EAX,21 in hexadecimal
  // shifts by 1.
  if (kind == OPKIND_SHIFT && (value == 0 || (value & ~kShiftcountmask))) {
    result.warnings |= DISASMWARNING_SHIFTRANGE;
    result.commandtype |= CMDTYPE_RARE;
  }
  // The frame size of ENTER and the bytes that RETN frees keep the stack aligned when whole dwords.
  if (kind == OPKIND_IMM16 && value % kDwordsize != 0) result.warnings |= DISASMWARNING_UNALIGNEDSTACK;
  if (value == 0) result.haszero = 1;
  // True for the first immediate only. ENTER 10,1 has immsize 2 and size 2 at its first operand,
  // then 3 and 1 at its second, so result.immediate keeps the 10.
  if (decoder.immsize == size) result.immediate = value;
  result.infosize[Infoslot(decoder)] = size;
  Setvalue(decoder, value);
  Operandrecord& record = Record(decoder);
  record.type = OPTYPE_IMMEDIATE;
  record.size = kDwordsize;
  record.constant = value;
  return true;
}

// The immediate's text: its symbol where the options show symbols, else the number, small negative ones with a
// sign; the information slot explains a symbol.
void Writeimmediate(Decoder& decoder, int kind, int size, uint32_t value) {
  Disasmresult& result = R(decoder);
  const int from = decoder.out->length();
  char symbol[TEXTLEN] = "", comment[TEXTLEN] = "";
  int symbollength = 0;
  // A bit mask is never looked up as an address, since a name for it would mislead.
  if (decoder.commentmode() && kind != OPKIND_IMMMASK) {
    const int mode = kImmediatemode | Localmodule() | (size == kDwordsize ? ADDRMODE_STRINGS : 0);
    const int room = kSymbolend - decoder.out->length();
    if (room > 1) symbollength = Decodeaddress(value, decoder.address, mode, symbol, room, comment);
  }
  // With symbolic addresses off, the number stays in the command text and the symbol appears only
  // in the information slot.
  if (symbollength > 0 && gSymbolicaddresses) {
    decoder.out->add(symbol);
  } else {
    const int32_t signedvalue = static_cast<int32_t>(value);
    const bool signedkind = kind == OPKIND_IMM || kind == OPKIND_IMMS8 || kind == OPKIND_IMM8;
    // FFFFFFF0 is written as -10 in hexadecimal. A 16-bit immediate FFFF has been cut to 65535,
    // counts as positive here and stays 0FFFF.
    if (signedkind && signedvalue >= -kLowestsignedimmediate && signedvalue <= -1) {
      decoder.out->add('-');
      decoder.addnumber(static_cast<uint32_t>(-signedvalue));
    } else {
      decoder.addnumber(value);
    }
  }
  if (symbollength > 0) {
    Textbuilder info(Textspan(Info(decoder)));
    info.addf("%08lX=%s", static_cast<unsigned long>(value), symbol);
    if (comment[0]) info.addf(" (%.*s)", std::max(0, kCommentend - info.length()), comment);
  }
  if (comment[0] && decoder.source && result.comment[0] == '\0') Copytext(Textspan(result.comment), comment);
  decoder.colour(Inallocated(value) ? OPERAND_ADDRESS : OPERAND_CONSTANT, from);
}

void Immediate(Decoder& decoder, int kind) {
  const Immediatesize immediate = Immediatesizeof(decoder, kind);
  uint32_t value = 0;
  // Reading happens in all modes, because the length and the analysis depend on its fields; only
  // the writing needs a text mode.
  if (!Readimmediate(decoder, kind, immediate, value) || !decoder.textmode()) return;
  Writeimmediate(decoder, kind, immediate.size, value);
}

void Relativejump(Decoder& decoder, int kind) {
  Disasmresult& result = R(decoder);
  const int size = kind == OPKIND_REL8 ? 1 : decoder.datasize;
  const uint32_t offset = decoder.after();
  if (!decoder.has(offset, static_cast<uint32_t>(size))) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return;
  }
  decoder.dispsize = size;
  const uint32_t raw = decoder.read(offset, size);
  const int32_t displacement = size == 1   ? static_cast<int8_t>(raw)
                               : size == 2 ? static_cast<int16_t>(raw)
                                           : static_cast<int32_t>(raw);
  // Counts from the end of the command: EB FE at 401000 has offset 1, size 1 and displacement -2,
  // so it jumps to 401000 + 1 + 1 - 2 = 401000, itself.
  uint32_t destination = decoder.address + offset + static_cast<uint32_t>(size) + static_cast<uint32_t>(displacement);
  // With 16-bit data the processor clears the upper half of EIP, so the destination wraps at 64K.
  if (decoder.datasize == kWordsize) destination &= kWordmask;
  result.destination = result.jumpconstant = destination;
  if (destination == 0) result.haszero = 1;
  if (!decoder.textmode()) return;
  const int from = decoder.out->length();
  if (kind == OPKIND_REL8 && gDisasmsyntax != SYNTAX_HLA) decoder.addname("SHORT ");
  char symbol[TEXTLEN] = "";
  int symbollength = 0;
  // The comment found for the destination goes straight into the command's comment. If that stays
  // empty and the text shows the number, the symbol takes its place below.
  if (decoder.commentmode())
    symbollength = Decodeaddress(destination, decoder.address, kJumpdestinationmode | Localmodule(), symbol, TEXTLEN,
                                 result.comment);
  if (symbollength > 0 && gSymbolicaddresses) {
    decoder.out->add(std::string_view(symbol).substr(0, static_cast<size_t>(std::max(0, 231 - decoder.out->length()))));
  } else {
    decoder.out->hex(destination, 8);
    if (symbollength > 0 && result.comment[0] == '\0') Copytext(Textspan(result.comment), symbol);
  }
  if (symbollength > 0)
    Formattext(Textspan(Info(decoder)), "%08lX=%.*s", static_cast<unsigned long>(destination), 246, symbol);
  decoder.colour(OPERAND_ADDRESS, from);
}

void Farimmediate(Decoder& decoder) {
  Disasmresult& result = R(decoder);
  const int size = decoder.datasize;
  const uint32_t offset = decoder.after();
  if (!decoder.has(offset, static_cast<uint32_t>(size + 2))) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return;
  }
  result.warnings |= DISASMWARNING_FAR;
  // The offset comes first in the code, the selector after it. The address is noted as
  // jumpconstant only: result.destination is left alone for a direct far jump.
  const uint32_t target = decoder.read(offset, size);
  const uint32_t selector = decoder.read(offset + size, 2);
  result.jumpconstant = target;
  result.immediate = selector;
  if (target == 0 || selector == 0) result.haszero = 1;
  decoder.dispsize = size;
  decoder.immsize = 2;
  if (!decoder.textmode()) return;
  const int from = decoder.out->length();
  decoder.out->addf(size == 2 ? "%s %04X:%04X" : "%s %04X:%08X", Lowercase() ? "far" : "FAR",
                    static_cast<unsigned>(selector), static_cast<unsigned>(target));
  decoder.colour(OPERAND_ADDRESS, from);
}

void Vxdservice(Decoder& decoder) {
  Disasmresult& result = R(decoder);
  const uint32_t offset = decoder.after();
  if (!decoder.has(offset, 4)) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return;
  }
  decoder.immsize = 4;
  const uint32_t value = decoder.read(offset, 4);
  if (value == 0) result.haszero = 1;
  result.immediate = value;
  result.infosize[Infoslot(decoder)] = 4;
  Setvalue(decoder, value);
  if (!decoder.textmode()) return;
  // The command name is already in the text when its operand is decoded. The replacement has the
  // same length, so it can be written over the old name without moving what follows.
  if ((value & kVxdjumpbit) && std::strncmp(result.text, kVxdcallname.data(), kVxdcallname.size()) == 0)
    std::memcpy(result.text, Lowercase() ? "vxdjump" : "VxDJump", kVxdcallname.size());
  const int from = decoder.out->length();
  // The jump bit is not part of the service number: 00018001 is looked up as 00010001. The
  // information text and the result keep the full value.
  const char* name = Findcodename(CODESLOT_VXD, value & ~kVxdjumpbit);
  if (name) {
    decoder.out->add(name);
    Formattext(Textspan(Info(decoder)), "%08lX=VxD %.*s", static_cast<unsigned long>(value), kVxdnamelimit, name);
  } else {
    decoder.out->addf("%lX", static_cast<unsigned long>(value));
  }
  decoder.colour(OPERAND_CONSTANT, from);
}

// The bit of a flag in EFLAGS, and its value in `flags`.
enum Flagbit {
  FLAGBIT_C = 0,
  FLAGBIT_P = 2,
  FLAGBIT_A = 4,
  FLAGBIT_Z = 6,
  FLAGBIT_S = 7,
  FLAGBIT_T = 8,
  FLAGBIT_D = 10,
  FLAGBIT_O = 11
};
int Flag(uint32_t flags, Flagbit bit) { return static_cast<int>((flags >> bit) & 1); }

// The return address on the top of the stack, and its selector for a far return.
void Returnaddress(Decoder& decoder, int kind, uint32_t esp, Textbuilder& info) {
  Disasmresult& result = R(decoder);
  const int size = decoder.datasize;
  const int slot = Infoslot(decoder);
  const bool farreturn = kind == OPKIND_FARRETADDR;
  // With 32-bit data a far return takes 8 bytes: the offset at ESP and the selector in the low
  // word of the dword at ESP+4.
  const int total = farreturn ? 2 * size : size;  // a far return pops the selector in a slot of its own
  result.infotype[slot] = farreturn ? 0 : size;
  result.infoaddress[slot] = esp;
  result.infosize[slot] = total;
  result.infostack[slot] = 1;
  uint8_t bytes[2 * kDwordsize];
  // If the stack cannot be read the text stays empty, but the slot still says where the return
  // address is expected.
  if (Readmemory(bytes, esp, static_cast<uint32_t>(total), kSilentread) == 0) return;
  const uint32_t target = Littleendian(bytes, size);
  if (farreturn) {
    const uint32_t selector = Littleendian(bytes + size, kWordsize);
    info.addf("Return to %04X:%08X", static_cast<unsigned>(selector), static_cast<unsigned>(target));
    // Leaves before the value and the destination are set, as an offset without its selector does
    // not name a linear address.
    return;
  }
  Setvalue(decoder, target);
  result.destination = target;
  char symbol[TEXTLEN];
  if (Decodeaddress(target, decoder.address, kReturnaddressmode, symbol, kSymbolend, nullptr) > 0)
    info.addf("Return to %08X (%.*s)", static_cast<unsigned>(target), kSymbolend, symbol);
  else
    info.addf("Return to %08X", static_cast<unsigned>(target));
}

// The value that a POP takes from the top of the stack; for POPF the flags it sets.
void Poppedvalue(Decoder& decoder, int kind, uint32_t esp, Textbuilder& info) {
  const int size = decoder.datasize;
  Setinfo(decoder, size, size, esp);
  R(decoder).infostack[Infoslot(decoder)] = 1;
  info.addf("Stack [%08lX]=", static_cast<unsigned long>(esp));
  uint8_t bytes[kDwordsize];
  if (Readmemory(bytes, esp, static_cast<uint32_t>(size), kSilentread) == 0) {
    info.add("???");
    return;
  }
  const uint32_t value = Littleendian(bytes, size);
  Setvalue(decoder, value);
  // 00000246 has bits 2 and 6 among the listed flags and is shown with Z1 and P1 and all the
  // others 0.
  if (kind == OPKIND_POPFLAGS) {
    info.addf("%08X (O%i D%i T%i S%i Z%i A%i P%i C%i)", static_cast<unsigned>(value), Flag(value, FLAGBIT_O),
              Flag(value, FLAGBIT_D), Flag(value, FLAGBIT_T), Flag(value, FLAGBIT_S), Flag(value, FLAGBIT_Z),
              Flag(value, FLAGBIT_A), Flag(value, FLAGBIT_P), Flag(value, FLAGBIT_C));
    return;
  }
  info.addf("%08X", static_cast<unsigned>(value));
  Addsymbol(decoder, info, value, kPoppedvaluemode);
}

// The stack slots that a command reads or writes, with the values there while the thread's registers are known.
void Stackoperand(Decoder& decoder, int kind) {
  // Stack operands are implicit and write no command text, so the other modes have nothing to do
  // here.
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  const uint32_t esp = decoder.registers->general[REG_ESP];
  const int size = decoder.datasize;
  const int all = REGISTERS_GENERAL * size;  // PUSHAD and POPAD move every general register
  Textbuilder info(Textspan(Info(decoder)));
  switch (kind) {
    case OPKIND_RETADDR:
    case OPKIND_FARRETADDR: Returnaddress(decoder, kind, esp, info); return;
    // A push writes below the present top: with ESP at 12FF80 a dword goes to 12FF7C. Those bytes
    // are about to be overwritten, so they are not read.
    case OPKIND_PUSHSLOT: Setinfo(decoder, size, size, esp - static_cast<uint32_t>(size)); break;
    case OPKIND_PUSHALL: Setinfo(decoder, 0, all, esp - static_cast<uint32_t>(all)); break;
    case OPKIND_POPALL: Setinfo(decoder, 0, all, esp); break;
    default: Poppedvalue(decoder, kind, esp, info); return;  // OPKIND_POPSLOT and OPKIND_POPFLAGS
  }
  // Reached by the pushes and POPAD only; the other two helpers mark their slot themselves.
  R(decoder).infostack[Infoslot(decoder)] = 1;
}

void Flagsoperand(Decoder& decoder, int kind) {
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  const uint32_t ah = (decoder.registers->general[REG_EAX] >> 8) & 0xFF;
  // LAHF and SAHF move the low byte of EFLAGS only, so the list of flags below ends at S and has
  // no O, D or T.
  const uint32_t flags = decoder.registers->eflags & 0xFF;
  Textbuilder info(Textspan(Info(decoder)));
  if (kind == OPKIND_IAH)
    info.addf("AH=%02X", static_cast<unsigned>(ah));
  else
    info.addf("FL=%02X", static_cast<unsigned>(flags));
  // The flags are spelled out for the second operand, which is the source of the move; the first
  // shows its present contents as a number.
  if (decoder.position == 1) {
    const uint32_t value = kind == OPKIND_IAH ? ah : flags;
    info.addf(" (S%i Z%i A%i P%i C%i)", Flag(value, FLAGBIT_S), Flag(value, FLAGBIT_Z), Flag(value, FLAGBIT_A),
              Flag(value, FLAGBIT_P), Flag(value, FLAGBIT_C));
  }
}

void Systemregister(Decoder& decoder, int kind) {
  if (!Needmodrm(decoder)) return;
  // The error is set but the function goes on, so the register name is still written from the reg
  // field.
  if (!Isregisterform(Modrm(decoder))) decoder.fail(DISASMERROR_MEMORYDISALLOWED);
  const int number = Regfield(decoder);
  if (decoder.textmode()) {
    const int from = decoder.out->length();
    decoder.addname(kind == OPKIND_CR ? gCrnames[number] : gDrnames[number]);
    decoder.colour(OPERAND_SEGSYS, from);
  }
  if (kind != OPKIND_DR || decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  const Registers& registers = *decoder.registers;
  uint32_t value;
  // Only DR0 to DR3, DR6 and DR7 have stored values. DR4, DR5 and the control registers show just
  // their names.
  if (number < 4)
    value = registers.dr[number];
  else if (number == 6)
    value = registers.dr6;
  else if (number == 7)
    value = registers.dr7;
  else
    return;
  Formattext(Textspan(Info(decoder)), "%s=%08X", gDrnames[number].data(), static_cast<unsigned>(value));
}

// A general or vector register named by the ModRM reg field.
void Regfieldoperand(Decoder& decoder, int kind) {
  if (!Needmodrm(decoder)) return;
  // The reg field means different register sets, so the kind decides. REG16 and REG32 ignore the
  // data size, which matters for commands whose two operands differ in width.
  const int number = Regfield(decoder);
  switch (kind) {
    case OPKIND_MMX:
    case OPKIND_3DNOW:
    case OPKIND_SSE: Vectorregister(decoder, kind, number); return;
    case OPKIND_REG16: Generalregister(decoder, kind, number, kWordsize, true); return;
    case OPKIND_REG32: Generalregister(decoder, kind, number, kDwordsize, true); return;
    default: Generalregister(decoder, kind, number, decoder.datasize, true); return;  // OPKIND_REG
  }
}

// A general register that the command names in its opcode or always uses, shown in the text or implicit.
void Fixedregister(Decoder& decoder, int kind) {
  // The low three bits of the opcode name the register: B9h gives 1, ECX. The value is computed
  // for all kinds but used by OPKIND_REGOPCODE only.
  const int opcoderegister = decoder.bytes[decoder.opcode] & kOpcoderegistermask;
  switch (kind) {
    case OPKIND_REGOPCODE: Generalregister(decoder, kind, opcoderegister, decoder.datasize, true); return;
    case OPKIND_ACC: Generalregister(decoder, kind, REG_EAX, decoder.datasize, true); return;
    case OPKIND_AX: Generalregister(decoder, kind, REG_EAX, kWordsize, true); return;
    case OPKIND_DX: Generalregister(decoder, kind, REG_EDX, kWordsize, true); return;
    case OPKIND_CL: Generalregister(decoder, kind, REG_ECX, kBytesize, true); return;
    case OPKIND_IACC: Generalregister(decoder, kind, REG_EAX, decoder.datasize, false); return;
    case OPKIND_ICOUNT: Generalregister(decoder, kind, REG_ECX, decoder.addresssize, false); return;
    case OPKIND_IEDI: Generalregister(decoder, kind, REG_EDI, kDwordsize, false); return;
    default: Generalregister(decoder, kind, REG_EDX, kWordsize, false); return;  // OPKIND_IDX
  }
}

// ST0, ST1 or the ST(i) of the opcode's low bits, shown in the text or implicit.
void Fpuoperand(Decoder& decoder, int kind) {
  switch (kind) {
    case OPKIND_ST0: Fpuregister(decoder, 0, true); return;
    case OPKIND_STI: Fpuregister(decoder, decoder.bytes[decoder.opcode] & kOpcoderegistermask, true); return;
    case OPKIND_IST0: Fpuregister(decoder, 0, false); return;
    default: Fpuregister(decoder, 1, false); return;  // OPKIND_IST1
  }
}

// A ModRM operand that must be a register: the memory form decodes, with the error reported once the command is
// known.
void Registeronlyoperand(Decoder& decoder, int kind) {
  // A missing ModRM byte is passed over here, because Memoryoperand reports it itself.
  if (decoder.has(decoder.after(), 1) && !Isregisterform(decoder.bytes[decoder.after()]))
    decoder.delay(DISASMERROR_MEMORYDISALLOWED);
  Memoryoperand(decoder, kind);
}

// The constant 1 of the shifts by one.
void Oneoperand(Decoder& decoder) {
  R(decoder).immediate = 1;
  Record(decoder) = {OPTYPE_REG32, kDwordsize, {}, SEG_NONE, 1};
  if (!decoder.textmode()) return;
  const int from = decoder.out->length();
  decoder.out->add('1');
  decoder.colour(OPERAND_CONSTANT, from);
}

// A segment register of the ModRM reg field or of the opcode's bits 3..5. CS cannot be loaded, and a POP of a segment
// register modifies one.
void Segmentoperand(Decoder& decoder, int kind) {
  if (kind == OPKIND_SREGOPCODE) {
    if ((decoder.row->type & CMDCLASS_MASK) == CMDCLASS_POP) R(decoder).warnings |= DISASMWARNING_SEGMENTMODIFIED;
    // PUSH DS is 1Eh, and 1Eh shifted right by 3 is 3, DS. The second opcode byte of PUSH FS, A0h,
    // gives 14h, whose low three bits are 4, FS.
    Segmentregister(decoder, (decoder.bytes[decoder.opcode] >> kOpcodesegmentshift) & kOpcoderegistermask);
    return;
  }
  if (!Needmodrm(decoder)) return;
  if (kind == OPKIND_SREGDST && Regfield(decoder) == SEG_CS) decoder.delay(DISASMERROR_CSDISALLOWED);
  Segmentregister(decoder, Regfield(decoder));
}

// The byte register of SETcc names no operand in the reg field, which should be 0.
void Setccoperand(Decoder& decoder) {
  // Looks at the ModRM byte without counting it in modrmsize; that is left to the operand that
  // decodes its r/m field.
  if (!decoder.has(decoder.after(), 1))
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
  else if (Regfield(decoder) != 0)
    R(decoder).warnings |= DISASMWARNING_NONSTANDARD;
}

// Which decoder takes an operand kind.
enum Operandfamily : uint8_t {
  // Has to stay first: its value 0 is what Familytable leaves for kinds that belong to no family.
  FAMILY_UNKNOWN,
  FAMILY_REGFIELD,
  FAMILY_FIXEDREGISTER,
  FAMILY_FPU,
  FAMILY_MEMORY,
  FAMILY_REGISTERONLY,
  FAMILY_STRING,
  FAMILY_IMMEDIATE,
  FAMILY_ONE,
  FAMILY_VXD,
  FAMILY_DIRECTADDRESS,
  FAMILY_RELATIVE,
  FAMILY_FARIMMEDIATE,
  FAMILY_SEGMENT,
  FAMILY_SYSTEM,
  FAMILY_STACK,
  FAMILY_FLAGS,
  FAMILY_SETCC,
};

// The length of the longest row, that of the fixed registers. A row with a tenth kind does not
// compile until this is raised.
constexpr int kMostfamilykinds = 9;

struct Familykinds {
  Operandfamily family;
  int kinds[kMostfamilykinds];  // ending at OPKIND_NONE when fewer
};

// Every ModRM kind from OPKIND_RM to OPKIND_MFXSTATE is a memory operand but for those listed here.
constexpr Familykinds kFamilykinds[] = {
    {FAMILY_REGFIELD, {OPKIND_REG, OPKIND_REG16, OPKIND_REG32, OPKIND_MMX, OPKIND_3DNOW, OPKIND_SSE}},
    {FAMILY_FIXEDREGISTER,
     {OPKIND_REGOPCODE, OPKIND_ACC, OPKIND_AX, OPKIND_DX, OPKIND_CL, OPKIND_IACC, OPKIND_ICOUNT, OPKIND_IEDI,
      OPKIND_IDX}},
    {FAMILY_FPU, {OPKIND_ST0, OPKIND_STI, OPKIND_IST0, OPKIND_IST1}},
    {FAMILY_REGISTERONLY, {OPKIND_R32, OPKIND_RMMX, OPKIND_R3DNOW, OPKIND_RSSE}},
    {FAMILY_STRING, {OPKIND_STRSRC, OPKIND_STRDST, OPKIND_ISTRSRC, OPKIND_ISTRDST, OPKIND_XLAT}},
    {FAMILY_IMMEDIATE, {OPKIND_IMM, OPKIND_IMMMASK, OPKIND_IMMS8, OPKIND_SHIFT, OPKIND_IMM8, OPKIND_IMM16}},
    {FAMILY_ONE, {OPKIND_ONE}},
    {FAMILY_VXD, {OPKIND_VXD}},
    {FAMILY_DIRECTADDRESS, {OPKIND_MOFFS}},
    {FAMILY_RELATIVE, {OPKIND_REL8, OPKIND_REL}},
    {FAMILY_FARIMMEDIATE, {OPKIND_FARIMM}},
    {FAMILY_SEGMENT, {OPKIND_SREGSRC, OPKIND_SREGDST, OPKIND_SREGOPCODE}},
    {FAMILY_SYSTEM, {OPKIND_CR, OPKIND_DR}},
    {FAMILY_STACK,
     {OPKIND_RETADDR, OPKIND_FARRETADDR, OPKIND_PUSHSLOT, OPKIND_POPSLOT, OPKIND_POPFLAGS, OPKIND_PUSHALL,
      OPKIND_POPALL}},
    {FAMILY_FLAGS, {OPKIND_IAH, OPKIND_IFLAGS}},
    {FAMILY_SETCC, {OPKIND_SETCCREG}},
};

// Has to exceed the largest OPKIND constant. A kind beyond it would stop the compile-time
// construction of the table.
constexpr int kOperandkinds = 256;

constexpr std::array<Operandfamily, kOperandkinds> Familytable() {
  std::array<Operandfamily, kOperandkinds> table{};
  // The order matters: the whole ModRM range is first given to the memory decoder, then the listed
  // kinds overwrite their entries. The other way round, OPKIND_R32 and its like would lose their
  // check for a register.
  for (int kind = OPKIND_RM; kind <= OPKIND_MFXSTATE; ++kind) table[kind] = FAMILY_MEMORY;
  for (const Familykinds& row : kFamilykinds)
    for (const int kind : row.kinds)
      if (kind != OPKIND_NONE) table[kind] = row.family;
  return table;
}
constexpr std::array<Operandfamily, kOperandkinds> kFamilies = Familytable();

// The bounds check turns a kind outside the table into FAMILY_UNKNOWN, which Decodeoperand reports
// as an internal error.
Operandfamily Familyof(int kind) { return kind >= 0 && kind < kOperandkinds ? kFamilies[kind] : FAMILY_UNKNOWN; }

}  // namespace

void Decoder::addname(std::string_view name) {
  // Only the part added now is put in lower case. Symbols written earlier into the same text keep
  // their spelling, and the loop ends at the real length even when the builder cut the name.
  const int from = out->length();
  out->add(name);
  if (Lowercase()) {
    char* text = const_cast<char*>(out->c_str());
    for (int i = from; i < out->length(); i++) text[i] = Tolower(text[i]);
  }
}

void Decoder::addnumber(uint32_t value) { Addhex(*out, value); }

void Decoder::colour(int operandword, int from) {
  // Without a colour scheme this does nothing, so the decoders call it unconditionally after
  // writing.
  if (!scheme || !out) return;
  // The colours must go where the text goes: into the command's own array when operands are
  // written directly, otherwise into the one of the current operand. `from` is a column of that
  // same text.
  uint8_t* colours = direct ? result->colours : operands[position].colours;
  const uint8_t colour = Colourbyte(scheme->operands[operandword]);
  for (int i = from; i < out->length() && i < TEXTLEN; i++) colours[i] = colour;
}

void Addhex(Textbuilder& text, uint32_t value) {
  // Counts the significant digits, at least one. The test for 8 precedes the shift, as shifting a
  // 32-bit value by 32 bits would be undefined.
  int digits = 1;
  while (digits < 8 && (value >> (4 * digits)) != 0) digits++;
  // A number that would begin with a letter gets a leading zero, so it cannot be taken for a name:
  // A0 becomes 0A0 and 12 stays 12. Eight-digit values are left as they are.
  if (digits < 8 && ((value >> (4 * (digits - 1))) & 0xF) >= 10) text.add('0');
  text.hex(value, 1);
}

// Entry point for one operand of the command whose prefixes and opcode are already in `decoder`.
// The caller sets the position first and decodes operands in their order, because immediates add
// to a common size. Results go into decoder.result, and problems are reported through fail() or
// delay() rather than returned.
void Decodeoperand(Decoder& decoder, int kind) {
  switch (Familyof(kind)) {
    case FAMILY_REGFIELD: Regfieldoperand(decoder, kind); return;
    case FAMILY_FIXEDREGISTER: Fixedregister(decoder, kind); return;
    case FAMILY_FPU: Fpuoperand(decoder, kind); return;
    case FAMILY_MEMORY: Memoryoperand(decoder, kind); return;
    case FAMILY_REGISTERONLY: Registeronlyoperand(decoder, kind); return;
    case FAMILY_STRING: Stringoperand(decoder, kind); return;
    case FAMILY_IMMEDIATE: Immediate(decoder, kind); return;
    case FAMILY_ONE: Oneoperand(decoder); return;
    case FAMILY_VXD: Vxdservice(decoder); return;
    case FAMILY_DIRECTADDRESS: Directaddress(decoder); return;
    case FAMILY_RELATIVE: Relativejump(decoder, kind); return;
    case FAMILY_FARIMMEDIATE: Farimmediate(decoder); return;
    case FAMILY_SEGMENT: Segmentoperand(decoder, kind); return;
    case FAMILY_SYSTEM: Systemregister(decoder, kind); return;
    case FAMILY_STACK:
      // Set here and not in Stackoperand, which returns at once when the thread's registers are
      // not in use; the warning has to appear in all modes.
      if (kind == OPKIND_FARRETADDR) R(decoder).warnings |= DISASMWARNING_FAR;
      Stackoperand(decoder, kind);
      return;
    case FAMILY_FLAGS: Flagsoperand(decoder, kind); return;
    case FAMILY_SETCC: Setccoperand(decoder); return;
    case FAMILY_UNKNOWN: break;
  }
  decoder.fail(DISASMERROR_INTERNAL);
}
