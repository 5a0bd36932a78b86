#include <cstring>
#include <string>

#include "analysis/demangle/demangle.h"
#include "analysis/names/nametable.h"
#include "base/scope.h"
#include "engine/settings/options.h"
#include "karveth/names.h"
#include "tests/unit/check.h"

namespace {

// The result of Demanglename, or "-" when it leaves the name as it was.
std::string Demangled(const char* name, int type = NAMETYPE_LIBRARY) {
  char buffer[TEXTLEN];
  const int length = Demanglename(name, type, buffer);
  if (length == 0) return "-";
  CHECK(length == static_cast<int>(std::strlen(buffer)));
  return buffer;
}

// Stands in for the system's undecorator: "?name@@..." becomes "name".
uint32_t KARVETH_WINAPI Fakeundecorate(const char* name, char* output, uint32_t size, uint32_t flags) {
  CHECK(flags == (UNDNAME_NAME_ONLY | UNDNAME_32_BIT_DECODE));
  const std::string text(name + 1, std::strcspn(name + 1, "@"));
  if (text.size() + 1 > size) return 0;
  std::memcpy(output, text.c_str(), text.size() + 1);
  return static_cast<uint32_t>(text.size());
}

}  // namespace

TEST_CASE("demangle: stdcall and Borland names, and what is not decorated") {
  struct Case {
    const char* name;
    int type;
    const char* expected;
  };
  const Case cases[] = {
      {"_MessageBoxA@16", NAMETYPE_LIBRARY, "MessageBoxA"},
      {"_a@4", NAMETYPE_EXPORT, "a"},
      {"_@4", NAMETYPE_LIBRARY, "-"},
      {"_Name@", NAMETYPE_LIBRARY, "-"},
      {"Name@16", NAMETYPE_LIBRARY, "-"},
      {"GetProcAddress", NAMETYPE_LIBRARY, "-"},
      {"", NAMETYPE_LIBRARY, "-"},
      {"USER32._MessageBoxA@16", NAMETYPE_IMPORT, "USER32.MessageBoxA"},
      {"USER32.GetProcAddress", NAMETYPE_IMPORT, "-"},
      {"USER32.", NAMETYPE_IMPORT, "-"},
      {"#12_@Cls@$bdtr$qv", NAMETYPE_IMPLIBORDINAL, "#12_Cls::~Cls"},
      {"#12", NAMETYPE_IMPLIBORDINAL, "-"},
      {"@TForm1@FormCreate$qp14System@TObject", NAMETYPE_LIBRARY, "TForm1::FormCreate"},
      {"@Outer@Inner@$bctr$qv", NAMETYPE_LIBRARY, "Outer::Inner::Inner"},
      {"@Cls@$bdtr$qv", NAMETYPE_LIBRARY, "Cls::~Cls"},
      {"@Cls@$badd$qv", NAMETYPE_LIBRARY, "Cls::operator +"},
      {"@Cls@$bsubs$qi", NAMETYPE_LIBRARY, "Cls::operator []"},
      {"@Cls@$bsub$qi", NAMETYPE_LIBRARY, "Cls::operator -"},
      {"@Cls@$bdla$qpv", NAMETYPE_LIBRARY, "Cls::operator delete[]"},
      {"@Cls@$bxyz$qv", NAMETYPE_LIBRARY, "-"},
      {"@%TArray$t4Item%@Add$qv", NAMETYPE_LIBRARY, "TArray<Item>::Add"},
      {"@%TArray$t4Item@Add$qv", NAMETYPE_LIBRARY, "-"},
      {"@$xt$p6TClass", NAMETYPE_LIBRARY, "TClass *"},
      {"@$xp$pp2Cls", NAMETYPE_LIBRARY, "Cls **"},
      {"@Unit@@Init", NAMETYPE_LIBRARY, "Unit::Init"},
      {"@1bad", NAMETYPE_LIBRARY, "-"},
      {"@_$bad", NAMETYPE_LIBRARY, "-"},
      {"Item%rest", NAMETYPE_NONE, "Item"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.name);
    CHECK(Demangled(test.name, test.type) == test.expected);
  }
  char buffer[TEXTLEN];
  CHECK(Demanglename(nullptr, NAMETYPE_LIBRARY, buffer) == 0);
  CHECK(Demanglename("_f@4", NAMETYPE_LIBRARY, nullptr) == 0);
}

TEST_CASE("demangle: a readable form longer than a text is no result") {
  // A constructor repeats its class name, so a decorated name within 255 characters may not fit when decoded.
  const std::string cls(130, 'C');
  const std::string name = "@" + cls + "@$bctr$qv";
  CHECK(Demangled(name.c_str()) == "-");
  const std::string shorter = "@" + std::string(100, 'C') + "@$bctr$qv";
  CHECK(Demangled(shorter.c_str()).size() == 202);
}

TEST_CASE("demangle: Microsoft names go to the system's undecorator when there is one") {
  CHECK(Demangled("?Run@App@@QAEXXZ") == "-");
  const Scopedvalue bound(gUndecoratesymbolname, &Fakeundecorate);
  CHECK(Demangled("?Run@App@@QAEXXZ") == "Run");
  CHECK(Demangled("MFC42.?Run@App@@QAEXXZ", NAMETYPE_IMPORT) == "MFC42.Run");
  CHECK(Demangled("?@@") == "-");
}

TEST_CASE("demangle: the table stores the readable form of the types that are demangled, when asked to") {
  REQUIRE(Createnametable() == 0);
  const Scopeexit destroy([] { Destroynametable(); });
  char text[TEXTLEN];
  Insertname(0x1000, NAMETYPE_EXPORT, "_Before@8");
  CHECK((Findname(0x1000, NAMETYPE_EXPORT, text), text) == "_Before@8"s);

  const Scopedvalue demangle(gDemangle, 1);
  for (const int type : {NAMETYPE_EXPORT, NAMETYPE_IMPORT, NAMETYPE_LIBRARY, NAMETYPE_DEBUGSTRING}) {
    Insertname(0x2000, type, "_Name@8");
    Quickinsertname(0x3000, type, "@Cls@Method$qv");
  }
  Insertname(0x2000, NAMETYPE_LABEL, "_Name@8");
  Insertname(0x2000, NAMETYPE_COMMENT, "_Name@8");
  Mergequicknames();
  for (const int type : {NAMETYPE_EXPORT, NAMETYPE_IMPORT, NAMETYPE_LIBRARY, NAMETYPE_DEBUGSTRING}) {
    CAPTURE(type);
    CHECK((Findname(0x2000, type, text), text) == "Name"s);
    CHECK((Findname(0x3000, type, text), text) == "Cls::Method"s);
  }
  CHECK((Findname(0x2000, NAMETYPE_LABEL, text), text) == "_Name@8"s);
  CHECK((Findname(0x2000, NAMETYPE_COMMENT, text), text) == "_Name@8"s);
}
