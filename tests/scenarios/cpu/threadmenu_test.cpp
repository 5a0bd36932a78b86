// The disassembler's "Thread" submenu over a debuggee with two threads: both listed, the shown one checked, and a
// pick that shows the other thread.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace {

// The identifiers that the Threads window lists, in its order.
std::vector<std::string> Threadidents(Program& karveth) {
  karveth.pickmenu({"View", "Threads"});
  const HWND threads = Waitchild(karveth.window(), "Threads");
  REQUIRE(threads);
  karveth.openpopup({60, 40}, threads);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  const std::string table = karveth.clipboard();
  std::istringstream lines(table);
  std::string line;
  std::vector<std::string> idents;
  while (std::getline(lines, line)) {
    const std::string ident = line.substr(0, 8);
    if (ident.size() == 8 && ident.find_first_not_of("0123456789ABCDEF") == std::string::npos) idents.push_back(ident);
  }
  return idents;
}

}  // namespace

TEST_CASE("The disassembler's Thread submenu lists both threads and shows the one picked") {
  Program karveth = Debugger("sysobjects.exe");
  Expectlog(karveth, {"Program entry point"});
  HWND code = Disassembler(karveth);
  karveth.openpopup({60, 40}, code);
  CHECK(karveth.popupstate({"Thread"}).empty());  // one thread so far
  karveth.press("Esc");

  // The fixture stops itself once it has started its sleeping thread, which the system reports only when the
  // program goes on: so it runs on to its dialog and is paused there.
  karveth.press("F9");
  Expectlog(karveth, {"INT3 command at "});
  karveth.press("F9");
  CHECK(Eventually([] { return FindWindowA(nullptr, "Fixture dialog") != nullptr; }));
  karveth.press("F12");
  karveth.expectmenustate({"Debug", "Pause"}, "grayed");
  const std::vector<std::string> idents = Threadidents(karveth);
  REQUIRE(idents.size() == 2);

  Activatechild(karveth, code);
  karveth.openpopup({60, 40}, code);
  // The main thread goes by its name, the other by its identifier; the one shown is checked.
  std::string other;
  for (const std::string& ident : idents)
    if (!karveth.popupstate({"Thread", ident}).empty()) other = ident;
  REQUIRE(!other.empty());
  const std::string mainstate = karveth.popupstate({"Thread", "Main"});
  const std::string otherstate = karveth.popupstate({"Thread", other});
  CHECK((mainstate == "enabled,checked") != (otherstate == "enabled,checked"));
  CHECK(mainstate.starts_with("enabled"));
  CHECK(otherstate.starts_with("enabled"));
  karveth.screenshot("thread-submenu");
  karveth.pickpopup({"Thread", other});
  CHECK(Waitchild(karveth.window(), "CPU - thread " + other) != nullptr);

  karveth.openpopup({60, 40}, code);
  CHECK(karveth.popupstate({"Thread", other}) == "enabled,checked");
  CHECK(karveth.popupstate({"Thread", "Main"}) == "enabled");
  karveth.pickpopup({"Thread", "Main"});
  CHECK(Waitchild(karveth.window(), "CPU - main thread") != nullptr);
}
