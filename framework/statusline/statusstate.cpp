#include "framework/statusline/statusstate.h"


namespace {

constexpr uint32_t kFlashtime = 500;
constexpr uint32_t kHinttime = 1000;
constexpr uint32_t kProgresspaintinterval = 20;

// Palette indexes of the indicator's colours.
constexpr int kBlack = 0, kLightgrey = 7, kRed = 12, kYellow = 14;

bool Flashactive(const Statusstate& state) { return state.flashexpiry != 0; }

void Endflash(Statusstate& state) { state.flashexpiry = 0; }

// Shared by Message and Infoline: sets the shown text unless it is already shown.
Repaint Showmessage(Statusstate& state, std::string_view shown, std::string_view whole) {
  if (!Flashactive(state) && whole == state.message.view()) return Repaint::none;
  Endflash(state);
  state.message = shown;
  return Repaint::now;
}

}  // namespace

Messageparts Splitmessage(std::string_view text) {
  const size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, dollar), text.substr(dollar + 1), true};
}

Statuschange Setmessage(Statusstate& state, std::string_view text, bool isnull) {
  Statuschange change;
  if (isnull && state.message.empty()) return change;
  if (!isnull) {
    state.hintexpiry = 0;
    state.hint = "";
  }
  const Messageparts parts = Splitmessage(text);
  Text shown;
  if (parts.hasdollar) {
    char buffer[TEXTLEN];
    Textbuilder(buffer).add(parts.logged).add(" - ").add(parts.after);
    shown = buffer;
  } else {
    shown = text;
  }
  change.repaint = Showmessage(state, shown.view(), text);
  if (!text.empty()) {
    change.log = true;
    change.logged = parts.logged;
  }
  return change;
}

Statuschange Setinfoline(Statusstate& state, std::string_view text) {
  state.hintexpiry = 0;
  return {Showmessage(state, text, text)};
}

Statuschange Setflash(Statusstate& state, std::string_view text, uint32_t now) {
  state.flash = text;
  state.flashexpiry = now + kFlashtime;
  if (state.flashexpiry == 0) state.flashexpiry = 1;  // 0 means no flash
  return {Repaint::now};
}

Statuschange Sethint(Statusstate& state, std::string_view text, bool isnull, uint32_t now) {
  if (Flashactive(state) || state.progress > 0) return {};
  if (isnull) {
    if (state.hintexpiry == 0) return {};
    state.hintexpiry = 0;
    return {Repaint::now};
  }
  state.hint = text;
  state.hintexpiry = now + kHinttime;
  if (state.hintexpiry == 0) state.hintexpiry = 1;
  return {Repaint::now};
}

Statuschange Setprogress(Statusstate& state, int permille, const char* format, va_list arguments, uint32_t now) {
  if (permille <= 0) permille = 0;
  if (permille == state.progress) return {};
  Endflash(state);
  state.progress = permille;
  if (permille == 0) {
    state.progresstext = "";
  } else {
    const std::string_view whole = Textorempty(format);
    const Messageparts parts = Splitmessage(whole);
    char head[TEXTLEN];
    Copytext(head, parts.logged);
    char buffer[TEXTLEN];
    Textbuilder text(buffer);
    text.addv(head, arguments);
    text.addf(" - %i.%i%%", permille / 10, permille % 10);
    if (parts.hasdollar && !parts.after.empty()) text.add(" - ").add(parts.after);
    state.progresstext = text.view();
  }
  if (now - state.lastprogresspaint >= kProgresspaintinterval) {
    state.lastprogresspaint = now;
    return {Repaint::now};
  }
  return {Repaint::later};
}

Statuschange Clearflashandhint(Statusstate& state) {
  state.flashexpiry = 0;
  state.hintexpiry = 0;
  return {Repaint::now};
}

bool Flashorhintexpired(const Statusstate& state, uint32_t now) {
  return (state.flashexpiry != 0 && state.flashexpiry < now) || (state.hintexpiry != 0 && state.hintexpiry < now);
}

Statusview Visiblestatus(const Statusstate& state) {
  if (state.progress > 0) return Statusview::progress;
  if (state.flashexpiry != 0) return Statusview::flash;
  if (state.hintexpiry != 0) return Statusview::hint;
  return Statusview::message;
}

Statusindicator Getstatusindicator(int runstatus, int runmode) {
  switch (runstatus) {
    case 0: return {"Ready", kBlack, kLightgrey};
    case 1: return {"Paused", kRed, kYellow};
    case 2: return {"Wait...", kBlack, kLightgrey};
    case 3:
      switch (runmode) {
        case 1: case 2: return {"Animating", kBlack, kLightgrey};
        case 3: case 4: return {"Till return", kBlack, kLightgrey};
        case 5: return {"Back to user", kBlack, kLightgrey};
        case 6: case 7: return {"Tracing", kBlack, kLightgrey};
        default: return {"Running", kBlack, kLightgrey};
      }
    case 4: return {"Terminated", kRed, kLightgrey};
    case 5: return {"Closing...", kRed, kYellow};
    default: return {"Unknown", kBlack, kLightgrey};
  }
}
