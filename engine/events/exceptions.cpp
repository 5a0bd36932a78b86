/*
 * Holds the decisions of the debug-event handler that need no debuggee: they work on codes, bytes
 * and strings passed in and touch no shared state. One group turns exceptions, exit codes and
 * debug strings into message text. The other judges a breakpoint: Parselogbreakpoint yields the
 * mode that Judgebreakpoint weighs against the condition.
 */
#include "engine/events/exceptions.h"

#include <cstdio>

#include "codec/walk/codebytes.h"

namespace {

struct Namedexception {
  uint32_t code;
  Exceptiondescription description;
};

constexpr Namedexception kNamedexceptions[] = {
    {0xC000001D, {"Illegal instruction%s", Exceptionoption::ILLEGAL}},
    {0xC0000025, {"Exception is not continuable%s", Exceptionoption::NEVER}},
    {0xC000008C, {"Array bounds exceeded%s", Exceptionoption::NONE}},
    {0xC000008D, {"Denormalized floating-point operand%s", Exceptionoption::FPU}},
    {0xC000008E, {"Floating-point division by zero%s", Exceptionoption::FPU}},
    {0xC000008F, {"Inexact floating-point result%s", Exceptionoption::FPU}},
    {0xC0000090, {"Invalid floating-point operation%s", Exceptionoption::FPU}},
    {0xC0000091, {"Floating-point overflow%s", Exceptionoption::FPU}},
    {0xC0000092, {"FPU stack error%s", Exceptionoption::FPU}},
    {0xC0000093, {"Floating-point underflow%s", Exceptionoption::FPU}},
    {0xC0000094, {"Integer division by zero%s", Exceptionoption::DIVISION}},
    {0xC0000095, {"Integer overflow%s", Exceptionoption::NONE}},
    {0xC0000096, {"Privileged instruction%s", Exceptionoption::ILLEGAL}},
    {0xC00000FD, {"Stack overflow%s", Exceptionoption::NONE}},
};

constexpr size_t kTextlimit = 255;
constexpr std::string_view kDebugstringprefix = "Debug string: ";

// The value is inserted without being scanned, so a '%' inside it stays as it is.
std::string Replacefirsts(std::string_view format, std::string_view value) {
  const size_t at = format.find("%s");
  if (at == format.npos) return std::string(format);
  return std::string(format.substr(0, at)) + std::string(value) + std::string(format.substr(at + 2));
}

}  // namespace

// An unlisted code gives an empty format, which callers test to choose the general wording.
Exceptiondescription Describeexception(uint32_t code) {
  for (const Namedexception& named : kNamedexceptions)
    if (named.code == code) return named.description;
  return {{}, Exceptionoption::NONE};
}

std::string Exceptiontext(uint32_t code, std::string_view name, std::string_view tail) {
  const Exceptiondescription description = Describeexception(code);
  std::string text;
  if (!description.format.empty()) {
    text = Replacefirsts(description.format, tail);
  } else {
    char head[32];
    std::snprintf(head, sizeof head, "Exception %08X", static_cast<unsigned>(code));
    text = head;
    if (!name.empty()) text += " (" + std::string(name) + ")";
    text += tail;
  }
  return text.substr(0, kTextlimit);
}

// Writing is tested first, so a write to the faulting command's own address is still "writing to".
std::string_view Accessverb(uint32_t kind, uint32_t accessaddress, uint32_t faultaddress) {
  constexpr uint32_t kWrite = 1;  // the first parameter of an access violation
  if (kind == kWrite) return "writing to";
  if (accessaddress == faultaddress) return "executing";
  return "reading";
}

// byte1 is the byte next to EIP. With EIP at 00401002 and CD 03 before it, byte1 is 03, byte2 is
// CD, and the result 2 leads back to 00401000.
uint32_t Int3backcount(uint8_t byte1, uint8_t byte2, int readable) {
  if (readable >= 1 && byte1 == kInt3) return 1;
  if (readable >= 2 && byte1 == kBreakpointvector && byte2 == kInt) return 2;
  return 0;
}

// Up to 9 both notations look alike. The decimal form is signed: FFFFFFFF is shown as "FFFFFFFF
// (-1.)".
std::string Exitcodetext(std::string_view prefix, uint32_t code) {
  char text[96];
  if (code <= 9)
    std::snprintf(text, sizeof text, "%.*s, exit code %X", static_cast<int>(prefix.size()), prefix.data(),
                  static_cast<unsigned>(code));
  else
    std::snprintf(text, sizeof text, "%.*s, exit code %X (%i.)", static_cast<int>(prefix.size()), prefix.data(),
                  static_cast<unsigned>(code), static_cast<int>(code));
  return text;
}

std::string Debugstringtext(std::string_view string) {
  std::string text(kDebugstringprefix);
  // The prefix takes 14 characters, which leaves 241 for the string. The cut comes before the
  // trimming, so line ends beyond it are gone already.
  text += string.substr(0, kTextlimit - text.size());
  while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The text "Beax\nX" gives mode 2, because 'B' is 42 hex and the mask drops its upper bits, then
// the expression "eax" and the description "X".
Logbreakpoint Parselogbreakpoint(std::string_view text) {
  Logbreakpoint log;
  if (text.empty()) return log;
  log.mode = static_cast<uint8_t>(text[0]) & LOGMODE_MASK;
  text.remove_prefix(1);
  const size_t newline = text.find('\n');
  log.expression = std::string(text.substr(0, std::min<size_t>(newline, 254)));
  if (newline != text.npos) log.description = std::string(text.substr(newline + 1));
  return log;
}

Breakpointverdict Judgebreakpoint(uint32_t mode, bool conditiontrue, bool active) {
  Breakpointverdict verdict{};
  if (active) {
    verdict.logexpression = (conditiontrue && (mode & LOGMODE_LOGONCONDITION)) || (mode & LOGMODE_LOGALWAYS);
    verdict.logarguments = (conditiontrue && (mode & LOGMODE_ARGSONCONDITION)) || (mode & LOGMODE_ARGSALWAYS);
  }
  // LOGMODE_ALWAYSPAUSE overrides both a false condition and LOGMODE_NEVERPAUSE when they come
  // together.
  const bool holdback = (!conditiontrue || (mode & LOGMODE_NEVERPAUSE)) && !(mode & LOGMODE_ALWAYSPAUSE);
  verdict.pause = active && !holdback;
  return verdict;
}
