#include "framework/options/options.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codec/codenames/codenames.h"
#include "engine/settings/options.h"
#include "framework/schemes/editing.h"
#include "tests/unit/check.h"

namespace {

std::vector<std::string> Pagenames(int kind) {
  std::vector<std::string> names;
  for (const Optionrow& row : Optionstable(kind))
    if (row.type == OPTION_PAGE) names.emplace_back(row.text);
  return names;
}

bool Issetting(const int* variable) {
  for (const Option& option : kOptions)
    if (option.variable == variable) return true;
  return false;
}

bool Iseditindex(const int* variable) {
  return variable == &gEditfont || variable == &gEditscheme || variable == &gEdithighlight ||
         variable == &gEditelement || variable == &gEditschemecolour;
}

constexpr uint32_t kKilobytes512 = 512 * 1024;
constexpr uint64_t kMegabyte = 1u << 20;

}  // namespace

TEST_CASE("options: both dialogs have their pages, in order") {
  CHECK(Pagenames(OPTIONS_DEBUGGING) == std::vector<std::string>{"Security", "Debug", "Events", "Exceptions", "Trace",
                                                                 "SFX", "Strings", "Addresses", "Commands", "Disasm",
                                                                 "CPU", "Registers", "Stack", "Analysis 1",
                                                                 "Analysis 2", "Analysis 3"});
  CHECK(Pagenames(OPTIONS_APPEARANCE) == std::vector<std::string>{"General", "Defaults", "Dialogs", "Directories",
                                                                  "Fonts", "Colours", "Code highlighting"});
  for (int kind : {OPTIONS_DEBUGGING, OPTIONS_APPEARANCE}) CHECK(Optionstable(kind).front().type == OPTION_PAGE);
}

TEST_CASE("options: every row edits a saved setting, and no setting twice in one dialog") {
  for (int kind : {OPTIONS_DEBUGGING, OPTIONS_APPEARANCE}) {
    std::map<const int*, std::set<int>> radios;  // variable -> values offered
    std::set<std::pair<const int*, std::string>> seen;
    std::string page;
    for (const Optionrow& row : Optionstable(kind)) {
      if (row.type == OPTION_PAGE) page = row.text;
      if (row.type == OPTION_PATH) CHECK(row.path != nullptr);
      if (!row.variable) continue;
      CAPTURE(page);
      CAPTURE(row.text ? row.text : "(list)");
      CHECK((Issetting(row.variable) || Iseditindex(row.variable)));
      const int value = Radiovalue(row);
      if (value >= 0) {
        CHECK(radios[row.variable].insert(value).second);  // each value once
      } else {
        // A check box or list that edits a variable is the only control of that variable in its dialog.
        CHECK(seen.insert({row.variable, ""}).second);
      }
    }
    // Radio values of one option run from 0 without holes, except the colour words that skip the operand flag.
    for (const auto& [variable, values] : radios) {
      if (variable == &gEditelement) continue;
      CHECK(*values.begin() == 0);
      CHECK(*values.rbegin() == static_cast<int>(values.size()) - 1);
    }
  }
}

TEST_CASE("options: the lists offer every value their settings take") {
  CHECK(Logsizetexts().size() == 8);
  CHECK(Tracesizetexts(true).size() == 8);
  CHECK(std::string(Tracesizetexts(true)[7]) == "64 M / 3 M");
  CHECK(std::string(Tracesizetexts(false)[7]) == "64 M / 4 M");
  REQUIRE(Linesaftertexts().size() == 11);
  CHECK(std::string(Linesaftertexts()[10]) == "10 lines");
}

TEST_CASE("options: an exception range reads as its code and name, or as a range") {
  static const char names[] = "EXCEPTION_ACCESS_VIOLATION\0";
  static Codepair pairs[] = {{0xC0000005, 0}};
  const Codenames kept = gCodenames[CODESLOT_EXCEPTIONS];
  gCodenames[CODESLOT_EXCEPTIONS] = {pairs, 1, const_cast<char*>(names)};
  CHECK(Exceptionrangetext({0xC0000005, 0xC0000005}) == "C0000005 (EXCEPTION_ACCESS_VIOLATION)");
  CHECK(Exceptionrangetext({0xC0000006, 0xC0000006}) == "C0000006");
  CHECK(Exceptionrangetext({0xC0000005, 0xC0000010}) == "C0000005 .. C0000010");
  gCodenames[CODESLOT_EXCEPTIONS] = kept;
}

TEST_CASE("options: a large buffer is cut to what the free memory allows") {
  const struct {
    int index;
    uint64_t freebytes;
    int proposed;
  } cases[] = {
      {7, 40 * kMegabyte, 6},  // 64 MB asked, limit 36 MB: 32 MB offered
      {7, 3 * kMegabyte, 1},   // limit 2 MB: 1 MB offered
      {7, 68 * kMegabyte, 7},  // fits with 4 MB to spare
      {1, 0, 1},               // 1 MB is never checked
      {0, 0, 0},
      {3, 5 * kMegabyte, 1},  // 4 MB asked, the limit never below 2 MB
  };
  for (const auto& test : cases) {
    CAPTURE(test.index);
    CAPTURE(test.freebytes);
    CHECK(Proposedsizeindex(kKilobytes512, test.index, test.freebytes) == test.proposed);
  }
}

TEST_CASE("scheme editors: the grids edit their own bits of a colour word") {
  // Text colour replaces bits 0-3, the background slot bits 4-6; each keeps the other part.
  CHECK(Gridpick(GRID_TEXT, 0x5C, 3) == 0x53);
  CHECK(Gridpick(GRID_BACK, 0x5C, 2) == 0x2C);
  CHECK(Gridpick(GRID_BACK, 0x5C, 0) == 0x0C);  // the cross: keep the scheme's background
  CHECK(Gridpick(GRID_SCHEME, 4, 19) == 19);
  CHECK(Gridpick(GRID_SCHEME, 4, 20) == 4);  // no cell beyond the palette
  CHECK(Gridcurrent(GRID_TEXT, 0x5C) == 0x0C);
  CHECK(Gridcurrent(GRID_BACK, 0x5C) == 5);
  // Cells of a 4 x 2 grid 103 by 43 pixels: 25 by 20 each, the last column and row taking the rest.
  CHECK(Gridcellat(GRID_BACK, 0, 0, 103, 43) == 0);
  CHECK(Gridcellat(GRID_BACK, 26, 21, 103, 43) == 5);
  CHECK(Gridcellat(GRID_BACK, 102, 42, 103, 43) == 7);
  CHECK(Gridfit(100, 4, 2) == 7 + 92);  // 2 * edge + 3, then whole cells
}

TEST_CASE("scheme editors: colour words, texts and first indices") {
  Syntaxscheme scheme{};
  Colourword(scheme, 15) = 7;  // "General registers" is operand kind 1
  CHECK(scheme.operands[1] == 7);
  Colourword(scheme, EDITELEMENT_OPERANDFLAG) = 1;
  CHECK(scheme.operands[OPERANDS_HIGHLIGHT] == 1);

  CHECK(Heightadjusttext(0) == " None");
  CHECK(Heightadjusttext(1) == " +1 pixel");
  CHECK(Heightadjusttext(-1) == " -1 pixel");
  CHECK(Heightadjusttext(3) == " +3 pixels");

  CHECK(Fontdescription({12, 8, 700, true, 255, "Terminal"}) ==
        " Height\t: 12\n Width\t: 8\n Bold\n Italic\n OEM\n Face\t: Terminal");
  CHECK(Fontdescription({16, 9, 500, false, 1, ""}) == " Height\t: 16\n Width\t: 9");

  gEditfont = gEditscheme = gEdithighlight = gEditelement = gEditschemecolour = -1;
  Starteditindices(3, 2, 0);
  CHECK(gEditfont == 3);
  CHECK(gEditscheme == 2);
  CHECK(gEdithighlight == 1);  // "No highlighting" is not editable
  Starteditindices(5, 5, 4);   // set indices keep their values between dialogs
  CHECK(gEditfont == 3);
  CHECK(gEdithighlight == 1);
}
