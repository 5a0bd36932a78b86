#include "tests/fake/ui.h"

#include <cstdarg>

#include "base/text.h"
#include "framework/options/options.h"
#include "framework/statusline/statusline.h"
#include "framework/statusline/statusstate.h"
#include "karveth/log.h"

Fakeui gFakeui;
char gPausemessage[TEXTLEN];
uint32_t gFlashexpiry;
uint32_t gHintexpiry;

namespace {

Statusstate gState;

void Takemessage(uint32_t address, const char* format, va_list arguments, bool isevent) {
  char text[TEXTLEN];
  if (format)
    Formattextv(text, format, arguments);
  else
    text[0] = '\0';
  const Statuschange change = Setmessage(gState, text, format == nullptr);
  gFakeui.status = gState.message.c_str();
  if (!change.log) return;
  Addtolist(address, 0, "%.*s", static_cast<int>(change.logged.size()), change.logged.data());
  if (isevent) Copytext(gPausemessage, change.logged);
}

}  // namespace

void Resetfakeui() {
  gFakeui = Fakeui{};
  gState = Statusstate{};
  gPausemessage[0] = '\0';
}

void Message(uint32_t address, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Takemessage(address, format, arguments, false);
  va_end(arguments);
}

void Eventmessage(uint32_t address, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Takemessage(address, format, arguments, true);
  va_end(arguments);
}

void Infoline(const char* format, ...) {
  char text[TEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  Setinfoline(gState, text);
  gFakeui.status = gState.message.c_str();
}

void Flash(const char* format, ...) {
  char text[TEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  gFakeui.flash = text;
}

void Progress(int permille, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Setprogress(gState, permille, format, arguments, 0);
  va_end(arguments);
  gFakeui.progress = gState.progress;
  gFakeui.progresstext = gState.progresstext.c_str();
}

void Error(const char* format, ...) {
  char text[ERRORTEXTLEN] = "";
  va_list arguments;
  va_start(arguments, format);
  if (format) Formattextv(text, format, arguments);
  va_end(arguments);
  gFakeui.errors.emplace_back(text);
}

void Showhint(const char*, ...) {}
void Clearflash() { gFakeui.flash.clear(); }
void Redrawstatusmessage(int) {}

void Addtolist(uint32_t address, int highlight, const char* format, ...) {
  if (!format) return;
  char text[520];
  va_list arguments;
  va_start(arguments, format);
  Formattextv(text, format, arguments);
  va_end(arguments);
  gFakeui.log.push_back({address, highlight, text});
}

void Updatelist() {}
HWND Createlistwindow() { return nullptr; }

// Memory is never short for the native tests: the size asked for is taken.
int Checkmemorysize(uint32_t, int index, const char*) { return index; }
