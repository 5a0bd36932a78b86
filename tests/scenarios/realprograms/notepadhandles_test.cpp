// Wine's notepad paused at its entry, in the Handles window. Wine gives a thread that has made a window a handle of
// its window system that no type name goes with (the type query succeeds with an empty name, and the system's handle
// list gives type number 0), so such a row shows the number, as any handle of a type without a name does.
#include <windows.h>

#include <sstream>
#include <string>

#include "scenario.h"

TEST_CASE("The Handles window of Wine's notepad shows a number for a type without a name") {
  Setup setup;
  setup.arguments = {"C:\\windows\\notepad.exe"};
  Program karveth = Debugger({}, std::move(setup));
  karveth.patience(90);
  constexpr int kTries = 9;  // of 20 s each: notepad loads a dozen DLLs in a loaded guest before its entry
  HWND cpu = nullptr;
  for (int tries = 0; tries < kTries && !cpu; ++tries)
    cpu = Waitchild(karveth.window(), "CPU - main thread, module notepad");
  REQUIRE(cpu);
  karveth.pickmenu({"View", "Handles"});
  const HWND handles = Waitchild(karveth.window(), "Handles");
  REQUIRE(handles);
  const std::string table = Copytable(karveth, handles, "HKEY_LOCAL_MACHINE");
  karveth.screenshot("notepad-handles");
  CHECK(table.find("Desktop") != std::string::npos);
  CHECK(table.find("File (dir)") != std::string::npos);
  CHECK(table.find("Mutant") != std::string::npos);
  // Every row without a type name is one of those: numbered, allowed only to wait on it, and nameless.
  std::istringstream rows(table);
  std::string row;
  int numbered = 0;
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    std::string handle, type, refs, access, rest;
    cells >> handle >> type >> refs >> access >> rest;
    if (type.empty() || type.find_first_not_of("0123456789") != std::string::npos) continue;
    ++numbered;
    CHECK_MESSAGE(type == "0", row);
    CHECK_MESSAGE(access == "00100000", row);
    CHECK_MESSAGE(rest.empty(), row);
  }
  CHECK(numbered >= 1);
}
