// Call comments over small hand-assembled code: argument brackets, register values pushed as arguments, nested
// calls, formats, and calls through registers that become call pairs.
#include <string>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/calls/calltrace.h"
#include "analysis/emulator/emulator.h"
#include "analysis/names/names.h"
#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "codec/known/database.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kCode = 0x401000;
constexpr uint32_t kCallee = 0x401800;  // RETN 10, labelled "Msg"
constexpr uint32_t kPrinter = 0x401810;  // RETN, labelled "Printer"
constexpr uint32_t kCell = 0x405000;    // holds kCallee

// Code laid at kCode, with a map in which every command is a plain command and the callees are call destinations.
struct Tracedcode {
  explicit Tracedcode(std::vector<uint8_t> bytes) : code(std::move(bytes)) {
    code.resize(kCallee + 0x20 - kCode, 0x90);
    code[kCallee - kCode] = 0xC2;
    code[kCallee - kCode + 1] = 0x10;
    code[kCallee - kCode + 2] = 0x00;
    code[kPrinter - kCode] = 0xC3;
    map.assign(code.size(), ANA_CODECONT);
    Installemulators();
    for (uint32_t offset = 0; offset < code.size();) {
      Disasmresult result;
      const uint32_t length = Disasm(code.data() + offset, static_cast<uint32_t>(code.size() - offset),
                                     kCode + offset, nullptr, &result, DISASMMODE_TYPES, 0);
      REQUIRE(length > 0);
      map[offset] = ANA_COMMAND;
      offset += length;
    }
    map[0] = ANA_CALLDEST;
    map[kCallee - kCode] = ANA_CALLDEST;
    map[kPrinter - kCode] = ANA_CALLDEST;
    Fakememory(kCode, Byteview(code.data(), code.size()));
  }

  bool run() {
    Calltracing tracing;
    tracing.module = Findmodule(kCode);
    tracing.codebase = kCode;
    tracing.codesize = static_cast<uint32_t>(code.size());
    tracing.code = code.data();
    tracing.map = map.data();
    marks.assign(code.size(), 0);
    tracing.marks = marks.data();
    const bool done = Tracecalls(tracing);
    knowncalls = tracing.knowncalls;
    return done;
  }

  // The argument comment of the command at the offset, "" when none.
  static std::string Comment(uint32_t offset) {
    char text[TEXTLEN] = "";
    return Findquickname(kCode + offset, NAMETYPE_ARGCOMMENT, text) > 0 ? text : "";
  }

  std::vector<uint8_t> code;
  std::vector<uint8_t> map;
  std::vector<uint8_t> marks;
  int knowncalls = 0;
};

void Setup() {
  Discardknowndata();
  Resetfakeui();
  REQUIRE(Compiledescriptiontext("STDFUNC Msg\n  hOwner HANDLE\n  Text ASCII\n  Title ASCII\n  Style INT\nEND\n"
                                 "FUNCTION Printer\n  Format FORMAT\n  ...\nEND\n"));
  Fakereset();
  REQUIRE(Createnametable() == 0);
  Discardquicknames();
  Deletecallpairs(0, 0xFFFFFFFF);
  Fakemodule(Modulerecord(kBase, 0x10000, "TEST"));
  REQUIRE(Insertname(kCallee, NAMETYPE_LABEL, "Msg") == 0);
  REQUIRE(Insertname(kPrinter, NAMETYPE_LABEL, "Printer") == 0);
  Fakememory(kCell, Byteview(reinterpret_cast<const uint8_t*>(&kCallee), 4));
}

std::vector<uint8_t> Callto(uint32_t from, uint32_t to) {
  const uint32_t relative = to - (from + 5);
  return {0xE8, static_cast<uint8_t>(relative), static_cast<uint8_t>(relative >> 8),
          static_cast<uint8_t>(relative >> 16), static_cast<uint8_t>(relative >> 24)};
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

}  // namespace

TEST_CASE("call comments: the pushes of a known call are bracketed, the first pushed last") {
  Setup();
  // PUSH 0; PUSH 402000; PUSH 402010; XOR EBX,EBX; PUSH EBX; CALL Msg
  Tracedcode code(Join({{0x6A, 0x00, 0x68, 0x00, 0x20, 0x40, 0x00, 0x68, 0x10, 0x20, 0x40, 0x00, 0x31, 0xDB, 0x53},
                        Callto(kCode + 15, kCallee)}));
  REQUIRE(code.run());
  CHECK(code.knowncalls == 1);
  CHECK(Tracedcode::Comment(15) == "EMsg");
  CHECK(Tracedcode::Comment(14).rfind("I", 0) == 0);
  CHECK(Tracedcode::Comment(14).find("hOwner") != std::string::npos);
  CHECK(Tracedcode::Comment(14).find("{0}") != std::string::npos);  // the register pushed held 0
  CHECK(Tracedcode::Comment(12) == "I");                             // XOR is passed, no argument
  CHECK(Tracedcode::Comment(7).find("Text") != std::string::npos);
  CHECK(Tracedcode::Comment(2).find("Title") != std::string::npos);
  const std::string first = Tracedcode::Comment(0);
  CHECK(first.rfind("B", 0) == 0);
  CHECK(first.find("Style") != std::string::npos);
  CHECK(code.marks[0] == 0x80);
  CHECK(code.marks[15] == 0x80);
  CHECK(code.marks[1] == 0);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: a pop between the pushes, a nested call and a call through a register") {
  Setup();
  // PUSH 1; PUSH 2; PUSH EAX; POP ECX; PUSH 3; NOPs; (PUSH 5; PUSH 6; PUSH 7; PUSH 8; CALL Msg) PUSH EAX; CALL Msg
  const std::vector<uint8_t> inner = Join({{0x6A, 5, 0x6A, 6, 0x6A, 7, 0x6A, 8}, Callto(kCode + 23, kCallee)});
  Tracedcode code(Join({{0x6A, 1, 0x6A, 2, 0x50, 0x59, 0x6A, 3}, {0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90}, inner,
                        {0x50}, Callto(kCode + 29, kCallee)}));
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(29) == "EMsg");
  CHECK(Tracedcode::Comment(28).find("hOwner") != std::string::npos);
  // The inner call's lines each gain a level; the walk resumes before the inner call's first push.
  CHECK(Tracedcode::Comment(23) == "I\\Msg");
  CHECK(Tracedcode::Comment(15).rfind("I/", 0) == 0);
  CHECK(Tracedcode::Comment(21).rfind("I|", 0) == 0);
  CHECK(Tracedcode::Comment(10) == "I");
  // NOPs are passed; PUSH 3 is Text; the PUSH EAX undone by POP ECX is no argument.
  CHECK(Tracedcode::Comment(6).find("Text") != std::string::npos);
  CHECK(Tracedcode::Comment(4) == "I");
  CHECK(Tracedcode::Comment(2).find("Title") != std::string::npos);
  CHECK(Tracedcode::Comment(0).rfind("B", 0) == 0);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);

  // MOV ESI,[405000]; CALL ESI: a call pair to the cell's content, and the callee named by the cell.
  Setup();
  Tracedcode viaregister({0x8B, 0x35, 0x00, 0x50, 0x40, 0x00, 0xFF, 0xD6});
  const Scopedvalue restored(gTraceregisters, gTraceregisters);  // given back on every way out
  REQUIRE(Addcallpair(kCode + 6, 0) == 0);  // as code following recorded it
  gTraceregisters = 0;
  REQUIRE(viaregister.run());
  REQUIRE(gCallpaircount == 1);
  CHECK(gCallpairs[0].callee == CALLPAIR_UNKNOWN);
  CHECK(Tracedcode::Comment(6) == "");
  gTraceregisters = 1;
  REQUIRE(viaregister.run());
  REQUIRE(gCallpaircount == 1);
  CHECK(gCallpairs[Findcallsfrom(kCode + 6)].caller == kCode + 6);
  CHECK(gCallpairs[Findcallsfrom(kCode + 6)].callee == kCallee);
  CHECK(Tracedcode::Comment(6) == "EMsg");
  Deletecallpairs(0, 0xFFFFFFFF);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: a format string describes the variable arguments") {
  Setup();
  const char format[] = "%d items in %s";
  Fakememory(0x403000, Byteview(reinterpret_cast<const uint8_t*>(format), sizeof format));
  Fakememory(0x403000 + sizeof format, 256);
  // PUSH 402000; PUSH 7; PUSH 403000; CALL Printer
  Tracedcode code(Join({{0x68, 0x00, 0x20, 0x40, 0x00, 0x6A, 0x07, 0x68, 0x00, 0x30, 0x40, 0x00},
                        Callto(kCode + 12, kPrinter)}));
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(12) == "EPrinter");
  CHECK(Tracedcode::Comment(7) == "IM=Format");
  CHECK(Tracedcode::Comment(5) == "II=<%d>");
  CHECK(Tracedcode::Comment(0) == "BA=<%s>");
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: with full tracing, a procedure's blocks start with what every path into them knows") {
  Setup();
  // MOV ESI,Msg; MOV EDI,1; CMP EAX,1; JE L; INC EDI; NOP; L: PUSH 1; PUSH 2; PUSH 3; PUSH EDI; CALL ESI; RETN
  Tracedcode code(Join({{0xBE, 0x00, 0x18, 0x40, 0x00, 0xBF, 0x01, 0x00, 0x00, 0x00, 0x83, 0xF8, 0x01, 0x74, 0x02, 0x47,
                         0x90, 0x6A, 0x01, 0x6A, 0x02, 0x6A, 0x03, 0x57, 0xFF, 0xD6, 0xC3}}));
  code.map[0] |= ANA_PROCSTART;
  for (uint32_t offset = 1; offset < 26; offset++) code.map[offset] |= ANA_PROCBODY;
  code.map[26] |= ANA_PROCEND;
  code.map[17] = (code.map[17] & ~ANA_TYPEMASK) | ANA_JUMPDEST;
  const Scopedvalue restored(gTraceregisters, gTraceregisters);  // given back on every way out
  gTraceregisters = 1;  // the jump destination starts a block with nothing known
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(24) == "");
  CHECK(gCallpaircount == 0);
  gTraceregisters = 2;
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(24) == "EMsg");
  const int pair = Findcallsfrom(kCode + 24);
  REQUIRE(pair < gCallpaircount);
  CHECK(gCallpairs[pair].callee == kCallee);
  // EDI is 1 on one path and 2 on the other: its push shows no value.
  CHECK(Tracedcode::Comment(23).find('{') == std::string::npos);
  CHECK(Tracedcode::Comment(23).find("hOwner") != std::string::npos);
  Deletecallpairs(0, 0xFFFFFFFF);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: with full tracing, a table jump carries what it knows into each of its cases") {
  Setup();
  // MOV ESI,Msg; MOV EDI,1; CMP EAX,1; JE L; INC EDI; JMP [EAX*4+402100]; L: PUSH 1; PUSH 2; PUSH 3; PUSH EDI;
  // CALL ESI; RETN. L is reached by the JE with EDI 1 and through the table with EDI 2.
  Tracedcode code(Join({{0xBE, 0x00, 0x18, 0x40, 0x00, 0xBF, 0x01, 0x00, 0x00, 0x00, 0x83, 0xF8, 0x01, 0x74, 0x08,
                         0x47, 0xFF, 0x24, 0x85, 0x00, 0x21, 0x40, 0x00, 0x6A, 0x01, 0x6A, 0x02, 0x6A, 0x03, 0x57,
                         0xFF, 0xD6, 0xC3}}));
  code.map[0] |= ANA_PROCSTART;
  for (uint32_t offset = 1; offset < 0x20; offset++) code.map[offset] |= ANA_PROCBODY;
  code.map[0x20] |= ANA_PROCEND;
  code.map[0x17] = (code.map[0x17] & ~ANA_TYPEMASK) | ANA_JUMPDEST;
  Module* module = Findmodule(kCode);
  REQUIRE(module != nullptr);
  Jumpreference references[] = {{JREF_CONDITIONAL, 0x0D, 0x17}, {JREF_SWITCH, 0x10, 0x17}};
  module->jumpreferences = references;
  module->jumpreferencecount = 2;
  const Scopedvalue restored(gTraceregisters, gTraceregisters);  // given back on every way out
  gTraceregisters = 2;
  REQUIRE(code.run());
  module->jumpreferences = nullptr;
  module->jumpreferencecount = 0;
  CHECK(Tracedcode::Comment(0x1E) == "EMsg");
  CHECK(Tracedcode::Comment(0x1D).find("hOwner") != std::string::npos);
  CHECK(Tracedcode::Comment(0x1D).find('{') == std::string::npos);
  Deletecallpairs(0, 0xFFFFFFFF);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: random bytes read as code end in a result") {
  Setup();
  uint32_t seed = 12345;
  std::vector<uint8_t> bytes(0x700);
  for (uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  Tracedcode code(bytes);
  for (uint32_t offset = 0; offset < code.map.size(); offset++) {
    seed = seed * 1103515245u + 12345u;
    if (code.map[offset] != ANA_CODECONT && (seed >> 16) % 7 == 0) code.map[offset] = ANA_JUMPDEST;
    code.map[offset] |= (seed >> 20) % 50 == 0 ? ANA_PROCSTART : ANA_PROCBODY;
  }
  const Scopedvalue restored(gTraceregisters, gTraceregisters);  // given back on every way out
  for (int mode = 0; mode <= 2; mode++) {
    gTraceregisters = mode;
    CHECK(code.run());
  }
  Deletecallpairs(0, 0xFFFFFFFF);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: a variable list without a format goes on as the callee's guessed arguments") {
  Setup();
  REQUIRE(Compiledescriptiontext("FUNCTION Logger\n  Level INT\n  ...\nEND\n"
                                 "FUNCTION StdFunc3\n  Arg1 UNKNOWN\n  Arg2 UNKNOWN\n  Arg3 UNKNOWN\nEND\n"));
  REQUIRE(Insertname(kPrinter, NAMETYPE_LABEL, "Logger") == 0);  // replaces "Printer"
  Destroysorteddata(&gProcedures);
  REQUIRE(Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 16, nullptr, nullptr) == 0);
  const Proceduredata procedure{kPrinter, 1, PROC_RETNKNOWN, 0, 0, 12, 0, 0};
  REQUIRE(Addsorteddata(&gProcedures, &procedure));
  // PUSH 0; PUSH 1; PUSH 2; PUSH 3; CALL Logger: the level, then the guess's second and third arguments.
  Tracedcode code(Join({{0x6A, 0, 0x6A, 1, 0x6A, 2, 0x6A, 3}, Callto(kCode + 8, kPrinter)}));
  const Scopedvalue restored(gGuessarguments, gGuessarguments);  // given back on every way out
  gGuessarguments = 1;
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(8) == "ELogger");
  CHECK(Tracedcode::Comment(6) == "II=Level");
  CHECK(Tracedcode::Comment(4).find("Arg2") != std::string::npos);
  CHECK(Tracedcode::Comment(2).rfind("B", 0) == 0);
  CHECK(Tracedcode::Comment(2).find("Arg3") != std::string::npos);
  CHECK(Tracedcode::Comment(0) == "");
  // Without guessing, the list ends with the entries described.
  gGuessarguments = 0;
  Discardquicknames();
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(6) == "BI=Level");
  CHECK(Tracedcode::Comment(4) == "");
  Destroysorteddata(&gProcedures);
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}

TEST_CASE("call comments: a double stored on the stack is one 8-byte argument") {
  Setup();
  // SUB ESP,8; FSTP QWORD [ESP]; PUSH 1; PUSH 2; PUSH 3; CALL Msg
  Tracedcode code(Join({{0x83, 0xEC, 0x08, 0xDD, 0x1C, 0x24, 0x6A, 1, 0x6A, 2, 0x6A, 3}, Callto(kCode + 12, kCallee)}));
  REQUIRE(code.run());
  CHECK(Tracedcode::Comment(12) == "EMsg");
  CHECK(Tracedcode::Comment(6).find("Title") != std::string::npos);
  CHECK(Tracedcode::Comment(3).rfind("B", 0) == 0);
  CHECK(Tracedcode::Comment(3).find("Style (8-byte)") != std::string::npos);
  CHECK(Tracedcode::Comment(0) == "");
  Deletenamerange(0, 0xFFFFFFFF, 0xFF);
}
