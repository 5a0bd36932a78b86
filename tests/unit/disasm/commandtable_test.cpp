// The command table and its indexes, which the disassembler and the assembler share.
#include <algorithm>
#include <string>
#include <vector>

#include "codec/commands/commandindex.h"
#include "codec/commands/commandtable.h"
#include "tests/unit/check.h"

TEST_CASE("commands: the table ends after its rows and its indexes miss none") {
  CHECK(gCommandtable[kCommandrows].mask == 0);
  for (int row = 0; row < kCommandrows; row++) {
    const Opcodeentry& entry = gCommandtable[row];
    const std::string name = entry.name;
    CAPTURE(name);
    CHECK(entry.mask != 0);
    // Only the 3DNow! rows keep a code byte outside the mask: their suffix, which follows the operands.
    const bool suffixed = (entry.type & CMDCLASS_MASK) == CMDCLASS_3DNOW;
    CHECK(((entry.code & ~entry.mask) == 0) != suffixed);
    // The row's own code is a match word that it matches; the index must offer it there, and only rows that are
    // earlier in the table may come before it.
    const auto candidates = Candidaterows(entry.code);
    CHECK(std::find(candidates.begin(), candidates.end(), row) != candidates.end());
    CHECK(std::is_sorted(candidates.begin(), candidates.end()));
  }
}

TEST_CASE("commands: rows are found by every spelling of their mnemonic, in table order") {
  const auto rows = [](std::string_view mnemonic) {
    std::vector<std::string> names;
    for (const uint16_t row : Rowsspelled(mnemonic)) names.push_back(gCommandtable[row].name);
    return names;
  };
  CHECK(rows("jz") == rows("JE"));
  CHECK(rows("je").size() == 2);
  CHECK(rows("PUSHAD") == std::vector<std::string>{"&PUSHA*"});
  CHECK(rows("pushaw") == std::vector<std::string>{"&PUSHA*"});
  CHECK(rows("CWDE") == std::vector<std::string>{"&CBW:CWDE"});
  CHECK(rows("LOOPDNE") == std::vector<std::string>{"$LOOP*NE"});
  CHECK(rows("REP:").empty());
  CHECK(rows("MOV").size() == 12);
  const auto movs = Rowsspelled("MOV");
  CHECK(std::is_sorted(movs.begin(), movs.end()));
  CHECK(rows("NOSUCH").empty());
}

TEST_CASE("commands: bit tests that change their operand forget its register in the analyser") {
  int changing = 0;
  for (int row = 0; row < kCommandrows; row++) {
    const std::string_view name = gCommandtable[row].name;
    if (name == "BTS" || name == "BTR" || name == "BTC") {
      CHECK(gCommandtable[row].emulate == EMU_DEST);
      changing++;
    }
  }
  CHECK(changing == 6);
}
