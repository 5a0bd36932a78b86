// The analyser over the fixture program and over bytes made to mislead it.
#include "karveth/analyser.h"

#include <fstream>
#include <random>
#include <string>

#include "analysis/callpairs/callpairs.h"
#include "analysis/names/nametable.h"
#include "analysis/records/jumpreferences.h"
#include "base/scope.h"
#include "codec/disasm/options.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/analyserhost.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/peimage.h"
#include "tests/fake/ui.h"
#include "tests/unit/analyser/fixture.h"
#include "tests/unit/check.h"
#include "tests/unit/randombytes.h"
#include "tests/unit/scratchfolder.h"

namespace {

// The default result of -1 is also what a failed analysis returns, so an object that was never
// analysed can't pass for a success.
struct Analysed {
  Module* module = nullptr;
  int result = -1;
  // The map holds one byte per code byte, indexed from the start of the code: 0x401056 with
  // codebase 0x401000 reads entry 0x56. The address must lie inside the code section and the map
  // must exist, as nothing is checked here.
  uint8_t at(uint32_t address) const { return module->analysismap[address - module->codebase]; }
  // Map bytes also carry flags such as ANA_CONFIRMED and the procedure bits, which are masked off
  // here. Tests that care about those flags use at().
  uint8_t type(uint32_t address) const { return at(address) & ANA_TYPEMASK; }
};

void Endsession() {
  Fakereset();
  Destroynametable();
  Destroyanalysistables();
}

// Leaves nothing behind for the next test.
struct Sessionguard {
  // Being a destructor, this runs on every way out of the test's scope, early ones included. Tests
  // therefore declare the guard before they build any session.
  ~Sessionguard() { Endsession(); }
};

// Puts the fakes, names and analysis tables back to a known start, so a test may call it once per
// round of a loop. It also replaces gFakeanalyserhost and empties the log, so host answers, names
// and hints must be set after it, and question counts start again from zero.
void Freshsession() {
  Fakereset();
  Resetfakeui();
  gFakeanalyserhost = Fakeanalyserhost{};
  Destroynametable();
  REQUIRE(Createnametable() == 0);
  REQUIRE(Freshanalysistables());
}

// Lays the bytes out as the one section of an image based at 0x400000, so offset k in `code` is at
// address 0x401000 + k. `entry` is relative to the image base, hence 0x1000 for the first byte.
Module* Layimage(std::vector<uint8_t> code, bool relocated, uint32_t entry = 0x1000,
                 const char* path = "C:\\test\\fixture.exe") {
  Peimagespec spec;
  spec.sections.push_back({".text", 0x1000, 0x60000020, std::move(code)});
  spec.entry = entry;
  // The relocation offsets are those of the fixture, whatever code was passed. With other bytes,
  // as in the random rounds, they point at places that have nothing to do with real operands.
  if (relocated)
    for (const uint32_t offset : kFixturerelocations) spec.relocations.push_back(0x1000 + offset);
  return Fakeimage(Buildpeimage(spec), 0x400000, path, true);
}

Analysed Analysefixture(bool relocated) {
  Freshsession();
  Analysed analysed;
  analysed.module = Layimage({std::begin(kFixturebytes), std::end(kFixturebytes)}, relocated);
  REQUIRE(analysed.module != nullptr);
  // The result is handed back unchecked, so each test decides for itself what to require of it.
  analysed.result = Analysecode(analysed.module);
  return analysed;
}

// Code that ends in a table jump, as a module: `code`, then `cases` cases of MOV EAX,n; RET from n = 1, the default
// XOR EAX,EAX; RET, and at offset `table` (00401040 by default) the table of the first `entries` cases.
Module* Switchmodule(std::vector<uint8_t> code, uint8_t cases, uint8_t entries, uint32_t table = 0x40) {
  // Taken before the cases are appended, so it is the address of the first case. With 21 bytes of
  // code that is 0x401015, and the following cases are 6 bytes apart: 0x40101B, 0x401021 and so
  // on.
  const uint32_t first = kFixturecode + static_cast<uint32_t>(code.size());
  for (uint8_t value = 1; value <= cases; ++value) code.insert(code.end(), {0xB8, value, 0, 0, 0, 0xC3});
  code.insert(code.end(), {0x33, 0xC0, 0xC3});
  // Code, cases and default together must fit below `table`, since resize would otherwise cut them
  // off. Four cases after 21 bytes end at 21 + 24 + 3 = 48, or 0x30, which leaves 16 filler bytes
  // before a table at 0x40.
  code.resize(table, 0xCC);
  // Each entry is a little-endian address: entry 2 after 21 bytes of code is 0x401021, stored as
  // 21 10 40 00. When `entries` is less than `cases`, the last cases are missing from the table
  // and need a jump of their own.
  for (uint32_t entry = 0; entry < entries; ++entry)
    for (int k = 0; k < 4; ++k) code.push_back(static_cast<uint8_t>((first + 6 * entry) >> (8 * k)));
  // Only short images are padded. A table placed near the end of a larger section stays its last
  // bytes, which the test of the section's end depends on.
  if (code.size() < 0x80) code.resize(0x80, 0xCC);
  return Layimage(code, false);
}

// An empty string means that the analyser left no comment at the address, so tests can compare for
// absence as well as for text.
std::string Comment(uint32_t address) {
  char text[TEXTLEN];
  return Findname(address, NAMETYPE_ANALYSERCOMMENT, text) > 0 ? text : "";
}

// Addresses in the fixture, from its listing.
constexpr uint32_t kPushhandler = kFixturecode + 0x03;
constexpr uint32_t kClassify = kFixturecode + 0x4D;
constexpr uint32_t kTablejump = kFixturecode + 0x56;
// The four 4-byte entries here run up to 0x88, where the message starts, so a table read one entry
// too long would swallow the text.
constexpr uint32_t kCases = kFixturecode + 0x78;
constexpr uint32_t kMessage = kFixturecode + 0x88;
constexpr uint32_t kFactorial = kFixturecode + 0xA0;
constexpr uint32_t kChoices = kFixturecode + 0xE4;
constexpr uint32_t kHandler = kFixturecode + 0xE8;

}  // namespace

TEST_CASE("the fixture's code, tables, text and handler are told apart, with and without relocations") {
  Sessionguard guard;
  // The expectations are the same for both rounds: relocations may help the analyser but must not
  // change what it finds in the fixture.
  for (const bool relocated : {false, true}) {
    CAPTURE(relocated);
    const Analysed analysed = Analysefixture(relocated);
    REQUIRE(analysed.result == 0);
    CHECK(analysed.type(kFixturecode) == ANA_CALLDEST);
    CHECK((analysed.at(kFixturecode) & ANA_CONFIRMED) != 0);
    CHECK(analysed.type(kClassify) == ANA_CALLDEST);
    CHECK(analysed.type(kFactorial) == ANA_CALLDEST);
    CHECK(analysed.type(kHandler) == ANA_CALLDEST);
    for (uint32_t entry = 0; entry < 4; ++entry) {
      CHECK(analysed.type(kCases + 4 * entry) == ANA_DWORD);
      // Only the first byte of an item carries its type. The bytes after it are continuations, so
      // an entry that started one byte off would fail here.
      CHECK(analysed.type(kCases + 4 * entry + 1) == ANA_DATACONT);
    }
    CHECK(analysed.type(kMessage) == ANA_ASCII);
    CHECK(analysed.type(kMessage + 16) == ANA_ASCII);  // pieces of at most 16 bytes
    // The last byte of the first 16-byte piece still continues that piece, while the byte after it
    // starts a new one.
    CHECK(analysed.type(kMessage + 15) == ANA_DATACONT);
    CHECK(analysed.type(kChoices) == ANA_INDEXBYTE);
    // Addresses in comments are relative to the image base, not to the code section: the jump at
    // 0x401056 reads as 1056.
    CHECK(Comment(kCases) == "Switch table used at <+00001056>");
    CHECK(Comment(kChoices) == "Index table to switch <+000010DC>");
    CHECK(Comment(kPushhandler) == "SE handler installation");
    CHECK(Comment(kHandler) == "Structured exception handler");
    (void)kTablejump;

    // Every case is a jump destination reached through the table.
    const Module& module = *analysed.module;
    int switchreferences = 0;
    for (int k = 0; k < module.jumpreferencecount; ++k)
      switchreferences += module.jumpreferences[k].type == JREF_SWITCH;
    CHECK(switchreferences == 6);
    // Findjumpreference takes an offset from the start of the code, not an address, and a result
    // of zero or more is the index of a reference found.
    CHECK(Findjumpreference(analysed.module, kFactorial - module.codebase) >= 0);
  }
}

TEST_CASE("the fixture's procedures are bracketed and the framed ones described") {
  Sessionguard guard;
  const Analysed analysed = Analysefixture(false);
  REQUIRE(analysed.result == 0);
  CHECK((analysed.at(kFixturecode) & ANA_PROCMASK) == ANA_PROCSTART);
  CHECK((analysed.at(kClassify) & ANA_PROCMASK) == ANA_PROCSTART);
  CHECK((analysed.at(kFactorial) & ANA_PROCMASK) == ANA_PROCSTART);
  // Looks the procedure up by address in the shared table, which the analysis fills. A null result
  // means that no procedure was recorded there.
  const auto* factorial = static_cast<const Proceduredata*>(Findsorteddata(&gProcedures, kFactorial));
  REQUIRE(factorial != nullptr);
  CHECK(factorial->start == kFactorial);
  CHECK(factorial->framesetup == 1);
  CHECK(factorial->type == PROC_RETNUNKNOWN);
  bool summarised = false;
  for (const Fakelogline& line : gFakeui.log) summarised |= line.text.find("heuristical procedures") != std::string::npos;
  CHECK(summarised);
  // This must be the very first log line, which holds only because Freshsession emptied the log
  // before the analysis.
  CHECK(gFakeui.log.front().text == "Analysing FIXTURE");
}

TEST_CASE("code following records a call pair for every call, the recursive one included") {
  Sessionguard guard;
  const Analysed analysed = Analysefixture(false);
  REQUIRE(analysed.result == 0);
  std::vector<uint32_t> callers;
  // gCalleepairs is grouped by callee, so the scan starts at the first pair for factorial and
  // stops at the first pair with another callee. The count is tested first to keep the scan inside
  // the array.
  for (int k = Findcallsto(kFactorial); k < gCallpaircount && gCalleepairs[k].callee == kFactorial; ++k)
    callers.push_back(gCalleepairs[k].caller);
  // One call comes from the code at 0x22 and one from inside factorial itself, at 0xA0 + 0x0D. The
  // comparison also fixes their order, by ascending caller.
  CHECK(callers == std::vector<uint32_t>{kFixturecode + 0x22, kFactorial + 0x0D});
  // The same pairs looked up from the other side: gCallpairs is searched by the address of the
  // call instruction.
  const int first = Findcallsfrom(kFixturecode + 0x18);
  REQUIRE(first < gCallpaircount);
  CHECK(gCallpairs[first].caller == kFixturecode + 0x18);
  CHECK(gCallpairs[first].callee == kClassify);
  // Removes the pairs over the whole address range, so that none of this test's calls remain in
  // the shared lists.
  Deletecallpairs(0, 0xFFFFFFFF);
}

TEST_CASE("a finished map holds only whole items") {
  Sessionguard guard;
  const Analysed analysed = Analysefixture(true);
  const Module& module = *analysed.module;
  // Walks every code byte of the relocated fixture. None may stay undecided, and a continuation
  // must follow a byte that was itself decided.
  for (uint32_t k = 0; k < module.codesize; ++k) {
    const uint8_t type = module.analysismap[k] & ANA_TYPEMASK;
    if (k == 0) CHECK(type != ANA_DATACONT);
    CHECK(type != ANA_UNKNOWN);
    if (type == ANA_DATACONT || type == ANA_CODECONT) {
      const uint8_t before = module.analysismap[k - 1] & ANA_TYPEMASK;
      CHECK(before != ANA_UNKNOWN);
    }
  }
}

TEST_CASE("small, missing and refused code sections") {
  Sessionguard guard;
  Freshsession();
  CHECK(Analysecode(nullptr) == -1);
  Module* tiny = Layimage({0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3}, false);
  REQUIRE(tiny != nullptr);
  // The size is set by hand to probe the limit from both sides: 7 bytes are too few to analyse and
  // 8 are enough.
  tiny->codesize = 7;
  // Too little code counts as success, so a result of 0 alone doesn't promise a map. Callers have
  // to look at analysismap as well.
  CHECK(Analysecode(tiny) == 0);
  CHECK(tiny->analysismap == nullptr);
  tiny->codesize = 8;
  CHECK(Analysecode(tiny) == 0);
  CHECK(tiny->analysismap != nullptr);

  // Random bytes look compressed: the user is asked, and No leaves the module unanalysed.
  Freshsession();
  Module* packed = Layimage(Randombytes(0x4000, 7), false);
  REQUIRE(packed != nullptr);
  // Set after Freshsession, which would otherwise put the default answer back. The default is to
  // go on, as the packed code in a later test shows.
  gFakeanalyserhost.analysecompressed = false;
  CHECK(Analysecode(packed) == -1);
  CHECK(gFakeanalyserhost.questions == 1);
  CHECK(packed->analysismap == nullptr);

  // The share of typical opcode bytes is rounded to whole per mille: 74.6 is 75 and not asked about, 74.4 is.
  for (const auto& [typical, asked] : {std::pair{746, 0}, std::pair{744, 1}}) {
    CAPTURE(typical);
    Freshsession();
    std::vector<uint8_t> code(10000, 0x41);
    std::fill_n(code.begin(), typical, uint8_t{0x8B});
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    // The result doesn't matter here, only whether the user was asked.
    Analysecode(module);
    CHECK(gFakeanalyserhost.questions == asked);
  }
}

TEST_CASE("an interruption leaves the module unanalysed") {
  Sessionguard guard;
  Freshsession();
  // The section is long so that the analyser turns to its host often enough to meet the
  // interruption before it finishes.
  std::vector<uint8_t> code(0x30000, 0x90);
  code.back() = 0xC3;
  Module* module = Layimage(code, false);
  REQUIRE(module != nullptr);
  gFakeanalyserhost.interruptafter = 2;
  CHECK(Analysecode(module) == -1);
  // An interrupted analysis keeps no partial results: neither the map nor the jump references may
  // be left on the module.
  CHECK(module->analysismap == nullptr);
  CHECK(module->jumpreferences == nullptr);
  CHECK(gFakeui.log.back().text == "Analysis interrupted");
}

TEST_CASE("loops, random bytes and packed code end in a finished map") {
  Sessionguard guard;
  const std::vector<std::vector<uint8_t>> cases = {
      {0xEB, 0xFE, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90},                    // a jump to itself
      {0x74, 0xFE, 0x75, 0xFC, 0xEB, 0xFA, 0xC3, 0x00},                    // jumps among each other
      {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0xE8, 0xF6, 0xFF, 0xFF, 0xFF, 0xC3},  // calls into themselves
  };
  // Each of these branches leads back to offset 0: in the second case the jumps at 0, 2 and 4 have
  // displacements -2, -4 and -6 from their ends. Following must notice that the target was already
  // visited, or it would never finish.
  for (const auto& code : cases) {
    Freshsession();
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    CHECK(Analysecode(module) == 0);
    CHECK(module->analysismap != nullptr);
  }
  // Packed code, analysed all the same when the user says so.
  Freshsession();
  Module* compressed = Layimage(Randombytes(0x10000, 99), true);
  REQUIRE(compressed != nullptr);
  CHECK(Analysecode(compressed) == 0);
  CHECK(gFakeanalyserhost.questions == 1);
  // The fixed seed makes each round's bytes the same on every run, so a failing round can be
  // repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    Freshsession();
    // The sizes grow from 0x800 to 0x3400 bytes over the twelve rounds.
    std::vector<uint8_t> noise(0x800 + 0x400 * round);
    // Every third round, starting with the first, draws only values 0 to 15, which gives a very
    // different mix of opcodes from the full range.
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random() % (round % 3 == 0 ? 16 : 256));
    // Odd rounds get the fixture's relocations, and the entry may fall on any byte of the noise.
    // Taking the remainder by the size keeps it inside the section.
    Module* module = Layimage(noise, round % 2 == 1, 0x1000 + static_cast<uint32_t>(random() % noise.size()));
    REQUIRE(module != nullptr);
    CHECK(Analysecode(module) == 0);
    REQUIRE(module->analysismap != nullptr);
    // A strict comparison requires the references to be sorted and free of duplicates. Writing k +
    // 1 on the left also makes an empty list pass without touching it.
    for (int k = 0; k + 1 < module->jumpreferencecount; ++k)
      CHECK(Comparejumpreferences(&module->jumpreferences[k], &module->jumpreferences[k + 1]) < 0);
  }
}

TEST_CASE("a switch on a biased value names its cases by the values that reach them") {
  Sessionguard guard;
  Freshsession();
  // MOV EAX,[ESP+4]; CMP EAX,13; JA default; SUB EAX,10; JB default; JMP [EAX*4+table]; four cases; default;
  // the table.
  Module* module = Switchmodule({0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x0D, 0x77, 0x24, 0x83, 0xE8, 0x0A, 0x72, 0x1F,
                                 0xFF, 0x24, 0x85, 0x40, 0x10, 0x40, 0x00},
                                4, 4);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  // Case values are written in hexadecimal. The upper bound 13 comes from the compare and the
  // lower bound 10 from the subtraction, so table index 0 stands for selector 10, or A.
  CHECK(Comment(0x401004) == "Switch (cases A..D)");
  // The first case follows the 21 bytes of code, at 0x401015. The subtraction has to be added
  // back, as the plain table index would name it case 0.
  CHECK(Comment(0x401015) == "Case A of switch <+00001004>");
  CHECK(Comment(0x401027) == "Case D of switch <+00001004>");
  CHECK(Comment(0x40102D) == "Default case of switch <+00001004>");
  const auto* item = static_cast<const Switchdata*>(Findsorteddata(&gSwitches, 0x401004));
  REQUIRE(item != nullptr);
  CHECK(item->casecount == 4);
  CHECK(item->defaultcase == 0x40102D);
  CHECK(item->lowest == 0x401015);
  // The default block counts towards the switch's range: it lies at 0x40102D, after case D at
  // 0x401027, and so is the highest destination.
  CHECK(item->highest == 0x40102D);
  char text[TEXTLEN];
  // firstcase is relative to the image base, so the base is added to form the key. The stored text
  // holds the destination, then the value in hexadecimal and in decimal.
  REQUIRE(Findname(module->base + item->firstcase, NAMETYPE_CASEVALUE, text) > 0);
  CHECK(std::string_view(text) == "00001015 A (10.)");
}

TEST_CASE("a switch table whose last entry ends the code section keeps that case") {
  Sessionguard guard;
  Freshsession();
  // MOV EAX,[ESP+4]; CMP EAX,2; JA default; JMP [EAX*4+table]; three cases; default; the table in the section's
  // last twelve bytes.
  constexpr uint32_t kSectionsize = 0x1000;
  // The table starts at 0xFF4, so its last entry fills bytes 0xFFC to 0xFFF exactly. A bounds test
  // that is one byte too strict would lose case 2.
  constexpr uint32_t kTable = kSectionsize - 3 * 4;
  Module* module = Switchmodule({0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x02, 0x77, 0x19, 0xFF, 0x24, 0x85, 0xF4, 0x1F,
                                 0x40, 0x00},
                                3, 3, kTable);
  REQUIRE(module != nullptr);
  // Without this exact size there would be room after the table, and the test would no longer
  // reach the edge it is about.
  REQUIRE(module->codesize == kSectionsize);
  REQUIRE(Analysecode(module) == 0);
  CHECK(Comment(0x401004) == "Switch (cases 0..2)");
  CHECK(Comment(0x40101C) == "Case 2 of switch <+00001004>");
  CHECK(Comment(0x401022) == "Default case of switch <+00001004>");
}

TEST_CASE("a copy of the selector made with LEA after a subtraction keeps counting from the selector") {
  Sessionguard guard;
  Freshsession();
  // MOV EAX,[ESP+4]; SUB EAX,10; JE ten; LEA ECX,[EAX-5]; CMP ECX,2; JA default; JMP [ECX*4+table]; the cases of
  // 15, 16 and 17; ten; default; the table. ECX holds the selector less 15.
  Module* module = Switchmodule({0x8B, 0x44, 0x24, 0x04, 0x83, 0xE8, 0x0A, 0x74, 0x21, 0x8D, 0x48, 0xFB,
                                 0x83, 0xF9, 0x02, 0x77, 0x1F, 0xFF, 0x24, 0x8D, 0x40, 0x10, 0x40, 0x00},
                                4, 3);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  // The values seen are 10 from the JE and 15 to 17 from the table, so the range reads A to 11 in
  // hexadecimal, although 11 to 14 have no case of their own.
  CHECK(Comment(0x401004) == "Switch (cases A..11)");
  // Table index 0 means ECX is 0, so EAX is 5 after the subtraction and the selector is 15, or F.
  // Forgetting the SUB would give case 5, and forgetting the LEA would give case A.
  CHECK(Comment(0x401018) == "Case F of switch <+00001004>");
  CHECK(Comment(0x401024) == "Case 11 of switch <+00001004>");
  // This fourth block isn't in the table, which has three entries. Only the JE after the
  // subtraction reaches it.
  CHECK(Comment(0x40102A) == "Case A of switch <+00001004>");
  CHECK(Comment(0x401030) == "Default case of switch <+00001004>");
}

TEST_CASE("a register loaded with a constant and then overwritten is no longer a known compare operand") {
  Sessionguard guard;
  Freshsession();
  // MOV EAX,[ESP+4]; MOV ECX,1; MOV ECX,[ESI]; CMP EAX,ECX; JA default; JMP [EAX*4+table]; two cases; default;
  // the table. Taking ECX for 1 would make cases 0 and 1 of a switch.
  Module* module = Switchmodule({0x8B, 0x44, 0x24, 0x04, 0xC7, 0xC1, 0x01, 0x00, 0x00, 0x00, 0x8B, 0x0E,
                                 0x39, 0xC8, 0x77, 0x13, 0xFF, 0x24, 0x85, 0x40, 0x10, 0x40, 0x00},
                                2, 2);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  CHECK(gSwitches.count == 0);
  // The first block behind the table is at 0x401017, since the code is 23 bytes long. It would be
  // called case 0 if the stale constant were still trusted.
  CHECK(Comment(0x401017) == "");
}

TEST_CASE("the fixture's table switch has its cases and default") {
  Sessionguard guard;
  const Analysed analysed = Analysefixture(false);
  REQUIRE(analysed.result == 0);
  // The switch is named after its compare at 0x51, not after the table jump at 0x56, and its cases
  // refer to that same address.
  CHECK(Comment(kFixturecode + 0x51) == "Switch (cases 0..3)");
  CHECK(Comment(kFixturecode + 0x5D) == "Case 0 of switch <+00001051>");
  CHECK(Comment(kFixturecode + 0x75) == "Default case of switch <+00001051>");
}

TEST_CASE("do-while and while loops are bracketed, the while loop entered at its condition") {
  Sessionguard guard;
  Freshsession();
  const std::vector<uint8_t> code = {
      0x55, 0x8B, 0xEC,              // PUSH EBP; MOV EBP,ESP
      0xB9, 0x05, 0x00, 0x00, 0x00,  // MOV ECX,5
      0x31, 0xC0,                    // 08: XOR EAX,EAX    first command of the do-while loop
      0x01, 0xC8,                    // 0A: ADD EAX,ECX
      0x49,                          // 0C: DEC ECX
      0x75, 0xF9,                    // 0D: JNZ 08
      0xEB, 0x02,                    // 0F: JMP 13         into the while loop's condition
      0x40,                          // 11: INC EAX
      0x49,                          // 12: DEC ECX
      0x85, 0xC9,                    // 13: TEST ECX,ECX
      0x75, 0xFA,                    // 15: JNZ 11
      0x5D, 0xC3,                    // POP EBP; RET
  };
  Module* module = Layimage(code, false);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  // Returns the loop marks of a command, one letter per nesting level, or an empty string when it
  // lies in no loop.
  auto loops = [](uint32_t offset) {
    char text[TEXTLEN];
    return Findname(0x401000 + offset, NAMETYPE_LOOPS, text) > 0 ? std::string(text) : std::string();
  };
  CHECK(loops(0x03) == "");
  CHECK(loops(0x08) == "B");
  CHECK(loops(0x0A) == "I");
  CHECK(loops(0x0D) == "E");
  // The jump into the second loop stands between the two loops and belongs to neither.
  CHECK(loops(0x0F) == "");
  CHECK(loops(0x11) == "B");
  // J marks the command where a loop is entered from outside, other than at its first command. The
  // JMP at 0F lands here, past the loop's start at 11.
  CHECK(loops(0x13) == "J");
  CHECK(loops(0x15) == "E");
  bool counted = false;
  for (const Fakelogline& line : gFakeui.log) counted |= line.text == "  2 loops";
  CHECK(counted);
}

TEST_CASE("a loop inside a loop is bracketed inside its bracket") {
  Sessionguard guard;
  Freshsession();
  const std::vector<uint8_t> code = {
      0x55, 0x89, 0xE5,  // PUSH EBP; MOV EBP,ESP
      0x31, 0xC0,        // XOR EAX,EAX
      0x8B, 0x4D, 0x08,  // MOV ECX,[EBP+8]
      0x8B, 0x55, 0x08,  // 08: MOV EDX,[EBP+8]   the outer loop
      0x01, 0xD0,        // 0B: ADD EAX,EDX       the inner loop
      0x4A,              // 0D: DEC EDX
      0x75, 0xFB,        // 0E: JNZ 0B
      0x49,              // 10: DEC ECX
      0x75, 0xF5,        // 11: JNZ 08
      0x5D, 0xC2, 0x04, 0x00,  // POP EBP; RETN 4
  };
  Module* module = Layimage(code, false);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  auto loops = [](uint32_t offset) {
    char text[TEXTLEN];
    return Findname(0x401000 + offset, NAMETYPE_LOOPS, text) > 0 ? std::string(text) : std::string();
  };
  // The outer loop's letter comes first: at 0B the outer loop is under way (I) while the inner one
  // begins (B). After the inner loop ends at 0E, the command at 10 has one letter again.
  const std::pair<uint32_t, const char*> expected[] = {
      {0x05, ""}, {0x08, "B"}, {0x0B, "IB"}, {0x0D, "II"}, {0x0E, "IE"}, {0x10, "I"}, {0x11, "E"}, {0x13, ""}};
  for (const auto& [offset, text] : expected) {
    CAPTURE(offset);
    CHECK(loops(offset) == text);
  }
}

TEST_CASE("hints and import slots are marked before any command is decoded") {
  Sessionguard guard;
  // The offsets at which import names are placed, and whether their map bytes are expected to
  // carry ANA_CONFIRMED.
  struct Slots {
    std::vector<uint32_t> offsets;
    bool confirmed;
  };
  const Slots cases[] = {
      {{0x40, 0x44, 0x48}, true},   // a regular table
      {{0x40, 0x44}, false},        // too few for a table
      {{0x40, 0x4C, 0x58}, false},  // too far apart
  };
  for (const Slots& slots : cases) {
    Freshsession();
    // The section is nothing but RETs, so no operand refers to the slots or hints. Their marks can
    // come only from the names and hints entered below.
    std::vector<uint8_t> code(0x100, 0xC3);
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    for (const uint32_t offset : slots.offsets) Insertname(0x401000 + offset, NAMETYPE_IMPORT, "KERNEL32.Sleep");
    // Names and hints are entered after Freshsession and before Analysecode, which reads them at
    // its start.
    const Analysishint hints[] = {
        {0x400FFF, 4, HINT_BYTE},  // begins below the code: ignored as a whole
        {0x401010, 5, HINT_BYTE},
        {0x401020, 3, HINT_WORD},  // the second word reaches one byte past the hint
        {0x401030, 6, HINT_ASCII},
    };
    for (const Analysishint& hint : hints) Addsorteddata(&gAnalysishints, &hint);
    REQUIRE(Analysecode(module) == 0);
    const uint8_t* map = module->analysismap;
    CHECK((map[0] & ANA_TYPEMASK) == ANA_CALLDEST);  // the entry, not the ignored hint
    // Comparing the whole byte, not just the type, also fails if a procedure flag or another bit
    // is set on a hinted byte.
    for (uint32_t k = 0x10; k < 0x15; ++k) CHECK(map[k] == (0x80 | ANA_BYTE));
    CHECK(map[0x20] == (0x80 | ANA_WORD));
    CHECK(map[0x22] == (0x80 | ANA_WORD));
    // The hint covers 0x20 to 0x22, but the word that begins at 0x22 is kept whole and so takes in
    // 0x23.
    CHECK(map[0x23] == (0x80 | ANA_DATACONT));
    CHECK(map[0x30] == (0x80 | ANA_ASCII));
    CHECK(map[0x35] == (0x80 | ANA_DATACONT));
    for (const uint32_t offset : slots.offsets) {
      CAPTURE(offset);
      // All slots become dwords, however few or scattered they are. Only the confirmation depends
      // on whether they form a regular table.
      CHECK((map[offset] & ANA_TYPEMASK) == ANA_DWORD);
      CHECK(((map[offset] & ANA_CONFIRMED) != 0) == slots.confirmed);
    }
  }
}

TEST_CASE("a call into the middle of a followed command makes the bytes be decided again") {
  Sessionguard guard;
  Freshsession();
  // 00: MOV EAX,0x90C3C340 hides RET at 02; the call at 05 goes there.
  const std::vector<uint8_t> code = {0xB8, 0x40, 0xC3, 0xC3, 0x90, 0xE8, 0xF8, 0xFF, 0xFF, 0xFF, 0xC3, 0x90};
  Module* module = Layimage(code, false);
  REQUIRE(module != nullptr);
  REQUIRE(Analysecode(module) == 0);
  const uint8_t* map = module->analysismap;
  // The call ends at 0A and has displacement -8, so its target is 02, inside the 5-byte MOV at 00.
  // That byte must turn from a continuation into a call destination.
  CHECK((map[2] & ANA_TYPEMASK) == ANA_CALLDEST);
  CHECK((map[5] & ANA_TYPEMASK) == ANA_COMMAND);
  for (uint32_t k = 0; k < module->codesize; ++k) {
    CAPTURE(k);
    const uint8_t type = map[k] & ANA_TYPEMASK;
    if (type == ANA_CODECONT) CHECK(k > 0);
  }
}

// A system DLL at BASE named PATH whose one export, NAME, is a RETN 4.
void Laysystemdll(uint32_t base, const char* path, const char* name) {
  Peimagespec system;
  system.imagebase = base;
  system.characteristics = 0x2102;
  system.sections.push_back({".text", 0x1000, 0x60000020, {0xC2, 0x04, 0x00, 0x90}});
  // The export lies at the start of the section, so its address is `base` + 0x1000, which the test
  // below uses to work out its call.
  system.exports = {{name, 0x1000, ""}};
  REQUIRE(Fakeimage(Buildpeimage(system), base, path, true) != nullptr);
}

TEST_CASE("a call of the system's ExitProcess ends code following, wherever other DLLs export the same name") {
  Sessionguard guard;
  constexpr uint32_t kKernel32 = 0x7B600000;
  // Another DLL may export the name too, below or above the system module, as the platform's base library does.
  for (const uint32_t other : {0u, 0x7B000000u, 0x7C000000u}) {
    CAPTURE(other);
    Freshsession();
    Laysystemdll(kKernel32, "C:\\windows\\system32\\kernel32.dll", "ExitProcess");
    if (other) Laysystemdll(other, "C:\\windows\\system32\\kernelbase.dll", "ExitProcess");
    // PUSH 0; CALL ExitProcess; "Hello" and its zero, which nothing runs.
    std::vector<uint8_t> code = {0x6A, 0x00, 0xE8};
    // A call's displacement counts from the next instruction, here at offset 7. The result is
    // 0x7B601000 - 0x401007 = 0x7B1FFFF9, stored low byte first.
    const uint32_t relative = (kKernel32 + 0x1000) - (0x401000u + 7);
    for (int k = 0; k < 4; ++k) code.push_back(static_cast<uint8_t>(relative >> (8 * k)));
    code.insert(code.end(), {'H', 'e', 'l', 'l', 'o', 0, 0, 0});
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    REQUIRE(Analysecode(module) == 0);
    CHECK((module->analysismap[2] & ANA_TYPEMASK) == ANA_COMMAND);
    // The letter H is also a valid one-byte instruction. If following went on past the call, this
    // byte would be marked as a command.
    CHECK((module->analysismap[7] & ANA_TYPEMASK) == ANA_ASCII);
  }
}

TEST_CASE("a call over inline text is a jump that pushes the text, with Decode tricks") {
  Sessionguard guard;
  // CALL over "Hello" and its zero; POP EAX; RET.
  const std::vector<uint8_t> code = {0xE8, 0x06, 0x00, 0x00, 0x00, 'H', 'e', 'l', 'l', 'o', 0,
                                     0x58, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90};
  for (const int tricks : {1, 0}) {
    CAPTURE(tricks);
    Freshsession();
    // Declared inside the loop, so the option gets its earlier value back at the end of each
    // round.
    const Scopedvalue option(gDecodetricks, tricks);
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    REQUIRE(Analysecode(module) == 0);
    // The call ends at 5 and skips 6 bytes to 0B. Without the option it is an ordinary call, so
    // the text behind it is followed as commands.
    CHECK((module->analysismap[5] & ANA_TYPEMASK) == (tricks ? ANA_ASCII : ANA_COMMAND));
    CHECK(Comment(0x401000) == (tricks ? "PUSH ASCII \"Hello\"" : ""));
    if (tricks) CHECK((module->analysismap[0x0B] & ANA_TYPEMASK) == ANA_JUMPDEST);
  }
}

TEST_CASE("an unreached text after its length byte is a length-prefixed text, with Decode pascal strings") {
  Sessionguard guard;
  // RET; then 5, "Hello" and no terminating zero.
  const std::vector<uint8_t> code = {0xC3, 0x05, 'H', 'e', 'l', 'l', 'o', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const int pascal : {1, 0}) {
    CAPTURE(pascal);
    Freshsession();
    const Scopedvalue option(gPascalstrings, pascal);
    Module* module = Layimage(code, false);
    REQUIRE(module != nullptr);
    REQUIRE(Analysecode(module) == 0);
    const uint8_t* map = module->analysismap;
    // The mark is expected exactly when the option is on, so the round with the option off checks
    // that the length byte isn't marked this way.
    CHECK((map[1] == (0x80 | ANA_BYTE)) == (pascal == 1));
    CHECK((map[2] == (0x80 | ANA_ASCII)) == (pascal == 1));
    if (pascal)
      for (uint32_t k = 3; k < 7; ++k) CHECK(map[k] == (0x80 | ANA_DATACONT));
  }
}

TEST_CASE("in HLA syntax the object files listed beside the module are scanned before its analysis") {
  Sessionguard guard;
  const Scratchfolder folder;
  // The list is found beside the module under the module's own name, so the image needs a path in
  // the scratch folder instead of the default one.
  const std::string modulepath = folder / "fixture.exe";
  // Blank lines are skipped; a name alone lies in the module's folder and, without extension, is an object file.
  std::ofstream(folder / "fixture.uds") << "  startup\r\n\t\n\nruntime.lib\n/elsewhere/extra.obj\n";
  // The first name loses its leading spaces and carriage return and gains .obj, the second keeps
  // its extension, and the third already has a folder and stays as it is.
  const std::vector<std::string> listed = {folder / "startup.obj", folder / "runtime.lib", "/elsewhere/extra.obj"};
  for (const int syntax : {SYNTAX_HLA, SYNTAX_MASM}) {
    CAPTURE(syntax);
    Freshsession();
    Module* module = Layimage({std::begin(kFixturebytes), std::end(kFixturebytes)}, false, 0x1000, modulepath.c_str());
    REQUIRE(module != nullptr);
    // Planted before the analysis to show whether earlier library names survive it.
    Insertname(kFactorial, NAMETYPE_LIBRARY, "factorial");
    const Scopedvalue chosen(gDisasmsyntax, syntax);
    // The test writes only the list and neither startup.obj nor runtime.lib, so the analysis has
    // to succeed even though these can't be read.
    REQUIRE(Analysecode(module) == 0);
    std::vector<std::string> scanned;
    constexpr std::string_view kScanning = "Scanning object file '";
    // Collects the scanned paths in log order. The extra 1 taken off the length drops the closing
    // quote after the path.
    for (const Fakelogline& line : gFakeui.log)
      if (line.text.starts_with(kScanning))
        scanned.push_back(line.text.substr(kScanning.size(), line.text.size() - kScanning.size() - 1));
    char name[TEXTLEN];
    const bool kept = Findname(kFactorial, NAMETYPE_LIBRARY, name) > 0;
    if (syntax == SYNTAX_HLA) {
      CHECK(scanned == listed);
      CHECK_FALSE(kept);  // the list's scan names the library code afresh
    } else {
      // With any other syntax the list is ignored although it is still there, and the planted name
      // stays.
      CHECK(scanned.empty());
      CHECK(kept);
    }
  }
}
