// The registers pane's lines, colours and field moves.
#include <string>

#include "base/float80.h"
#include "karveth/cpu.h"
#include "karveth/table.h"
#include "views/cpu/regfields.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

struct Line {
  std::string text;
  std::string mask;
  int flags = 0;
};

Line Draw(const Registerscene& scene, int number) {
  char text[TABLE_TEXTSIZE];
  char mask[TABLE_MAXCHARS];
  Line line;
  const int length = Formatregisterline(scene, number, text, mask, &line.flags);
  line.text.assign(text, length);
  line.mask.assign(mask, length);
  return line;
}

bool Allhave(const Line& line, int first, int end, char attribute) {
  for (int i = first; i < end; ++i) {
    if (!(line.mask[i] & attribute)) return false;
  }
  return true;
}

bool Nonehave(const Line& line, int first, int end, char attribute) {
  for (int i = first; i < end; ++i) {
    if (line.mask[i] & attribute) return false;
  }
  return true;
}

struct Scene {
  Registers shown{};
  Registers previous{};
  Registerscene scene;
  Scene() {
    Fakereset();
    for (int i = 0; i < 8; ++i) shown.fputags[i] = 3;
    shown.lasterror = 0xFFFFFFFF;
    previous = shown;
    scene.shown = &shown;
    scene.previous = &previous;
    scene.focused = true;
    scene.threadexists = true;
    scene.lasterror = true;
  }
};

}  // namespace

TEST_CASE("register lines read as the layout writes them") {
  Scene s;
  s.shown.general[0] = 0x12345678;
  s.shown.selectors[1] = 0x1B;
  s.shown.segment32[1] = 1;
  s.shown.segmentlimits[1] = 0xFFFFFFFF;
  s.shown.eflags = 0x246;  // P, Z, IF
  s.shown.fpucontrol = 0x37F;
  s.shown.fpustatus = 0x4000;
  s.previous = s.shown;
  CHECK(Draw(s.scene, 0).text == "EAX 12345678 ");
  CHECK(Draw(s.scene, 10).text == "C 0  ES 0000 NULL  ");
  CHECK(Draw(s.scene, 11).text == "P 1  CS 001B 32bit 0(FFFFFFFF) ");
  CHECK(Draw(s.scene, 17).text == "O 0  LastErr Unknown ");
  CHECK(Draw(s.scene, 18).text == "EFL 00000246 (NO,NB,E,BE,NS,PE,GE,LE) ");
  CHECK((Draw(s.scene, 18).flags & DRAWFLAG_HALFDOWN));
  CHECK((Draw(s.scene, 19).flags & DRAWFLAG_HALFUP));
  CHECK(Draw(s.scene, 29).text == "FST 4000  Cond 1 0 0 0  Err 0 0 0 0 0 0 0 0  (EQ) ");
  CHECK(Draw(s.scene, 30).text == "FCW 037F  Prec NEAR,64  Mask    1 1 1 1 1 1 ");
  CHECK(Draw(s.scene, 32).text.empty());  // SSE lines only with the option
  s.scene.lasterror = false;
  CHECK(Draw(s.scene, 17).text == "O 0 ");
}

TEST_CASE("FPU lines count from the top of the stack; the MMX view shows physical registers") {
  Scene s;
  s.shown.fputop = 5;
  s.shown.fputags[5] = 0;
  s.shown.fpu[5] = Tofloat80(1.0L);
  s.shown.fpu[0].bytes[0] = 0xAB;
  s.previous = s.shown;
  const Line st0 = Draw(s.scene, 20);
  CHECK(st0.text.starts_with("ST0 valid 1.0"));
  CHECK(Draw(s.scene, 23).text.starts_with("ST3 empty "));  // physical register 0
  s.scene.view = REGVIEW_MMX;
  CHECK(Draw(s.scene, 20).text == "MM0 0000 0000 0000 00AB ");
  CHECK(Draw(s.scene, 29).text.empty());
}

TEST_CASE("a changed flag is highlighted in its own columns and EFL as a whole") {
  Scene s;
  s.shown.eflags = 0x40;  // Z set since the previous stop
  const Line zflag = Draw(s.scene, 13);
  CHECK(Allhave(zflag, 2, 4, CHARATTR_HILITE));
  CHECK(Nonehave(zflag, 0, 2, CHARATTR_HILITE));
  CHECK(Nonehave(zflag, 4, static_cast<int>(zflag.text.size()), CHARATTR_HILITE));
  CHECK(Nonehave(Draw(s.scene, 10), 0, 4, CHARATTR_HILITE));  // C did not change
  CHECK(Allhave(Draw(s.scene, 18), 4, 13, CHARATTR_HILITE));
  CHECK(Allhave(Draw(s.scene, 19), 4, 13, CHARATTR_HILITE));
  s.scene.selected = FIELD_FLAG + 3;
  CHECK(Allhave(Draw(s.scene, 13), 2, 4, CHARATTR_SELECTED));
  s.scene.focused = false;  // unfocused: grey, but the change still stands out
  const Line grey = Draw(s.scene, 13);
  CHECK(Allhave(grey, 0, 2, CHARATTR_GREY));
  CHECK(Nonehave(grey, 2, 4, CHARATTR_GREY));
}

TEST_CASE("the back-step view draws every line selected and hides the debug and SSE lines") {
  Scene s;
  s.scene.backstep = true;
  s.scene.decodesse = true;
  CHECK((Draw(s.scene, 0).flags & DRAWFLAG_SELECTED));
  CHECK(Nonehave(Draw(s.scene, 0), 0, 12, CHARATTR_GREY));
  s.scene.view = REGVIEW_DEBUG;
  CHECK(Draw(s.scene, 20).text.empty());
  CHECK(Draw(s.scene, 32).text.empty());
  s.scene.backstep = false;
  CHECK(Draw(s.scene, 20).text == "DR0 00000000 ");
  CHECK(Draw(s.scene, 42).text == "MXCSR ????  ? ???  ? ? ? ? ? ? ? ? ? ? ? ? ? ");
}

TEST_CASE("arrow keys move between fields by line and column") {
  Scene s;
  struct Case {
    int from;
    Fieldmove move;
    int to;
  };
  const Case cases[] = {
      {FIELD_EIP, FIELDMOVE_DOWN, FIELD_FLAG + 0},  // column 4 is nearer the C flag (2) than ES (8)
      {FIELD_GENERAL + 1, FIELDMOVE_UP, FIELD_GENERAL + 0},
      {FIELD_FLAG + 3, FIELDMOVE_RIGHT, FIELD_SEGMENT + 3},
      {FIELD_SEGMENT + 3, FIELDMOVE_RIGHT, 0},  // nothing right of the last field of a line
      {FIELD_FPUERROR + 0, FIELDMOVE_LEFT, FIELD_FPUERROR + 1},
      {FIELD_FPUMASK + 0, FIELDMOVE_DOWN, 0},  // the SSE lines are hidden
      {0, FIELDMOVE_DOWN, FIELD_GENERAL + 1},
  };
  for (const Case& test : cases) {
    CAPTURE(test.from);
    s.scene.selected = test.from;
    const Registerfield* field = Moveregisterfield(s.scene, test.move);
    CHECK((field ? field->code : 0) == test.to);
  }
  CHECK(Registerfieldat(s.scene, 5, 8)->code == FIELD_EIP);
  CHECK(Registerfieldat(s.scene, 5, 9)->code == FIELD_EIP);
  CHECK(Registerfieldat(s.scene, 2, 13)->code == FIELD_FLAG + 3);
  CHECK(Registerfieldat(s.scene, 10, 36) == nullptr);
}

TEST_CASE("copies give the shown values") {
  Scene s;
  s.shown.general[2] = 0xCAFE;
  s.shown.fpucontrol = 0x27F;
  s.shown.eflags = 0x40;
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {FIELD_GENERAL + 2, "0000CAFE"}, {FIELD_FPUROUND, "NEAR,53"},  {FIELD_FLAG + 3, "1"},
      {FIELD_FPUTAG + 0, "empty"},     {FIELD_LASTERROR, "Unknown"}, {FIELD_MXCSRBIT + 6, "?"},
      {FIELD_SSE + 1, "???"},
  };
  for (const Case& test : cases) {
    CAPTURE(test.code);
    std::string text;
    CHECK(Registerfieldtext(s.scene, test.code, text));
    CHECK(text == test.text);
  }
  std::string text;
  CHECK(!Registerfieldtext(s.scene, 0x1F0, text));
  s.scene.view = REGVIEW_MMX;
  const std::string all = Registerlines(s.scene);
  CHECK(all.find("MM7 0000 0000 0000 0000\r\n") != std::string::npos);
  CHECK(all.find("FST") == std::string::npos);
  CHECK(all.find("EIP 00000000\r\nC 0") != std::string::npos);  // the second half of EIP is left out
}

TEST_CASE("an edit of the FPU top or of the status word keeps both in step") {
  Registers before{};
  before.fputop = 0;
  before.fpustatus = 0x4000;
  Registers pushed = before;
  pushed.fputop = 7;  // "Push FPU stack"
  Keepfputop(pushed, before);
  CHECK(pushed.fpustatus == (0x4000 | (7u << 11)));
  Registers modified = before;
  modified.fpustatus = 0x1800;  // "Modify FPU status" with top 3
  Keepfputop(modified, before);
  CHECK(modified.fputop == 3);
  Registers untouched = before;
  untouched.eflags = 1;
  Keepfputop(untouched, before);
  CHECK(untouched.fputop == 0);
  CHECK(untouched.fpustatus == 0x4000);
}
