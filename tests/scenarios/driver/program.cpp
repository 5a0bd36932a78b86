#include "driver/program.h"

#include <doctest/doctest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/kit.h"
#include "driver/record.h"
#include "driver/screen.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kPoll = 20;  // milliseconds between two looks

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Windowtext(HWND window) {
  char text[1024] = {};
  DWORD_PTR length = 0;
  // WM_GETTEXT reads a control of another process too, where GetWindowText gives only its caption.
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 2000, &length)) return {};
  return std::string(text, length);
}

std::string Classname(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// A label as a person reads it: without the access-key mark and the colon after it.
std::string Readable(std::string text) {
  std::string readable;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && (i + 1 == text.size() || text[i + 1] != '&')) continue;
    if (text[i] == '&') ++i;
    readable += text[i];
  }
  while (!readable.empty() && (readable.back() == ':' || readable.back() == ' ')) readable.pop_back();
  return readable;
}

POINT Center(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

struct Windowsearch {
  std::vector<DWORD> processes;
  std::string_view title;
  std::vector<HWND> found;
};

BOOL CALLBACK Matchwindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<Windowsearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (std::find(search.processes.begin(), search.processes.end(), process) == search.processes.end() ||
      !IsWindowVisible(window)) {
    return TRUE;
  }
  char title[1024] = {};
  GetWindowTextA(window, title, sizeof title);
  if (std::string_view(title).substr(0, search.title.size()) == search.title) search.found.push_back(window);
  return TRUE;
}

BOOL CALLBACK Collectchild(HWND window, LPARAM children) {
  reinterpret_cast<std::vector<HWND>*>(children)->push_back(window);
  return TRUE;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, Collectchild, LPARAM(&children));
  return children;
}

bool Isbutton(HWND control, LONG kinds) {
  if (Classname(control) != "Button") return false;
  const LONG kind = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
  return (kinds >> kind) & 1;
}

constexpr LONG kCheckboxes = (1 << BS_CHECKBOX) | (1 << BS_AUTOCHECKBOX) | (1 << BS_3STATE) | (1 << BS_AUTO3STATE) |
                             (1 << BS_RADIOBUTTON) | (1 << BS_AUTORADIOBUTTON);
constexpr LONG kPushbuttons = (1 << BS_PUSHBUTTON) | (1 << BS_DEFPUSHBUTTON);

std::string Joined(std::initializer_list<std::string_view> path) {
  std::string joined;
  for (std::string_view item : path) joined += (joined.empty() ? "" : " > ") + std::string(item);
  return joined;
}

std::atomic<int> gRuns;

// Makes a fresh folder for PROGRAM with SETUP's files in it.
std::string Preparefolder(std::string_view program, Setup& setup) {
  const std::string folder = (fs::path(Kitpath("runs")) / (std::to_string(++gRuns) + "-" + Scenarioname())).string();
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  Note("fresh folder " + folder);

  if (setup.product) {
    const fs::path dist = Kitpath("dist");
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      const fs::path target = fs::path(folder) / fs::relative(entry.path(), dist);
      if (entry.is_directory()) {
        fs::create_directories(target, error);
      } else {
        REQUIRE_MESSAGE(Copyfile(entry.path(), target), "could not copy the product into " << folder);
      }
      REQUIRE_MESSAGE(!error, "could not copy the product into " << folder << ": " << error.message());
    }
  }
  setup.files.emplace_back(program);
  for (const std::string& file : setup.files) {
    const size_t arrow = file.find("=>");
    const std::string name = file.substr(0, arrow);
    const std::string place = arrow == std::string::npos ? fs::path(name).filename().string() : file.substr(arrow + 2);
    const std::optional<std::string> source = Findinkit(name);
    REQUIRE_MESSAGE(source, "the kit has no file " << name);
    fs::create_directories((fs::path(folder) / place).parent_path(), error);
    REQUIRE_MESSAGE(Copyfile(*source, fs::path(folder) / place), "could not copy " << name);
  }
  for (const auto& [name, content] : setup.texts) {
    fs::create_directories((fs::path(folder) / name).parent_path(), error);
    std::ofstream(fs::path(folder) / name, std::ios::binary) << content;
  }
  return folder;
}

std::string Commandline(const std::string& folder, std::string_view program, const Setup& setup) {
  std::string commandline = Quoted((fs::path(folder) / fs::path(std::string(program)).filename()).string());
  for (const std::string& argument : setup.arguments) commandline += " " + Quoted(argument);
  return commandline;
}

}  // namespace

DWORD Patience(int seconds) {
  if (seconds > 0) return DWORD(seconds) * 1000;
  const char* setting = std::getenv("KARVETH_PATIENCE");
  const int fromsetting = setting ? std::atoi(setting) : 0;
  return DWORD(fromsetting > 0 ? fromsetting : 30) * 1000;
}

Program::Program(std::string_view program, Setup setup) : patience_(Patience(0)) {
  folder_ = Preparefolder(program, setup);
  commandline_ = Commandline(folder_, program, setup);
  startwindow_ = setup.window;
  // A job ends the program and whatever it started together, when the scenario is over.
  job_ = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job_) SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  launch();
}

void Program::launch() {
  Note("start " + commandline_);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string commandline = commandline_;
  REQUIRE_MESSAGE(CreateProcessA(nullptr, commandline.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 folder_.c_str(), &startup, &process_),
                  "could not start " << commandline_ << " (error " << GetLastError() << ")");
  if (job_) AssignProcessToJobObject(job_, process_.hProcess);
  ResumeThread(process_.hThread);
  if (!startwindow_.empty()) waitwindow(startwindow_);
}

void Program::restart() {
  Note("restart");
  REQUIRE_MESSAGE(WaitForSingleObject(process_.hProcess, patience_) == WAIT_OBJECT_0,
                  "the program has not ended, so it cannot start again");
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
  process_ = {};
  window_ = nullptr;
  agent_.Detach();
  launch();
}

void Program::patience(int seconds) { patience_ = Patience(seconds); }

Program::~Program() {
  if (Scenariofailed()) {
    Note("keeping the folder's texts");
    Keepfolder(folder_);
  }
  if (job_) {
    TerminateJobObject(job_, 1);
    CloseHandle(job_);
  }
  if (process_.hProcess) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  std::error_code ignored;
  for (int attempt = 0; attempt < 50 && fs::exists(folder_, ignored); ++attempt) {
    if (fs::remove_all(folder_, ignored) != static_cast<std::uintmax_t>(-1) && !ignored) break;
    Sleep(kPoll);  // the program's files stay locked for a moment after it ends
  }
}

template <typename Condition>
bool Program::waitbrief(Condition condition, DWORD patience) const {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > patience) return condition();
    Sleep(kPoll);
  }
  return true;
}

template <typename Condition>
bool Program::waitfor(Condition condition) const {
  return waitbrief(condition, patience_);
}

// The program and the programs it started, such as the debuggee with its message boxes.
std::vector<DWORD> Program::processes() const {
  std::vector<DWORD> processes{process_.dwProcessId};
  struct {
    JOBOBJECT_BASIC_PROCESS_ID_LIST list;
    ULONG_PTR more[63];
  } members = {};
  members.list.NumberOfAssignedProcesses = 64;
  if (job_ && QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &members, sizeof members, nullptr)) {
    for (DWORD i = 0; i < members.list.NumberOfProcessIdsInList && i < 64; ++i) {
      processes.push_back(DWORD(members.list.ProcessIdList[i]));
    }
  }
  return processes;
}

std::vector<HWND> Program::findwindows(std::string_view title) const {
  Windowsearch search{processes(), title, {}};
  EnumWindows(Matchwindow, LPARAM(&search));
  return search.found;
}

HWND Program::findwindow(std::string_view title) const {
  const std::vector<HWND> found = findwindows(title);
  return found.empty() ? nullptr : found.front();
}

HWND Program::waitwindow(std::string_view title) {
  Note("wait for window " + Quoted(title));
  HWND found = nullptr;
  const bool shown = waitfor([&] {
    found = findwindow(title);
    return found || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
  });
  const std::string ended = !found && shown ? ": the program has ended" : "";
  REQUIRE_MESSAGE(found, "no window " << Quoted(title) << " appeared" << ended);
  DWORD owner = 0;
  GetWindowThreadProcessId(found, &owner);
  if (!window_ && owner == process_.dwProcessId) window_ = found;
  return found;
}

void Program::expectnowindow(std::string_view title) {
  Note("expect no window " + Quoted(title));
  CHECK_MESSAGE(waitfor([&] { return !findwindow(title); }), "the window " << Quoted(title) << " is still shown");
}

std::string Program::title() const { return window_ ? Windowtext(window_) : std::string(); }

void Program::expecttitle(std::string_view title) {
  Note("expect title " + Quoted(title));
  std::string seen;
  const bool matched = waitfor([&] { return (seen = this->title()) == title; });
  Note("title is " + Quoted(seen));
  CHECK_MESSAGE(matched, "the title is " << Quoted(seen) << ", not " << Quoted(title));
}

// Keys go to the active window, so the program must have it: its main window, or a window of its own such as a
// dialog or a menu that it opened.
void Program::focus() {
  // A console program's console belongs to a process that it started, but takes no key meant for the program: it
  // comes to the front in its own time and would swallow them.
  auto console = [](HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return std::string_view(name) == "WineConsoleClass" || std::string_view(name) == "ConsoleWindowClass";
  };
  auto ours = [&] {
    const HWND front = GetForegroundWindow();
    if (console(front)) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    const std::vector<DWORD> mine = processes();
    return std::find(mine.begin(), mine.end(), process) != mine.end();
  };
  if (ours()) return;
  REQUIRE_MESSAGE(window_, "the program has no window to type into");
  SetForegroundWindow(window_);
  constexpr DWORD kFront = 5000;  // a window that may come to the front does so within this time on a loaded guest
  if (waitbrief(ours, kFront)) return;
  // Wine may keep the front for the program that a click gave it to, such as the debuggee; a click on the main
  // window's title bar, as a person's, takes it back.
  Note("the program does not come to the front; clicking its title bar");
  RECT frame{};
  GetWindowRect(window_, &frame);
  Click(
      {(frame.left + frame.right) / 2, frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2});
  REQUIRE_MESSAGE(waitfor(ours), "the program does not become the active window");
}

void Program::press(std::string_view keystrokes) {
  Note("press " + std::string(keystrokes));
  focus();
  std::istringstream words{std::string(keystrokes)};
  std::string word;
  while (words >> word) {
    const std::optional<Keystroke> keystroke = Parsekeystroke(word);
    REQUIRE_MESSAGE(keystroke, "no such key: " << word);
    Press(*keystroke);
  }
}

HWND Program::pressfor(std::string_view keystrokes, std::string_view title) {
  constexpr DWORD kAnswer = 5000;  // a window that a key opens comes within this time on a loaded guest
  press(keystrokes);
  if (!waitbrief([&] { return findwindow(title) != nullptr; }, kAnswer)) {
    Note("no window " + Quoted(title) + " came; pressing again");
    press(keystrokes);
  }
  return waitwindow(title);
}

void Program::type(std::string_view text) {
  Note("type " + Quoted(text));
  focus();
  Type(text);
}

POINT Program::toscreen(HWND window, POINT client) const {
  REQUIRE_MESSAGE((window || window_), "the program has no window to click");
  ClientToScreen(window ? window : window_, &client);
  return client;
}

void Program::click(POINT client, Button button, bool twice, HWND window) {
  const POINT screen = toscreen(window, client);
  Note(std::string(twice ? "double-" : "") + (button == Button::left ? "click" : "right-click") + " at " +
       std::to_string(screen.x) + "," + std::to_string(screen.y));
  focus();
  reach(window ? window : window_, screen);
  Click(screen, button, twice);
}

void Program::openpopup(POINT client, HWND window) {
  attachagent();
  constexpr DWORD kBrief = 2000;
  constexpr DWORD kSettle = 300;  // a menu that Wine closes goes within this time
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Note("no popup menu stayed open; right-clicking again");
    click(client, Button::right, false, window);
    const bool opened = waitbrief([&] { return menuopen(); }, kBrief);
    const bool closedagain = opened && waitbrief([&] { return !menuopen(); }, kSettle);
    if (opened && !closedagain) return;
  }
  FAIL("no popup menu opened at a right click");
}

// A click goes to the window on top at its point, which is not always the one drawn there: Wine may keep a window
// of another program above the active one. So when a window outside the target's own top-level window covers the
// point, the target's is brought to the top first. Within one top-level window the click lands where a person's would.
void Program::reach(HWND target, POINT screen) {
  HWND root = GetAncestor(target, GA_ROOT);
  auto uncovered = [&] {
    HWND hit = WindowFromPoint(screen);
    return hit == target || IsChild(target, hit) || GetAncestor(hit, GA_ROOT) == root;
  };
  if (uncovered()) return;
  Note("bringing the window to the top, since another program's window covers the point");
  SetForegroundWindow(root);
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (waitfor(uncovered)) return;
  char covering[256] = {};
  GetWindowTextA(GetAncestor(WindowFromPoint(screen), GA_ROOT), covering, sizeof covering);
  FAIL("the window \"" << covering << "\" covers the point " << screen.x << "," << screen.y);
}

void Program::drag(POINT from, POINT to, HWND window) {
  const POINT start = toscreen(window, from), end = toscreen(window, to);
  Note("drag from " + std::to_string(start.x) + "," + std::to_string(start.y) + " to " + std::to_string(end.x) + "," +
       std::to_string(end.y));
  focus();
  reach(window ? window : window_, start);
  Drag(start, end);
}

void Program::hover(POINT client, HWND window) {
  const POINT screen = toscreen(window, client);
  Note("pointer rests at " + std::to_string(screen.x) + "," + std::to_string(screen.y));
  reach(window ? window : window_, screen);
  Hover(screen);
}

void Program::attachagent() {
  std::string error;
  REQUIRE_MESSAGE(agent_.Attach(process_.hProcess, process_.dwProcessId, error), error);
}

bool Program::menuopen() {
  std::string error;
  agent_.Find(nullptr, {}, error);
  return error != "no popup menu is open";
}

// Where the item at the end of PATH is, once it is shown and has stayed in place for two looks: a menu that is
// still opening moves.
std::optional<RECT> Program::menuplace(HWND menubar, const std::vector<std::string>& path, DWORD patience,
                                       std::string& error, std::string& state) {
  std::optional<RECT> before, settled;
  const DWORD start = GetTickCount();
  do {
    const std::optional<Menuitem> found = agent_.Find(menubar, path, error);
    if (found) state = found->state;
    if (found && found->place && before && std::memcmp(&*before, &*found->place, sizeof(RECT)) == 0) return before;
    before = found ? found->place : std::nullopt;
    Sleep(kPoll);
  } while (GetTickCount() - start < patience);
  if (error.empty()) error = "it is not shown";
  return settled;
}

// Clicks each item of PATH in turn. Wine may close a menu that has just opened when its window is activated late,
// so a click that opened nothing, or chose nothing, is given again.
void Program::pick(HWND menubar, std::initializer_list<std::string_view> path) {
  attachagent();
  focus();
  const std::vector<std::string> items(path.begin(), path.end());
  constexpr DWORD kBrief = 5000;  // a menu that a click opens shows within this time on a loaded guest
  for (size_t level = 0; level < items.size(); ++level) {
    const std::vector<std::string> reached(items.begin(), items.begin() + level + 1);
    std::string error, state;
    std::optional<RECT> place = menuplace(menubar, reached, patience_, error, state);
    REQUIRE_MESSAGE(place, "cannot reach " << Quoted(items[level]) << " of " << Quoted(Joined(path)) << ": " << error);
    REQUIRE_MESSAGE(state.rfind("grayed", 0) != 0, "the menu item " << Quoted(items[level]) << " is grayed");
    const bool last = level + 1 == items.size();
    const std::vector<std::string> next(items.begin(), items.begin() + std::min(level + 2, items.size()));
    const bool menutitle = menubar && level == 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) {
        Note("the menu did not answer the click; clicking again");
        // A click on a menu title closes its menu when it is open, so a menu that opened late, or another, is
        // closed first and the title clicked in a menu bar at rest.
        for (int escape = 0; menutitle && escape < 2 && menuopen(); ++escape) Press(*Parsekeystroke("Esc"));
      }
      Click(Center(*place));
      if (last ? waitbrief([&] { return !menuopen(); }, kBrief)
               : menuplace(menubar, next, kBrief, error, state).has_value()) {
        break;
      }
      if (!last && !menutitle && level == 0 && menuopen()) break;  // it opened after all; the next level waits for it
    }
  }
}

void Program::pickmenu(std::initializer_list<std::string_view> path) {
  Note("pick " + Quoted(Joined(path)) + " from the menu");
  REQUIRE_MESSAGE(window_, "the program has no window with a menu");
  pick(window_, path);
}

void Program::pickpopup(std::initializer_list<std::string_view> path) {
  Note("pick " + Quoted(Joined(path)) + " from the popup menu");
  pick(nullptr, path);
}

void Program::expectmenustate(std::initializer_list<std::string_view> path, std::string_view state) {
  Note("expect menu item " + Quoted(Joined(path)) + " " + std::string(state));
  REQUIRE_MESSAGE(window_, "the program has no window with a menu");
  attachagent();
  const std::vector<std::string> items(path.begin(), path.end());
  std::string seen, error;
  const bool matched = waitfor([&] {
    const std::optional<Menuitem> found = agent_.Find(window_, items, error);
    seen = found ? found->state : error;
    return seen == state;
  });
  CHECK_MESSAGE(matched, "the menu item " << Quoted(Joined(path)) << " is " << seen << ", not " << state);
}

std::string Program::menustate(std::initializer_list<std::string_view> path) {
  REQUIRE_MESSAGE(window_, "the program has no window with a menu");
  attachagent();
  std::string error;
  const std::optional<Menuitem> found = agent_.Find(window_, std::vector<std::string>(path.begin(), path.end()), error);
  REQUIRE_MESSAGE(found, "cannot find the menu item " << Quoted(Joined(path)) << ": " << error);
  return found->state;
}

std::string Program::popupstate(std::initializer_list<std::string_view> path) {
  attachagent();
  std::string error;
  const std::optional<Menuitem> found = agent_.Find(nullptr, std::vector<std::string>(path.begin(), path.end()), error);
  return found ? found->state : std::string();
}

void Program::expectdialogtext(std::string_view title, std::string_view text) {
  Note("expect " + Quoted(title) + " to show " + Quoted(text));
  HWND dialog = waitwindow(title);
  const bool shown = waitfor([&] {
    const std::vector<HWND> controls = Children(dialog);
    return std::any_of(controls.begin(), controls.end(), [&](HWND control) { return Windowtext(control) == text; });
  });
  CHECK_MESSAGE(shown, "the dialog " << Quoted(title) << " does not show " << Quoted(text));
}

void Program::filldialog(std::string_view title, std::initializer_list<Field> fields) {
  HWND dialog = waitwindow(title);
  for (const Field& field : fields) {
    Note("fill " + Quoted(field.label) + " with " + Quoted(field.value));
    std::vector<HWND> controls;
    auto labelled = controls.end();
    waitfor([&] {  // a dialog may be shown before all of its controls are made
      controls = Children(dialog);
      labelled = std::find_if(controls.begin(), controls.end(),
                              [&](HWND control) { return Readable(Windowtext(control)) == field.label; });
      return labelled != controls.end();
    });
    REQUIRE_MESSAGE(labelled != controls.end(), "the dialog " << Quoted(title) << " has no " << Quoted(field.label));
    RECT place;
    if (Isbutton(*labelled, kCheckboxes)) {
      const bool wanted = field.value == "on";
      if ((SendMessageA(*labelled, BM_GETCHECK, 0, 0) == BST_CHECKED) != wanted) {
        GetWindowRect(*labelled, &place);
        clickcontrol(*labelled, {place.left + 6, (place.top + place.bottom) / 2});  // the box sits at the left
      }
      CHECK_MESSAGE(waitfor([&] { return (SendMessageA(*labelled, BM_GETCHECK, 0, 0) == BST_CHECKED) == wanted; }),
                    Quoted(field.label) << " did not turn " << field.value);
      continue;
    }
    // A label names the control that follows it; an edit box may also carry the text itself.
    auto control = labelled;
    const std::string kind = Classname(*control);
    if (kind == "Static" || kind == "Button") {
      control = std::find_if(labelled + 1, controls.end(), [](HWND next) {
        const std::string name = Classname(next);
        return name == "Edit" || name == "ComboBox";
      });
      REQUIRE_MESSAGE(control != controls.end(), "nothing to fill follows " << Quoted(field.label));
    }
    HWND target = *control;
    if (Classname(target) == "ComboBox") {
      if (HWND edit = FindWindowExA(target, nullptr, "Edit", nullptr)) target = edit;
    }
    GetWindowRect(target, &place);
    clickcontrol(target, Center(place));
    if (Classname(target) == "ComboBox") {  // a list without an edit box: step to the entry with the keys
      const std::string value(field.value);
      const LRESULT index = SendMessageA(target, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(value.c_str()));
      REQUIRE_MESSAGE(index != CB_ERR, Quoted(field.label) << " offers no " << Quoted(field.value));
      Press(*Parsekeystroke("Home"));
      for (LRESULT step = 0; step < index; ++step) Press(*Parsekeystroke("Down"));
      Press(*Parsekeystroke("Enter"));
      continue;
    }
    Press(*Parsekeystroke("Ctrl+Home"));  // after the click has placed the caret: select all, which typing replaces
    Press(*Parsekeystroke("Ctrl+Shift+End"));
    Type(field.value);
    std::string seen;
    CHECK_MESSAGE(waitfor([&] { return (seen = Windowtext(target)) == field.value; }),
                  Quoted(field.label) << " holds " << Quoted(seen) << ", not " << Quoted(field.value));
  }
}

void Program::pressbutton(std::string_view dialog, std::string_view button) {
  waitwindow(dialog);
  Note("press the button " + Quoted(button));
  HWND found = nullptr;
  const bool shown = waitfor([&] {  // a dialog may be shown before all of its controls are made
    for (HWND window : findwindows(dialog)) {
      for (HWND control : Children(window)) {
        if (Isbutton(control, kPushbuttons) && Readable(Windowtext(control)) == button) found = control;
      }
    }
    return found != nullptr;
  });
  REQUIRE_MESSAGE(shown, "the dialog " << Quoted(dialog) << " has no button " << Quoted(button));
  // A dialog that has just come up may not be active yet while its owner still is; a click then goes into the
  // activation and is lost. A person's click lands on a dialog in front, so it is made the active window first.
  const HWND root = GetAncestor(found, GA_ROOT);
  constexpr DWORD kActivation = 2000;
  if (GetForegroundWindow() != root) {
    SetForegroundWindow(root);
    waitbrief([&] { return GetForegroundWindow() == root; }, kActivation);
  }
  RECT place;
  GetWindowRect(found, &place);
  clickcontrol(found, Center(place));
}

void Program::clickcontrol(HWND control, POINT screen) {
  focus();
  reach(control, screen);
  Click(screen);
}

std::string Program::clipboard() const {
  std::string text;
  for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(kPoll);
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* locked = static_cast<const char*>(GlobalLock(data))) {
      text = locked;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void Program::expectclipboard(std::string_view text) {
  Note("expect the clipboard to hold " + Quoted(text));
  std::string seen;
  CHECK_MESSAGE(waitfor([&] { return (seen = clipboard()).find(text) != std::string::npos; }),
                "the clipboard holds " << Quoted(seen) << ", without " << Quoted(text));
}

std::string Program::readfile(std::string_view name) const {
  std::ifstream file(fs::path(folder_) / name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void Program::expectfile(std::string_view name, std::string_view text) {
  Note("expect " + std::string(name) + " to hold " + Quoted(text));
  std::string seen;
  auto holds = [&] {
    seen = readfile(name);
    std::erase(seen, '\r');  // lines end as the program wrote them; a person reads them alike
    return seen.find(text) != std::string::npos;
  };
  CHECK_MESSAGE(waitfor(holds), name << " holds " << Quoted(seen) << ", without " << Quoted(text));
}

void Program::expectexit(DWORD code) {
  Note("expect the program to end with " + std::to_string(code));
  const bool ended = waitfor([&] { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; });
  REQUIRE_MESSAGE(ended, "the program is still running");
  DWORD seen = 0;
  GetExitCodeProcess(process_.hProcess, &seen);
  CHECK_MESSAGE(seen == code, "the program ended with " << seen << ", not " << code);
}

Usage Program::usage() const {
  const Usage usage = Measureusage(process_.hProcess, process_.dwProcessId);
  Note("usage: " + Describe(usage));
  return usage;
}

void Program::killchild(std::string_view file, DWORD code) {
  Note("kill " + Quoted(file) + " from outside");
  // Wine puts no debuggee into its debugger's job, so the child is found by its parent.
  DWORD child = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more && !child; more = Process32Next(snapshot, &entry)) {
    if (entry.th32ParentProcessID == process_.dwProcessId && lstrcmpiA(entry.szExeFile, std::string(file).c_str()) == 0)
      child = entry.th32ProcessID;
  }
  if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
  REQUIRE_MESSAGE(child, "the program has started no " << Quoted(file));
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child);
  REQUIRE_MESSAGE(process, "cannot open " << Quoted(file) << " (error " << GetLastError() << ")");
  const bool ended = TerminateProcess(process, code) && WaitForSingleObject(process, patience_) == WAIT_OBJECT_0;
  CloseHandle(process);
  REQUIRE_MESSAGE(ended, Quoted(file) << " does not end");
}

void Program::screenshot(std::string_view name) const {
  const std::string path =
      (fs::path(Keptfolder("shots")) / (Scenarioname() + "-" + std::string(name) + ".bmp")).string();
  Note("screenshot " + path);
  // Painting waits until a program's queue is empty; finish what the foreground window owes, children included,
  // so that the picture shows what the user will see.
  if (HWND shown = GetForegroundWindow()) {
    DWORD_PTR ignored;
    SendMessageTimeoutA(shown, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  Savescreen(path);
}

namespace {

// The lines of the console's screen down to its cursor, without their trailing blanks, each ending in "\n".
std::string Consoletext() {
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  std::string text;
  if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
      std::string line(size_t(info.dwSize.X), ' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterA(screen, line.data(), DWORD(line.size()), {0, row}, &read);
      line.resize(read);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
  }
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  while (text.ends_with("\n\n")) text.pop_back();
  return text == "\n" ? std::string() : text;
}

// A console of this process's own for as long as it lives, which the programs it starts share.
struct Ownconsole {
  Ownconsole() {
    FreeConsole();
    made = AllocConsole();
  }
  ~Ownconsole() { FreeConsole(); }
  bool made = false;
};

}  // namespace

Output Runconsole(std::string_view program, Setup setup) {
  const std::string folder = Preparefolder(program, setup);
  const std::string outputpath = (fs::path(folder) / "output.txt").string();
  std::string commandline = Commandline(folder, program, setup);
  Note("run " + commandline + (setup.console ? " on a console" : ""));
  std::optional<Ownconsole> console;
  if (setup.console) {
    console.emplace();
    REQUIRE_MESSAGE(console->made, "could not make a console (error " << GetLastError() << ")");
  }
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE output = setup.console ? INVALID_HANDLE_VALUE
                                : CreateFileA(outputpath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                              CREATE_ALWAYS, 0, nullptr);
  REQUIRE_MESSAGE((setup.console || output != INVALID_HANDLE_VALUE), "could not make " << outputpath);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!setup.console) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = output;
  }
  PROCESS_INFORMATION process = {};
  const bool started = CreateProcessA(nullptr, commandline.data(), nullptr, nullptr, !setup.console, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  REQUIRE_MESSAGE(started, "could not start " << commandline << " (error " << GetLastError() << ")");
  const bool ended = WaitForSingleObject(process.hProcess, Patience(0) * 6) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  Output result;
  GetExitCodeProcess(process.hProcess, &result.code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (setup.console) {
    result.text = Consoletext();
  } else {
    std::ostringstream text;
    text << std::ifstream(outputpath, std::ios::binary).rdbuf();
    result.text = text.str();
  }
  console.reset();
  std::erase(result.text, '\r');
  Note("it ended with " + std::to_string(result.code) + " and printed:\n" + result.text);
  REQUIRE_MESSAGE(ended, commandline << " did not end");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return result;
}

Program Debugger(std::string_view debuggee, Setup setup) {
  setup.product = true;
  if (!debuggee.empty()) {
    setup.files.emplace_back(debuggee);
    setup.arguments.insert(setup.arguments.begin(), fs::path(std::string(debuggee)).filename().string());
  }
  if (setup.window.empty()) setup.window = "Karveth";
  return Program("karveth.exe", std::move(setup));
}

}  // namespace scenario
