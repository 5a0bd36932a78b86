// What the disassembler pane's menu decides from the selection: the switch it belongs to, how many cases and which
// titles it offers, the help name, and the facts gathered over a small analysed module.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "engine/session/session.h"
#include "karveth/analyser.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/analyserhost.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/peimage.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "views/cpu/analysisedit.h"
#include "views/cpu/asmfacts.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCode = 0x401000;

std::vector<uint8_t> gMap;

// The session tables that the facts and the analysis edits use, for one test.
struct Tables {
  Tables() {
    Destroynametable();
    REQUIRE(Createnametable() == 0);
    for (Sorteddata* table : {&gProcedures, &gSwitches, &gAnalysishints}) Destroysorteddata(table);
    REQUIRE(Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 64, nullptr, nullptr) == 0);
    REQUIRE(Createsorteddata(&gSwitches, "Switch data", sizeof(Switchdata), 64, nullptr, nullptr) == 0);
    REQUIRE(Createsorteddata(&gAnalysishints, "Analysis hints", sizeof(Analysishint), 64, nullptr, nullptr) == 0);
  }
  ~Tables() {
    Fakereset();
    for (Sorteddata* table : {&gProcedures, &gSwitches, &gAnalysishints}) Destroysorteddata(table);
    Destroynametable();
  }
};

// A module whose code is a CALL to itself plus 0x10, then NOPs; the analysis marks both commands.
Module* Laymodule() {
  Fakereset();
  std::vector<uint8_t> code(0x40, 0x90);
  const uint8_t call[] = {0xE8, 0x0B, 0x00, 0x00, 0x00};  // CALL 401010
  std::memcpy(code.data(), call, sizeof call);
  Fakememory(kCode, Byteview(code));
  gMap.assign(code.size(), ANA_COMMAND);
  gMap[0] = static_cast<uint8_t>(int{ANA_PROCSTART} | ANA_CALLDEST);
  for (int i = 1; i < 5; ++i) gMap[i] = ANA_CODECONT;
  gMap[0x10] = ANA_CALLDEST;
  Module module = Modulerecord(kBase, 0x2000, "menu");
  module.codebase = kCode;
  module.codesize = static_cast<uint32_t>(code.size());
  module.analysismap = gMap.data();
  return Fakemodule(module);
}

Dumpdescriptor Paneover(uint32_t selstart, uint32_t selend) {
  Dumpdescriptor pane{};
  pane.base = kCode;
  pane.size = 0x40;
  pane.selstart = selstart;
  pane.selend = selend;
  return pane;
}

}  // namespace

TEST_CASE("the switch of an analyser comment is read after its last '<'") {
  struct Case {
    const char* comment;
    bool found;
    uint32_t offset;
  };
  const Case cases[] = {
      {"Switch table <+0000101A>", true, 0x101A},
      {"Case 3C ('<') of switch <+0000101A>", true, 0x101A},  // the case's own character is no offset
      {"Default case of switch <0000101A>", true, 0x101A},
      {"Call switch <+20>", true, 0x20},
      {"Index table to switch <+00001100>", true, 0x1100},
      {"Jump to <+1000>", false, 0},  // not a switch comment
      {"Case 1 of switch", false, 0},
      {"Case 3C ('<')", false, 0},  // a '<' followed by no number
  };
  for (const Case& test : cases) {
    CAPTURE(test.comment);
    const std::optional<uint32_t> offset = Switchoffset(test.comment);
    CHECK(offset.has_value() == test.found);
    if (test.found && offset) CHECK(*offset == test.offset);
  }
}

TEST_CASE("the Go to menu lists up to eleven cases, else ten and a further item") {
  CHECK(Listedcases(0) == 0);
  CHECK(Listedcases(11) == 11);
  CHECK(Listedcases(12) == 10);
  CHECK(Listedcases(200) == 10);
  CHECK(Caseoffset("00001020 Case 5") == 0x1020);
  CHECK(Caseoffset("123456789") == 0x12345678);  // at most eight digits
}

TEST_CASE("reference titles, and help names without the ANSI or wide ending") {
  char text[TEXTLEN];
  Formatconstanttarget(0xFFFFFFFE, text);
  CHECK(std::string(text) == " to constant -2");
  Formatconstanttarget(0xFFFFC001, text);
  CHECK(std::string(text) == " to constant -3FFF");
  Formatconstanttarget(0xFFFFC000, text);
  CHECK(std::string(text) == " to constant FFFFC000");
  Formatconstanttarget(0x40, text);
  CHECK(std::string(text) == " to constant 40");

  struct Case {
    const char* name;
    const char* fromkey;
    const char* frommenu;
  };
  const Case cases[] = {
      {"MessageBoxA", "MessageBox", "MessageBox"},
      {"CreateFileW", "CreateFile", "CreateFile"},
      {"GetDC", "GetDC", "GetDC"},
      {"SetPixelRGBA", "SetPixelRGBA", "SetPixelRGBA"},  // an upper-case letter before: part of the name
      {"Direct3DA", "Direct3DA", "Direct3DA"},
      {"Win2A", "Win2A", "Win2"},  // a digit: only the menu drops the ending
      {"XA", "XA", "XA"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.name);
    CHECK(Helpname(test.name, true) == test.fromkey);
    CHECK(Helpname(test.name, false) == test.frommenu);
  }
}

TEST_CASE("the facts of a selected call: module, command, analysis, switch and the calls that lead there") {
  const Tables tables;
  Module* module = Laymodule();
  // The switch whose case comment stands at the call, and a jump reference from the call to 401010.
  const Switchdata data{kCode, 1, 0, kCode, kCode + 0x10, kCode + 0x10, 12, 0};
  REQUIRE(Addsorteddata(&gSwitches, &data));
  REQUIRE(Insertname(kCode + 0x10, NAMETYPE_ANALYSERCOMMENT, "Case 3C ('<') of switch <+00001000>") == 0);
  static Jumpreference references[] = {{JREF_CALL, 0, 0x10}};
  module->jumpreferences = references;
  module->jumpreferencecount = 1;

  const Asmfacts call = Gatherasmfacts(Paneover(kCode, kCode + 5));
  CHECK(call.valid);
  CHECK(call.module == module);
  CHECK(call.length == 5);
  CHECK(call.command.destination == kCode + 0x10);
  CHECK(call.hasanalysis);
  CHECK(Iscommandstart(call.analysis));
  CHECK(call.switchfound);  // the call is the switch's own address
  CHECK(call.sources.references.empty());

  const Asmfacts target = Gatherasmfacts(Paneover(kCode + 0x10, kCode + 0x11));
  CHECK(target.switchfound);
  CHECK(target.switchaddress == kCode);
  CHECK(target.switchdata.casecount == 12);
  REQUIRE(target.sources.references.size() == 1);
  CHECK(target.sources.Source(0) == kCode);

  Dumpdescriptor backup = Paneover(kCode, kCode + 5);
  backup.dumptype |= DUMPTYPE_BACKUP;
  CHECK_FALSE(Gatherasmfacts(backup).valid);
  const Asmfacts empty = Gatherasmfacts(Paneover(kCode, kCode));
  CHECK_FALSE(empty.valid);
  CHECK(empty.module == nullptr);
  module->jumpreferences = nullptr;
  module->jumpreferencecount = 0;
}

TEST_CASE("removing the analysis of a selection keeps the user's names, and hints steer the next analysis") {
  const Tables tables;
  Module* module = Laymodule();
  REQUIRE(Insertname(kCode, NAMETYPE_ANALYSERCOMMENT, "Switch table <+1000>") == 0);
  REQUIRE(Insertname(kCode, NAMETYPE_LOOPS, "B") == 0);
  REQUIRE(Insertname(kCode, NAMETYPE_LABEL, "mine") == 0);
  REQUIRE(Insertname(kCode + 0x10, NAMETYPE_COMMENT, "also mine") == 0);
  REQUIRE(Insertname(kCode + 0x20, NAMETYPE_ANALYSERCOMMENT, "outside") == 0);

  Removerangeanalysis(kCode, kCode + 0x11);
  char text[TEXTLEN];
  CHECK(Findname(kCode, NAMETYPE_ANALYSERCOMMENT, text) <= 0);
  CHECK(Findname(kCode, NAMETYPE_LOOPS, text) <= 0);
  CHECK(Findname(kCode, NAMETYPE_LABEL, text) > 0);
  CHECK(Findname(kCode + 0x10, NAMETYPE_COMMENT, text) > 0);
  CHECK(Findname(kCode + 0x20, NAMETYPE_ANALYSERCOMMENT, text) > 0);
  CHECK(gMap[0] == 0);
  CHECK(gMap[0x10] == 0);
  CHECK(gMap[0x11] == ANA_COMMAND);

  CHECK(Addanalysishint(kCode + 8, 8, HINT_DWORD) == 0);
  CHECK(Addanalysishint(kCode + 0x30, 1, HINT_COMMAND) == 0);
  CHECK(Addanalysishint(kCode, 0, HINT_BYTE) == -1);
  CHECK(Hashint(kCode, kCode + 9));
  CHECK_FALSE(Hashint(kCode, kCode + 8));
  CHECK(Deleteanalysishints(kCode, kCode + 0x10) == 1);
  CHECK(Deleteanalysishints(kCode, kCode + 0x40) == 1);
  CHECK(gAnalysishints.count == 0);

  module->analysismap = static_cast<uint8_t*>(std::malloc(gMap.size()));  // the module owns its map
  Removemoduleanalysis(*module);
  CHECK(module->analysismap == nullptr);
  CHECK(Findname(kCode + 0x20, NAMETYPE_ANALYSERCOMMENT, text) <= 0);
}

namespace {

// A switch over its argument 0..11 at 401022 (MOV EAX,[ESP+4], CMP, JA, JMP [cases+EAX*4] at 40102B), called three
// times from the entry; the cases at 401032 and every 8 bytes on, the table at 401098. The scenarios' switcher.
constexpr uint8_t kSwitcher[] = {
    0x6A, 0x01, 0xE8, 0x1B, 0x00, 0x00, 0x00, 0x89, 0xC3, 0x6A, 0x05, 0xE8, 0x12, 0x00, 0x00, 0x00,
    0x01, 0xC3, 0x6A, 0x14, 0xE8, 0x09, 0x00, 0x00, 0x00, 0x01, 0xC3, 0x53, 0xFF, 0x15, 0x00, 0x20,
    0x40, 0x00, 0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x0B, 0x77, 0x67, 0xFF, 0x24, 0x85, 0x98, 0x10,
    0x40, 0x00, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x02, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0xB8, 0x03, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x04, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0xB8, 0x05, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x06, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0xB8, 0x07, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x08, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0xB8, 0x09, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x0A, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0xB8, 0x0B, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00, 0xB8, 0x0C, 0x00, 0x00, 0x00, 0xC2,
    0x04, 0x00, 0x31, 0xC0, 0xC2, 0x04, 0x00, 0x90, 0x32, 0x10, 0x40, 0x00, 0x3A, 0x10, 0x40, 0x00,
    0x42, 0x10, 0x40, 0x00, 0x4A, 0x10, 0x40, 0x00, 0x52, 0x10, 0x40, 0x00, 0x5A, 0x10, 0x40, 0x00,
    0x62, 0x10, 0x40, 0x00, 0x6A, 0x10, 0x40, 0x00, 0x72, 0x10, 0x40, 0x00, 0x7A, 0x10, 0x40, 0x00,
    0x82, 0x10, 0x40, 0x00, 0x8A, 0x10, 0x40, 0x00,
};

}  // namespace

TEST_CASE("a case of an analysed twelve-case switch finds its switch and lists ten cases") {
  const Tables tables;
  Fakereset();
  Resetfakeui();
  gFakeanalyserhost = Fakeanalyserhost{};
  Peimagespec spec;
  spec.sections.push_back({".text", 0x1000, 0x60000020, {std::begin(kSwitcher), std::end(kSwitcher)}});
  spec.entry = 0x1000;
  Module* module = Fakeimage(Buildpeimage(spec), kBase, "C:\\test\\switcher.exe", true);
  REQUIRE(module);
  Analysecode(module);
  Dumpdescriptor pane{};
  pane.base = module->codebase;
  pane.size = module->codesize;
  pane.selstart = 0x401032;
  pane.selend = 0x401037;
  const Asmfacts facts = Gatherasmfacts(pane);
  char comment[TEXTLEN] = "";
  Findname(0x401032, NAMETYPE_ANALYSERCOMMENT, comment);
  CAPTURE(comment);
  REQUIRE(facts.switchfound);
  CHECK(facts.switchdata.casecount == 12);
  CHECK(Listedcases(facts.switchdata.casecount) == 10);
  char casename[TEXTLEN] = "";
  REQUIRE(Findname(kBase + facts.switchdata.firstcase, NAMETYPE_CASEVALUE, casename) > 0);
  CHECK(kBase + Caseoffset(casename) == 0x401032);
}
