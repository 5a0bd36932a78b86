// Searching for a command with undefined operands, and watches that compute in decimal, sign-extend a byte and read
// the head of the SEH chain, on samples.exe.
#include <windows.h>

#include <string>
#include <string_view>

#include "codec/samples.h"
#include "scenario.h"

namespace {

using samples::Copycode;
using samples::Follow;
using samples::Startsamples;

// The selected line once it holds `text`, copied again for a while as long as it does not.
std::string Selectedholding(Program& karveth, std::string_view text) {
  std::string line;
  Eventually([&] { return (line = Copycode(karveth)).find(text) != std::string::npos; });
  return line;
}

// The first address that a copy of a table lists: the first word of its first row that is eight hexadecimal digits.
std::string Firstaddress(const std::string& table) {
  for (size_t at = 0; at + 8 <= table.size(); ++at) {
    if (at > 0 && table[at - 1] != '\n') continue;
    const std::string word = table.substr(at, 8);
    if (word.find_first_not_of("0123456789ABCDEF") == std::string::npos) return word;
  }
  return "";
}

}  // namespace

TEST_CASE("Find command: MOV R32,CONST finds the short forms of the block and then the long one") {
  Program karveth = Startsamples();
  Disassembler(karveth);
  karveth.press("Down Down");
  karveth.press("Ctrl+F");
  karveth.waitwindow("Find command");
  karveth.type("MOV R32,CONST");
  karveth.press("Enter");
  karveth.expectnowindow("Find command");
  // "Entire block" is on by default: a new search starts at the block's start, on the MOV ESI at the entry.
  std::string line = Selectedholding(karveth, "BE 00204000");
  CHECK_MESSAGE(line.starts_with("00401000"), line);
  CHECK_MESSAGE(line.find("MOV ESI,samples.00402000") != std::string::npos, line);
  karveth.press("Ctrl+L");
  line = Selectedholding(karveth, "B8 80000000");
  CHECK_MESSAGE(line.starts_with("00401033"), line);
  CHECK_MESSAGE(line.find("MOV EAX,80") != std::string::npos, line);
  karveth.screenshot("found-short-form");
  karveth.press("Ctrl+L");
  line = Selectedholding(karveth, "C7C0 01000000");
  CHECK_MESSAGE(line.starts_with("00401038"), line);
  CHECK_MESSAGE(line.find("MOV EAX,1") != std::string::npos, line);
  karveth.screenshot("found-long-form");
}

TEST_CASE("Watches: 10.+10. in decimal, AL. sign-extended, and FS:[0] as the head of the SEH chain") {
  Program karveth = Startsamples({.files = {"watchcopy.dll"}});
  Disassembler(karveth);
  Follow(karveth, "00401038");
  karveth.press("F4");  // runs to the long MOV, after MOV EAX,80
  const std::string registers = Registersholding(karveth, Maincpu(karveth), "EIP 00401038");
  REQUIRE_MESSAGE(registers.find("EIP 00401038") != std::string::npos, registers);
  karveth.pickmenu({"View", "Watches"});
  const HWND watches = Waitchild(karveth.window(), "Watch expressions");
  REQUIRE(watches);
  for (const char* expression : {"10.+10.", "AL.", "FS:[0]"}) {
    karveth.press("Space");
    karveth.waitwindow("Add watch");
    karveth.type(expression);
    karveth.press("Enter");
    karveth.expectnowindow("Add watch");
  }
  std::string table;
  CHECK(Eventually([&] { return Watchvalue(table = Copywatches(karveth, watches), "AL.").starts_with("-128."); }));
  CHECK_MESSAGE(Watchvalue(table, "10.+10.") == "20. (14)", table);
  CHECK_MESSAGE(Watchvalue(table, "AL.") == "-128. (FFFFFF80)", table);
  const std::string head = Watchvalue(table, "FS:[0]");
  karveth.screenshot("watches");

  karveth.pickmenu({"View", "SEH chain"});
  const HWND chain = Waitchild(karveth.window(), "SEH chain of main thread");
  REQUIRE(chain);
  karveth.click({60, 24}, Button::left, false, chain);
  karveth.openpopup({60, 24}, chain);
  karveth.pickpopup({"Copy to clipboard", "Whole table"});
  karveth.expectclipboard("SE handler");
  const std::string records = karveth.clipboard();
  const std::string first = Firstaddress(records);
  CHECK_MESSAGE(!first.empty(), records);
  CHECK_MESSAGE(head.starts_with(first), head << " against the chain\n" << records);
  karveth.screenshot("seh-chain");

  // The stack pane marks the same dword as the chain's first record.
  HWND stack = FindWindowExA(Maincpu(karveth), nullptr, "ACPUSTACK", nullptr);
  REQUIRE(stack);
  karveth.click({60, 6}, Button::left, false, stack);
  Followexpression(karveth, "Enter expression to follow in Stack", "FS:[0]");
  const std::string record = Selectedholding(karveth, "SEH");
  CHECK_MESSAGE(record.starts_with(first), record);
  CHECK_MESSAGE((record.find("Pointer to next SEH record") != std::string::npos ||
                 record.find("End of SEH chain") != std::string::npos),
                record);
  karveth.screenshot("seh-in-stack");
}
