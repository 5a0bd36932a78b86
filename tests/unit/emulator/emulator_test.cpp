// The register-value emulator, run as the analyser runs it: commands decoded one after another in analysis mode over
// one result, whose known registers carry from each command to the next.
#include <cstring>
#include <string>
#include <vector>

#include "analysis/emulator/emulator.h"
#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "codec/known/database.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"

namespace {

enum { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };

constexpr uint32_t kCode = 0x401000;

// Decodes the commands of `code` in turn from kCode, starting from nothing known unless `result` says otherwise.
class Emulation {
 public:
  Emulation() {
    Installemulators();
    std::memset(&result, 0, sizeof result);
  }

  // Runs the commands of `code` (consecutive, as one block of bytes) after the ones run before.
  Emulation& run(std::vector<uint8_t> code) {
    uint32_t offset = 0;
    while (offset < code.size()) {
      const uint32_t length = Disasm(code.data() + offset, static_cast<uint32_t>(code.size() - offset),
                                     address + offset, nullptr, &result, DISASMMODE_ANALYSE, 0);
      REQUIRE(length > 0);
      offset += length;
    }
    address += offset;
    return *this;
  }

  Emulation& set(int reg, uint32_t value, int state = KNOWN_CONSTANT) {
    result.known.values[reg] = value;
    result.known.states[reg] = state;
    return *this;
  }

  int state(int reg) const { return result.known.states[reg]; }
  uint32_t value(int reg) const { return result.known.values[reg]; }
  int depth() const { return result.known.stackdepth; }
  bool constant(int reg, uint32_t expected) const { return state(reg) == KNOWN_CONSTANT && value(reg) == expected; }

  Disasmresult result;
  uint32_t address = kCode;
};

// A module at 00400000 whose fixups cover the given addresses.
void Relocatedmodule(std::vector<Fixup>& fixups) {
  Fakereset();
  fixups.push_back({0, 0});
  Module module = Modulerecord(0x400000, 0x10000, "TEST");
  module.fixups = fixups.data();
  module.fixupcount = static_cast<int32_t>(fixups.size() - 1);
  Fakemodule(module);
}

}  // namespace

TEST_CASE("emulator: constants flow through MOV, XOR, ADD, SUB, AND, OR and the one-operand commands") {
  Fakereset();
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    int reg;
    uint32_t value;  // expected constant
  };
  const Case cases[] = {
      {"XOR EAX,EAX on an unknown EAX", {0x31, 0xC0}, EAX, 0},
      {"SUB ECX,ECX on an unknown ECX", {0x29, 0xC9}, ECX, 0},
      {"MOV EAX,5; MOV EBX,EAX", {0xB8, 5, 0, 0, 0, 0x89, 0xC3}, EBX, 5},
      {"MOV EAX,5; ADD EAX,0C; SUB EAX,1", {0xB8, 5, 0, 0, 0, 0x83, 0xC0, 0x0C, 0x83, 0xE8, 1}, EAX, 0x10},
      {"MOV EAX,0F0; AND EAX,3C", {0xB8, 0xF0, 0, 0, 0, 0x83, 0xE0, 0x3C}, EAX, 0x30},
      {"AND EAX,0 on an unknown EAX", {0x83, 0xE0, 0x00}, EAX, 0},
      {"OR EAX,-1 on an unknown EAX", {0x83, 0xC8, 0xFF}, EAX, 0xFFFFFFFF},
      {"MOV EAX,1; OR EAX,6; XOR EAX,2", {0xB8, 1, 0, 0, 0, 0x83, 0xC8, 6, 0x83, 0xF0, 2}, EAX, 5},
      {"MOV ECX,3; MOV EDX,5; XOR ECX,EDX", {0xB9, 3, 0, 0, 0, 0xBA, 5, 0, 0, 0, 0x31, 0xD1}, ECX, 6},
      {"MOV ECX,3; MOV EDX,5; ADD EDX,ECX", {0xB9, 3, 0, 0, 0, 0xBA, 5, 0, 0, 0, 0x01, 0xCA}, EDX, 8},
      {"MOV EAX,7; INC EAX; INC EAX; DEC EAX", {0xB8, 7, 0, 0, 0, 0x40, 0x40, 0x48}, EAX, 8},
      {"MOV EAX,1; NEG EAX", {0xB8, 1, 0, 0, 0, 0xF7, 0xD8}, EAX, 0xFFFFFFFF},
      {"MOV EAX,1; NOT EAX", {0xB8, 1, 0, 0, 0, 0xF7, 0xD0}, EAX, 0xFFFFFFFE},
      {"MOV ESI,400; LEA EDI,[ESI*2+8]", {0xBE, 0, 4, 0, 0, 0x8D, 0x3C, 0x75, 8, 0, 0, 0}, EDI, 0x808},
      {"XOR EAX,EAX; TEST EAX,EAX; JE; CMP EAX,1; NOP",
       {0x31, 0xC0, 0x85, 0xC0, 0x74, 0x00, 0x83, 0xF8, 0x01, 0x90}, EAX, 0},
      {"XOR EAX,EAX; MOV [ESI],EAX leaves EAX", {0x31, 0xC0, 0x89, 0x06}, EAX, 0},
  };
  for (const Case& item : cases) {
    CAPTURE(item.what);
    Emulation emulation;
    emulation.run(item.code);
    CHECK(emulation.constant(item.reg, item.value));
  }
}

TEST_CASE("emulator: what changes a register in part or from memory forgets it") {
  Fakereset();
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    int reg;
  };
  const Case cases[] = {
      {"MOV AL,5", {0xB0, 5}, EAX},
      {"MOV AH,5 (the register that holds AH)", {0xB4, 5}, EAX},
      {"MOV CX,5", {0x66, 0xB9, 5, 0}, ECX},
      {"MOV EAX,[ESI]", {0x8B, 0x06}, EAX},
      {"ADD EAX,[EBP+0]", {0x03, 0x45, 0x00}, EAX},
      {"AND EAX,[EBP+0]", {0x23, 0x45, 0x00}, EAX},
      {"OR EAX,[EBP+0]", {0x0B, 0x45, 0x00}, EAX},
      {"SHL EAX,2", {0xC1, 0xE0, 2}, EAX},
      {"BTS EAX,3", {0x0F, 0xBA, 0xE8, 3}, EAX},
      {"MOVZX EAX,BL", {0x0F, 0xB6, 0xC3}, EAX},
      {"CDQ", {0x99}, EDX},
      {"MUL ECX", {0xF7, 0xE1}, EDX},
      {"REP MOVSD", {0xF3, 0xA5}, ECX},
      {"LODSB", {0xAC}, ESI},
      {"XCHG EBX,EDX", {0x87, 0xDA}, EAX},
      {"CPUID", {0x0F, 0xA2}, EBX},
      {"LEAVE", {0xC9}, ECX},
      {"RETN", {0xC3}, ESP},
      {"undefined bytes", {0x0F, 0xFF}, EBX},
  };
  for (const Case& item : cases) {
    CAPTURE(item.what);
    Emulation emulation;
    for (int reg = EAX; reg <= EDI; reg++) emulation.set(reg, 0x10 + reg);
    emulation.run(item.code);
    CHECK(emulation.state(item.reg) == KNOWN_UNKNOWN);
  }
  // Commands that change no register keep everything, BT among them.
  Emulation keep;
  for (int reg = EAX; reg <= EDI; reg++) keep.set(reg, 0x10 + reg);
  keep.run({0x0F, 0xBA, 0xE0, 3, 0x85, 0xC0, 0x39, 0xD8, 0x90, 0xD9, 0xE8, 0xF8, 0xFC});  // BT, TEST, CMP, NOP, FLD1, CLC, CLD
  for (int reg = EAX; reg <= EDI; reg++) CHECK(keep.constant(reg, 0x10 + static_cast<uint32_t>(reg)));
}

TEST_CASE("emulator: loads from absolute cells and relocated constants") {
  std::vector<Fixup> fixups = {{kCode + 1, 4}, {kCode + 0x11, 4}, {kCode + 0x22, 4}};
  Relocatedmodule(fixups);
  Emulation emulation;
  // MOV EAX,00403000 (relocated); ADD EAX,8 keeps it an address; MOV ECX,EAX copies that.
  emulation.run({0xB8, 0x00, 0x30, 0x40, 0x00, 0x83, 0xC0, 0x08, 0x89, 0xC1});
  CHECK(emulation.state(EAX) == KNOWN_FIXUP);
  CHECK(emulation.value(EAX) == 0x403008);
  CHECK(emulation.state(ECX) == KNOWN_FIXUP);
  // SUB EAX,8 no longer follows an address; the same constant without a fixup is a plain constant.
  emulation.run({0x83, 0xE8, 0x08});
  CHECK(emulation.state(EAX) == KNOWN_UNKNOWN);
  emulation.address = kCode + 0x40;
  emulation.run({0xBA, 0x00, 0x30, 0x40, 0x00});
  CHECK(emulation.constant(EDX, 0x403000));
  // MOV ESI,[00405000] at kCode+0x0F: its displacement is relocated, but what counts is that the cell is absolute.
  Emulation load;
  load.address = kCode + 0x0F;
  load.run({0x8B, 0x35, 0x00, 0x50, 0x40, 0x00});
  CHECK(load.state(ESI) == KNOWN_LOADED);
  CHECK(load.value(ESI) == 0x405000);
  // LEA of a relocated absolute address is relocated; of a plain one, constant.
  Emulation lea;
  lea.address = kCode + 0x20;
  lea.run({0x8D, 0x05, 0x00, 0x60, 0x40, 0x00});
  CHECK(lea.state(EAX) == KNOWN_FIXUP);
  CHECK(lea.value(EAX) == 0x406000);
  lea.run({0x8D, 0x05, 0x00, 0x60, 0x40, 0x00});
  CHECK(lea.constant(EAX, 0x406000));
}

TEST_CASE("emulator: the pushed values") {
  Fakereset();
  Emulation emulation;
  // PUSH 1 .. PUSH 33: the 33rd drops the first; POPs give the last back first.
  for (uint8_t value = 1; value <= 33; value++) emulation.run({0x6A, value});
  CHECK(emulation.depth() == 32);
  emulation.set(ESP, 0x12FF00);
  emulation.run({0x58, 0x59});  // POP EAX; POP ECX
  CHECK(emulation.constant(EAX, 33));
  CHECK(emulation.constant(ECX, 32));
  CHECK(emulation.value(ESP) == 0x12FF08);
  CHECK(emulation.depth() == 30);
  CHECK(emulation.result.known.pushedvalues[0] == 2);

  // A register, an absolute cell and a register-based cell; POP from an empty stack knows nothing, ESP still moves.
  Emulation kinds;
  kinds.set(EBX, 0x77).run({0x53, 0xFF, 0x35, 0x00, 0x50, 0x40, 0x00, 0xFF, 0x36});  // PUSH EBX; PUSH [405000]; PUSH [ESI]
  REQUIRE(kinds.depth() == 3);
  CHECK(kinds.result.known.pushedstates[0] == KNOWN_CONSTANT);
  CHECK(kinds.result.known.pushedstates[1] == KNOWN_LOADED);
  CHECK(kinds.result.known.pushedvalues[1] == 0x405000);
  CHECK(kinds.result.known.pushedstates[2] == KNOWN_UNKNOWN);
  Emulation empty;
  empty.set(EDI, 1).set(ESP, 0x100, KNOWN_UNKNOWN).run({0x5F});  // POP EDI
  CHECK(empty.state(EDI) == KNOWN_UNKNOWN);
  CHECK(empty.value(ESP) == 0x104);

  // ADD ESP,0C empties the stack when ESP is known, and keeps it when not.
  Emulation moved;
  moved.run({0x6A, 1, 0x6A, 2});
  moved.run({0x83, 0xC4, 0x0C});
  CHECK(moved.depth() == 2);
  moved.set(ESP, 0x12FF00).run({0x83, 0xC4, 0x0C});
  CHECK(moved.depth() == 0);
  CHECK(moved.constant(ESP, 0x12FF0C));
  // XCHG forgets everything and empties the stack.
  moved.run({0x6A, 1, 0x87, 0xDA});
  CHECK(moved.depth() == 0);
}

TEST_CASE("emulator: calls remove the arguments of known functions and forget what callees change") {
  Discardknowndata();
  Resetfakeui();
  REQUIRE(Compiledescriptiontext("STDFUNC Three\n  A INT\n  B INT\n  C INT\nEND\n"
                                 "STDFUNC Printer\n  Text ASCII\n  Format FORMAT\nEND\n"
                                 "FUNCTION Cdecl\n  A INT\nEND\n"));
  Fakereset();
  REQUIRE(Createnametable() == 0);
  Fakemodule(Modulerecord(0x400000, 0x10000, "TEST"));
  Fakememory(0x402000, Byteview(reinterpret_cast<const uint8_t*>("\xC3"), 1));
  Fakememory(0x402010, Byteview(reinterpret_cast<const uint8_t*>("\xC3"), 1));
  Fakememory(0x402020, Byteview(reinterpret_cast<const uint8_t*>("\xC3"), 1));
  const uint32_t cell = 0x402000;
  Fakememory(0x405000, Byteview(reinterpret_cast<const uint8_t*>(&cell), 4));
  REQUIRE(Insertname(0x402000, NAMETYPE_LABEL, "Three") == 0);
  REQUIRE(Insertname(0x402010, NAMETYPE_LABEL, "Printer") == 0);
  REQUIRE(Insertname(0x402020, NAMETYPE_LABEL, "Cdecl") == 0);

  const std::vector<uint8_t> fourpushes = {0x6A, 1, 0x6A, 2, 0x6A, 3, 0x6A, 4};
  auto callat = [](uint32_t from, uint32_t to) {
    const uint32_t relative = to - (from + 5);
    return std::vector<uint8_t>{0xE8, static_cast<uint8_t>(relative), static_cast<uint8_t>(relative >> 8),
                                static_cast<uint8_t>(relative >> 16), static_cast<uint8_t>(relative >> 24)};
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> pushes;
    uint32_t callee;
    int depth;
  };
  const Case cases[] = {
      {"three arguments after four pushes", fourpushes, 0x402000, 1},
      {"three arguments after two pushes", {0x6A, 1, 0x6A, 2}, 0x402000, 0},
      {"a format argument", fourpushes, 0x402010, 0},
      {"a function that leaves its arguments", fourpushes, 0x402020, 0},
      {"an unknown function", fourpushes, 0x403000, 0},
  };
  for (const Case& item : cases) {
    CAPTURE(item.what);
    Emulation emulation;
    for (int reg = EAX; reg <= EDI; reg++) emulation.set(reg, 1);
    emulation.run(item.pushes);
    emulation.run(callat(emulation.address, item.callee));
    CHECK(emulation.depth() == item.depth);
    CHECK(emulation.state(EAX) == KNOWN_UNKNOWN);
    CHECK(emulation.state(ESP) == KNOWN_UNKNOWN);
    const bool stdfunc = item.callee == 0x402000 || item.callee == 0x402010;
    CHECK((emulation.state(EBX) == KNOWN_CONSTANT) == stdfunc);
  }

  // Calls through a register: a known address, and a value loaded from an import-style cell.
  Emulation byvalue;
  byvalue.run({0x6A, 1, 0x6A, 2, 0x6A, 3, 0x6A, 4, 0xBE, 0x00, 0x20, 0x40, 0x00, 0xFF, 0xD6});  // MOV ESI,402000; CALL ESI
  CHECK(byvalue.depth() == 1);
  Emulation bycell;
  bycell.run({0x6A, 1, 0x6A, 2, 0x6A, 3, 0x6A, 4, 0x8B, 0x3D, 0x00, 0x50, 0x40, 0x00, 0xFF, 0xD7});  // MOV EDI,[405000]; CALL EDI
  CHECK(bycell.depth() == 1);
  Emulation throughcell;
  throughcell.run({0x6A, 1, 0x6A, 2, 0x6A, 3, 0x6A, 4, 0xFF, 0x15, 0x00, 0x50, 0x40, 0x00});  // CALL [405000]
  CHECK(throughcell.depth() == 1);

  // With "Functions preserve registers" an unknown callee keeps EBX, ESI, EDI and EBP.
  const Scopedvalue restored(gPreserveregisters, gPreserveregisters);  // given back on every way out
  gPreserveregisters = 1;
  Emulation preserved;
  for (int reg = EAX; reg <= EDI; reg++) preserved.set(reg, 1);
  preserved.run(callat(kCode, 0x403000));
  CHECK(preserved.constant(EBX, 1));
  CHECK(preserved.constant(EDI, 1));
  CHECK(preserved.state(ECX) == KNOWN_UNKNOWN);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
  Discardknowndata();
}
