// The frame as a user meets it beyond the first start: a log line that leads to its code, the toolbar's hints in the
// status line, and the service start that shows the log over the whole frame.
#include <windows.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace {

// The pixels of the message area of the frame's status line, as the screen shows them now.
std::vector<COLORREF> Messagearea(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  POINT corner{0, client.bottom - 16};
  ClientToScreen(frame, &corner);
  const int width = client.right / 2;
  const int height = 14;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace

TEST_CASE("Log: Enter on a line that names a code address selects that command in the CPU window") {
  Setup setup;
  setup.texts = {{"karveth.ini",
                  "[Settings]\r\nFirst pause=1\r\nWarn when terminating process=0\r\n"
                  "[Placement]\r\nKarvTest=0,0,1024,740,1\r\n"}};
  Program karveth = Debugger("samples.exe", std::move(setup));
  HWND code = Disassembler(karveth);
  Followexpression(karveth, "Enter expression to follow", "Count");
  karveth.press("F2 F9");
  Expectlog(karveth, {"Breakpoint at samples.Count"});  // leaves the newest line, the breakpoint's, selected

  // The CPU window goes elsewhere first, so that the log's Enter has to bring it back.
  const HWND cpu = GetParent(code);
  Activatechild(karveth, cpu);
  karveth.click({60, 6}, Button::left, false, code);
  karveth.press("Ctrl+Home");
  karveth.press("Alt+L");
  const HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log);
  karveth.press("End Enter");
  const HWND mdiclient = GetParent(log);
  CHECK(Eventually([&] { return reinterpret_cast<HWND>(SendMessageA(mdiclient, WM_MDIGETACTIVE, 0, 0)) == cpu; }));
  std::string line;
  CHECK(Eventually([&] { return (line = Copyselection(karveth)).starts_with("00401040"); }));
  CHECK_MESSAGE(line.find("INC ECX") != std::string::npos, line);
  karveth.screenshot("followed-from-log");
}

TEST_CASE("Toolbar: resting on the first button shows its hint in the status line for a moment") {
  Program karveth = Debugger();
  karveth.hover({300, 200});  // over the empty frame, away from the toolbar
  Sleep(1200);                // any hint of the way there has gone
  const std::vector<COLORREF> plain = Messagearea(karveth.window());
  karveth.hover({10, 10});
  CHECK(Eventually([&] { return Messagearea(karveth.window()) != plain; }));
  karveth.screenshot("hint");  // reads "Open new executable (F3)"
  // The hint lasts a second; then the message that was there before comes back.
  CHECK(Eventually([&] { return Messagearea(karveth.window()) == plain; }));
}

TEST_CASE("Service start: -SERVICE compiles the data files and shows the log maximised") {
  Program karveth = Debugger({}, {.arguments = {"-SERVICE"}});
  karveth.expecttitle("Karveth - [Log data]");
  const HWND log = Waitchild(karveth.window(), "Log data");
  REQUIRE(log);
  CHECK(IsZoomed(log));
  const std::string text = Copylog(karveth);
  CHECK_MESSAGE(text.find("Processing DLL Loader from") != std::string::npos, text);
  karveth.screenshot("service-log");
}
