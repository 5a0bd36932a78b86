#include "engine/settings/settings.h"

#include <random>
#include <string>

#include "base/text.h"
#include "engine/settings/exceptionranges.h"
#include "tests/fake/profile.h"
#include "tests/unit/check.h"

namespace {

constexpr Optionsystem kNt = {.hassse = true, .windows9x = false};

// Loads the settings from a file with this text.
void Loadfrom(std::string_view text, const Optionsystem& system = kNt) {
  Setprofiletext(text);
  Loadsettings(system, "C:\\Karveth");
}

int Countlines(const std::string& text, std::string_view section) {
  const size_t start = text.find("[" + std::string(section) + "]");
  if (start == text.npos) return 0;
  const size_t end = text.find("\n[", start);
  int lines = 0;
  for (size_t at = start; at < std::min(end == text.npos ? end : end + 1, text.size()); ++at) lines += text[at] == '\n';
  return lines - 1;
}

}  // namespace

TEST_CASE("settings: a missing file gives every default, and the exit writes them all") {
  Loadfrom("");
  CHECK(gShowtoolbar == 1);
  CHECK(gHighlightedtraceregister == -1);
  CHECK(gDefaultfont == 1);
  CHECK(gFirstpause == 2);
  CHECK(gTabstops == 8);
  CHECK(gDecodevxd == 0);
  CHECK(gExceptionrangecount == 0);
  CHECK(std::string_view(gLogfilename) == "log.txt");
  CHECK(std::string_view(gUddpath) == "C:\\Karveth");

  Setprofiletext("");
  Savesettings();
  const std::string file = Profiletext();
  CHECK(Countlines(file, "Settings") == 153);
  CHECK(Countlines(file, "History") == 11);
  CHECK(file.find("Highlighted trace register=-1\r\n") != file.npos);
  CHECK(file.find("Plugin path=C:\\Karveth\r\n") != file.npos);

  Loadfrom("", {.hassse = true, .windows9x = true});
  CHECK(gDecodevxd == 1);
}

TEST_CASE("settings: values outside their range are read as the rule says") {
  const struct {
    const char* file;
    int font, dialogfont, runtraceindex, lines;
  } cases[] = {
      {"[Settings]\nIndex of default font=9\nSpecified dialog font=12\n", 0, 0, 1, 0},
      {"[Settings]\nIndex of default font=3\nSpecified dialog font=12\n", 3, 3, 1, 0},
      {"[Settings]\nIndex of default font=3\nSpecified dialog font=5\n", 3, 5, 1, 0},
      {"[Settings]\nRun trace buffer size index=-1\nNumber of lines that follow EIP=11\n", 1, 0, 1, 0},
      {"[Settings]\nNumber of lines that follow EIP=10\n", 1, 0, 1, 10},  // "10 lines" survives a restart
      {"[Settings]\nRun trace buffer size index=7\nNumber of lines that follow EIP=9\n", 1, 0, 7, 9},
  };
  for (const auto& test : cases) {
    CAPTURE(test.file);
    Loadfrom(test.file);
    CHECK(gDefaultfont == test.font);
    CHECK(gDialogfont == test.dialogfont);
    CHECK(gRuntracebuffersizeindex == test.runtraceindex);
    CHECK(gLinesaftereip == test.lines);
  }

  // Without SSE the stored value is not even read, and the exit writes 0.
  Loadfrom("[Settings]\nDecode SSE registers=1\n", {.hassse = false});
  CHECK(gDecodesse == 0);
  Savesettings();
  CHECK(Profiletext().find("Decode SSE registers=0") != std::string::npos);
  Loadfrom("[Settings]\nDecode SSE registers=1\n");
  CHECK(gDecodesse == 1);
}

TEST_CASE("settings: options and paths come back as they were saved") {
  Loadfrom("");
  gTabstops = 4;
  gHighlightedtraceregister = 3;
  gRestorewindows = 10;
  Copytext(gViewfile, "D:\\work\\dump.bin");
  gExceptionranges[0] = {0xC0000005, 0xC0000005};
  gExceptionrangecount = 1;
  Savesettings();
  const std::string saved = Profiletext();

  Resetoptions(kNt);
  Setprofiletext(saved);
  Loadsettings(kNt, "C:\\elsewhere");
  CHECK(gTabstops == 4);
  CHECK(gHighlightedtraceregister == 3);
  CHECK(gRestorewindows == 10);
  CHECK(std::string_view(gViewfile) == "D:\\work\\dump.bin");
  CHECK(std::string_view(gUddpath) == "C:\\Karveth");  // saved, so not the new default
  REQUIRE(gExceptionrangecount == 1);
  CHECK(gExceptionranges[0].first == 0xC0000005);

  const std::string longpath(400, 'x');
  Loadfrom("[History]\nView file=" + longpath + "\n");
  CHECK(std::string_view(gViewfile) == longpath.substr(0, PATHLEN - 1));
}

TEST_CASE("settings: custom exception ranges are checked, sorted and merged") {
  Loadfrom(
      "[Exceptions]\n"
      "Custom[0]=C0000094,C0000096\n"
      "Custom[2]=C0000005,C0000005\n"
      "Custom[3]=0,0\n"
      "Custom[4]=80000003\n"
      "Custom[5]=C0000096,C0000099\n"
      "Custom[6]=20,10\n"
      "Custom[7]=0x40000015 ,40000016\n"
      "Custom[8]=C000009A,C000009A\n"
      "Custom[63]=1,FFFFFFFFF\n");
  REQUIRE(gExceptionrangecount == 3);
  CHECK(gExceptionranges[0].first == 0xC0000005);
  CHECK(gExceptionranges[1].first == 0xC0000094);
  CHECK(gExceptionranges[1].last == 0xC0000099);
  CHECK(gExceptionranges[2].first == 0xC000009A);  // touching ranges stay apart

  Savesettings();
  const std::string file = Profiletext();
  CHECK(Countlines(file, "Exceptions") == 3);
  CHECK(file.find("Custom[0]=C0000005,C0000005\r\nCustom[1]=C0000094,C0000099\r\nCustom[2]=C000009A,C000009A") !=
        file.npos);

  Exceptionrange ranges[] = {{5, 9}, {1, 3}, {5, 9}, {2, 6}, {10, 10}};
  CHECK(Mergeexceptionranges(ranges) == 2);
  CHECK(ranges[0].first == 1);
  CHECK(ranges[0].last == 9);
  CHECK(ranges[1].first == 10);
}

TEST_CASE("settings: a damaged file gives the defaults") {
  std::mt19937 random(3);
  std::string garbage;
  for (int index = 0; index < 20000; ++index) garbage += char(random() % 256);
  Loadfrom("[Settings]\n" + garbage + "\n[Exceptions]\n" + garbage);
  CHECK(gTabstops == 8);
  CHECK(gShowtoolbar == 1);
  CHECK(gExceptionrangecount == 0);
  CHECK(std::string_view(gRuntracefilename) == "rtrace.txt");
}
