/*
 * Turns addresses into readable text and hands event messages to their displays. Eventtext goes
 * through Eventmessage, while Literaleventtext fills the log, the status line and gPausemessage
 * itself.
 */
#include "engine/events/eventtext.h"

#include "framework/statusline/statusline.h"
#include "karveth/disasm.h"
#include "karveth/log.h"
#include "karveth/messages.h"

Text Addresstext(uint32_t address) {
  Text text;
  if (Decodeaddress(address, 0, ADDRMODE_THUNKS, text.data(), TEXTLEN, nullptr) <= 0) return Formatted("%08X", address);
  return text;
}

void Eventtext(uint32_t address, std::string_view text) {
  Eventmessage(address, "%.*s", static_cast<int>(text.size()), text.data());
}

void Literaleventtext(uint32_t address, std::string_view text) {
  // One length serves all three outputs, so log, status line and pause message are cut alike.
  const int length = static_cast<int>(std::min<size_t>(text.size(), TEXTLEN - 1));
  Addtolist(address, LOGHILITE_NORMAL, "%.*s", length, text.data());
  Infoline("%.*s", length, text.data());
  Copytext(gPausemessage, text.substr(0, static_cast<size_t>(length)));
}

void Repaintwindow(HWND window) {
  if (window) InvalidateRect(window, nullptr, FALSE);
}
