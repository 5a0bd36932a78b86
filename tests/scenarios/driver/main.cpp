// scenarios.exe [doctest options]: runs the scenarios. The suite "deliberately wrong" holds scenarios that must
// fail, for the driver's check of itself; it runs only when named with --wrong.
//
// scenarios.exe --hold-desktop: only keeps Wine's desktop open. Wine closes its desktop when the last program that
// uses it ends and opens it again, slowly, for the next; so a guest keeps one such program running between runs.
#define DOCTEST_CONFIG_IMPLEMENT
#include <windows.h>

#include <doctest/doctest.h>

#include <cstring>
#include <vector>

int main(int count, char** arguments) {
  std::vector<char*> passed;
  bool wrong = false;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(arguments[i], "--hold-desktop") == 0) {
      GetDesktopWindow();
      Sleep(INFINITE);
    }
    if (std::strcmp(arguments[i], "--wrong") == 0) {
      wrong = true;
    } else {
      passed.push_back(arguments[i]);
    }
  }
  doctest::Context context;
  if (wrong) {
    context.addFilter("test-suite", "deliberately wrong");
  } else {
    context.addFilter("test-suite-exclude", "deliberately wrong");
  }
  context.applyCommandLine(int(passed.size()), passed.data());
  return context.run();
}
