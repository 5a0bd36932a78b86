// The CPU window's frame: its title, Tab through the five panes, a dragged splitter and a font for all panes, both
// back after the next start.
#include <windows.h>

#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kSettings[] =
    "[Settings]\nRestore window positions=1\nWarn when terminating process=0\n"
    "[Placement]\nKarvTest=0,0,1280,900,1\n";

// The class of the window that has the keyboard focus in the program's interface thread.
std::string Focusclass(const Program& karveth) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(karveth.window(), nullptr), &info) || !info.hwndFocus) return "";
  char name[64] = "";
  GetClassNameA(info.hwndFocus, name, sizeof name);
  return name;
}

// The top of a pane in its CPU window's client area.
int Panetop(HWND cpu, const char* windowclass) {
  HWND pane = FindWindowExA(cpu, nullptr, windowclass, nullptr);
  REQUIRE(pane);
  RECT r{};
  GetWindowRect(pane, &r);
  POINT top{r.left, r.top};
  ScreenToClient(cpu, &top);
  return top.y;
}

// A key's value in a section of the settings file that the program wrote, as "2,0,0,1,0".
std::string Setting(const Program& karveth, std::string_view section, std::string_view key) {
  const std::string settings = karveth.readfile("karveth.ini");
  const size_t begin = settings.find("[" + std::string(section) + "]");
  if (begin == std::string::npos) return "";
  const std::string wanted = "\n" + std::string(key) + "=";
  const size_t at = settings.find(wanted, begin);
  if (at != std::string::npos && settings.find("\n[", begin + 1) < at) return "";
  if (at == std::string::npos) return "";
  const size_t start = at + wanted.size();
  return settings.substr(start, settings.find_first_of("\r\n", start) - start);
}

}  // namespace

TEST_CASE("CPU frame: Tab walks the panes, and a dragged splitter and Font (all) are back after the next start") {
  Program karveth = Debugger("panes.exe", {.texts = {{"karveth.ini", kSettings}}});
  HWND cpu = Waitchild(karveth.window(), "CPU - main thread, module panes");
  REQUIRE(cpu);
  Disassembler(karveth);
  CHECK(Eventually([&] { return Focusclass(karveth) == "ACPUASM"; }));
  for (const char* next : {"ACPUREG", "ACPUSTACK", "ACPUDUMP", "ACPUINFO", "ACPUASM"}) {
    karveth.press("Tab");
    CHECK_MESSAGE(Eventually([&] { return Focusclass(karveth) == next; }), "expected the focus on " << next);
    if (std::string_view(next) == "ACPUSTACK") karveth.screenshot("stack-focused");  // framed in the text colour
  }

  // The split between the upper panes and the dump and stack panes, one pixel above the dump pane.
  const int split = Panetop(cpu, "ACPUDUMP") - 1;
  karveth.drag({100, split}, {100, split - 60}, cpu);
  CHECK(Eventually([&] { return Panetop(cpu, "ACPUDUMP") == split - 59; }));
  HWND registers = FindWindowExA(cpu, nullptr, "ACPUREG", nullptr);
  karveth.openpopup({40, 60}, registers);
  karveth.pickpopup({"Appearance", "Font (all)", "System fixed font"});
  karveth.screenshot("font-all");
  const int dumptop = Panetop(cpu, "ACPUDUMP");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  const std::string layout = Setting(karveth, "Placement", "CPU subwindows");
  const std::string font = Setting(karveth, "Appearance", "CPU Disassembler");
  CHECK_MESSAGE(font.starts_with("2,"), font);

  karveth.restart();
  cpu = Waitchild(karveth.window(), "CPU - main thread, module panes");
  REQUIRE(cpu);
  CHECK(Eventually([&] { return Panetop(cpu, "ACPUDUMP") == dumptop; }));
  karveth.screenshot("restarted");
  karveth.press("Alt+X");
  karveth.expectexit(0);
  CHECK(Setting(karveth, "Placement", "CPU subwindows") == layout);
  CHECK(Setting(karveth, "Appearance", "CPU Disassembler") == font);
}
