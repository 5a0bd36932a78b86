// The assembler: command lines into code, search models with their masks, data lines, and the messages of errors.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/scope.h"
#include "codec/disasm/options.h"
#include "karveth/assemble.h"
#include "tests/unit/check.h"

namespace {

std::string Hex(const uint8_t* bytes, int length) {
  std::string text;
  char byte[4];
  for (int i = 0; i < length; i++) {
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", bytes[i]);
    text += byte;
  }
  return text;
}

struct Assembled {
  std::string code;     // the bytes, or the error message
  std::string mask;
  std::string message;  // the comment on success
  int result = 0;
};

Assembled Once(const char* text, int attempt = 0, int constsize = 0, uint32_t address = 0x401000) {
  Sequencemodel model{};
  char message[TEXTLEN];
  Assembled out;
  out.result = Assemble(text, address, &model.model, attempt, constsize, message);
  out.message = message;
  if (out.result > 0) {
    out.code = Hex(model.model.code, model.model.length);
    out.mask = Hex(model.model.mask, model.model.length);
  } else {
    out.code = message;
  }
  return out;
}

// As the assemble dialog does: the shortest encoding over all attempts and constant sizes; the first message when
// nothing assembles.
std::string Shortest(const char* text, uint32_t address = 0x401000) {
  std::string best, first;
  int bestlength = 1000;
  for (int attempt = 0; attempt < 64; attempt++) {
    bool any = false;
    for (int size = 0; size < 4; size++) {
      Asmmodel model{};
      char message[TEXTLEN];
      const int length = Assemble(text, address, &model, attempt, size, message);
      if (attempt == 0 && size == 0 && length <= 0) first = message;
      if (length <= 0) continue;
      any = true;
      if (length < bestlength) {
        bestlength = length;
        best = Hex(model.code, length);
      }
    }
    if (!any) break;
  }
  return best.empty() ? first : best;
}

}  // namespace

TEST_CASE("assemble: commands take their shortest encoding") {
  struct Case {
    const char* text;
    std::string code;
  };
  const Case cases[] = {
      {"NOP", "90"},
      {"add eax,5 ;note", "83 C0 05"},
      {"ADD EAX,12345678", "05 78 56 34 12"},
      {"MOV EAX,[EBP]", "8B 45 00"},
      {"MOV EAX,[ESP]", "8B 04 24"},
      {"MOV EAX,[EAX*2]", "8B 04 00"},
      {"MOV EAX,[EBP+ESI]", "8B 04 2E"},
      {"MOV EAX,DWORD PTR DS:[ESI+4]", "8B 46 04"},
      {"MOV EAX,[EBP+C]", "8B 45 0C"},
      {"AND EAX,FFFFFFFF", "83 E0 FF"},
      {"MOV ECX,[EAX*4+100]", "8B 0C 85 00 01 00 00"},
      {"MOV ECX,SS:[EAX*4+100]", "36 8B 0C 85 00 01 00 00"},
      {"MOV ECX,DS:[EAX*4+100]", "8B 0C 85 00 01 00 00"},
      {"MOV AX,BX", "66 8B C3"},
      {"MOV AL,[401000]", "A0 00 10 40 00"},
      {"MOV AL,BYTE PTR [401000]", "A0 00 10 40 00"},
      {"MOV [401000],BL", "88 1D 00 10 40 00"},
      {"INC DWORD PTR [EAX]", "FF 00"},
      {"INC ECX", "41"},
      {"PUSH FS", "0F A0"},
      {"POP GS", "0F A9"},
      {"PUSH DS", "1E"},
      {"PUSH 5", "6A 05"},
      {"SHL EAX,1", "D1 E0"},
      {"SHL EAX,4", "C1 E0 04"},
      {"ENTER 10,2", "C8 10 00 02"},
      {"PFADD MM0,MM1", "0F 0F C1 9E"},
      {"CMPEQPS XMM1,XMM2", "0F C2 CA 00"},
      {"MOVSS XMM0,[EAX]", "F3 0F 10 00"},
      {"REP MOVSB", "F3 A4"},
      {"REP MOVS DWORD PTR [EDI],DWORD PTR [ESI]", "F3 A5"},
      {"LOCK ADD [EAX],ECX", "F0 01 08"},
      {"FADD ST,ST(2)", "D8 C2"},
      {"FLD QWORD PTR [EAX]", "DD 00"},
      {"XLAT BYTE PTR [EBX+AL]", "D7"},
      {"JMP 401002", "EB 00"},
      {"JMP 402000", "E9 FB 0F 00 00"},
      {"JE 401000", "74 FE"},
      {"LOOP 401000", "E2 FE"},
      {"IN AL,DX", "EC"},
      {"OUT DX,EAX", "EF"},
      {"MOV EAX,[EBX+ESI*4-8]", "8B 44 B3 F8"},
      {"MOV EAX,[ESP+EBP]", "8B 04 2C"},
      {"FLD TBYTE PTR [EAX]", "DB 28"},
      {"MOVZX EAX,BYTE PTR [ECX]", "0F B6 01"},
      {"LDS EAX,FWORD PTR [ECX]", "C5 01"},
      {"CALL 401000", "E8 FB FF FF FF"},
      {"JMP FAR 1234:5678", "EA 78 56 00 00 34 12"},
      {"JMP DWORD PTR [EAX]", "FF 20"},
      {"MOV EAX,CR0", "0F 20 C0"},
      {"LEA EAX,[LOCAL.2]", "8D 45 F8"},
      {"DB 1,2,3", "01 02 03"},
      {"DQ 1", "01 00 00 00 00 00 00 00"},
      {"DD 1.0", "00 00 80 3F"},
      {"DT 1.5", "00 00 00 00 00 00 00 C0 FF 3F"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CHECK(Shortest(c.text) == c.code);
  }
}

TEST_CASE("assemble: errors name what is wrong") {
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"INC [EAX]", "Please specify operand size"},
      {"MOV EAX,[ESP*2]", "Invalid indexing mode"},
      {"MOV EAX,[AX]", "Sorry, 16-bit addressing is not supported"},
      {"POP CS", "Unable to POP CS"},
      {"LOCK MOV EAX,EBX", "LOCK prefix not allowed"},
      {"JMP SHORT 402000", "Relative jump out of range, use JMP LONG form"},
      {"LOOP 402000", "Command does not support given operands"},
      {"MOV RA,EAX", "Register matching (RA,RB) is not allowed"},
      {"DW 10000", "Constant is out of range"},
      {"DB 1 2 3 4 5 6 7 8 9 A B C D E F 10 11", "Total size is limited to 16 bytes"},
      {"DB -1", "Constant expected"},
      {"DB", "Constant expected"},
      {"DD 1.0e39", "FPU error during conversion detected"},
      {"DW 1.0", "Unsupported size of floating constant"},
      {"DD CONST", "Undefined constant is not allowed"},
      {"mov(ebx, eax)", "To use HLA syntax, change disasm mode to HLA"},
      {"FOO EAX", "Unrecognized command"},
      {"MOV EAX", "Too few operands"},
      {"MOV EAX,EBX,ECX", "Too many operands"},
      {"MOV EAX,BL", "Command does not support given operands"},
      {"MOV EAX,1.5", "Floating-point numbers are not allowed in command"},
      {"MOV EAX,EBX EBX", "Extra input after operand"},
      {"REP REP MOVSB", "Duplicated REP prefix"},
      {"MOV EAX,BYTE PTR [401000]", "Command does not support given operands"},
      {"INC QWORD PTR [EAX]", "Command does not support given operands"},
      {"NOT TBYTE PTR [EAX]", "Bad operand size"},
      {"MOV AL,100", "Constant does not fit into operand"},
      {"MOV EAX,[EAX+EBX+ECX]", "Too many registers"},
      {"MOV EAX,[EAX*3+EBX]", "Too many registers"},
      {"MOV EAX,[EAX*7]", "Invalid scale"},
      {"MOV EAX,[EAX-EBX]", "Unable to subtract register"},
      {"JMP SHORT EAX", "Jump address modifier is not allowed"},
      {"MOV EAX,BYTE 5", "Address expression requires brackets"},
      {"MOV EAX,[[5]]", "Only one opening bracket allowed"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CHECK(Shortest(c.text) == c.message);
  }
}

TEST_CASE("assemble: results, comments and error columns") {
  // Outside search mode an undefined constant still assembles; its bytes are left out of the mask, which the
  // assemble dialog refuses.
  CHECK(Once("MOV EAX,CONST").mask == "FF FF 00 00 00 00");
  Assembled nop = Once("NOP");
  CHECK(nop.result == 1);
  CHECK(nop.mask == "FF");
  CHECK(Once("").result == 0);
  CHECK(Once("  ; only a comment").result == 0);
  CHECK(Once("  ; only a comment").message.empty());
  CHECK(Once("add eax,5 ;   note", 0, ASMCONST_SHORTIMM).message == "note");
  CHECK(Once("DB 1 ; data").message == "data");
  CHECK(Once("DB 1", 1).result == 0);
  const std::string longcomment = "NOP ;" + std::string(400, 'x');
  CHECK(Once(longcomment.c_str()).message.size() == 255);
  CHECK(Once("MOV EAX,[ESP*2]").result < 0);
  CHECK(Once("FOO EAX").result == -4);  // the caret goes back to the token after the mnemonic
  Asmmodel model{};
  char message[TEXTLEN];
  CHECK(Assemble(nullptr, 0, &model, 0, 0, message) == 0);
  CHECK(std::string(message) == "Internal KARVETH error");
  CHECK(Once("ADD EAX,5").code == "81 C0 05 00 00 00");  // attempt 0, constant size 0: the first row that fits
  CHECK(Once("MOV EAX,[EBP]", 0, 0).code == "8B 85 00 00 00 00");
  // A short jump that does not reach gives way to the long form within the same attempt.
  CHECK(Once("JMP 402000").code == "E9 FB 0F 00 00");
}

TEST_CASE("assemble: search models") {
  // MOV R32,CONST matches both the C7 and the B8+r forms; the bytes of the constant do not matter.
  const Assembled c7 = Once("MOV R32,CONST", ASMATTEMPT_SEARCH | 0, 0, 0);
  CHECK(c7.code == "C7 C0 00 00 00 00");
  CHECK(c7.mask == "FF F8 00 00 00 00");
  const Assembled b8 = Once("MOV R32,CONST", ASMATTEMPT_SEARCH | 1, 0, 0);
  CHECK(b8.code == "B8 00 00 00 00");
  CHECK(b8.mask == "F8 00 00 00 00");
  CHECK(Once("MOV EAX,CONST", ASMATTEMPT_SEARCH).mask == "FF FF 00 00 00 00");
  CHECK(Once("MOV EAX,CONST", ASMATTEMPT_SEARCH | 1).mask == "FF 00 00 00 00");

  Sequencemodel model{};
  char message[TEXTLEN];
  REQUIRE(Assemble("MOV RA,RB", 0, &model.model, ASMATTEMPT_SEARCH, 0, message) == 2);
  CHECK(Hex(model.model.code, 2) == "8B C0");
  CHECK(Hex(model.model.mask, 2) == "FF C0");
  CHECK(Hex(model.registera, 2) == "00 38");
  CHECK(Hex(model.registerb, 2) == "00 07");
  CHECK(Once("IMUL RA,5", ASMATTEMPT_SEARCH).code == "Please use 2-register form of this command");

  // With address 0 a jump keeps its displacement zero and says where it is.
  Asmmodel jump{};
  REQUIRE(Assemble("JMP 402000", 0, &jump, 1, 0, message) == 5);
  CHECK(Hex(jump.code, 5) == "E9 00 00 00 00");
  CHECK(jump.jumpsize == 4);
  CHECK(jump.jumpoffset == 0x402000 - 5);
  CHECK(jump.jumpposition == 1);
}

TEST_CASE("assemble: HLA syntax reverses the operands") {
  const Scopedvalue restored(gDisasmsyntax, gDisasmsyntax);  // given back on every way out
  const std::string masm = Shortest("MOV EAX,EBX");
  gDisasmsyntax = SYNTAX_HLA;
  CHECK(Shortest("mov(ebx, eax)") == masm);
  CHECK(Shortest("rep.movsb") == "F3 A4");
}
