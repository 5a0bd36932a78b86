#include "framework/dialogs/registration.h"

#include <algorithm>

std::string Jitdebuggercommand(std::string_view programpath) {
  return "\"" + std::string(programpath) + "\" -AEDEBUG %ld %ld";
}

std::string Explorercommand(std::string_view programpath) { return "\"" + std::string(programpath) + "\" \"%1\""; }

std::string Debuggerfilename(std::string_view command) {
  const size_t slash = command.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? command : command.substr(slash + 1);
  // The arguments begin at the first blank outside quotes.
  bool quoted = false;
  size_t end = 0;
  for (; end < name.size(); end++) {
    if (name[end] == '"') quoted = !quoted;
    else if (name[end] == ' ' && !quoted) break;
  }
  name = name.substr(0, end);
  return std::string(name.substr(0, name.find('"')));
}

bool Samecommand(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return lower(x) == lower(y);
  });
}
