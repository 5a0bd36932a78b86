#include <string>

#include "codec/codenames/codenames.h"
#include "framework/dialogs/breakpointnames.h"
#include "tests/unit/check.h"

TEST_CASE("dialogs: the log name of a conditional breakpoint") {
  // Pause on condition and always log EAX as a window handle.
  const std::string log = Conditionallogname(BPLOG_EXPRALWAYS, true, "EAX", Finddecoding("w="));
  CHECK(log == "\x44" "EAX\nw=");
  const auto parsed = Parselogname(log);
  REQUIRE(parsed);
  CHECK(parsed->flags == BPLOG_EXPRALWAYS);
  CHECK(parsed->expression == "EAX");
  CHECK(parsed->prefix == "w=");
  CHECK(Openingflags(parsed, true, true) == BPLOG_EXPRALWAYS);

  CHECK(Conditionallogname(BPLOG_NEVERPAUSE, true, "EAX", 0).empty());
  CHECK(Conditionallogname(BPLOG_NEVERPAUSE | BPLOG_EXPRALWAYS, false, "x", 0) == "\x45x");
  // Always pause: without a condition nothing needs storing; with one the bare byte keeps "always".
  CHECK(Conditionallogname(BPLOG_ALWAYSPAUSE, false, "EAX", 0).empty());
  CHECK(Conditionallogname(BPLOG_ALWAYSPAUSE, true, "EAX", 0) == "\x60");
  CHECK(Parselogname("\x60")->flags == BPLOG_ALWAYSPAUSE);

  // Opening without a log name.
  CHECK(Openingflags(std::nullopt, false, false) == BPLOG_NEVERPAUSE);
  CHECK(Openingflags(std::nullopt, false, true) == BPLOG_ALWAYSPAUSE);
  CHECK(Openingflags(std::nullopt, true, true) == 0);  // a condition alone pauses on it

  CHECK(Finddecoding("nothing") == 0);
  CHECK(Decodings().size() == 14);
}

TEST_CASE("dialogs: WinProc conditions read as numbers and strings") {
  CHECK(Groupcondition(Messagegroups()[0]) == "[ESP+8] IN (0..0FFFFFFFF)");
  CHECK(Groupcondition(Messagegroups()[16]) == "[ESP+8] IN (0B0..0D9,133)");
  CHECK(Groupcondition(Messagegroups()[5]) == "[ESP+8] IN (15,1A..1E,41,48,54,7E,86,218,219,310,311)");
  CHECK(Hexnumber(0xFFFFFFFF) == "0FFFFFFFF");
  CHECK(Hexnumber(0x100) == "100");

  CHECK(Winproccondition(WINPROC_THISWINDOW, "[ESP+8]==WM_CHAR", "", 0xA0012) ==
        "[ESP+4]==000A0012 && [ESP+8]==WM_CHAR");
  CHECK(Winproccondition(WINPROC_THISWINDOW, "M", "", 0xC0012345) == "[ESP+4]==0C0012345 && M");
  CHECK(Winproccondition(WINPROC_SAMETITLE, "M", "say \"hi\" C:\\x", 0) ==
        R"(WINTEXT([ESP+4])=="say \"hi\" C:\\x" && M)");
  // A title cut at its length limit never ends inside an escape.
  const std::string title = std::string(127, 'a') + "\"b";
  CHECK(Winproccondition(WINPROC_SAMETITLE, "M", title, 0) ==
        "WINTEXT([ESP+4])==\"" + std::string(127, 'a') + "\" && M");

  const auto parts = Parsewinproccondition("[ESP+4]==000A0012 && [ESP+8] IN (2E,2F)");
  CHECK(parts.scope == WINPROC_THISWINDOW);
  CHECK(parts.messagecondition == "[ESP+8] IN (2E,2F)");
  CHECK(Parsewinproccondition(R"(WINTEXT([ESP+4])=="a" && [ESP+8]==WM_X)").scope == WINPROC_SAMETITLE);
  CHECK(Parsewinproccondition("[ESP+8]==WM_X").messagecondition == "[ESP+8]==WM_X");
}

TEST_CASE("dialogs: what OK of the WinProc dialog stores") {
  const std::string any = Groupcondition(Messagegroups()[0]);
  // Every message of every window, pausing: a plain breakpoint.
  auto names = Winprocbreaknames(0, 0, WINPROC_ANYWINDOW, any, "", 0);
  CHECK(names.condition.empty());
  CHECK(names.explanation.empty());
  CHECK(names.log.empty());
  CHECK_FALSE(names.deletebreakpoint);
  // Never pause, log: the log survives and nothing pauses.
  names = Winprocbreaknames(BPLOG_NEVERPAUSE | BPLOG_ARGSONCOND, 0, WINPROC_ANYWINDOW, any, "", 0);
  CHECK(names.explanation == kWinprocexplanation);
  CHECK(names.log == "\x49");
  CHECK_FALSE(names.deletebreakpoint);
  names = Winprocbreaknames(BPLOG_ARGSONCOND, 0, WINPROC_ANYWINDOW, any, "", 0);
  CHECK(names.log == "\x48");
  // Never pause, nothing logged: the caller deletes the breakpoint.
  CHECK(Winprocbreaknames(BPLOG_NEVERPAUSE, 14, WINPROC_THISWINDOW, "k", "", 1).deletebreakpoint);
  names = Winprocbreaknames(0, 14, WINPROC_THISWINDOW, "[ESP+8] IN (2E)", "", 0x10);
  CHECK(names.condition == "[ESP+4]==00000010 && [ESP+8] IN (2E)");
  CHECK(names.log == "\x40");
}

TEST_CASE("dialogs: the WinProc message list follows the groups with the known messages") {
  char text[] = "WM_PAINT\0WM_CREATE\0wm_activate";
  Codepair pairs[] = {{0x0001, 9}, {0x0006, 19}, {0x000F, 0}};
  const Codenames saved = gCodenames[CODESLOT_MESSAGES];
  gCodenames[CODESLOT_MESSAGES] = {pairs, 3, text};
  auto list = Buildmessagelist(false);
  gCodenames[CODESLOT_MESSAGES] = saved;
  REQUIRE(list.size() == Messagegroups().size() + 3);
  CHECK(list[0].display == "Any message");
  CHECK(list[23].display == "001 WM_CREATE");
  CHECK(list[23].condition == "[ESP+8]==WM_CREATE");
  CHECK(list[25].display == "00F WM_PAINT");

  gCodenames[CODESLOT_MESSAGES] = {pairs, 3, text};
  list = Buildmessagelist(true);  // by name, ignoring case
  gCodenames[CODESLOT_MESSAGES] = saved;
  CHECK(list[23].display == "006 wm_activate");
  CHECK(list[24].display == "001 WM_CREATE");
}
