#include <set>
#include <string>

#include "framework/frame/menu.h"
#include "framework/frame/shortcuts.h"
#include "framework/frame/toolbar.h"
#include "karveth/frame.h"
#include "tests/unit/check.h"

namespace {

struct Keystroke {
  uint32_t message = KEYMSG_KEYDOWN;
  uint32_t key = 0;
  bool ctrl = false;
};

// Reads "Alt+F5", "Ctrl+P", "F9" as the key that a user presses.
Keystroke Parsekeyname(std::string name) {
  Keystroke stroke;
  for (;;) {
    if (name.starts_with("Alt+")) stroke.message = KEYMSG_SYSKEYDOWN, name.erase(0, 4);
    else if (name.starts_with("Ctrl+")) stroke.ctrl = true, name.erase(0, 5);
    else break;
  }
  if (name.size() > 1 && name[0] == 'F') stroke.key = Vk::f1 + std::stoi(name.substr(1)) - 1;
  else stroke.key = uint8_t(name[0]);
  return stroke;
}

const Shortcutcontext kEverything{true, true};

Command Commandof(uint32_t message, uint32_t key, bool ctrl, const Shortcutcontext& context = kEverything) {
  const Shortcut* row = Findshortcut(message, key, ctrl, context);
  return row ? row->command : Command::none;
}

}  // namespace

TEST_CASE("frame: global keys, with and without Ctrl and conditions") {
  using enum Command;
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f7, false) == stepinto);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f7, true) == animateinto);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f9, true) == tillreturn);
  CHECK(Commandof(KEYMSG_SYSKEYDOWN, Vk::f9, false) == tilluser);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f3, true) == none);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f5, false) == maximise);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::f11, false) == none);
  // A plain P is a window's key; Ctrl+P and the toolbar's letter P are global.
  CHECK(Commandof(KEYMSG_KEYDOWN, 'P', false) == none);
  CHECK(Commandof(KEYMSG_KEYDOWN, 'P', true) == patches);
  CHECK(Commandof(KEYMSG_KEYDOWN, Letterkey('P'), false) == appearance);

  const Shortcutcontext idle{};
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::escape, false, idle) == none);
  CHECK(Commandof(KEYMSG_KEYDOWN, Vk::escape, false) == stopanimation);
  CHECK(Commandof(KEYMSG_KEYDOWN, Letterkey('G'), false, idle) == none);
  CHECK(Commandof(KEYMSG_KEYDOWN, 'T', true, idle) == none);
  CHECK(Commandof(KEYMSG_KEYDOWN, 'T', true) == tracecondition);
}

TEST_CASE("frame: every key named in the menu executes that item's command") {
  std::set<uint32_t> ids;
  for (const Menuentry& entry : Mainmenutable()) {
    if (entry.kind != Menukind::item) continue;
    CAPTURE(entry.text);
    CHECK(ids.insert(entry.id).second);
    const std::string text = entry.text;
    const size_t tab = text.find('\t');
    if (tab == std::string::npos) continue;
    const Keystroke stroke = Parsekeyname(text.substr(tab + 1));
    // File|Exit closes at once; its key Alt+X asks the windows and plug-ins first.
    const Command expected = entry.command == Command::exit ? Command::closeprogram : entry.command;
    CHECK(Commandof(stroke.message, stroke.key, stroke.ctrl) == expected);
  }
  CHECK(Findmenuitem(MENU_TOPMOST)->command == Command::topmost);
  CHECK(Findmenuitem(2999) == nullptr);
}

TEST_CASE("frame: the menu bar's titles and access letters") {
  std::string titles;
  int depth = 0;
  for (const Menuentry& entry : Mainmenutable()) {
    if (entry.kind == Menukind::popup) {
      CHECK(depth == 0);
      depth++;
      const std::string title = entry.text;
      titles += title + ";";
    } else if (entry.kind == Menukind::end) {
      depth--;
    }
  }
  CHECK(depth == 0);
  // The Plugins menu joins at position 3 when plug-ins are loaded; the main loop passes exactly these letters.
  CHECK(titles == "&File;&View;&Debug;Op&tions;&Window;&Help;");
}

TEST_CASE("frame: menu items grey by run status and what the system offers") {
  Menustate state;
  CHECK(Isgrey(Greyif::notpaused, state));
  CHECK(Isgrey(Greyif::ready, state));
  CHECK(Isgrey(Greyif::readyorterminated, state));
  state.runstatus = 3;
  CHECK(Isgrey(Greyif::notpaused, state));
  CHECK(!Isgrey(Greyif::notrunning, state));
  CHECK(!Isgrey(Greyif::ready, state));
  state.runstatus = 4;
  CHECK(Isgrey(Greyif::readyorterminated, state));
  state.filename = true;
  CHECK(Isgrey(Greyif::nohardbreakpoints, state));
  state.hardbreakpoints = true;
  CHECK(!Isgrey(Greyif::nohardbreakpoints, state));
  CHECK(Isgrey(Greyif::nohandlelisting, state));
  CHECK(!Isgrey(Greyif::never, state));
}

TEST_CASE("frame: every toolbar button presses a global key whose hint it names") {
  int buttons = 0;
  for (const Toolbutton& button : Toolbuttontable()) {
    if (Isseparator(button)) continue;
    buttons++;
    CAPTURE(button.bitmap);
    const uint32_t message = (button.modifiers & KEYMOD_ALT) ? KEYMSG_SYSKEYDOWN : KEYMSG_KEYDOWN;
    const Command command = Commandof(message, button.key, button.modifiers & KEYMOD_CTRL);
    CHECK(command != Command::none);
    const std::string hint = button.hint;
    const size_t open = hint.find('(');
    if (open == std::string::npos || button.key == Letterkey('/')) continue;
    const Keystroke stroke = Parsekeyname(hint.substr(open + 1, hint.size() - open - 2));
    CHECK(Commandof(stroke.message, stroke.key, stroke.ctrl) == command);
  }
  CHECK(buttons == 27);
}

TEST_CASE("frame: toolbar hit-testing follows the status box and the handles button") {
  // Without the status box the first button (OPEN, row 2) starts at 2 + 5.
  CHECK(Toolbuttonat(7, 10, false, 7, true) == 2);
  CHECK(Toolbuttonat(24, 10, false, 7, true) == 2);
  CHECK(Toolbuttonat(25, 10, false, 7, true) == 0);  // the gap after the button
  CHECK(Toolbuttonat(27, 10, false, 7, true) == 3);
  CHECK(Toolbuttonat(7, 1, false, 7, true) == 0);
  CHECK(Toolbuttonat(7, 18, false, 7, true) == 0);
  CHECK(Toolbuttonat(3, 10, false, 7, true) == 0);
  // With it, everything moves right by 13 characters + 2.
  const int shift = Firstbuttonx(true, 7) - 2;
  CHECK(shift == 93);
  CHECK(Toolbuttonat(7, 10, true, 7, true) == 0);
  CHECK(Toolbuttonat(7 + shift, 10, true, 7, true) == 2);

  // Find where the handles button would be; without handle listing the CPU button takes its place.
  int handlesx = -1;
  for (int x = 0; x < 700 && handlesx < 0; x++)
    if (Toolbuttonat(x, 10, false, 7, true) == 24) handlesx = x;
  REQUIRE(handlesx > 0);
  CHECK(Toolbuttontable()[23].bitmap == std::string("HANDLES"));
  CHECK(Toolbuttonat(handlesx, 10, false, 7, false) == 25);
  CHECK(Toolbuttontable()[24].bitmap == std::string("CPU"));
}
