#include "framework/dialogs/history.h"

#include <algorithm>

#include "karveth/names.h"
#include "karveth/platform.h"

namespace {

bool Equalignoringcase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::vector<std::string> Loadhistory(int nametype) {
  std::vector<std::string> list;
  char text[TEXTLEN];
  for (uint32_t line = 1; line <= NAMEHISTORY_LINES; line++) {
    if (Findname(line, nametype, text) > 0 && text[0] != '\0') list.emplace_back(text);
  }
  return list;
}

void Pushhistory(std::vector<std::string>& list, std::string_view text) {
  if (text.empty()) return;
  std::erase_if(list, [text](const std::string& entry) { return Equalignoringcase(entry, text); });
  list.insert(list.begin(), std::string(text.substr(0, TEXTLEN - 1)));
  if (list.size() > NAMEHISTORY_LINES) list.resize(NAMEHISTORY_LINES);
}

void Savehistory(int nametype, const std::vector<std::string>& list) {
  for (uint32_t line = 1; line <= NAMEHISTORY_LINES; line++) {
    Insertname(line, nametype, line <= list.size() ? list[line - 1].c_str() : "");
  }
}

void Addtohistory(int nametype, std::string_view text) {
  if (text.empty()) return;
  auto list = Loadhistory(nametype);
  Pushhistory(list, text);
  Savehistory(nametype, list);
}
