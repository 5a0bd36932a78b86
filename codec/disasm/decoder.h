// The working state of one Disasm call, shared by the command decoder, the operand decoders and the data items.
#pragma once

#include <cstdint>
#include <span>

#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/disasm/options.h"
#include "karveth/disasm.h"
#include "karveth/schemes.h"
#include "karveth/table.h"
#include "karveth/threads.h"

// The little-endian value of `count` bytes, at most four.
inline uint32_t Littleendian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

// A character's byte in Disasmresult.colours: the scheme's colour word, marked as set.
constexpr uint8_t Colourbyte(int word) { return static_cast<uint8_t>(CHARATTR_COLOUR | word); }

struct Operandtext {
  char text[TEXTLEN];
  uint8_t colours[TEXTLEN];
  int length = 0;
};

struct Decoder {
  Disasmresult* result = nullptr;
  const uint8_t* bytes = nullptr;  // the whole buffer
  uint32_t size = 0;
  uint32_t address = 0;             // of the first byte
  const uint8_t* decode = nullptr;  // analysis bytes parallel to `bytes`, or NULL
  int mode = 0;
  const Registers* registers = nullptr;  // modes 5 and 6
  uint32_t threadid = 0;
  const Syntaxscheme* scheme = nullptr;
  bool coloured = false;  // the whole text took the command's colour

  uint32_t opcode = 0;  // offset of the last opcode byte
  int prefixcount = 0;
  int dumplength = 0;
  int textlength = -1;  // of the finished text, -1 until known
  int datasize = 4;
  int addresssize = 4;
  int segment = SEG_NONE;  // the override
  bool lock = false;
  int repeat = 0;  // F2 or F3 when met
  int repeatoffset = -1;
  int modrmsize = 0, sibsize = 0, dispsize = 0, immsize = 0;
  int firstconstant = -1;  // offset of the first 32-bit constant
  const Opcodeentry* row = nullptr;
  int delayederror = 0;
  bool suffix = false;  // a 3DNow! suffix or compare predicate follows as a byte
  int position = 0;     // operand position 0-2
  int slot = 0;         // info slot
  bool source = true;
  bool direct = false;  // operand texts go straight into the command text
  Operandtext operands[3];

  bool textmode() const { return mode >= DISASMMODE_TEXT; }
  bool commentmode() const { return mode >= DISASMMODE_COMMENTS; }
  // The byte at `offset` from the start, -1 beyond the bytes given.
  int byteat(uint32_t offset) const { return offset < size ? bytes[offset] : -1; }
  // The offset of what follows the last opcode byte: ModRM, SIB, displacement, then immediates.
  uint32_t after() const { return opcode + 1; }
  uint32_t immediateoffset() const { return after() + modrmsize + sibsize + dispsize + immsize; }
  bool has(uint32_t offset, uint32_t count) const { return offset <= size && count <= size - offset; }
  uint32_t read(uint32_t offset, int count) const;  // little-endian, `count` 1, 2 or 4 bytes that are there
  void fail(int error) {
    if (result->error == 0) result->error = error;
  }
  void delay(int error) {
    if (delayederror == 0) delayederror = error;
  }
  void constant32(uint32_t offset) {
    if (firstconstant < 0) firstconstant = static_cast<int>(offset);
    result->fixupbytes += 4;
  }
  // What a text decoder writes: names lowered on request, numbers as they are.
  Textbuilder* out = nullptr;
  void addname(std::string_view name);
  void addnumber(uint32_t value);  // hex with a leading 0 before a letter
  void colour(int operandword, int from);
};

// Decodes the operand of `kind` at the current position into the current operand text.
void Decodeoperand(Decoder& decoder, int kind);
// The information slot that the current operand writes.
inline int Infoslot(const Decoder& decoder) {
  return decoder.slot < DISASM_INFOSLOTS ? decoder.slot : DISASM_INFOSLOTS - 1;
}

// Data items: the item length, 0 when the analysis type is no data item.
uint32_t Decodedataitem(Decoder& decoder, int type);

// Hex with a leading 0 when it would begin with a letter: "0C", "0A000", "FFFFFFFF".
void Addhex(Textbuilder& text, uint32_t value);
