// Call comments as a whole analysis leaves them: a module's call to a known function, its pushes bracketed.
#include <string>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/emulator/emulator.h"
#include "analysis/names/nametable.h"
#include "codec/known/database.h"
#include "engine/session/session.h"
#include "karveth/analyser.h"
#include "karveth/analysis.h"
#include "karveth/known.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/analyserhost.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/peimage.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"

namespace {

std::string Argumentcomment(uint32_t address) {
  char text[TEXTLEN];
  return Findname(address, NAMETYPE_ARGCOMMENT, text) > 0 ? text : "";
}

}  // namespace

TEST_CASE("call comments: an analysed module's call to a known function has its arguments bracketed") {
  Fakereset();
  Resetfakeui();
  gFakeanalyserhost = Fakeanalyserhost{};
  Installemulators();
  Discardknowndata();
  REQUIRE(Compiledescriptiontext("STDFUNC Msg\n  hOwner HANDLE\n  Text ASCII\n  Title ASCII\n  Style INT\nEND\n"));
  Destroynametable();
  REQUIRE(Createnametable() == 0);
  REQUIRE(Freshanalysistables());
  Deletecallpairs(0, 0xFFFFFFFF);
  // 401000: PUSH 24; PUSH 401040; PUSH 401048; XOR EAX,EAX; PUSH EAX; CALL 401020; RETN
  // 401020: RETN 10 (Msg); 401040: "Title", 401048: "Text"
  std::vector<uint8_t> code = {0x6A, 0x24, 0x68, 0x40, 0x10, 0x40, 0x00, 0x68, 0x48, 0x10, 0x40, 0x00,
                               0x31, 0xC0, 0x50, 0xE8, 0x0C, 0x00, 0x00, 0x00, 0xC3};
  code.resize(0x60, 0);
  code[0x20] = 0xC2;
  code[0x21] = 0x10;
  const char title[] = "Title", text[] = "Text";
  std::copy(std::begin(title), std::end(title), code.begin() + 0x40);
  std::copy(std::begin(text), std::end(text), code.begin() + 0x48);
  Peimagespec spec;
  spec.sections.push_back({".text", 0x1000, 0x60000020, code});
  spec.entry = 0x1000;
  Module* module = Fakeimage(Buildpeimage(spec), 0x400000, "C:\\test\\caller.exe", true);
  REQUIRE(module);
  REQUIRE(Insertname(0x401020, NAMETYPE_LABEL, "Msg") == 0);
  REQUIRE(Analysecode(module) == 0);
  CHECK(Argumentcomment(0x40100F) == "EMsg");
  CHECK(Argumentcomment(0x40100E).find("hOwner") != std::string::npos);
  CHECK(Argumentcomment(0x40100E).find("{0}") != std::string::npos);
  CHECK(Argumentcomment(0x401007).find("Text") != std::string::npos);
  CHECK(Argumentcomment(0x401002).find("Title") != std::string::npos);
  CHECK(Argumentcomment(0x401000).rfind("B", 0) == 0);
  Deletecallpairs(0, 0xFFFFFFFF);
  Discardknowndata();
  Fakereset();
  Destroynametable();
  Destroyanalysistables();
}
