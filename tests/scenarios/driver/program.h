// A program that a scenario works as a person would: started in a fresh folder, given real keys and clicks, and
// read through what a person sees (titles, menus, dialogs, the clipboard, the files it writes).
//
// Every expect... waits until what it expects holds, and fails the scenario with what it saw instead once its
// patience runs out (KARVETH_PATIENCE seconds, 30 by default); nothing waits for a fixed time.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/agent.h"
#include "driver/input.h"
#include "driver/usage.h"

namespace scenario {

// How long a wait lasts, in milliseconds: `seconds`, or when that is 0 the default patience. A guest on a loaded
// machine can take many seconds over what a person sees at once.
DWORD Patience(int seconds = 0);

// What the fresh folder holds besides the program, and how the program starts.
struct Setup {
  bool product = false;            // all of build\dist's files, as a user installs them
  std::vector<std::string> files;  // from the kit, each "NAME" or "NAME=>PLACE" (PLACE relative to the folder)
  std::vector<std::pair<std::string, std::string>> texts;  // {name, content}: files written into the folder
  std::vector<std::string> arguments;
  std::string window;  // the start waits for a window whose title begins with this, when it is not empty
  // Runconsole: print to a console, whose text is the output, as a person sees it at a command prompt. For a
  // program that keeps in a buffer what it prints to a file, and leaves without writing it.
  bool console = false;
};

// A text for a dialog's control: the control's label as shown, without the access-key mark and the colon; the
// value "on" or "off" for a check box.
struct Field {
  std::string_view label;
  std::string_view value;
};

class Program {
 public:
  // Starts PROGRAM, a file of the kit, from a fresh folder into which it and SETUP's files are copied.
  explicit Program(std::string_view program, Setup setup = {});
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Ends the program and everything it started, and removes the folder (keeping its texts when the scenario failed).
  ~Program();

  // Starts the program again in its folder, as it was started first, once it has ended: for what it keeps from one
  // run to the next.
  void restart();

  const std::string& folder() const { return folder_; }
  // How long the expectations from now on wait, in seconds; 0 for the default.
  void patience(int seconds);
  HWND window() const { return window_; }

  // A shown top-level window whose title begins with TITLE, of the program or of a program that it started (such
  // as the debuggee). The first that the program itself shows becomes the main window.
  HWND waitwindow(std::string_view title);
  void expectnowindow(std::string_view title);
  std::string title() const;
  void expecttitle(std::string_view title);

  // Keystrokes separated by spaces, each as "Ctrl+Shift+F5", "Alt+M", "Enter" or "PgDn", to the active window.
  void press(std::string_view keystrokes);
  // Presses keystrokes that open the window titled TITLE, such as a dialog, and waits for it as `waitwindow` does.
  // Keys that come while the focus moves from one window to another reach none, so they are pressed once more when
  // the window is slow to come.
  HWND pressfor(std::string_view keystrokes, std::string_view title);
  void type(std::string_view text);
  // At a point of WINDOW's client area; the main window when WINDOW is null.
  void click(POINT client, Button button = Button::left, bool twice = false, HWND window = nullptr);
  void drag(POINT from, POINT to, HWND window = nullptr);
  // Rests the pointer at a point of WINDOW's client area, the main window when WINDOW is null.
  void hover(POINT client, HWND window = nullptr);
  // Opens WINDOW's popup menu by a right click at a point of its client area, and clicks again when no menu stays
  // open: Wine closes a menu that opened while its window was being activated.
  void openpopup(POINT client, HWND window);

  // Chooses an item of the main window's menu by its texts, as {"File", "Rename..."}, with clicks.
  void pickmenu(std::initializer_list<std::string_view> path);
  // Chooses an item of the popup menu that is open, as {"Appearance", "Colors", "Yellow on blue"}.
  void pickpopup(std::initializer_list<std::string_view> path);
  // Expects a main-menu item to be "enabled" or "grayed" (with ",checked" when checked).
  void expectmenustate(std::initializer_list<std::string_view> path, std::string_view state);
  // A main-menu item's state now, as expectmenustate names it.
  std::string menustate(std::initializer_list<std::string_view> path);
  // The state of an item of the popup menu that is open, or empty when it has no such item.
  std::string popupstate(std::initializer_list<std::string_view> path);

  // Fills the shown dialog titled TITLE, by its controls' labels.
  void filldialog(std::string_view title, std::initializer_list<Field> fields);
  void pressbutton(std::string_view dialog, std::string_view button);
  // Expects a control of the shown dialog titled DIALOG, such as its message line, to read TEXT.
  void expectdialogtext(std::string_view dialog, std::string_view text);

  std::string clipboard() const;
  void expectclipboard(std::string_view text);                    // the clipboard holds TEXT, among other text perhaps
  std::string readfile(std::string_view name) const;              // as it is stored; empty when there is no such file
  void expectfile(std::string_view name, std::string_view text);  // NAME holds TEXT, lines ending in "\n"
  void expectexit(DWORD code);

  // What the program holds of the system now, as a task manager shows it.
  Usage usage() const;
  // Ends the program's child process started from FILE (such as the debuggee) from outside, as a task manager does,
  // and waits until it has ended.
  void killchild(std::string_view file, DWORD code);

  // Keeps a photograph of the screen as kept\shots\SCENARIO-NAME.bmp, for a person to judge the look.
  void screenshot(std::string_view name) const;

 private:
  template <typename Condition>
  bool waitfor(Condition condition) const;
  template <typename Condition>
  bool waitbrief(Condition condition, DWORD patience) const;
  void focus();
  HWND findwindow(std::string_view title) const;
  std::vector<HWND> findwindows(std::string_view title) const;
  std::vector<DWORD> processes() const;
  POINT toscreen(HWND window, POINT client) const;
  void pick(HWND menubar, std::initializer_list<std::string_view> path);
  void clickcontrol(HWND control, POINT screen);
  void reach(HWND target, POINT screen);
  bool menuopen();
  std::optional<RECT> menuplace(HWND menubar, const std::vector<std::string>& path, DWORD patience, std::string& error,
                                std::string& state);
  void attachagent();
  void launch();

  std::string folder_;
  std::string commandline_;
  std::string startwindow_;  // the title that a start waits for, or empty
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  HWND window_ = nullptr;
  DWORD patience_ = 0;  // milliseconds
  Agent agent_;
};

// What a console program left behind.
struct Output {
  DWORD code = 0;
  std::string text;  // what it printed, lines ending in "\n"
};

// Runs a console PROGRAM of the kit in a fresh folder to its end.
Output Runconsole(std::string_view program, Setup setup = {});

// Karveth in a fresh folder with build\dist's files, started on DEBUGGEE (a file of the kit) when one is named;
// the start waits for its frame "Karveth".
Program Debugger(std::string_view debuggee = {}, Setup setup = {});

}  // namespace scenario
