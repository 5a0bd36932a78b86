#include <cstring>
#include <vector>

#include "base/scope.h"
#include "codec/disasm/options.h"
#include "karveth/disasm.h"
#include "tests/unit/check.h"

namespace {

struct Decoded {
  uint32_t length;
  Disasmresult result;
};

Decoded Decode(std::vector<uint8_t> bytes, int mode = DISASMMODE_TEXT, uint32_t address = 0x401000,
               const uint8_t* decode = nullptr) {
  Decoded decoded{};
  decoded.length = Disasm(bytes.data(), static_cast<uint32_t>(bytes.size()), address, decode, &decoded.result, mode, 0);
  return decoded;
}

std::string Text(std::vector<uint8_t> bytes) { return Decode(std::move(bytes)).result.text; }

}  // namespace

TEST_CASE("disasm: commands read as in the three syntaxes") {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* masm;
    const char* ideal;
    const char* hla;
  };
  const Case cases[] = {
      {{0x8B, 0x46, 0x04},
       "MOV EAX,DWORD PTR DS:[ESI+4]",
       "MOV EAX,[DWORD DS:ESI+4]",
       "mov([TYPE DWORD DS:ESI+4],EAX);"},
      {{0x89, 0x4D, 0xF8},
       "MOV DWORD PTR SS:[EBP-8],ECX",
       "MOV [DWORD SS:EBP-8],ECX",
       "mov(ECX,[TYPE DWORD SS:EBP-8]);"},
      {{0x6B, 0xC0, 0x0C}, "IMUL EAX,EAX,0C", "IMUL EAX,EAX,0C", "intmul(0C,EAX,EAX);"},
      {{0xEB, 0xFE}, "JMP SHORT 00401000", "JMP SHORT 00401000", "jmp 00401000;"},
      {{0xF3, 0xA5},
       "REP MOVS DWORD PTR ES:[EDI],DWORD PTR DS:[ESI]",
       "REP MOVS [DWORD ES:EDI],[DWORD DS:ESI]",
       "rep.movs([TYPE DWORD DS:ESI],[TYPE DWORD ES:EDI]);"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.masm);
    CHECK(Text(c.bytes) == c.masm);
    {
      Scopedvalue ideal(gDisasmsyntax, SYNTAX_IDEAL);
      CHECK(Text(c.bytes) == c.ideal);
    }
    Scopedvalue hla(gDisasmsyntax, SYNTAX_HLA);
    CHECK(Text(c.bytes) == c.hla);
  }
  const Decoded mov = Decode({0x8B, 0x46, 0x04});
  CHECK(std::string(mov.result.dump) == "8B46 04");
  CHECK(mov.length == 3);
}

TEST_CASE("disasm: operands, numbers and register names") {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{0x90}, "NOP"},
      {{0x91}, "XCHG EAX,ECX"},
      {{0x6A, 0xFF}, "PUSH -1"},
      {{0x83, 0xE0, 0xFF}, "AND EAX,FFFFFFFF"},
      {{0xB8, 0x0A, 0, 0, 0}, "MOV EAX,0A"},
      {{0xB8, 0x00, 0xA0, 0, 0}, "MOV EAX,0A000"},
      {{0xC0, 0xF0, 0x05}, "SAL AL,5"},
      {{0xD9, 0xF0}, "F2XM1"},
      {{0xD8, 0xC1}, "FADD ST,ST(1)"},
      {{0x8B, 0x04, 0x8D, 0x00, 0x10, 0x40, 0x00}, "MOV EAX,DWORD PTR DS:[ECX*4+401000]"},
      {{0x0F, 0x0F, 0xC1, 0x9E}, "PFADD MM0,MM1"},
      {{0x0F, 0xC2, 0xC1, 0x01}, "CMPLTPS XMM0,XMM1"},
      {{0xF3, 0x0F, 0x58, 0xC1}, "ADDSS XMM0,XMM1"},
      {{0x66, 0x8B, 0xC3}, "MOV AX,BX"},
      {{0x60}, "PUSHAD"},
      {{0x98}, "CWDE"},
      {{0x8D, 0x45, 0xF8}, "LEA EAX,DWORD PTR SS:[EBP-8]"},
      {{0xC3}, "RETN"},
      {{0xCD, 0x20}, "INT 20"},
      {{0x0F, 0x94, 0xC0}, "SETE AL"},
      {{0xD9, 0x30}, "FSTENV (28-BYTE) PTR DS:[EAX]"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CHECK(Text(c.bytes) == c.text);
  }
  Scopedvalue top(gFputop, 0);
  CHECK(Text({0xD8, 0xC1}) == "FADD ST(0),ST(1)");
}

TEST_CASE("disasm: errors, prefixes and warnings") {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t length;
    int error;
    uint32_t warnings;
    const char* comment;
  };
  const Case cases[] = {
      {{0x66, 0x66, 0x90}, 1, 0, DISASMWARNING_SUPERFLUOUSPREFIX, "Superfluous prefix"},
      {{0xF3, 0xC3}, 1, 0, DISASMWARNING_SUPERFLUOUSPREFIX, "Superfluous prefix"},
      {{0xF0, 0x01, 0xC8}, 3, DISASMERROR_LOCKDISALLOWED, DISASMWARNING_LOCKPREFIX, "LOCK prefix is not allowed"},
      {{0xF0, 0x87, 0xC8}, 3, 0, DISASMWARNING_LOCKPREFIX, "LOCK prefix"},
      {{0x8D, 0xC0}, 2, DISASMERROR_ILLEGALREGISTER, 0, "Illegal use of register"},
      {{0x0F, 0x20, 0x00}, 2, DISASMERROR_UNKNOWNCOMMAND, 0, "Unknown command"},
      {{0xD9, 0xD8}, 2, DISASMERROR_ILLEGALREGISTER, 0, "Illegal use of register"},
      {{0x0F, 0x0F, 0xC1, 0x01}, 2, DISASMERROR_UNKNOWNCOMMAND, 0, "Unknown command"},
      {{0x8E, 0xC8}, 2, DISASMERROR_CSDISALLOWED, DISASMWARNING_SEGMENTMODIFIED, "Segment CS is not allowed"},
      {{0xC1, 0xE0, 0x20}, 3, 0, DISASMWARNING_SHIFTRANGE, "Shift constant out of range 1..31"},
      {{0xC1, 0xE0, 0x1F}, 3, 0, 0, ""},
      {{0x83, 0xC4, 0x02}, 3, 0, DISASMWARNING_UNALIGNEDSTACK, ""},
      {{0xF4}, 1, 0, DISASMWARNING_PRIVILEGED, "Privileged command"},
      {{0x8B}, 1, DISASMERROR_CROSSESBLOCKEND, 0, "Command crosses end of memory block"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.comment);
    const Decoded decoded = Decode(c.bytes);
    CHECK(decoded.length == c.length);
    CHECK(decoded.result.error == c.error);
    CHECK(decoded.result.warnings == c.warnings);
    CHECK(std::string(decoded.result.comment) == c.comment);
  }
  CHECK(std::string(Decode({0x66, 0x66, 0x90}).result.text) == "PREFIX DATASIZE:");
  CHECK(std::string(Decode({0xF3, 0xC3}).result.text) == "PREFIX REP:");
  Scopedvalue aligned(gAcceptunalignedstack, 0);
  CHECK(std::string(Decode({0x83, 0xC4, 0x02}).result.comment) == "Unaligned stack operation");
  Disasmresult result;
  CHECK(Disasm(nullptr, 0, 0, nullptr, &result, DISASMMODE_TEXT, 0) == 0);
  CHECK(result.error == DISASMERROR_CROSSESBLOCKEND);
}

TEST_CASE("disasm: constants and addresses for the analyser") {
  const Decoded jump = Decode({0xFF, 0x24, 0x85, 0x00, 0x10, 0x40, 0x00}, DISASMMODE_TYPES);
  CHECK(jump.result.switchtable == 0x401000);
  CHECK(jump.result.fixupbytes == 4);
  CHECK(jump.result.fixupstart == 3);
  CHECK(Decode({0xFF, 0x24, 0x45, 0x00, 0x10, 0x40, 0x00}, DISASMMODE_TYPES).result.switchtable == 0);
  CHECK(Decode({0x8B, 0x04, 0x8D, 0x00, 0x10, 0x40, 0x00}, DISASMMODE_TYPES).result.switchtable == 0);
  const Decoded call = Decode({0xE8, 0x10, 0, 0, 0}, DISASMMODE_TYPES);
  CHECK(call.result.jumpconstant == 0x401015);
  CHECK((call.result.commandtype & CMDCLASS_MASK) == CMDCLASS_CALL);
  const uint8_t dword[] = {4, 3, 3, 3};
  const Decoded item = Decode({0x78, 0x56, 0x34, 0x12}, DISASMMODE_TYPES, 0x401000, dword);
  CHECK(item.length == 4);
  CHECK(item.result.immediate == 0x12345678);
}

TEST_CASE("disasm: data items") {
  const uint8_t floatitem[] = {5, 3, 3, 3};
  const Decoded one = Decode({0x00, 0x00, 0x80, 0x3F}, DISASMMODE_TEXT, 0x401000, floatitem);
  CHECK(std::string(one.result.text) == "DD FLOAT 1.000000");
  const Decoded pi = Decode({0xDB, 0x0F, 0x49, 0x40}, DISASMMODE_TEXT, 0x401000, floatitem);
  CHECK(std::string(pi.result.comment) == "CONST PI");
  const uint8_t ascii[] = {11, 3, 3};
  CHECK(std::string(Decode({0x41, 0x42, 0x00}, DISASMMODE_TEXT, 0x401000, ascii).result.text) == "ASCII \"AB\",0");
  CHECK(std::string(Decode({0x00}, DISASMMODE_TEXT, 0x401000, ascii).result.text) == "ASCII 0");
  const uint8_t unicode[] = {12, 3, 3, 3};
  CHECK(std::string(Decode({'"', 0, 'a', 0}, DISASMMODE_TEXT, 0x401000, unicode).result.text) == "UNICODE \"\"\"a\"");
}

TEST_CASE("disasm: characters, conditions and floats") {
  char text[TEXTLEN] = "";
  CHECK(Decodecharacter(text, 0x41) == 6);
  CHECK(std::string(text) == " ('A')");
  CHECK(Decodecharacter(text, 0x01) == 0);
  CHECK(Checkcondition(0x74, 0x40) == 1);
  CHECK(Checkcondition(0x75, 0x40) == 0);
  CHECK(Checkcondition(0x7C, 0x80) == 1);
  float nan;
  const uint32_t nanbits = 0x7FC00000;
  std::memcpy(&nan, &nanbits, 4);
  Printfloat4(text, nan);
  CHECK(std::string(text) == "+NAN 7FC00000");
  Printfloat4(text, -0.0f);
  CHECK(std::string(text) == "0.0");
  Printfloat10(text, 1.0L);
  CHECK(std::string(text) == "1.0000000000000000000");
  Printfloat10(text, 10.0L);
  CHECK(std::string(text) == "10.000000000000000000");
  CHECK(Decodefloatconstant(text, -3.14159265358979323846L) == 3);
  CHECK(std::string(text) == "-PI");
}

TEST_CASE("disasm: filling between procedures") {
  const uint8_t nops[32] = {0x90, 0x90, 0x90, 0x90};
  CHECK(Isfilling(3, nops, sizeof nops, 16) == 1);
  CHECK(Isfilling(16, nops, sizeof nops, 16) == 0);
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t offset;
    int length;
  };
  const Case cases[] = {
      {{0x8B, 0xC0}, 15, 0},
      {{0x8B, 0xC0}, 3, 2},
      {{0x8D, 0x40, 0x00}, 0, 3},
      {{0x8D, 0x80, 0x00, 0x00, 0x00, 0x00}, 0, 6},
      {{0x8D, 0x44, 0x20, 0x00}, 0, 4},
      {{0x8D, 0x44, 0x08, 0x00}, 0, 0},  // LEA EAX,[EAX+ECX] changes EAX
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.offset, 0xCC);
    data.insert(data.end(), c.bytes.begin(), c.bytes.end());
    CHECK(Isfilling(c.offset, data.data(), static_cast<uint32_t>(data.size()), 16) == c.length);
  }
  CHECK(Isprefix(0x66) == 1);
  CHECK(Isprefix(0x90) == 0);
}

TEST_CASE("disasm: the options change the text") {
  struct Case {
    int* option;
    int value;
    std::vector<uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {&gLowercase, 1, {0x8B, 0x46, 0x04}, "mov eax,dword ptr ds:[esi+4]"},
      {&gLowercase, 1, {0x6A, 0x0C}, "push 0C"},
      {&gTabarguments, 1, {0x8B, 0xC1}, "MOV     EAX,ECX"},
      {&gExtraspace, 1, {0x8B, 0xC1}, "MOV EAX, ECX"},
      {&gShowdefaultsegments, 0, {0x8B, 0x46, 0x04}, "MOV EAX,DWORD PTR [ESI+4]"},
      {&gShowdefaultsegments, 0, {0x64, 0x8B, 0x46, 0x04}, "MOV EAX,DWORD PTR FS:[ESI+4]"},
      {&gShowmemorysize, 0, {0x8B, 0x46, 0x04}, "MOV EAX,DS:[ESI+4]"},
      {&gShowmemorysize, 0, {0xFF, 0x46, 0x04}, "INC DWORD PTR DS:[ESI+4]"},
      {&gUseret, 1, {0xC3}, "RET"},
      {&gShortstringcommands, 1, {0xF3, 0xA5}, "REP MOVSD"},
      {&gShortstringcommands, 1, {0xAC}, "LODSB"},
      {&gSizesensitive, 0, {0x66, 0x60}, "PUSHA"},
      {&gSizesensitive, 2, {0x60}, "PUSHA"},
      {&gNearjumps, 1, {0xFF, 0xE0}, "JMP NEAR EAX"},
      {&gSsesizemode, 1, {0x0F, 0x58, 0x00}, "ADDPS XMM0,XMMWORD PTR DS:[EAX]"},
      {&gDisasmsyntax, SYNTAX_HLA, {0x90}, "nop;"},
      {&gDisasmsyntax, SYNTAX_HLA, {0xE8, 0, 0, 0, 0}, "call 00401005;"},
      {&gDisasmsyntax, SYNTAX_HLA, {0x3B, 0xC1}, "cmp(EAX,ECX);"},
      {&gDisasmsyntax, SYNTAX_IDEAL, {0x62, 0x00}, "BOUND EAX,[DWORD DS:EAX]"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    Scopedvalue option(*c.option, c.value);
    CHECK(Text(c.bytes) == c.text);
  }
}

TEST_CASE("disasm: arguments and locals of an analysed procedure") {
  Scopedvalue option(gShowarglocal, 1);
  const uint8_t inside[] = {0x40 | 0x1D, 0x13, 0x13};
  const auto text = [&](std::vector<uint8_t> bytes) {
    return std::string(Decode(std::move(bytes), DISASMMODE_TEXT, 0x401000, inside).result.text);
  };
  CHECK(text({0x8B, 0x45, 0x08}) == "MOV EAX,[ARG.1]");
  CHECK(text({0x8B, 0x45, 0xFC}) == "MOV EAX,[LOCAL.1]");
  CHECK(text({0x8B, 0x45, 0x02}) == "MOV EAX,DWORD PTR SS:[EBP+2]");
}
