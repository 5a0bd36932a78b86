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
// Brings Karveth in front, and in its frame the window that holds `window` (that window itself or a pane of it) in
// front of the other windows, as a click on its title bar does: a click or a key then reaches it, whatever came
// over it before, such as the CPU window at a stop.
void Activatechild(const Program& karveth, HWND window);
// Waits, as long, for a visible child of the window class, such as "ACPUASM"; fails the scenario when it does not
// come.
HWND Childofclass(HWND parent, std::string_view windowclass);

// Waits until the thread of `window` has taken what it was given: a message sent to it is answered only once those
// before it are handled. A program that paints slowly in the guest may miss a menu item clicked while it is busy.
void Settle(HWND window);

// Waits, for at most the default patience, until a condition on what the program shows holds, which the program brings
// about in its own time; whether it held.
template <class Condition>
bool Eventually(Condition condition) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < Patience(); Sleep(20))
    if (condition()) return true;
  return condition();
}

// The CPU window of the main thread, once it is shown; fails the scenario when it does not come.
HWND Maincpu(const Program& karveth);
// The disassembler pane of the CPU window of the main thread, once it is shown, with its selection on its first line
// (where the program paused); fails the scenario when it does not come.
HWND Disassembler(Program& karveth);
// The same, in front and with EIP's command selected.
HWND Disassembleratip(Program& karveth);

// All registers of the CPU window `cpu`, as its registers pane's "Copy all registers to clipboard" gives them.
std::string Copyregisters(Program& karveth, HWND cpu);
// Those registers once they hold `text`, copied again for at most the default patience while they do not; the last
// copy.
std::string Registersholding(Program& karveth, HWND cpu, std::string_view text);
// Empties the clipboard, so that an expectation waits for the next copy rather than reading the last one. Another
// program may hold the clipboard for a moment: opening it is tried again for a while.
void Clearclipboard();
// Presses `keys`, a step such as "F7", and waits until the main thread's EIP is `eip`, failing the scenario when it
// does not get there; the registers then.
std::string Stepto(Program& karveth, std::string_view keys, std::string_view eip);
// Ctrl+C in the focused window, such as a pane of the CPU window: its selection as it copies it, once the clipboard
// holds text (Ctrl+C is pressed again when the first one went unanswered).
std::string Copyselection(Program& karveth);
// The information pane of the CPU window `cpu`, as its "Copy pane to clipboard" gives it, once it holds `wanted`
// (copied again for at most the default patience while it does not, then failing the scenario); the last copy.
std::string Copyinformation(Program& karveth, HWND cpu, std::string_view wanted);
// Ctrl+G in the focused window, answered with an expression in the dialog titled `title`, such as "Enter expression
// to follow in Dump"; returns once the dialog is gone.
void Followexpression(Program& karveth, std::string_view title, std::string_view expression);

// The watches as the "Watch copy" test plug-in (watchcopy.dll, which the setup must copy) puts them on the clipboard
// from their window's popup menu. The window is brought over the others at the top left of the frame.
std::string Copywatches(Program& karveth, HWND watches);
// The value that a copy of the watches gives the watch `expression`, or "" without such a row.
std::string Watchvalue(const std::string& copy, std::string_view expression);

// The focused table's selected line ("Whole line") or all its rows ("Whole table"), through its menu's "Copy to
// clipboard".
std::string Copyfromtable(Program& karveth, const char* what);
// The whole table of the table window `table` as its popup menu's "Copy to clipboard" gives it, the menu opened on
// a row near the table's top; with `actualize`, the table is first read again from the debuggee through the same
// menu.
std::string Copyfrommenu(Program& karveth, HWND table, bool actualize = false);
// The table window `window` brought in front, its first row selected (copying wants a selected row), and its whole
// table as its menu copies it, once the copy holds `expected`. A copy cuts each cell to its column.
std::string Copytable(Program& karveth, HWND window, std::string_view expected);
// The row of a table copied whole whose line holds `text`, counted from 0 below the window's title and the column
// titles; -1 when none does.
int Rowholding(const std::string& table, std::string_view text);
// Answers the dialog titled `title` with `text` typed over what it proposes, and waits until it has gone.
void Answer(Program& karveth, std::string_view title, std::string_view text);

// The whole log as its window copies it to the clipboard.
std::string Copylog(Program& karveth);
// Waits until the log holds every text, and fails the scenario with the log when it does not in 30 seconds. Returns
// the log as last copied.
std::string Expectlog(Program& karveth, std::initializer_list<std::string_view> texts);
// How often the log holds the text, once it holds it at least `count` times or 30 seconds have passed.
int Countinlog(Program& karveth, std::string_view text, int count);

}  // namespace scenario
