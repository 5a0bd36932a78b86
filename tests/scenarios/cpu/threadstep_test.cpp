// Stepping the thread that the CPU window shows: a stop in stepper.exe's second thread, then F7.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "scenario.h"

namespace {

constexpr unsigned long kIncsize = 6;  // INC DWORD [address]: FF 05 and the address
constexpr size_t kAddressdigits = 8;   // a copied line begins with the command's address

}  // namespace

TEST_CASE("F7 after a breakpoint in the second thread steps that thread, not the main one") {
  Setup setup;
  setup.texts = {{"karveth.ini", "[Settings]\r\nWarn when terminating process=0\r\n"}};
  Program karveth = Debugger("stepper.exe", std::move(setup));
  Expectlog(karveth, {"Program entry point"});
  Disassembleratip(karveth);
  Followexpression(karveth, "Enter expression to follow", "Work");
  const std::string line = Copyselection(karveth);
  REQUIRE(line.size() >= kAddressdigits);
  // Work begins with INC DWORD [Worked]; the main thread waits for the second one meanwhile.
  char next[16];
  std::snprintf(next, sizeof next, "EIP %08lX",
                std::strtoul(line.substr(0, kAddressdigits).c_str(), nullptr, 16) + kIncsize);
  karveth.press("F2 F9");
  Expectlog(karveth, {"Breakpoint at stepper.Work"});
  const HWND cpu = Waitchild(karveth.window(), "CPU - thread ");
  REQUIRE(cpu);
  karveth.press("F7");
  const std::string registers = Registersholding(karveth, cpu, next);
  CHECK_MESSAGE(registers.find(next) != std::string::npos, registers);
  CHECK(Waitchild(karveth.window(), "CPU - thread ") == cpu);
}
