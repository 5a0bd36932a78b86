// Assembles and evaluates a few lines whose results depend on the 32-bit build: x87 floats, long double layout and
// the record sizes. Prints one line per check; exits with 0 when every check held, else 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "karveth/assemble.h"
#include "karveth/expression.h"
#include "tests/fake/debuggee.h"

namespace {

int gFailures = 0;

void Expect(bool held, const std::string& what) {
  std::printf("%s %s\n", held ? "ok" : "FAILED", what.c_str());
  if (!held) ++gFailures;
}

std::string Evaluate(const char* text, uint32_t thread) {
  Exprresult result{};
  Evaluateexpression(&result, text, 0, 0, nullptr, 0, 0, thread, 1);
  return result.text;
}

std::string Hex(const Asmmodel& model) {
  std::string text;
  char byte[4];
  for (int i = 0; i < model.length; i++) {
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", model.code[i]);
    text += byte;
  }
  return text;
}

void Expectvalue(const char* text, const char* shown, uint32_t thread) {
  const std::string got = Evaluate(text, thread);
  Expect(got == shown, std::string(text) + " is " + shown + " (" + got + ")");
}

}  // namespace

int main() {
  Registers registers{};
  registers.general[0] = 0x80;
  registers.fputop = 0;
  const long double third = 1.0L / 3.0L;
  std::memcpy(registers.fpu[0].bytes, &third, 10);
  Fakethread(1, registers);
  Expectvalue("10.+10.", "20. (14)", 1);
  Expectvalue("AL.", "-128. (FFFFFF80)", 1);
  Expectvalue("-80000000/-1", "-2147483648. (80000000)", 1);
  Expectvalue("1.0/0.0", "Division by 0", 1);
  // A 64-bit mantissa tells 1 + 2^-60 from 1; a double would not.
  Expectvalue("(1.0+1.0e-18)-1.0 > 0.0", "00000001", 1);
  Expectvalue("ST0 * 3.0 == 1.0", "00000001", 1);

  Asmmodel model{};
  char message[TEXTLEN];
  int length = Assemble("add eax,5 ;note", 0x401000, &model, 0, ASMCONST_SHORTIMM, message);
  Expect(length == 3 && Hex(model) == "83 C0 05" && std::strcmp(message, "note") == 0,
         "add eax,5 ;note is 83 C0 05 with the comment (" + Hex(model) + ")");
  length = Assemble("DT 1.5", 0, &model, 0, 0, message);
  Expect(length == 10 && Hex(model) == "00 00 00 00 00 00 00 C0 FF 3F", "DT 1.5 is the 80-bit float (" + Hex(model) + ")");
  length = Assemble("DD 1.0e39", 0, &model, 0, 0, message);
  Expect(length < 0 && std::strcmp(message, "FPU error during conversion detected") == 0,
         std::string("DD 1.0e39 overflows (") + message + ")");
  return gFailures ? 1 : 0;
}
