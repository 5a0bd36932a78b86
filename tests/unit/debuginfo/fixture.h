// A module with a code and a data section, an empty name table, line table, source-file table and scope tables,
// and a folder for its files: what every debug-information test starts from.
#pragma once

#include <string>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/file.h"
#include "karveth/debuginfo.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/borlandprogram.h"
#include "tests/fake/borlandwriter.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/debugtables.h"
#include "tests/fake/symbols.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "tests/unit/scratchfolder.h"

inline constexpr uint32_t kBase = 0x400000;
inline constexpr uint32_t kCode = kBase + 0x1000;  // section 1
inline constexpr uint32_t kData = kBase + 0x2000;  // section 2

struct Debugfixture {
  Scratchfolder folder;
  Sectionheader sections[2]{};
  Module* module = nullptr;

  Debugfixture() {
    Fakereset();
    Resetfakeui();
    REQUIRE(Createdebugtables());
    sections[0] = {".text", 0x1000, 0x1000};
    sections[1] = {".data", 0x1000, 0x2000};
    Module record = Modulerecord(kBase, 0x10000, "PROG");
    record.codebase = kCode;
    record.codesize = 0x1000;
    Copytext(record.path, (folder / "prog.exe").c_str());
    record.sectioncount = 2;
    record.sections = sections;
    module = Fakemodule(record);
  }
  ~Debugfixture() {
    Destroydebugtables(module);
    Fakereset();
  }

  // Writes a file into the folder and returns its path.
  std::string write(const std::string& name, const borland::Bytes& bytes) const {
    const std::string path = folder / name;
    REQUIRE(Writewholefile(path.c_str(), bytes.data));
    return path;
  }
};

inline std::string Name(uint32_t address, int type) {
  char text[TEXTLEN];
  Findname(address, type, text);
  return text;
}

inline bool Logged(std::string_view text) {
  for (const Fakelogline& line : gFakeui.log)
    if (line.text == text) return true;
  return false;
}

inline constexpr uint32_t kPaint = kCode + 0x100;
inline constexpr uint32_t kTotal = kData + 0x10;

inline borland::Bytes Programnames() { return Programnames("prog.c", "gTotal", "prog"); }

// A small program's debug data: one source module with one procedure Paint(hwnd, prc, count) that has the locals
// rc (a RECT) and buf (int[4]), a global gTotal, and four line pairs.
inline borland::Debugdata Programdata() {
  using namespace borland;
  Debugdata data;
  data.add(0x0120, Moduleinfo(1, 0, 0x200, NAME_MODULE));
  data.add(0x0125, Symbols({Procedure(0x0205, 0x100, 1, 0x40, kPainttype, NAME_PAINT), Bprel(8, 0x75, NAME_HWND),
                            Bprel(12, kPointer, NAME_PRC), Bprel(16, 0x74, NAME_COUNT), Bprel(-16, kRect, NAME_RC),
                            Bprel(-32, kIntarray, NAME_BUF), End()}));
  data.add(0x0127, Sourcemodule(NAME_FILE, 1, {{0x100, 10}, {0x103, 11}, {0x110, 12}, {0x140, 13}}));
  data.add(0x0129,
           Globalsymbols({Data(0x0202, 0x10, 2, 0x74, NAME_GLOBAL), Record(0x0210, 10, {{4, 0x100}}, {{8, 1}})}));
  data.add(0x012B, Programtypes());
  data.add(0x0130, Programnames());
  return data;
}

// Paint's code begins with PUSH EBP, MOV EBP,ESP.
inline void Layprogramcode() {
  const uint8_t code[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x20, 0x8B, 0x45, 0x08, 0xC9, 0xC3};
  Fakememory(kPaint, code);
}
