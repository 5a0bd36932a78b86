#include <string>

#include "framework/dialogs/sequence.h"
#include "tests/unit/check.h"

namespace {

Sequencemodel gModels[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];

}  // namespace

TEST_CASE("dialogs: a sequence of commands becomes search models, with ANY slots between commands") {
  Sequenceerror error = Parsesequence("PUSH EBP\r\n\r\nany\r\nMOV EBP,ESP\r\n", gModels, SEQUENCE_SEARCH);
  CHECK(error.message == "");
  CHECK(gModels[0][0].model.length == 1);
  CHECK(gModels[0][0].model.code[0] == 0x55);
  CHECK(gModels[1][0].model.length == 0);
  CHECK(gModels[1][0].anycount == 1);
  CHECK(gModels[1][0].textposition == 12);
  CHECK(gModels[2][0].model.length == 2);
  CHECK(gModels[2][0].textposition == 17);
  CHECK(gModels[2][1].model.length != 0);  // MOV has a second encoding
  CHECK(gModels[3][0].model.length == 0);
  CHECK(gModels[3][0].anycount == 0);  // the end

  error = Parsesequence("MOV RA,RB", gModels, SEQUENCE_SEARCH);
  CHECK(error.message == "");
  CHECK(gModels[0][0].registera[1] != 0);
}

TEST_CASE("dialogs: sequences that are refused") {
  const struct {
    const char* text;
    Sequencekind kind;
    const char* message;
    int line;
  } cases[] = {
      {"ANY 2", SEQUENCE_SEARCH, "'ANY' can't be the first command in sequence", 0},
      {"NOP\nANY 9\nNOP", SEQUENCE_SEARCH, "ANY count is limited to 1..8", 4},
      {"NOP\nANY 2 x\nNOP", SEQUENCE_SEARCH, "Syntax error", 4},
      {"NOP\nANY", SEQUENCE_SEARCH, "'ANY' can't be the last command in sequence", 4},
      {"", SEQUENCE_SEARCH, "Empty sequence", 0},
      {"\r\n", SEQUENCE_TRACE, "No commands", 0},
      {"NOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP", SEQUENCE_SEARCH, "Sequence is limited to 8 commands", 32},
      {"NOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP\nNOP", SEQUENCE_TRACE, "You can search for at most 8 commands", 32},
  };
  for (const auto& c : cases) {
    CAPTURE(c.text);
    const Sequenceerror error = Parsesequence(c.text, gModels, c.kind);
    CHECK(error.message == c.message);
    CHECK(error.line == c.line);
  }
  const std::string longline(300, 'A');
  CHECK(Parsesequence(longline, gModels, SEQUENCE_SEARCH).message == "Command is too long");

  // In the run trace ANY is no keyword; a wrong command reports the assembler's message and where it stopped.
  const Sequenceerror error = Parsesequence("NOP\nFOO EAX", gModels, SEQUENCE_TRACE);
  CHECK(error.message != "");
  CHECK(error.line == 4);
}
