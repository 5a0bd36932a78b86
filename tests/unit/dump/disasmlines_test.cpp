// Disassembly lines: the glyphs of the hex column, the marks of changed bytes, the comment column in its modes.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/file.h"
#include "engine/settings/options.h"
#include "engine/runtrace/record.h"
#include "karveth/analysis.h"
#include "karveth/runtrace.h"
#include "tests/fake/debugtables.h"
#include "tests/unit/dump/dumpfixture.h"
#include "tests/unit/scratchfolder.h"

namespace {

constexpr uint32_t kCode = 0x00401000;

// Position of the glyphs in column 1 with an analysis map: procedure, item mark, direction, path.
constexpr size_t kDirection = 2;
constexpr size_t kPath = 3;

struct Codefixture {
  std::vector<uint8_t> map;
  std::vector<Jumpreference> references;

  // Lays the code down in a module whose analysis marks every command start, a jump destination at `destination`.
  Codefixture(const std::vector<uint8_t>& code, const std::vector<uint32_t>& starts, uint32_t destination,
              std::vector<Jumpreference> jumps = {})
      : map(code.size(), ANA_CODECONT), references(std::move(jumps)) {
    Fakereset();
    Fakememory(kCode, code);
    for (const uint32_t start : starts) map[start] = uint8_t{ANA_COMMAND} | ANA_CONFIRMED;
    if (destination != 0) map[destination] = uint8_t{ANA_JUMPDEST} | ANA_CONFIRMED;
    Module module = Modulerecord(kCode - 0x1000, 0x10000, "test");
    module.codebase = kCode;
    module.codesize = static_cast<uint32_t>(code.size());
    module.analysismap = map.data();
    module.jumpreferences = references.empty() ? nullptr : references.data();
    module.jumpreferencecount = static_cast<int32_t>(references.size());
    Fakemodule(module);
    Registers registers{};
    registers.eflags = 0x202;  // ZF clear: JZ is not taken
    Fakethread(1, registers)->registersvalid = 1;
  }
};

std::string Pathcolumn(const std::vector<std::vector<Cell>>& lines, size_t position) {
  std::string glyphs;
  for (const auto& line : lines) glyphs += line[1].text.size() > position ? line[1].text[position] : '-';
  return glyphs;
}

}  // namespace

TEST_CASE("the jumps to a selected destination are drawn from the topmost to the lowest source") {
  // +0 JMP +5, +2 JZ +5, +4 NOP, +5 NOP (the destination), +6 JMP +5, +8 RET
  const std::vector<uint8_t> code = {0xEB, 0x03, 0x74, 0x01, 0x90, 0x90, 0xEB, 0xFD, 0xC3};
  Codefixture fixture(code, {0, 2, 4, 6, 8}, 5, {{JREF_JUMP, 0, 5}, {JREF_CONDITIONAL, 2, 5}, {JREF_JUMP, 6, 5}});
  gShowjumppath = gShowjumpfrompath = 1;
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.selstart = kCode + 5;
  dump.d.selend = kCode + 6;
  const auto lines = dump.paint(6);
  CHECK(Pathcolumn(lines, kPath) == "dhizuN");
  CHECK(Pathcolumn(lines, kDirection) == "DDNNUN");
  CHECK(lines[3][1].text[1] == '>');  // the destination's item mark
  CHECK(lines[0][1].mask[kPath] == CHARATTR_GLYPH);
  gShowjumppath = gShowjumpfrompath = 0;
}

TEST_CASE("a selected jump draws its path, a conditional one that is not taken only with its option") {
  // +0 JZ +6 (not taken: ZF clear), +2 NOP, +3 NOP, +4 JMP +0 (back), +6 RET
  const std::vector<uint8_t> code = {0x74, 0x04, 0x90, 0x90, 0xEB, 0xFA, 0xC3};
  Codefixture fixture(code, {0, 2, 3, 4, 6}, 0);
  gShowjumppath = 1;
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.selstart = kCode + 4;
  dump.d.selend = kCode + 6;
  CHECK(Pathcolumn(dump.paint(5), kPath) == "riiuN");
  dump.d.selstart = kCode;
  dump.d.selend = kCode + 2;
  CHECK(Pathcolumn(dump.paint(5), kPath) == "NNNNN");
  gShowpathnottaken = 1;
  CHECK(Pathcolumn(dump.paint(5), kPath) == "ejjjg");
  gShowpathnottaken = 0;
  gShowjumppath = 0;
}

TEST_CASE("far jumps, parity jumps and jumps out of the block point nowhere in particular") {
  // +0 JMP FAR, +7 JPE +0, +9 JMP to itself, +B JMP out of the block
  const std::vector<uint8_t> code = {0xEA, 0, 0, 0, 0, 0x1B, 0, 0x7A, 0xF7, 0xEB, 0xFE, 0xE9, 0, 0x10, 0, 0};
  Codefixture fixture(code, {0, 7, 9, 11}, 0);
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  CHECK(Pathcolumn(dump.paint(4), kDirection) == "NN<<");
}

TEST_CASE("changed bytes are marked pair by pair in the hex column and as a whole in the command") {
  const std::vector<uint8_t> code = {0xB8, 0x78, 0x56, 0x34, 0x12, 0xC3};
  Codefixture fixture(code, {0, 5}, 0);
  std::vector<uint8_t> backup = code;
  backup[2] = 0x00;  // the second byte of the constant differs
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.backup = backup.data();
  const auto lines = dump.paint(2);
  const Cell& hex = lines[0][1];
  const size_t first = hex.text.find("B8");
  REQUIRE(first != std::string::npos);
  std::string marked;
  for (size_t i = first; i < hex.text.size(); ++i) marked += hex.mask[i] & CHARATTR_HILITE ? 'x' : '.';
  CHECK(marked.substr(0, 2) == "..");
  CHECK(marked.find("xx") != std::string::npos);
  CHECK(std::count(marked.begin(), marked.end(), 'x') == 2);
  for (const uint8_t attribute : lines[0][2].mask) CHECK(attribute == CHARATTR_HILITE);
  for (const uint8_t attribute : lines[1][2].mask) CHECK(attribute == 0);
  dump.d.backup = nullptr;
}

TEST_CASE("a file dump's disassembly has no comments and no analysis glyphs") {
  std::vector<uint8_t> file = {0xE8, 0, 0, 0, 0, 0xC3};
  Testdump dump(0, static_cast<uint32_t>(file.size()), DUMP_DISASM);
  dump.d.filecopy = file.data();
  const auto lines = dump.paint(2);
  CHECK(lines[0][3].text.empty());
  CHECK(lines[0][1].text.find("E8") == 1);  // only the direction glyph before the bytes
  CHECK(lines[0][1].mask[0] == CHARATTR_GLYPH);
  dump.d.filecopy = nullptr;
}

TEST_CASE("in the source comment mode the command that starts a line shows that line's text, and only it") {
  const std::vector<uint8_t> code = {0x40, 0x40, 0xC3};  // INC EAX, INC EAX, RET: line 2 covers both INCs
  Codefixture fixture(code, {0, 1, 2}, 0);
  REQUIRE(Createdebugtables());
  Scratchfolder folder;
  const std::string path = folder / "count.c";
  const std::string contents = "int count;\n  count += 2;\n}\n";
  REQUIRE(Writewholefile(path.c_str(), {reinterpret_cast<const uint8_t*>(contents.data()), contents.size()}));
  constexpr uint32_t kKey = kCode - 0x1000 + 1;
  REQUIRE(Insertname(kKey, NAMETYPE_DEBUGSTRING, path.c_str()) == 0);
  const Sourceline record{kCode, 2, kKey, 1};
  REQUIRE(Addsorteddata(&gLinetable, &record));

  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.commentmode = DUMPCOMMENT_SOURCE;
  auto lines = dump.paint(3);
  CHECK(lines[0][3].text.find("count += 2;") != std::string::npos);
  CHECK(lines[1][3].text.empty());           // inside the line's code
  CHECK(lines[2][3].text.empty());           // no line record
  dump.d.commentmode = DUMPCOMMENT_PROFILE;  // without a run trace nothing is counted
  lines = dump.paint(1);
  CHECK(lines[0][3].text.empty());
  Destroydebugtables(nullptr);
}

TEST_CASE("in the profile comment mode each command shows how often the run trace executed it") {
  const std::vector<uint8_t> code = {0x40, 0x40, 0xC3};  // INC EAX, INC EAX, RET
  Codefixture fixture(code, {0, 1, 2}, 0);
  const int sizeindex = gRuntracebuffersizeindex;
  gRuntracebuffersizeindex = 0;
  Registers registers{};
  registers.threadid = 1;
  registers.eip = kCode;
  REQUIRE(Startruntrace(&registers) == 0);
  for (const uint32_t eip : {kCode + 1, kCode, kCode + 1, kCode + 2}) {
    registers.eip = eip;
    registers.general[0]++;
    REQUIRE(Addtoruntrace(&registers, 0) == 0);
  }
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.commentmode = DUMPCOMMENT_PROFILE;
  auto lines = dump.paint(3);
  CHECK(lines[0][3].text == " 2.");
  CHECK(lines[1][3].text == " 2.");
  CHECK(lines[2][3].text.empty());  // the newest step has not run yet

  Deleteruntrace();
  gRuntracebuffersizeindex = sizeindex;
}

TEST_CASE("in the profile comment mode a step inside a command marks the command") {
  const std::vector<uint8_t> code = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};  // MOV EAX,1, RET
  Codefixture fixture(code, {0, 5}, 0);
  const int sizeindex = gRuntracebuffersizeindex;
  gRuntracebuffersizeindex = 0;
  Registers registers{};
  registers.threadid = 1;
  registers.eip = kCode + 2;  // into the MOV's constant
  REQUIRE(Startruntrace(&registers) == 0);
  registers.eip = kCode + 5;
  REQUIRE(Addtoruntrace(&registers, 0) == 0);
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  dump.d.commentmode = DUMPCOMMENT_PROFILE;
  const auto lines = dump.paint(2);
  CHECK(lines[0][3].text.find("ATTENTION, trace hits in the middle") != std::string::npos);
  CHECK((lines[0][3].flags & DRAWFLAG_HILITE) != 0);
  dump.d.commentmode = DUMPCOMMENT_COMMENTS;  // the profile counts only in its own mode
  CHECK(dump.paint(1)[0][3].text.find("ATTENTION") == std::string::npos);
  Deleteruntrace();
  gRuntracebuffersizeindex = sizeindex;
}

TEST_CASE("a call inside another call's arguments is named on its line, inside the outer bracket") {
  // PUSH 0; CALL inner; PUSH EAX; CALL outer: the inner call's sequence lies inside the outer one's.
  const std::vector<uint8_t> code = {0x6A, 0x00, 0xE8, 0x00, 0x00, 0x00, 0x00, 0x50, 0xE8, 0x00, 0x00, 0x00, 0x00};
  Codefixture fixture(code, {0, 2, 7, 8}, 0);
  Destroynametable();
  REQUIRE(Createnametable() == 0);
  const std::pair<uint32_t, const char*> comments[] = {
      {0, "I/Handle"}, {2, "I\\Inner"}, {7, "BValue"}, {8, "EOuter"}};
  for (const auto& [offset, text] : comments) REQUIRE(Insertname(kCode + offset, NAMETYPE_ARGCOMMENT, text) == 0);
  Testdump dump(kCode, static_cast<uint32_t>(code.size()), DUMP_DISASM);
  dump.d.threadid = 1;
  const auto lines = dump.paint(4);
  CHECK(lines[1][3].text.find("Inner") != std::string::npos);
  CHECK(lines[3][3].text.find("Outer") != std::string::npos);
  Destroynametable();
}
