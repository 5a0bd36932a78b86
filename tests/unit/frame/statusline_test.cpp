#include <cstdarg>

#include "framework/statusline/statusline.h"
#include "framework/statusline/statusstate.h"
#include "karveth/messages.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"

namespace {

Statuschange Progressof(Statusstate& state, int permille, uint32_t now, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const Statuschange change = Setprogress(state, permille, format, arguments, now);
  va_end(arguments);
  return change;
}

}  // namespace

TEST_CASE("status line: a '$' splits what is shown from what is logged") {
  Resetfakeui();
  Message(0x401000, "Breakpoint$at %s", "Tick");
  CHECK(gFakeui.status == "Breakpoint - at Tick");
  REQUIRE(gFakeui.log.size() == 1);
  CHECK(gFakeui.log[0].address == 0x401000);
  CHECK(gFakeui.log[0].text == "Breakpoint");

  Message(0, "$only shown");
  CHECK(gFakeui.status == " - only shown");
  CHECK(gFakeui.log.back().text == "");

  // A debuggee text is logged as it is, never used as a format.
  Eventmessage(0, "%s", "Debug string: %s%n");
  CHECK(gFakeui.log.back().text == "Debug string: %s%n");
}

TEST_CASE("status line: the same text repaints once but logs twice; NULL on an empty line does nothing") {
  Statusstate state;
  CHECK(Setmessage(state, "Running", false).repaint == Repaint::now);
  const Statuschange again = Setmessage(state, "Running", false);
  CHECK(again.repaint == Repaint::none);
  CHECK(again.log);

  Statusstate empty;
  const Statuschange none = Setmessage(empty, "", true);
  CHECK(none.repaint == Repaint::none);
  CHECK(!none.log);
  CHECK(Setmessage(state, "", true).repaint == Repaint::now);
  CHECK(state.message.empty());
}

TEST_CASE("status line: a flash hides hints and messages until it expires") {
  Statusstate state;
  Setmessage(state, "Ready", false);
  Setflash(state, "80 conditional or memory breaks per second", 1000);
  CHECK(Sethint(state, "Run program (F9)", false, 1001).repaint == Repaint::none);
  CHECK(Visiblestatus(state) == Statusview::flash);
  CHECK(!Flashorhintexpired(state, 1500));
  CHECK(Flashorhintexpired(state, 1501));
  Clearflashandhint(state);
  CHECK(Visiblestatus(state) == Statusview::message);

  // A message ends a flash at once, even with the same text.
  Setflash(state, "notice", 2000);
  CHECK(Setmessage(state, "Ready", false).repaint == Repaint::now);
  CHECK(Visiblestatus(state) == Statusview::message);
}

TEST_CASE("status line: progress text, percentage and repaint rate") {
  Statusstate state;
  CHECK(Progressof(state, 1000, 100, "Analysing %s", "counter").repaint == Repaint::now);
  CHECK(state.progresstext.view() == "Analysing counter - 100.0%");
  CHECK(Progressof(state, 1000, 200, "ignored %s", "x").repaint == Repaint::none);
  CHECK(state.progresstext.view() == "Analysing counter - 100.0%");

  CHECK(Progressof(state, 457, 110, "Reading %i$items, 50%% literal", 3).repaint == Repaint::later);
  CHECK(state.progresstext.view() == "Reading 3 - 45.7% - items, 50%% literal");
  CHECK(Visiblestatus(state) == Statusview::progress);

  CHECK(Progressof(state, 0, 200, nullptr).repaint == Repaint::now);
  CHECK(Visiblestatus(state) == Statusview::message);
  CHECK(state.progresstext.empty());
}

TEST_CASE("status line: the run-status indicator") {
  struct Case {
    int status, mode;
    std::string_view text;
    int colour, background;
  };
  const Case cases[] = {
      {0, 0, "Ready", 0, 7},       {1, 0, "Paused", 12, 14},      {2, 0, "Wait...", 0, 7},
      {3, 0, "Running", 0, 7},     {3, 2, "Animating", 0, 7},     {3, 4, "Till return", 0, 7},
      {3, 5, "Back to user", 0, 7}, {3, 6, "Tracing", 0, 7},      {3, 8, "Running", 0, 7},
      {4, 0, "Terminated", 12, 7}, {5, 0, "Closing...", 12, 14}, {9, 0, "Unknown", 0, 7},
  };
  for (const Case& c : cases) {
    const Statusindicator indicator = Getstatusindicator(c.status, c.mode);
    CAPTURE(c.status);
    CAPTURE(c.mode);
    CHECK(indicator.text == c.text);
    CHECK(indicator.textcolour == c.colour);
    CHECK(indicator.backgroundcolour == c.background);
  }
}
