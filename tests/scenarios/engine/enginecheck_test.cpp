// The engine's memory, thread, register and module services under the real debugging interface: enginecheck debugs
// the threaded debuggee, which loads and frees a DLL in a second thread, and checks what the services report.
#include <windows.h>

#include <filesystem>
#include <string>

#include "driver/kit.h"
#include "scenario.h"

namespace {

// Runs enginecheck on the threaded debuggee with the given mode and returns its exit code.
DWORD Runenginecheck(const char* mode) {
  const std::optional<std::string> check = scenario::Findinkit("enginecheck.exe");
  const std::optional<std::string> debuggee = scenario::Findinkit("threaded.exe");
  REQUIRE(check);
  REQUIRE(debuggee);
  std::string command = "\"" + *check + "\" \"" + *debuggee + "\" " + mode;
  const std::string folder = std::filesystem::path(*debuggee).parent_path().string();
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION process{};
  REQUIRE(
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process));
  CHECK(WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0);
  DWORD exitcode = 1;
  GetExitCodeProcess(process.hProcess, &exitcode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exitcode;
}

}  // namespace

TEST_CASE("The engine reads a debuggee's modules, memory map, threads and registers, and its memory") {
  CHECK(Runenginecheck("") == 0);
}

TEST_CASE("The engine closes a paused debuggee and begins a new session") { CHECK(Runenginecheck("close") == 0); }
