#include "engine/opening/history.h"

#include <vector>

#include "base/text.h"
#include "engine/settings/profile.h"
#include "engine/startup/startup.h"
#include "karveth/opening.h"

namespace {

constexpr const char* kHistory = "History";
constexpr const char* kArguments = "Arguments";
constexpr size_t kMenutextlimit = PATHLEN - 1;
constexpr size_t kRoomforarguments = 252;

Text Executablekey(int index) { return Formatted("Executable[%i]", index); }
Text Argumentkey(int index) { return Formatted("Argument[%i]", index); }

std::string Readtext(const char* section, const char* key, size_t size) {
  std::vector<char> buffer(size);
  Readprofiletext(section, key, "", buffer);
  return buffer.data();
}

void Writetext(const char* section, const char* key, std::string_view value) {
  Writeprofiletext(section, key, Quotedforprofile(value).c_str());
}

void Writeentry(int index, const Historyentry& entry) {
  const Text key = Executablekey(index);
  Writetext(kHistory, key.c_str(), entry.path);
  Writetext(kArguments, key.c_str(), entry.arguments);
}

}  // namespace

std::string Quotedforprofile(std::string_view value) {
  if (value.empty() || value.front() != '"') return std::string(value);
  return "\"" + std::string(value) + "\"";
}

Historyentry Readhistoryentry(int index) {
  const Text key = Executablekey(index);
  return {Readtext(kHistory, key.c_str(), PATHLEN), Readtext(kArguments, key.c_str(), ARGUMENTSLEN)};
}

std::string Readargumenthistory(int index) { return Readtext(kArguments, Argumentkey(index).c_str(), ARGUMENTSLEN); }

void Addrecentexecutable(const char* path, const char* arguments) {
  if (!path || !*path) return;
  std::vector<Historyentry> kept;
  for (int i = 0; i < HISTORY_ENTRIES - 1; ++i) {
    Historyentry entry = Readhistoryentry(i);
    if (!Equalnocase(entry.path, path)) kept.push_back(std::move(entry));
  }
  // Entries above the last one written stay, so the oldest survives when a duplicate left room for it.
  for (size_t i = 0; i < kept.size(); ++i) Writeentry(static_cast<int>(i) + 1, kept[i]);
  Writeentry(0, {path, arguments ? arguments : ""});
}

void Rememberarguments(std::string_view arguments) {
  if (arguments.empty()) return;
  std::vector<std::string> kept;
  for (int i = 0; i < HISTORY_ARGUMENTS; ++i) {
    std::string old = Readargumenthistory(i);
    if (!old.empty() && old != arguments) kept.push_back(std::move(old));
  }
  Writetext(kArguments, Argumentkey(0).c_str(), arguments);
  int index = 1;
  for (const std::string& old : kept) {
    if (index >= HISTORY_ARGUMENTS) break;
    Writetext(kArguments, Argumentkey(index++).c_str(), old);
  }
  for (; index < HISTORY_ARGUMENTS; ++index) Writeprofiletext(kArguments, Argumentkey(index).c_str(), nullptr);
}

int Gethistoryentry(int id, char* path, char* arguments) {
  const int index = id - HISTORY_FIRSTID;
  Historyentry entry;
  if (index >= 0 && index < HISTORY_ENTRIES) entry = Readhistoryentry(index);
  if (path) Copytext({path, PATHLEN}, entry.path);
  if (arguments) Copytext({arguments, ARGUMENTSLEN}, entry.arguments);
  return entry.path.empty() ? -1 : 0;
}

std::string Historymenutext(const Historyentry& entry, bool appendarguments) {
  std::string text = entry.path.substr(0, kMenutextlimit);
  if (appendarguments && !entry.arguments.empty() && text.size() < kRoomforarguments) {
    text += ' ';
    text += entry.arguments.substr(0, kMenutextlimit - text.size());
  }
  return text;
}
