// The scans behind the reference searches, over a small block of code and analysed data.
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/names/nametable.h"
#include "analysis/references/collect.h"
#include "analysis/references/refkeys.h"
#include "base/scope.h"
#include "framework/dialogs/sequence.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

// Entries compare field by field in the checks below.
bool operator==(const Reference& a, const Reference& b) {
  return a.address == b.address && a.size == b.size && a.type == b.type && a.destination == b.destination;
}

namespace {

constexpr uint32_t kBase = 0x00401000;
// The sort criteria of the intermodular calls' address and destination columns.
constexpr int kByaddress = 0, kBydestination = 2;

struct Table {
  Sorteddata t{};
  Table() { REQUIRE(Createsorteddata(&t, "found", sizeof(Reference), 16, nullptr, nullptr) == 0); }
  ~Table() { Destroysorteddata(&t); }
  std::vector<Reference> Entries() const {
    const auto* items = static_cast<const Reference*>(t.items);
    return {items, items + t.count};
  }
};

// NOP / CMP EAX,0 / MOV EAX,00402000 / CALL 00401000 / MOV EAX,[00402004] / 20 NOPs
std::vector<uint8_t> Code() {
  std::vector<uint8_t> code = {0x90, 0x83, 0xF8, 0x00, 0xB8, 0x00, 0x20, 0x40, 0x00, 0xE8, 0xF2, 0xFF, 0xFF, 0xFF,
                               0xA1, 0x04, 0x20, 0x40, 0x00};
  code.resize(0x28, 0x90);
  return code;
}

}  // namespace

TEST_CASE("references are the commands with a constant in the range, or with a zero constant for range start 0") {
  const std::vector<uint8_t> code = Code();
  const Scanblock block{code.data(), nullptr, kBase, static_cast<uint32_t>(code.size())};
  struct Case {
    uint32_t start, end;
    std::vector<uint32_t> found;
  };
  const Case cases[] = {
      {0x402000, 0x402001, {kBase + 4}},
      {0x402000, 0x402008, {kBase + 4, kBase + 14}},
      {0x401000, 0x401001, {kBase + 9}},
      {0, 0, {kBase + 1}},
      {0x402005, 0, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.start);
    Table table;
    Scanreferences(block, c.start, c.end, false, &table.t, kBase + 4);
    std::vector<uint32_t> found;
    for (const Reference& entry : table.Entries()) found.push_back(entry.address);
    CHECK(found == c.found);
  }
  Table table;
  Scanreferences(block, 0x402000, 0x402001, false, &table.t, kBase + 4);
  CHECK(table.Entries()[0].type == (REFTYPE_FOUND | REFTYPE_ORIGIN));
}

TEST_CASE("a reference to an import cell through a JMP stub lists the stub and the calls to it") {
  // CALL stub / NOP x3 / stub: JMP [00402000]
  std::vector<uint8_t> code = {0xE8, 0x03, 0x00, 0x00, 0x00, 0x90, 0x90, 0x90, 0xFF, 0x25, 0x00, 0x20, 0x40, 0x00};
  code.resize(0x20, 0x90);
  std::vector<uint8_t> decode(code.size(), ANA_CODECONT);
  for (uint32_t start : {0u, 5u, 6u, 7u, 8u}) decode[start] = ANA_COMMAND;
  for (uint32_t i = 14; i < code.size(); i++) decode[i] = ANA_COMMAND;
  const Scanblock block{code.data(), decode.data(), kBase, static_cast<uint32_t>(code.size())};
  Table table;
  Scanreferences(block, 0x402000, 0x402001, true, &table.t, 0);
  const std::vector<Reference> expected = {{kBase, 1, REFTYPE_FOUND, 0}, {kBase + 8, 1, REFTYPE_FOUND, 0}};
  CHECK(table.Entries() == expected);
  Table plain;
  Scanreferences(block, 0x402000, 0x402001, false, &plain.t, 0);
  CHECK(plain.t.count == 1);
}

TEST_CASE("text strings are listed once for each analysed piece and for each command that refers to text") {
  std::vector<uint8_t> bytes(0x20, 0x90);
  std::memcpy(bytes.data() + 4, "abc\0", 4);
  std::vector<uint8_t> decode(bytes.size(), ANA_COMMAND);
  decode[4] = ANA_ASCII;
  decode[5] = decode[6] = decode[7] = ANA_DATACONT;
  const Scanblock block{bytes.data(), decode.data(), kBase, static_cast<uint32_t>(bytes.size())};
  Fakereset();
  Fakememory(kBase, Byteview(bytes));
  Table table;
  Scanstrings(block, &table.t, 0);
  const std::vector<Reference> expected = {{kBase + 4, 1, REFTYPE_FOUND, 0}};
  CHECK(table.Entries() == expected);
}

TEST_CASE("all commands and all sequences are listed, a sequence with its length") {
  // PUSH EAX / POP EAX / NOP / PUSH ECX / NOP / POP ECX
  std::vector<uint8_t> code = {0x50, 0x58, 0x90, 0x51, 0x90, 0x59};
  code.resize(0x10, 0xCC);
  Fakereset();
  Fakememory(kBase, Byteview(code));
  Dumpdescriptor dump{};
  dump.base = kBase;
  dump.size = static_cast<uint32_t>(code.size());
  Sequencemodel sequence[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES]{};
  REQUIRE(Parsesequence("PUSH RA\nANY 1\nPOP RA", sequence, SEQUENCE_SEARCH).message.empty());
  Table sequences;
  const Scanblock block{code.data(), nullptr, kBase, static_cast<uint32_t>(code.size())};
  Scansequences(dump, block, sequence, &sequences.t, 0);
  const std::vector<Reference> expected = {{kBase, 2, REFTYPE_FOUND, 0}, {kBase + 3, 3, REFTYPE_FOUND, 0}};
  CHECK(sequences.Entries() == expected);
  Sequencemodel nop[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES]{};
  REQUIRE(Parsesequence("NOP", nop, SEQUENCE_SEARCH).message.empty());
  Asmmodel models[ASM_FINDMODELS]{};
  for (int i = 0; i < ASM_FINDMODELS; i++) models[i] = nop[0][i].model;
  Table commands;
  Scancommands(dump, block, models, &commands.t, kBase + 2);
  const std::vector<Reference> nops = {{kBase + 2, 1, REFTYPE_FOUND | REFTYPE_ORIGIN, 0},
                                       {kBase + 4, 1, REFTYPE_FOUND, 0}};
  CHECK(commands.Entries() == nops);
}

TEST_CASE("called functions are keyed by name past their decoration, and text is looked for at the first positions") {
  for (const auto& [symbol, key] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"<&USER32.MessageBoxA>", "USER32.MessageBoxA>"},
           {"&_printf", "printf"},
           {"??_Gfoo", "Gfoo"},
           {".@__imp", "imp"},
           {"plain", "plain"}}) {
    CAPTURE(symbol);
    CHECK(Functionkey(symbol) == key);
  }
  CHECK(Containstext("Hello, world", "WORLD", 0, true));
  CHECK(!Containstext("Hello, world", "WORLD", 0, false));
  CHECK(Containstext("0123456789ABCDEFtext", "Ftext", 16, false));
  CHECK(!Containstext("0123456789ABCDEFtext", "text", 16, false));  // starts past the 16th character
  CHECK(!Containstext("abc", "", 0, false));
}

TEST_CASE("intermodular calls sorted by destination follow the function names, equal names by address") {
  Fakereset();
  Destroynametable();
  REQUIRE(Createnametable() == 0);
  Insertname(0x10001000, NAMETYPE_LABEL, "_zeta");
  Insertname(0x10002000, NAMETYPE_LABEL, "Alpha");
  Insertname(0x10003000, NAMETYPE_LABEL, "?beta");
  Insertname(0x10004000, NAMETYPE_LABEL, "alpha");
  const Scopedvalue calls(gReferencemode, REFMODE_CALLS);
  Sorteddata table{};
  REQUIRE(Createsorteddata(&table, "calls", sizeof(Reference), 4, Comparereferences, nullptr) == 0);
  const std::pair<uint32_t, uint32_t> sites[] = {{kBase + 0x00, 0x10001000}, {kBase + 0x10, 0x10004000},
                                                 {kBase + 0x20, 0x10003000}, {kBase + 0x30, 0x10002000},
                                                 {kBase + 0x40, 0x10001000}, {kBase + 0x50, 0x10003000}};
  for (const auto& [address, destination] : sites) {
    const Reference entry{address, 1, REFTYPE_FOUND, destination};
    REQUIRE(Addsorteddata(&table, &entry));
  }
  const auto order = [&table](int criterion) {
    Sortsorteddata(&table, criterion);
    std::vector<uint32_t> rows;
    for (int row = 0; row < table.count; row++)
      rows.push_back(static_cast<const Reference*>(Getsortedbyselection(&table, row))->address - kBase);
    return rows;
  };
  CHECK(order(kBydestination) == std::vector<uint32_t>{0x10, 0x30, 0x20, 0x50, 0x00, 0x40});
  CHECK(order(kByaddress) == std::vector<uint32_t>{0x00, 0x10, 0x20, 0x30, 0x40, 0x50});
  // A renamed destination is sorted by its new name.
  Insertname(0x10001000, NAMETYPE_LABEL, "aardvark");
  CHECK(order(kBydestination) == std::vector<uint32_t>{0x00, 0x40, 0x10, 0x30, 0x20, 0x50});
  Destroysorteddata(&table);
  Destroynametable();
}
