#include <windows.h>

#include <string>

#include "analysis/analyser/host.h"
#include "base/range.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"

namespace {

constexpr const char kCompressedtitle[] = "Compressed code?";
// The CPU window is repainted at once, and not created when it is closed.
constexpr int32_t kRepaintonly = 0xC000;  // keep closed, paint now

}  // namespace

bool Analysisinterruptkey() {
  bool interrupt = false;
  MSG message;
  while (gMainwindow && PeekMessageA(&message, gMainwindow, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    interrupt |= message.wParam == VK_SPACE || message.wParam == VK_ESCAPE;
  return interrupt;
}

bool Askanalysecompressed(std::string_view shortname) {
  const std::string text = "Quick statistical test of module '" + std::string(shortname) +
                           "' reports that its code section is either compressed, encrypted, or contains large "
                           "amount of embedded data. Results of code analysis can be very unreliable or simply "
                           "wrong. Do you want to continue analysis?";
  return MessageBoxA(gMainwindow, text.c_str(), kCompressedtitle,
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TASKMODAL) == IDYES;
}

void Repaintanalysedcode() { Setcpu(0, 0, 0, 0, kRepaintonly); }

Busycursor::Busycursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
Busycursor::~Busycursor() { SetCursor(static_cast<HCURSOR>(previous_)); }
