/*
 * Decodes one x86 command or marked data item at the start of a buffer and returns how many bytes
 * it takes. Disasm sets up a Decoder, tries Decodedataitem first when analysis bytes are given,
 * and otherwise calls Decodecommand, which reads prefixes, finds a table row, decodes operands,
 * completes the length and writes the comment, in that order. The steps share offsets and sizes in
 * the Decoder, so the order matters, and an error in the result skips the remaining decoding. In
 * analysis mode a handler registered through Setemulator then updates the known registers, or they
 * are forgotten.
 */
#include "codec/disasm/disasm.h"

#include <cstring>

#include "base/flags.h"
#include "codec/commands/commandindex.h"
#include "codec/commands/commandtable.h"
#include "codec/disasm/decoder.h"
#include "codec/disasm/options.h"
#include "framework/schemes/schemes.h"
#include "karveth/breakpoints.h"
#include "karveth/debuginfo.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "karveth/threads.h"

namespace {

// Indexed by a row's emulate role. Slots that Setemulator has not filled are null, and Emulate
// then forgets the registers instead.
Emulator gEmulators[EMU_COUNT];

// Highlighting scheme 1 to 4 of the mode's bits 16-19; 0 and larger values mean none.
const Syntaxscheme* Findsyntaxscheme(int index) {
  return index >= 1 && index <= 4 && index < SYNTAXSCHEMES ? &gSyntax[index] : nullptr;
}

enum Prefixbyte : uint8_t {
  PREFIX_ES = 0x26,
  PREFIX_CS = 0x2E,
  PREFIX_SS = 0x36,
  PREFIX_DS = 0x3E,
  PREFIX_FS = 0x64,
  PREFIX_GS = 0x65,
  PREFIX_DATASIZE = 0x66,
  PREFIX_ADDRSIZE = 0x67,
  PREFIX_LOCK = 0xF0,
  PREFIX_REPNE = 0xF2,
  PREFIX_REP = 0xF3,
};

constexpr uint8_t kVxdcall[2] = {0xCD, 0x20};
constexpr int kOperandcut = 100;  // an operand printed first or second is cut to this
constexpr int kTextlimit = 251;   // the command text stays within this
constexpr int kTabcolumn = 8;

// Indexed by result.error, so the order must follow the DISASMERROR_ codes from 0 up. Writecomment
// takes DISASMERROR_CSDISALLOWED as the last valid index; a new code needs an entry here and a new
// limit there.
const char* const kErrortexts[] = {
    "",
    "Unknown command",
    "Command crosses end of memory block",
    "Undefined segment register",
    "Illegal use of register",
    "Memory address is not allowed",
    "LOCK prefix is not allowed",
    "Internal KARVETH error",
    "Segment CS is not allowed",
};

struct Warningtext {
  uint32_t bit;
  const int* accepted;
  const char* text;
};

// The first warning in this order whose option is off becomes the comment.
const Warningtext kWarnings[] = {
    {DISASMWARNING_PRIVILEGED, &gAcceptprivileged, "Privileged command"},
    {DISASMWARNING_IO, &gAcceptio, "I/O command"},
    {DISASMWARNING_FAR, &gAcceptfarcalls, nullptr},
    {DISASMWARNING_SEGMENTMODIFIED, &gAcceptsegmentchanges, "Modification of segment register"},
    {DISASMWARNING_SHIFTRANGE, &gAcceptlargeshifts, "Shift constant out of range 1..31"},
    {DISASMWARNING_SUPERFLUOUSPREFIX, &gAcceptsuperfluousprefixes, "Superfluous prefix"},
    {DISASMWARNING_LOCKPREFIX, &gAcceptlockprefixes, "LOCK prefix"},
    {DISASMWARNING_UNALIGNEDSTACK, &gAcceptunalignedstack, "Unaligned stack operation"},
    {DISASMWARNING_NONSTANDARD, &gAcceptnonstandard, "Non-standard form of command"},
};

const char* Fartext(int commandtype) {
  switch (commandtype & CMDCLASS_MASK) {
    case CMDCLASS_JMP: return "Far jump";
    case CMDCLASS_CALL: return "Far call";
    case CMDCLASS_RET: return "Far return";
    default: return nullptr;
  }
}

void Lowerin(char* text, int from, int to) {
  for (int i = from; i < to; i++) text[i] = Tolower(text[i]);
}

// The colour word of the command by its class.
int Commandcolour(int commandtype) {
  switch (commandtype & CMDCLASS_MASK) {
    case 0x00:
    case CMDCLASS_POPFLAGS:
    case CMDCLASS_REPSTRING: return SYNTAX_PLAIN;
    case CMDCLASS_MMX:
    case CMDCLASS_FPU:
    case CMDCLASS_SSE:
    case CMDCLASS_3DNOW: return SYNTAX_FPU;
    case CMDCLASS_JCC: return SYNTAX_CONDJUMP;
    case CMDCLASS_JMP: return SYNTAX_JUMP;
    case CMDCLASS_PUSH:
    case CMDCLASS_POP: return SYNTAX_PUSHPOP;
    case CMDCLASS_CALL: return SYNTAX_CALL;
    case CMDCLASS_RET:
    case CMDCLASS_INTRET: return SYNTAX_RETURN;
    case CMDCLASS_PRIVILEGED: return SYNTAX_PRIVILEGED;
    default: return SYNTAX_BAD;
  }
}

// Clears what the text and type modes fill, leaving `known` as the caller left it.
void Clearresult(Disasmresult& result) {
  result.dump[0] = result.text[0] = result.comment[0] = '\0';
  for (auto& info : result.operandinfo) info[0] = '\0';
  // Clears five arrays in one stroke from infotype on, so infotype, infosize, infovalid,
  // infoaddress and infovalue must stay next to one another in Disasmresult; a field put between
  // them would upset the count.
  std::memset(result.infotype, 0,
              sizeof result.infotype + sizeof result.infosize + sizeof result.infovalid + sizeof result.infoaddress +
                  sizeof result.infovalue);
  std::memset(result.written, 0, sizeof result.written);
  std::memset(result.infostack, 0, sizeof result.infostack);
  result.prefixcount = result.memorytype = result.indexscale = 0;
  for (auto& operand : result.operands) {
    operand = {};
    operand.segment = SEG_NONE;
  }
  result.jumpconstant = result.switchtable = result.addressconstant = result.immediate = 0;
  result.haszero = result.fixupstart = result.fixupbytes = 0;
  result.destination = 0;
  result.known.memoryaddress = 0;
  result.known.memorystate = KNOWN_UNKNOWN;
  result.changesflags = 0;
  result.condition = -1;
}

// Called in analysis mode after data and after commands without a handler, since what was known of
// the registers may no longer hold.
void Forgetregisters(Knownregisters& known) {
  std::memset(known.states, 0, sizeof known.states);
  known.stackdepth = 0;
}

// The registers of mode 5 or 6, or NULL when the command is decoded in mode 4 instead.
const Registers* Modelregisters(int& mode, uint32_t address, uint32_t threadid) {
  // May change mode for the caller. In run trace mode threadid is handed on as the trace step, and
  // a step that is found turns the mode into DISASMMODE_REGISTERS, so later code has one mode to
  // test. Without usable registers both modes fall back to DISASMMODE_COMMENTS.
  if (mode == DISASMMODE_RUNTRACE) {
    // Static because its address is returned and must outlive this call; the next run trace call
    // overwrites it.
    static Registers step;  // Disasm runs on the main thread only
    if (Getruntraceregisters(static_cast<int>(threadid), &step, nullptr, nullptr, nullptr) >= 0 &&
        (gDecodeanyip || step.eip == address)) {
      mode = DISASMMODE_REGISTERS;
      return &step;
    }
  } else if (mode == DISASMMODE_REGISTERS) {
    const Thread* thread = Findthread(threadid);
    // Registers taken at another address would give wrong operand values, so eip has to match
    // unless gDecodeanyip lifts the check.
    if (thread && (gDecodeanyip || (thread->registersvalid && thread->registers.eip == address)))
      return &thread->registers;
  }
  if (mode >= DISASMMODE_REGISTERS) mode = DISASMMODE_COMMENTS;
  return nullptr;
}

const char* Prefixname(uint8_t prefix) {
  switch (prefix) {
    case PREFIX_ES: return "ES";
    case PREFIX_CS: return "CS";
    case PREFIX_SS: return "SS";
    case PREFIX_DS: return "DS";
    case PREFIX_FS: return "FS";
    case PREFIX_GS: return "GS";
    case PREFIX_DATASIZE: return "DATASIZE";
    case PREFIX_ADDRSIZE: return "ADDRSIZE";
    case PREFIX_LOCK: return "LOCK";
    case PREFIX_REPNE: return "REPNE";
    default: return "REP";
  }
}

int Segmentofprefix(uint8_t prefix) {
  switch (prefix) {
    case PREFIX_ES: return SEG_ES;
    case PREFIX_CS: return SEG_CS;
    case PREFIX_SS: return SEG_SS;
    case PREFIX_DS: return SEG_DS;
    case PREFIX_FS: return SEG_FS;
    case PREFIX_GS: return SEG_GS;
    default: return -1;
  }
}

// Bits, so that Readprefixes can keep the groups already seen in one number. The six segment
// overrides share a group, as do F2 and F3, so ES followed by DS is a duplicate too.
enum Prefixgroup { GROUP_SEGMENT = 1, GROUP_DATA = 2, GROUP_ADDRESS = 4, GROUP_LOCK = 8, GROUP_REPEAT = 16 };

int Groupofprefix(uint8_t prefix) {
  if (Segmentofprefix(prefix) >= 0) return GROUP_SEGMENT;
  switch (prefix) {
    case PREFIX_DATASIZE: return GROUP_DATA;
    case PREFIX_ADDRSIZE: return GROUP_ADDRESS;
    case PREFIX_LOCK: return GROUP_LOCK;
    case PREFIX_REPNE:
    case PREFIX_REP: return GROUP_REPEAT;
    default: return 0;
  }
}

void Dumpbyte(Decoder& decoder, uint32_t offset, bool colon = false) {
  char* dump = decoder.result->dump;
  int& length = decoder.dumplength;
  if (length + 4 >= TEXTLEN) return;
  dump[length++] = Hexdigit(decoder.bytes[offset] >> 4);
  dump[length++] = Hexdigit(decoder.bytes[offset]);
  if (colon) dump[length++] = ':';
  dump[length] = '\0';
}

// Reads the prefixes. Returns false when a duplicate prefix makes the first one a command of its own.
bool Readprefixes(Decoder& decoder) {
  int groups = 0;
  uint32_t offset = 0;
  while (offset < decoder.size) {
    const uint8_t byte = decoder.bytes[offset];
    const int group = Groupofprefix(byte);
    if (group == 0) break;
    // For 66 66 90 the second 66 ends the scan: the first becomes a one-byte command and the next
    // call can start at the second.
    if (groups & group) return false;
    groups |= group;
    if (group == GROUP_SEGMENT)
      decoder.segment = Segmentofprefix(byte);
    else if (group == GROUP_DATA)
      decoder.datasize = 2;
    else if (group == GROUP_ADDRESS)
      decoder.addresssize = 2;
    else if (group == GROUP_LOCK)
      decoder.lock = true;
    else {
      decoder.repeat = byte;
      decoder.repeatoffset = static_cast<int>(offset);
    }
    // A prefix takes exactly three characters in the dump, as in "66:". Superfluousprefix and
    // Standaloneprefix count on that when they cut the dump back.
    if (decoder.textmode()) Dumpbyte(decoder, offset, true);
    offset++;
  }
  decoder.prefixcount = static_cast<int>(offset);
  decoder.opcode = offset;
  return true;
}

uint32_t Superfluousprefix(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const uint8_t first = decoder.bytes[0];
  result.warnings = DISASMWARNING_SUPERFLUOUSPREFIX;
  for (int i = 0; i < decoder.prefixcount; i++)
    if (decoder.bytes[i] == PREFIX_LOCK) result.warnings |= DISASMWARNING_LOCKPREFIX;
  result.commandtype = CMDTYPE_RARE;
  result.prefixcount = 1;
  if (decoder.textmode()) {
    result.dump[3] = '\0';
    decoder.dumplength = 3;
    Formattext(result.text, "PREFIX %s:", Prefixname(first));
    if (Lowercase()) Makelower(result.text);
    if (!gAcceptsuperfluousprefixes) Copytext(Textspan(result.comment), "Superfluous prefix");
    if (decoder.scheme) {
      const int length = static_cast<int>(std::strlen(result.text));
      std::memset(result.colours, Colourbyte(decoder.scheme->commands[SYNTAX_PLAIN]), length);
    }
  }
  return 1;
}

uint32_t Matchword(const Decoder& decoder) {
  uint32_t word = 0;
  // Takes up to three opcode bytes, the first one lowest, with zeros for bytes beyond the end. 0F
  // 10 05 gives 0x05100F; after an F3 prefix the word moves up and becomes 0x05100FF3, so the
  // lowest byte tells the prefixed forms apart.
  for (int i = 0; i < 3; i++) {
    const int byte = decoder.byteat(decoder.opcode + i);
    if (byte < 0) break;
    word |= static_cast<uint32_t>(byte) << (8 * i);
  }
  if (decoder.repeat) word = (word << 8) | static_cast<uint32_t>(decoder.repeat);
  return word;
}

bool Hasstringoperand(const Opcodeentry& row) {
  return row.kind[0] == OPKIND_STRSRC || row.kind[0] == OPKIND_STRDST || row.kind[1] == OPKIND_STRSRC ||
         row.kind[1] == OPKIND_STRDST;
}

bool Explicitkind(int kind) { return kind != OPKIND_NONE && kind < OPKIND_IMPLICIT; }

// The offset of the byte after ModRM, SIB and displacement of a form whose ModRM follows `modrm`, -1 beyond the bytes.
int Suffixoffset(const Decoder& decoder, uint32_t modrmoffset) {
  // Walks over the address bytes before any operand is decoded, because the suffix decides which
  // row applies. With 0F C2 44 24 08 01 the ModRM 44 has mod 1 and rm 4, so SIB 24 and one
  // displacement byte follow and the suffix 01 lies three bytes after the ModRM.
  const int modrm = decoder.byteat(modrmoffset);
  if (modrm < 0) return -1;
  const int mod = modrm >> 6, rm = modrm & 7;
  uint32_t offset = modrmoffset + 1;
  if (mod != 3) {
    if (decoder.addresssize == 2) {
      // In 16-bit addressing, mod 0 with rm 6 stands for a bare 16-bit displacement; 32-bit
      // addressing uses rm 5, or base 5 in the SIB, the same way with four bytes.
      if ((mod == 0 && rm == 6) || mod == 2)
        offset += 2;
      else if (mod == 1)
        offset += 1;
    } else if (mod == 0 && rm == 5) {
      offset += 4;
    } else if (rm == 4) {
      const int sib = decoder.byteat(offset);
      if (sib < 0) return -1;
      offset += 1;
      if ((mod == 0 && (sib & 7) == 5) || mod == 2)
        offset += 4;
      else if (mod == 1)
        offset += 1;
    } else if (mod == 1) {
      offset += 1;
    } else if (mod == 2) {
      offset += 4;
    }
  }
  return offset < decoder.size ? static_cast<int>(offset) : -1;
}

// Passes over rows that match the bytes but not the chosen style, which leaves the command to a
// later candidate. The string test applies in the text modes alone; the syntax and RETN tests
// apply in every mode.
bool Skiprow(const Decoder& decoder, const Opcodeentry& row) {
  if (decoder.textmode() && gShortstringcommands && Hasstringoperand(row)) return true;
  if (gDisasmsyntax == SYNTAX_HLA && row.kind[1] != OPKIND_NONE && std::strcmp(row.name, "IMUL") == 0) return true;
  if (gUseret && (row.type & CMDCLASS_MASK) == CMDCLASS_RET && std::strcmp(row.name, "RETN") == 0) return true;
  if (row.flags & OPFL_PREDICATE) {
    const int suffix = Suffixoffset(decoder, decoder.opcode + row.length);
    // Rows of a predicate command differ in the low three bits of their type. A suffix byte above
    // 7 matches none of them, and a missing one rules the row out as well.
    if (suffix < 0 || decoder.bytes[suffix] != (row.type & 7)) return true;
  }
  return false;
}

// The row of the command at the current position, or NULL with the error set.
const Opcodeentry* Findrow(Decoder& decoder) {
  const uint32_t word = Matchword(decoder);
  // Looked at before the table, so with gDecodevxd set the bytes CD 20 never come out as an
  // ordinary INT.
  if (gDecodevxd && decoder.has(decoder.opcode, 2) && decoder.bytes[decoder.opcode] == kVxdcall[0] &&
      decoder.bytes[decoder.opcode + 1] == kVxdcall[1])
    return &gVxdcallrow;
  const std::span<const uint16_t> candidates = Candidaterows(word);
  // The first row that matches and is not skipped wins, so narrower forms have to come before
  // general ones among the candidates.
  for (size_t i = 0; i < candidates.size(); i++) {
    const Opcodeentry& row = gCommandtable[candidates[i]];
    if (!Rowmatches(row, word) || Skiprow(decoder, row)) continue;
    if (row.flags & OPFL_PREDICATE) decoder.suffix = true;
    if ((row.type & CMDCLASS_MASK) != CMDCLASS_3DNOW) return &row;
    // The 3DNow! rows share one form; the suffix byte after its operands selects the command.
    const int suffixoffset = Suffixoffset(decoder, decoder.opcode + row.length);
    if (suffixoffset < 0) {
      decoder.fail(DISASMERROR_CROSSESBLOCKEND);
      return nullptr;
    }
    const uint32_t suffix = decoder.bytes[suffixoffset];
    // Continues from i, because the rows before it did not match or were skipped. The third byte
    // of a row's code holds the suffix that selects it.
    for (size_t j = i; j < candidates.size(); j++) {
      const Opcodeentry& other = gCommandtable[candidates[j]];
      if (Rowmatches(other, word) && ((other.code >> 16) & 0xFF) == suffix) {
        decoder.suffix = true;
        return &other;
      }
    }
    break;
  }
  // With a single byte left an unknown command cannot be told from a cut one, so it counts as
  // crossing the end of the block, and Failedcommand then takes the rest of the bytes.
  decoder.fail(decoder.size - decoder.opcode < 2 ? DISASMERROR_CROSSESBLOCKEND : DISASMERROR_UNKNOWNCOMMAND);
  return nullptr;
}

// Writes the mnemonic of the row by the naming conventions of the table.
void Writemnemonic(Decoder& decoder, Textbuilder& text) {
  const Opcodeentry& row = *decoder.row;
  std::string_view name = row.name;
  int size = 0;
  // '&' ties the name to the operand size and '$' to the address size. A colon parts the 16-bit
  // name from the other one: "&CBW:CWDE" gives CBW at size 2 and CWDE at size 4.
  if (!name.empty() && (name[0] == '&' || name[0] == '$')) {
    size = name[0] == '&' ? decoder.datasize : decoder.addresssize;
    name.remove_prefix(1);
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) name = size == 2 ? name.substr(0, colon) : name.substr(colon + 1);
  }
  name = name.substr(0, name.find(','));
  const int start = text.length();
  const bool hla = gDisasmsyntax == SYNTAX_HLA;
  const bool repstring = (row.type & CMDCLASS_MASK) == CMDCLASS_REPSTRING;
  if (size == 0 && !repstring) {
    text.add(name);
    if (Lowercase() || hla) Lowerin(const_cast<char*>(text.c_str()), start, text.length());
    return;
  }
  for (const char c : name) {
    if (c == '*') {
      // '*' stands where the size letter goes. gSizesensitive 0 writes just the D, 2 just the W,
      // and 1 writes both; byte size adds nothing.
      if (size == 4 && gSizesensitive != 2)
        text.add('D');
      else if (size == 2 && gSizesensitive != 0)
        text.add('W');
    } else if (c == ' ' && repstring && hla) {
      text.add('.');
    } else if (c == ' ' && repstring && gTabarguments) {
      text.add(' ').padto(start + kTabcolumn);
    } else {
      text.add(c);
    }
  }
  if (Lowercase() || hla) Lowerin(const_cast<char*>(text.c_str()), start, text.length());
}

bool Singledestination(int kind) { return kind == OPKIND_REL8 || kind == OPKIND_REL || kind == OPKIND_FARIMM; }

void Appendoperand(Decoder& decoder, Textbuilder& text, const Operandtext& operand, int limit) {
  Disasmresult& result = *decoder.result;
  const int start = text.length();
  int length = operand.length;
  bool cut = false;
  if (length > limit) {
    length = limit;
    cut = true;
  }
  text.add(std::string_view(operand.text, length));
  // The dots replace the last three characters kept, so the text does not grow past the limit and
  // the colours copied below still line up.
  if (cut && text.length() >= 3) {
    char* written = const_cast<char*>(text.c_str());
    std::memcpy(written + text.length() - 3, "...", 3);
  }
  if (decoder.scheme) {
    const int copied = text.length() - start;
    std::memcpy(result.colours + start, operand.colours, std::min(copied, length));
  }
}

// Joins the mnemonic and the operand texts in the order and style of the syntax.
void Writecommandtext(Decoder& decoder, Textbuilder& text) {
  const Opcodeentry& row = *decoder.row;
  const bool hla = gDisasmsyntax == SYNTAX_HLA;
  int order[3] = {0, 1, 2};
  int count = 0;
  for (int i = 0; i < 3; i++)
    if (decoder.operands[i].length > 0) order[count++] = i;
  // HLA puts the source first and the destination last, so the table order is turned round unless
  // the row asks to keep it.
  if (hla && !(row.flags & OPFL_KEEPORDER)) std::reverse(order, order + count);
  const bool parenthesis = hla && count > 0 && !(count == 1 && Singledestination(row.kind[order[0]]));
  for (int n = 0; n < count; n++) {
    const Operandtext& operand = decoder.operands[order[n]];
    if (n == 0) {
      if (parenthesis) {
        text.add('(');
        if (gExtraspace) text.add(' ');
      } else {
        text.add(' ');
        if (gTabarguments) text.padto(kTabcolumn);
      }
    } else {
      text.add(',');
      if (gExtraspace) text.add(' ');
    }
    // The first two operands get up to 100 characters each, and the third what is left of 251. The
    // limit goes by printed place, not by table position.
    const int limit = n < 2 ? kOperandcut : std::max(0, kTextlimit - text.length());
    Appendoperand(decoder, text, operand, limit);
  }
  if (parenthesis) {
    if (gExtraspace) text.add(' ');
    text.add(')');
  }
  if (hla) text.add(';');
}

void Colourmnemonic(Decoder& decoder, int length) {
  Disasmresult& result = *decoder.result;
  if (!decoder.scheme) return;
  const uint8_t colour = Colourbyte(decoder.scheme->commands[Commandcolour(result.commandtype)]);
  // A scheme without operand colours paints the whole line in the command's colour. Dropping the
  // scheme keeps later steps from painting over it, and coloured tells Disasm not to clear the
  // bytes at the end.
  if (decoder.scheme->operands[0] == 0) {
    std::memset(result.colours, colour, TEXTLEN);
    decoder.scheme = nullptr;
    decoder.coloured = true;
    return;
  }
  std::memset(result.colours, 0, TEXTLEN);
  std::memset(result.colours, colour, length);
}

void Checkstack(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const uint32_t at = decoder.opcode;
  const int first = decoder.byteat(at);
  // 44 and 4C are INC ESP and DEC ESP, which move the stack by one. For 81 and 83 the ModRM C4
  // means ADD ESP and EC means SUB ESP, and the low two bits of the constant decide: 83 C4 06 is
  // flagged, 83 EC 08 is not.
  bool unaligned = first == 0x44 || first == 0x4C;
  if ((first == 0x81 || first == 0x83) && decoder.has(at, 3)) {
    const uint8_t modrm = decoder.bytes[at + 1];
    unaligned = (modrm == 0xC4 || modrm == 0xEC) && (decoder.bytes[at + 2] & 3) != 0;
  }
  if (unaligned) {
    result.warnings |= DISASMWARNING_UNALIGNEDSTACK;
    result.commandtype |= CMDTYPE_RARE;
  }
  if (first == 0x8E) result.warnings |= DISASMWARNING_SEGMENTMODIFIED;
}

// The standalone repeat prefix: the command is the prefix alone.
void Standaloneprefix(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  result.warnings |= DISASMWARNING_SUPERFLUOUSPREFIX;
  // Moves back to the repeat prefix, so that bytes after it are left to the next call and the
  // length becomes repeatoffset + 1. For F3 at offset 1 the dump keeps six characters, as in
  // "66:F3:".
  decoder.opcode = static_cast<uint32_t>(decoder.repeatoffset);
  decoder.prefixcount = decoder.repeatoffset;
  if (decoder.textmode()) {
    decoder.dumplength = 3 * (decoder.repeatoffset + 1);
    result.dump[decoder.dumplength] = '\0';
    Copytext(Textspan(result.text), "PREFIX ");
    if (Lowercase()) Makelower(result.text);
    if (!gAcceptsuperfluousprefixes) Copytext(Textspan(result.comment), "Superfluous prefix");
  }
}

// Cuts the operand that begins at `start` to `limit` characters, its last three becoming "...".
void Cutoperand(Textbuilder& text, int start, int limit) {
  if (text.length() - start <= limit) return;
  text.truncate(static_cast<size_t>(start + limit));
  char* written = const_cast<char*>(text.c_str());
  for (int i = std::max(start, text.length() - 3); i < text.length(); i++) written[i] = '.';
}

// Decodes the operands in table order. Outside HLA, whose order may differ, their texts go straight into the command
// text with their separators; otherwise each into its own buffer for Writecommandtext.
void Decodeoperands(Decoder& decoder, Textbuilder& command) {
  Disasmresult& result = *decoder.result;
  const Opcodeentry& row = *decoder.row;
  const bool explicitsecond = Explicitkind(row.kind[1]);
  const bool direct = decoder.textmode() && gDisasmsyntax != SYNTAX_HLA;
  decoder.direct = direct;
  int shown = 0;
  for (Operandtext& operand : decoder.operands) operand.length = 0;
  for (int position = 0; position < 3 && result.error == 0; position++) {
    const int kind = row.kind[position];
    decoder.position = position;
    // A first operand counts as the destination when an explicit second one follows; a lone
    // operand is a source.
    decoder.source = !(position == 0 && explicitsecond);
    // Needs OPFL_WRITE1 and the flags of the second and third operand to be adjacent bits, going
    // down.
    result.written[position] = (row.flags & (OPFL_WRITE1 >> position)) != 0;
    if (kind == OPKIND_NONE) break;
    Operandtext& operand = decoder.operands[position];
    if (direct) {
      // The separator goes in before the operand is known to have text. If the decoder writes
      // nothing, the text returns to this mark and the separator vanishes with it.
      const int mark = command.length();
      if (shown == 0) {
        command.add(' ');
        if (gTabarguments) command.padto(kTabcolumn);
      } else {
        command.add(',');
        if (gExtraspace) command.add(' ');
      }
      const int start = command.length();
      decoder.out = &command;
      Decodeoperand(decoder, kind);
      if (command.length() == start) {
        command.truncate(static_cast<size_t>(mark));
      } else {
        Cutoperand(command, start, shown < 2 ? kOperandcut : std::max(0, kTextlimit - start));
        shown++;
      }
    } else {
      // Also taken in the modes without text, so decoder.out points to a builder whenever an
      // operand is decoded.
      operand.text[0] = '\0';
      Textbuilder text(operand.text);
      decoder.out = &text;
      Decodeoperand(decoder, kind);
      operand.length = text.length();
    }
    // The builder of the buffered branch has already gone out of scope here, so the pointer must
    // not stay.
    decoder.out = nullptr;
    // Mode 2 gives every operand its slot; the text modes only those that left an information text.
    if (decoder.mode == DISASMMODE_ANALYSE || (decoder.textmode() && result.operandinfo[Infoslot(decoder)][0] != '\0'))
      decoder.slot++;
  }
}

// Prefixes, opcode bytes, ModRM, SIB, displacement and immediates.
uint32_t Commandlength(const Decoder& decoder) {
  // 66 81 C0 34 12 has opcode 1, one ModRM byte and two immediate bytes: 1 + 1 + 1 + 2 = 5.
  return decoder.opcode + 1 + decoder.modrmsize + decoder.sibsize + decoder.dispsize + decoder.immsize;
}

void Writeconditions(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const Opcodeentry& row = *decoder.row;
  // Modelregisters has already turned the run trace mode into this one, so registers from a thread
  // and from a trace both pass.
  if (decoder.mode != DISASMMODE_REGISTERS || !decoder.registers) return;
  const uint32_t eflags = decoder.registers->eflags;
  const int free = decoder.slot < DISASM_INFOSLOTS ? decoder.slot : -1;
  if (row.bits & OPBITS_CC) {
    const uint8_t last = decoder.bytes[decoder.opcode];
    result.condition = Checkcondition(last, eflags);
    if (free >= 0) {
      const bool jump = row.kind[0] == OPKIND_REL8 || row.kind[0] == OPKIND_REL;
      const char* text = jump ? (result.condition ? "Jump is taken" : "Jump is NOT taken")
                              : (result.condition ? "Condition is TRUE" : "Condition is FALSE");
      Copytext(Textspan(result.operandinfo[free]), text);
    }
  } else if (row.bits == OPBITS_LOOP) {
    const uint32_t counter = decoder.registers->general[REG_ECX] & (decoder.addresssize == 2 ? 0xFFFF : 0xFFFFFFFF);
    // LOOP decrements before it tests, so a counter of 1 ends the loop, while 0 wraps round and
    // goes on. E0 also stops when ZF is set and E1 when it is clear.
    bool taken = counter != 1;
    const uint8_t last = decoder.bytes[decoder.opcode];
    const bool zf = (eflags & 0x40) != 0;
    if ((last == 0xE0 && zf) || (last == 0xE1 && !zf)) taken = false;
    result.condition = taken;
    if (free >= 0) Copytext(Textspan(result.operandinfo[free]), taken ? "Loop is taken" : "Loop is NOT taken");
  }
}

// Appends the last opcode byte, ModRM and SIB, then the displacement and the immediates each after a space. A command
// has at most a few dozen bytes, so the dump cannot run out of room here.
void Dumpoperands(Decoder& decoder) {
  char* out = decoder.result->dump + decoder.dumplength;
  const uint8_t* bytes = decoder.bytes;
  const auto hex = [&](uint32_t from, int count) {
    for (int i = 0; i < count; i++) {
      *out++ = Hexdigit(bytes[from + i] >> 4);
      *out++ = Hexdigit(bytes[from + i]);
    }
  };
  const uint32_t after = decoder.after();
  // Startrow dumped the leading opcode bytes and left the last one to this line. 66 81 C0 34 12
  // ends up as "66:81C0 3412".
  if (decoder.row->length != 0) hex(decoder.opcode, 1);
  hex(after, decoder.modrmsize + decoder.sibsize);
  const uint32_t displacement = after + decoder.modrmsize + decoder.sibsize;
  if (decoder.dispsize > 0) {
    *out++ = ' ';
    hex(displacement, decoder.dispsize);
  }
  if (decoder.immsize > 0) {
    *out++ = ' ';
    hex(displacement + decoder.dispsize, decoder.immsize);
  }
  *out = '\0';
  decoder.dumplength = static_cast<int>(out - decoder.result->dump);
}

void Markdangers(Decoder& decoder, uint32_t word) {
  if (Windowsnt() && !decoder.lock) return;  // every danger needs the 9x family or a LOCK
  Disasmresult& result = *decoder.result;
  // The table ends at a row with mask 0, and the first danger that applies is the one reported.
  for (const Opcodeentry* danger = gDangerrows; danger->mask != 0; danger++) {
    if (!Rowmatches(*danger, word)) continue;
    if (danger->type == DANGER_WITHLOCK && !decoder.lock) continue;
    if (danger->type == DANGER_NOTNT && Windowsnt()) continue;
    const int slot = std::min(decoder.slot, DISASM_INFOSLOTS - 1);
    Formattext(Textspan(result.operandinfo[slot]), "ATTENTION, %s!", danger->name);
    result.warnings |=
        danger->type == DANGER_NOTNT ? DISASMWARNING_DANGEROUS : DISASMWARNING_DANGEROUS | DISASMWARNING_MAYCRASH;
    return;
  }
}

void Writecomment(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  char user[TEXTLEN];
  // A comment of the user goes before error and warning texts, and nothing further is done once it
  // is found.
  if (Findname(result.address, NAMETYPE_COMMENT, user) > 0) {
    Copytext(Textspan(result.comment), user);
    return;
  }
  if (result.error != 0) {
    const bool known = result.error > 0 && result.error <= DISASMERROR_CSDISALLOWED;
    Copytext(Textspan(result.comment), known ? kErrortexts[result.error] : "Unknown error");
    if (decoder.scheme)
      std::memset(result.colours, Colourbyte(decoder.scheme->commands[SYNTAX_BAD]), std::strlen(result.text));
    return;
  }
  if (result.warnings == 0) return;
  for (const Warningtext& warning : kWarnings) {
    // Accepted warnings are passed over, so one further down the list can still become the
    // comment.
    if (!(result.warnings & warning.bit) || *warning.accepted) continue;
    const char* text = warning.text ? warning.text : Fartext(result.commandtype);
    if (text) Copytext(Textspan(result.comment), text);
    return;
  }
}

uint32_t Unknowncommand(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  uint32_t length = decoder.opcode;
  if (result.error == DISASMERROR_CROSSESBLOCKEND) return decoder.size;
  if (length < decoder.size) {
    const uint8_t first = decoder.bytes[length];
    if (decoder.textmode()) Dumpbyte(decoder, length);
    length++;
    // Prefixes are counted too, as opcode already lies behind them: an unknown 66 0F followed by
    // another byte takes three bytes.
    if ((first == 0x0F || first == 0xFF) && length < decoder.size) {
      if (decoder.textmode()) Dumpbyte(decoder, length);
      length++;
    }
  }
  return length;
}

// Takes in what the row found says of type, prefixes and sizes, and steps over the leading opcode bytes.
void Startrow(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const Opcodeentry& row = *decoder.row;
  result.commandtype = row.type;
  result.changesflags = (row.flags & OPFL_FLAGS) != 0;
  if (decoder.segment == SEG_GS || decoder.lock) result.commandtype |= CMDTYPE_RARE;
  // A refused LOCK is noted with delay, so the command is still decoded in full and keeps its
  // right length; Decodecommand turns it into an error at the end. The ModRM is read before opcode
  // moves, as row.length counts from the first opcode byte.
  if (decoder.lock) {
    // XCHG locks by itself, so a LOCK before it is never refused.
    const int modrm = decoder.byteat(decoder.opcode + row.length);
    const bool registerdestination = modrm >= 0 && (modrm >> 6) == 3;
    if (!(row.flags & OPFL_LOCK) || (std::strcmp(row.name, "XCHG") != 0 && registerdestination))
      decoder.delay(DISASMERROR_LOCKDISALLOWED);
  }
  if (row.bits == OPBITS_PRIVILEGED) result.warnings |= DISASMWARNING_PRIVILEGED;
  if (row.bits == OPBITS_IO || row.bits == OPBITS_IOSTRING) result.warnings |= DISASMWARNING_IO;
  // Has to run before the loop below moves decoder.opcode, since it looks at the first opcode
  // byte.
  Checkstack(decoder);
  if (row.length == 0) {
    Standaloneprefix(decoder);
  } else {
    for (int i = 0; i + 1 < row.length && decoder.opcode < decoder.size; i++) {
      if (decoder.textmode()) Dumpbyte(decoder, decoder.opcode);
      decoder.opcode++;
    }
  }
  if (decoder.opcode >= decoder.size) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    return;
  }
  const uint8_t last = decoder.bytes[decoder.opcode];
  // Bit 0 of the last opcode byte, or bit 3 in rows with OPBITS_W3, tells byte from full size: 88
  // against 89, B0 against B8. This settles datasize before the mnemonic and the operands use it.
  if (((row.bits & OPBITS_W) && !(last & 1)) || (row.flags & OPFL_BYTE) || ((row.bits & OPBITS_W3) && !(last & 8)))
    decoder.datasize = 1;
  else if (row.bits & OPBITS_DATA16)
    decoder.datasize = 2;
}

// What follows the operands when nothing failed: prefix checks, the suffix byte, the length, dump and conditions.
uint32_t Completecommand(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  const Opcodeentry& row = *decoder.row;
  if (decoder.firstconstant >= 0 && result.fixupbytes > 0) result.fixupstart = decoder.firstconstant;
  // Without a memory operand a segment or address size prefix has nothing to act on. Left out are
  // rows whose second operand is an address, and for the size prefix those named with '$', whose
  // mnemonic depends on it.
  if (result.memorytype == 0 && row.kind[1] != OPKIND_ADDRESS &&
      (decoder.segment != SEG_NONE || (decoder.addresssize == 2 && row.name[0] != '$'))) {
    result.warnings |= DISASMWARNING_SUPERFLUOUSPREFIX;
    result.commandtype |= CMDTYPE_RARE;
  }
  if (decoder.addresssize == 2) result.commandtype |= CMDTYPE_RARE;
  if (decoder.suffix) {
    // The suffix sits where an immediate would, so it is counted as one and both length and dump
    // take it in; a command that already has immediates is refused as unknown.
    if (decoder.immsize != 0)
      decoder.fail(DISASMERROR_UNKNOWNCOMMAND);
    else if (decoder.has(decoder.immediateoffset(), 1))
      decoder.immsize = 1;
    else
      decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    if (result.error != 0) return 0;
  }
  if (decoder.textmode()) {
    if (decoder.slot == 2 && std::strcmp(result.operandinfo[0], result.operandinfo[1]) == 0)
      result.operandinfo[1][0] = '\0';
    if (row.length != 0) Dumpoperands(decoder);
  }
  Writeconditions(decoder);
  return row.length == 0 ? decoder.opcode + 1 : Commandlength(decoder);
}

// The length of bytes that did not decode: an unknown command is one byte (two after 0F or FF), one that runs out
// takes all the bytes, and other errors keep the command's length.
uint32_t Failedcommand(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  if (decoder.textmode()) Copytext(Textspan(result.text), "???");
  if (result.error == DISASMERROR_UNKNOWNCOMMAND) {
    result.commandtype = CMDCLASS_BAD;
    return Unknowncommand(decoder);
  }
  return result.error == DISASMERROR_CROSSESBLOCKEND ? decoder.size : Commandlength(decoder);
}

uint32_t Decodecommand(Decoder& decoder) {
  Disasmresult& result = *decoder.result;
  if (!Readprefixes(decoder)) return Superfluousprefix(decoder);
  result.prefixcount = decoder.prefixcount;
  if (decoder.opcode >= decoder.size) {
    decoder.fail(DISASMERROR_CROSSESBLOCKEND);
    if (decoder.textmode()) Copytext(Textspan(result.text), "???");
    return decoder.size;
  }
  Textbuilder text(result.text);
  if (decoder.lock) {
    result.warnings |= DISASMWARNING_LOCKPREFIX;
    if (decoder.textmode()) text.add(Lowercase() ? "lock " : "LOCK ");
  }
  // Kept from before Startrow moves opcode, because Markdangers compares the whole word, even when
  // decoding failed.
  const uint32_t word = Matchword(decoder);
  decoder.row = Findrow(decoder);
  uint32_t length = 0;
  if (decoder.row) {
    Startrow(decoder);
    if (decoder.textmode() && result.error == 0) {
      if (decoder.row->length == 0) text.advance(std::strlen(result.text));
      Writemnemonic(decoder, text);
      // Comes before the operands, because it resets the colours of the whole line and would wipe
      // theirs.
      Colourmnemonic(decoder, text.length());
    }
    if (result.error == 0 && decoder.row->length != 0) Decodeoperands(decoder, text);
    if (decoder.textmode() && !decoder.direct && result.error == 0) Writecommandtext(decoder, text);
    if (result.error == 0) length = Completecommand(decoder);
  }
  if (result.error != 0) length = Failedcommand(decoder);
  if (decoder.mode >= DISASMMODE_TYPES) Markdangers(decoder, word);
  // A delayed error replaces the text but not the length, so the next call can start right behind
  // the refused command.
  if (result.error == 0 && decoder.delayederror != 0) {
    result.error = decoder.delayederror;
    if (decoder.textmode()) Copytext(Textspan(result.text), "???");
  }
  decoder.textlength = result.error != 0 ? 3 : text.length();
  result.prefixcount = decoder.prefixcount;
  if (decoder.textmode()) Writecomment(decoder);
  return std::min(length, decoder.size);
}

void Emulate(Disasmresult& result, const Opcodeentry* row) {
  // No row, an error or a role without a handler all end in Forgetregisters, so nothing stays
  // known across a command that was not modelled.
  const Emulator handler = row && result.error == 0 && row->emulate < EMU_COUNT ? gEmulators[row->emulate] : nullptr;
  if (handler)
    handler(&result);
  else
    Forgetregisters(result.known);
}

}  // namespace

uint32_t Decoder::read(uint32_t offset, int count) const { return Littleendian(bytes + offset, count); }

void Setemulator(int role, Emulator handler) {
  if (role > EMU_NONE && role < EMU_COUNT) gEmulators[role] = handler;
}

uint32_t Disasm(const uint8_t* bytes, uint32_t size, uint32_t address, const uint8_t* decode, Disasmresult* result,
                int mode, uint32_t threadid) {
  if (!result) return 0;
  Decoder decoder;
  decoder.result = result;
  decoder.bytes = bytes;
  decoder.size = bytes ? size : 0;
  decoder.address = address;
  decoder.decode = decode;
  decoder.threadid = threadid;
  decoder.mode = mode & DISASMMODE_MASK;
  if (decoder.mode > DISASMMODE_RUNTRACE) decoder.mode = DISASMMODE_RUNTRACE;
  result->address = address;
  // In length mode the result keeps its old texts; commandtype, error and warnings are set in
  // every mode.
  if (decoder.mode != DISASMMODE_LENGTH) Clearresult(*result);
  result->commandtype = CMDCLASS_BAD;
  result->error = 0;
  result->warnings = 0;
  if (decoder.textmode()) {
    const int scheme = (mode >> DISASMMODE_SCHEMESHIFT) & 0xF;
    decoder.scheme = Findsyntaxscheme(scheme);
  }
  // Must come before any decoding, as it can change the mode that the later steps test.
  decoder.registers = Modelregisters(decoder.mode, address, threadid);
  if (decoder.size == 0) {
    result->error = DISASMERROR_CROSSESBLOCKEND;
    return 0;
  }
  // The upper bits of the analysis byte are masked off, as they are no part of the item type. A
  // length of 0 sends the same bytes to Decodecommand.
  uint32_t length = decode ? Decodedataitem(decoder, decode[0] & 0x1F) : 0;
  if (length > 0) {
    if (decoder.mode == DISASMMODE_ANALYSE) Forgetregisters(result->known);
  } else {
    length = Decodecommand(decoder);
    if (decoder.mode == DISASMMODE_ANALYSE) Emulate(*result, decoder.row);
  }
  // Without a scheme only the characters of the text have a colour byte, which says none.
  if (decoder.textmode() && !decoder.scheme && !decoder.coloured)
    std::memset(result->colours, 0, (decoder.textlength >= 0 ? decoder.textlength : std::strlen(result->text)) + 1);
  return length;
}
