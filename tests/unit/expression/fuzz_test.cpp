// Any text gives a result or a message, never a crash or a read outside the text: random lines built from the
// pieces of the command language, under the sanitizers.
#include <cstring>
#include <random>
#include <string>

#include "karveth/assemble.h"
#include "karveth/expression.h"
#include "tests/unit/check.h"

TEST_CASE("command language: random lines assemble or evaluate, or say why not") {
  static const char* const kPieces[] = {
      "MOV", "ADD", "JMP", "PFADD", "REP", "LOCK", "DB", "DT", "EAX", "AL", "AX", "ST", "ST(", "MM1", "XMM7",
      "CR0", "DR7", "ES", "FS", "RA", "RB", "R32", "[", "]", "][", "(", ")", ",", ":", "+", "-", "*", "/", "%",
      "..", ".", "<&", ">", "<<", "==", "!", "~", "IN", "BYTE", "DWORD PTR", "TBYTE", "SHORT", "FAR", "NEAR",
      "CONST", "LOCAL.", "ARG.1", "SIGNED", "STRING", "UNICODE", "WINTEXT", "MSG", "EIP", "0", "1", "7F",
      "80000000", "FFFFFFFF", "10.", "-1.", "1.5", "1.e", "1e99999", "0x", "'", "'a'", "\"", "\"ab\\", "\\",
      ";", " ", "\t", "C", "nosuch", "TEST.", "@", "_x", "%A", "?"};
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 12);
  for (int round = 0; round < 20000; round++) {
    std::string line;
    for (int n = count(random); n > 0; n--) {
      line += kPieces[piece(random)];
      if (random() & 1) line += ' ';
    }
    CAPTURE(line);
    Sequencemodel model{};
    char message[TEXTLEN];
    const int length = Assemble(line.c_str(), 0x401000, &model.model, static_cast<int>(random() & 0x80000003),
                                static_cast<int>(random() & 3), message);
    CHECK(length <= ASM_CODESIZE);
    CHECK(length >= -static_cast<int>(line.size()));
    CHECK(model.model.length == (length > 0 ? length : 0));
    CHECK(std::strlen(message) < TEXTLEN);
    if (length < 0) CHECK(message[0] != '\0');
    Exprresult result{};
    const int consumed = Evaluateexpression(&result, line.c_str(), 0, 0, nullptr, 0, 0, 0, static_cast<int>(random() & 1));
    CHECK(consumed >= 0);
    CHECK(consumed <= static_cast<int>(line.size()));
    CHECK(std::strlen(result.text) < TEXTLEN);
  }
}
