// The assembler and the expression evaluator as the 32-bit program runs them: languagecheck checks x87 floats at
// full precision, the 80-bit layout in MinGW's long double, and lines whose encoding the user sees.
#include "driver/program.h"
#include "scenario.h"

TEST_CASE("The command language evaluates and assembles as the 32-bit program runs it") {
  const scenario::Output output = scenario::Runconsole("languagecheck.exe");
  INFO(output.text);
  CHECK(output.code == 0);
}
