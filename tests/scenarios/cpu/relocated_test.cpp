// A patch in a DLL that the system loaded away from its own base, copied to the DLL's file: the file keeps its
// fixups as they were linked, so it differs from the old one only in the patched bytes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "scenario.h"

namespace {

constexpr char kFollow[] = "Enter expression to follow";

// Patchme as linked: MOV ECX,values (B9 and the values' address at the DLL's own base), then MOV EAX,[ECX+0] and
// RETN.
constexpr char kMovecx = '\xB9';
constexpr size_t kAddresssize = 4;
constexpr size_t kMovecxsize = 1 + kAddresssize;
constexpr std::string_view kLoadandreturn{"\x8B\x41\x00\xC3", 4};
constexpr size_t kDisplacement = kMovecxsize + 2;  // the byte that the patch changes, from the MOV ECX

// The file offset of Patchme's MOV ECX in the DLL's file, or npos.
size_t Findpatchme(const std::string& file) {
  for (size_t at = file.find(kMovecx); at != std::string::npos; at = file.find(kMovecx, at + 1)) {
    if (file.compare(at + kMovecxsize, kLoadandreturn.size(), kLoadandreturn) == 0) return at;
  }
  return std::string::npos;
}

// The address that the MOV ECX at `place` holds in the file, its bytes as stored (the lowest first).
std::string Linkedaddress(const std::string& file, size_t place) { return file.substr(place + 1, kAddresssize); }

// BYTES in hexadecimal, two digits each, with no space between them.
std::string Hexbytes(std::string_view bytes) {
  std::string text;
  char digits[3];
  for (const char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
    text += digits;
  }
  return text;
}

void Follow(Program& karveth, std::string_view expression) { Followexpression(karveth, kFollow, expression); }

}  // namespace

TEST_CASE("Copy to executable: a patch in a relocated DLL is saved with its fixups as linked, and it runs patched") {
  Program karveth = Debugger(
      "patchhost.exe",
      {.files = {"patchdll.dll"}, .texts = {{"karveth.ini", "[Settings]\nWarn when terminating process=0\n"}}});
  const std::string original = karveth.readfile("patchdll.dll");
  const size_t place = Findpatchme(original);
  REQUIRE(place != std::string::npos);
  HWND code = Disassembler(karveth);

  Follow(karveth, "patchdll.Patchme");
  // The system moved the DLL, so the command reads another address than the one the file holds.
  const std::string address = Linkedaddress(original, place);
  const std::string preferred = Hexbytes(std::string(address.rbegin(), address.rend()));  // as a number reads
  const std::string moved = Copyselection(karveth);
  REQUIRE_MESSAGE(moved.find("MOV ECX,") != std::string::npos, moved);
  CHECK_MESSAGE(moved.find(preferred) == std::string::npos, moved);
  karveth.press("Down Space");  // on MOV EAX,[ECX+0]
  karveth.waitwindow("Assemble at ");
  karveth.press("Home Shift+End");
  karveth.type("MOV EAX,[ECX+4]");
  karveth.press("Enter");
  karveth.press("Esc");
  karveth.expectnowindow("Assemble at ");
  Follow(karveth, "patchdll.Patchme");
  karveth.press("Shift+Down");  // both commands: the one that a fixup moved and the patched one
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Copy to executable", "Selection"});
  REQUIRE(Waitchild(karveth.window(), "File "));
  karveth.screenshot("relocated-in-file");

  // The file window shows the patch over the linked address, not the address where the DLL was loaded.
  karveth.press("Ctrl+C");
  karveth.expectclipboard("B9 " + Hexbytes(address));
  karveth.expectclipboard("8B41 04");

  // The program runs patched in memory; once it is closed, nothing holds its DLL's file, which may be replaced.
  karveth.press("F9");
  Expectlog(karveth, {"Process terminated, exit code 9"});
  karveth.press("Alt+F2");
  karveth.expectmenustate({"Debug", "Close"}, "grayed");
  HWND file = Waitchild(karveth.window(), "File ");
  REQUIRE(file);
  // The stop brought the CPU window over the file window: the file window comes back in front, as from the Window
  // menu.
  Activatechild(karveth, file);
  karveth.press("Ctrl+F4");
  karveth.pressbutton("File changed", "Yes");
  karveth.filldialog("Save file as", {{"File name", "patchdll.dll"}});
  karveth.pressbutton("Save file as", "Save");
  karveth.pressbutton("File exists", "Yes");
  CHECK(Eventually([&] { return karveth.readfile("patchdll.bak") == original; }));
  const std::string saved = karveth.readfile("patchdll.dll");
  REQUIRE(saved.size() == original.size());
  std::string expected = original;
  expected[place + kDisplacement] = '\x04';
  CHECK(saved == expected);
}

TEST_CASE("Disassembler menu: Copy with masked fixups copies the bytes of a relocated pointer as question marks") {
  Program karveth = Debugger("patchhost.exe", {.files = {"patchdll.dll"}});
  HWND code = Disassembler(karveth);
  Follow(karveth, "patchdll.Patchme");
  karveth.press("Shift+Down");  // MOV ECX,values, whose address a fixup moved, and MOV EAX,[ECX+0]
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Binary", "Copy with masked fixups"});
  karveth.expectclipboard("B9 ?? ?? ?? ?? 8B 41 00");
  // The plain binary copy gives the pointer as it is in memory.
  karveth.openpopup({60, 6}, code);
  karveth.pickpopup({"Binary", "Binary copy"});
  CHECK(Eventually([&] {
    const std::string copied = karveth.clipboard();
    return copied.find("B9 ") != std::string::npos && copied.find("8B 41 00") != std::string::npos &&
           copied.find('?') == std::string::npos;
  }));
}
