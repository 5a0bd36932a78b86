#include "framework/dialogs/breakpointnames.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "codec/codenames/codenames.h"

namespace {

constexpr Decoding kDecodings[] = {
    {"", "Assumed by expression"},
    {"B=", "Boolean value (TRUE/FALSE)"},
    {"R=", "Identifier of resource string"},
    {"e=", "Error code (as returned by GetLastError)"},
    {"w=", "Handle of window"},
    {"WM_X:", "Message code (WM_xxx)"},
    {"VK_X:", "Virtual key code (VK_xxx)"},
    {"MAKELONG:", "Packed pair of 16-bit words"},
    {"COLORREF:", "Packed RGB color"},
    {"A=", "Pointer to ASCII string"},
    {"N=", "Pointer to UNICODE string"},
    {"m=", "Pointer to MSG structure (ASCII)"},
    {"n=", "Pointer to MSG structure (UNICODE)"},
    {"r=", "Pointer to RECT structure"},
};

constexpr Messagegroup kGroups[] = {
    {"Any message", "0..FFFFFFFF"},
    {"Window creation and destruction", "1,2,10..12,16,81,82,110"},
    {"Window activation", "6..8,0A,18,22,30F"},
    {"Window position and size", "3,5,13,18,24,46,47,83,214,216,231,232"},
    {"Commands and notifications", "2C,44,4E,55,7C,7D,111,112,121,210,223"},
    {"System", "15,1A..1E,41,48,54,7E,86,218,219,310,311"},
    {"Drawing", "0B,0F,14,26,27,2B,85,30F,317,318"},
    {"Scrolling", "114,115,137"},
    {"Icon", "13,37,7F,80"},
    {"MDI", "220..229,230"},
    {"Dialog", "1F,28,2C,2D,87,132,136"},
    {"Menu", "2C,53,7B,116,117,11F,120,211..213,234"},
    {"Text", "0C..0E,30,31"},
    {"Mouse", "20,21,84,0A0..0A9,200..20D,215"},
    {"Keyboard", "2E,2F,32,33,100..107,312"},
    {"Clipboard", "300..30E"},
    {"Edit control", "0B0..0D9,133"},
    {"Static control", "170..173,138"},
    {"Button", "0F0..0F7,135"},
    {"Combo box", "39,140..161"},
    {"List box", "39,180..1A9,134"},
    {"IME", "10D..10F,281..288,290,291"},
    {"User-defined", "400..7FFF"},
};

constexpr std::string_view kWindowprefix = "[ESP+4]==";
constexpr std::string_view kTitleprefix = "WINTEXT([ESP+4])==";
constexpr std::string_view kMessagejoin = " && [ESP+8]";
constexpr size_t kMessagesearch = 176;  // the message part is looked for within this many characters
constexpr size_t kTitlecharacters = 128;

bool Isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies a window title into a double-quoted string, escaping quotes and backslashes and never cutting an escape.
std::string Quotedtitle(std::string_view title) {
  std::string quoted = "\"";
  size_t written = 0;
  for (const char c : title) {
    const size_t needed = (c == '"' || c == '\\') ? 2 : 1;
    if (written + needed > kTitlecharacters) break;
    if (needed == 2) quoted += '\\';
    quoted += c;
    written += needed;
  }
  return quoted + '"';
}

}  // namespace

std::span<const Decoding> Decodings() { return kDecodings; }

int Finddecoding(std::string_view prefix) {
  for (size_t i = 1; i < std::size(kDecodings); i++) {
    if (prefix == kDecodings[i].prefix) return static_cast<int>(i);
  }
  return 0;
}

std::optional<Logname> Parselogname(std::string_view stored) {
  if (stored.empty()) return std::nullopt;
  Logname log;
  log.flags = static_cast<unsigned char>(stored[0]) & BPLOG_FLAGS;
  const std::string_view rest = stored.substr(1);
  const size_t newline = rest.find('\n');
  log.expression = rest.substr(0, newline);
  if (newline != std::string_view::npos) log.prefix = rest.substr(newline + 1);
  return log;
}

uint32_t Openingflags(const std::optional<Logname>& log, bool hascondition, bool permanent) {
  if (log) return log->flags;
  if (hascondition) return 0;
  return permanent ? BPLOG_ALWAYSPAUSE : BPLOG_NEVERPAUSE;
}

std::string Conditionallogname(uint32_t flags, bool hascondition, std::string_view expression, int decoding) {
  if (flags == BPLOG_NEVERPAUSE) return {};
  if (flags == BPLOG_ALWAYSPAUSE) return hascondition ? std::string(1, static_cast<char>(flags | BPLOG_STORED)) : "";
  std::string log(1, static_cast<char>(flags | BPLOG_STORED));
  log += expression;
  if (decoding > 0 && decoding < static_cast<int>(std::size(kDecodings))) {
    log += '\n';
    log += kDecodings[decoding].prefix;
  }
  return log;
}

std::span<const Messagegroup> Messagegroups() { return kGroups; }

std::string Hexnumber(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(value));
  return Isletter(text[0]) ? std::string("0") + text : std::string(text);
}

std::string Groupcondition(const Messagegroup& group) {
  std::string codes;
  std::string_view rest = group.codes;
  bool atnumber = true;
  for (const char c : rest) {
    if (atnumber && Isletter(c)) codes += '0';
    codes += c;
    atnumber = c == ',' || c == '.';
  }
  return "[ESP+8] IN (" + codes + ")";
}

std::string Winproccondition(int scope, std::string_view messagecondition, std::string_view title, uint32_t window) {
  const std::string message(messagecondition);
  switch (scope) {
    case WINPROC_SAMETITLE: return std::string(kTitleprefix) + Quotedtitle(title) + " && " + message;
    case WINPROC_THISWINDOW: {
      char handle[16];
      std::snprintf(handle, sizeof(handle), "%08X", static_cast<unsigned>(window));
      const std::string number = Isletter(handle[0]) ? std::string("0") + handle : std::string(handle);
      return std::string(kWindowprefix) + number + " && " + message;
    }
    default: return message;
  }
}

Winprocparts Parsewinproccondition(std::string_view condition) {
  Winprocparts parts{WINPROC_ANYWINDOW, std::string(condition)};
  if (condition.starts_with(kWindowprefix)) parts.scope = WINPROC_THISWINDOW;
  else if (condition.starts_with(kTitleprefix)) parts.scope = WINPROC_SAMETITLE;
  else return parts;
  const size_t join = condition.substr(0, kMessagesearch).find(kMessagejoin);
  parts.messagecondition = join == std::string_view::npos ? std::string() : std::string(condition.substr(join + 4));
  return parts;
}

Winprocnames Winprocbreaknames(uint32_t flags, int entry, int scope, std::string_view messagecondition,
                               std::string_view title, uint32_t window) {
  Winprocnames names;
  flags &= BPLOG_WINPROCFLAGS;
  if (flags == BPLOG_NEVERPAUSE) {
    names.deletebreakpoint = true;
    return names;
  }
  const bool everymessage = entry == 0 && scope == WINPROC_ANYWINDOW;
  if (everymessage && flags == 0) return names;  // a plain breakpoint
  names.explanation = kWinprocexplanation;
  if (!everymessage) names.condition = Winproccondition(scope, messagecondition, title, window);
  names.log = std::string(1, static_cast<char>(flags | BPLOG_STORED));
  return names;
}

std::vector<Messageentry> Buildmessagelist(bool sortbyname) {
  std::vector<Messageentry> list;
  size_t used = 0;
  for (const auto& group : kGroups) {
    list.push_back({group.name, Groupcondition(group)});
    used += list.back().display.size() + list.back().condition.size() + 2;
  }
  const Codenames& messages = gCodenames[CODESLOT_MESSAGES];
  std::vector<std::pair<uint32_t, std::string_view>> known;
  for (int i = 0; i < messages.count && messages.pairs && messages.text; i++)
    known.emplace_back(messages.pairs[i].code, messages.text + messages.pairs[i].nameoffset);
  if (sortbyname && known.size() > 1) {
    std::ranges::stable_sort(known, [](const auto& a, const auto& b) {
      return std::ranges::lexicographical_compare(a.second, b.second, [](unsigned char x, unsigned char y) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        return lower(x) < lower(y);
      });
    });
  }
  constexpr size_t kReserve = 256;  // room kept for one more entry's texts
  for (const auto& [code, name] : known) {
    if (list.size() >= MESSAGELIST_ENTRIES || used + kReserve > MESSAGELIST_TEXT) break;
    char display[256];
    std::snprintf(display, sizeof(display), "%03X %.*s", static_cast<unsigned>(code), static_cast<int>(name.size()),
                  name.data());
    list.push_back({display, "[ESP+8]==" + std::string(name)});
    used += list.back().display.size() + list.back().condition.size() + 2;
  }
  return list;
}
