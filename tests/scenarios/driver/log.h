// Reading Karveth's log as a person does: Alt+L, then "Copy to clipboard > Whole table" from the log's menu.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "driver/program.h"

namespace scenario {

// The visible child window of `parent` whose title begins with `title`, or null.
HWND Findchild(HWND parent, std::string_view title);
// Waits for that child, for at most 20 seconds; null when it did not come.
HWND Waitchild(HWND parent, std::string_view title);
// Waits, as long, for a visible child of the window class, such as "ACPUASM"; fails the scenario when it does not
// come.
HWND Childofclass(HWND parent, std::string_view windowclass);

// Waits, for at most 10 seconds, until a condition on what the program shows holds, which the program brings about in
// its own time; whether it held.
template <class Condition>
bool Eventually(Condition condition) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
    if (condition()) return true;
  return condition();
}

// The disassembler pane of the CPU window of the main thread, once it is shown, with its selection on its first line
// (where the program paused); fails the scenario when it does not come.
HWND Disassembler(Program& karveth);

// All registers of the CPU window `cpu`, as its registers pane's "Copy all registers to clipboard" gives them.
std::string Copyregisters(Program& karveth, HWND cpu);
// Those registers once they hold `text`, copied again for at most 10 seconds while they do not; the last copy.
std::string Registersholding(Program& karveth, HWND cpu, std::string_view text);

// Answers the dialog titled `title` (its beginning) with `text` typed over what it proposes, and waits for it to go.
void Answer(Program& karveth, std::string_view title, std::string_view text);

// The whole log as its window copies it to the clipboard.
std::string Copylog(Program& karveth);
// Waits until the log holds every text, and fails the scenario with the log when it does not in 30 seconds. Returns
// the log as last copied.
std::string Expectlog(Program& karveth, std::initializer_list<std::string_view> texts);
// How often the log holds the text, once it holds it at least `count` times or 30 seconds have passed.
int Countinlog(Program& karveth, std::string_view text, int count);

}  // namespace scenario
