#include "framework/dialogs/sequence.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kLinelimit = 256;

bool Isblank(char c) { return c == ' ' || c == '\t'; }

bool Sameencoding(const Sequencemodel& a, const Sequencemodel& b, bool registers) {
  const Asmmodel& x = a.model;
  const Asmmodel& y = b.model;
  if (x.length != y.length || std::memcmp(x.code, y.code, x.length) != 0 || std::memcmp(x.mask, y.mask, x.length) != 0)
    return false;
  return !registers || (std::memcmp(a.registera, b.registera, x.length) == 0 &&
                        std::memcmp(a.registerb, b.registerb, x.length) == 0);
}

struct Line {
  std::string_view text;
  int position;
};

std::vector<Line> Nonemptylines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back({text.substr(start, end - start), static_cast<int>(start)});
    start = end + 1;
  }
  return lines;
}

int Hexvalue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the line is an ANY line, and then its count or an error.
bool Isanyline(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && Isblank(line[i])) i++;
  if (line.size() - i < 3) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (upper(line[i]) != 'A' || upper(line[i + 1]) != 'N' || upper(line[i + 2]) != 'Y') return false;
  const size_t after = i + 3;
  return after == line.size() || Isblank(line[after]) || line[after] == ';';
}

Sequenceerror Parseanycount(std::string_view line, int position, int& count) {
  size_t i = 0;
  while (Isblank(line[i])) i++;
  i += 3;
  while (i < line.size() && Isblank(line[i])) i++;
  count = 1;
  if (i < line.size() && Hexvalue(line[i]) >= 0) {
    long long value = 0;
    while (i < line.size() && Hexvalue(line[i]) >= 0) {
      value = value * 16 + Hexvalue(line[i++]);
      if (value > 0xFFFF) value = 0xFFFF;
    }
    count = static_cast<int>(value);
  }
  while (i < line.size() && Isblank(line[i])) i++;
  if (i < line.size() && line[i] != ';') return {"Syntax error", position, static_cast<int>(i)};
  if (count < 1 || count > SEQUENCE_SLOTS) return {"ANY count is limited to 1..8", position, 0};
  return {};
}

}  // namespace

int Assemblealternatives(const std::string& command, Sequencemodel* models, int limit, bool search,
                         std::string& message, int& column) {
  int kept = 0;
  bool firstcall = true;
  char text[TEXTLEN] = {};
  char scratch[TEXTLEN];
  for (int attempt = 0; kept < limit; attempt++) {
    bool success = false;
    for (int size = 0; size < 4 && kept < limit; size++) {
      Sequencemodel candidate{};
      const int result = Assemble(command.c_str(), 0, &candidate.model, search ? attempt | ASMATTEMPT_SEARCH : attempt,
                                  size, firstcall ? text : scratch);
      if (firstcall) {
        message = text;
        column = result < 0 ? -result : 0;
        firstcall = false;
      }
      if (result <= 0 || candidate.model.length == 0) continue;
      success = true;
      bool known = false;
      for (int i = 0; i < kept && !known; i++) known = Sameencoding(models[i], candidate, search);
      if (!known) models[kept++] = candidate;
    }
    if (!success) break;
  }
  return kept;
}

Sequenceerror Parsesequence(std::string_view text, Sequencemodel (*models)[SEQUENCE_ALTERNATIVES], Sequencekind kind) {
  std::memset(models, 0, sizeof(Sequencemodel) * SEQUENCE_SLOTS * SEQUENCE_ALTERNATIVES);
  const std::vector<Line> lines = Nonemptylines(text);
  int slot = 0;
  bool lastisany = false;
  int lastposition = 0;
  for (const Line& line : lines) {
    if (slot >= SEQUENCE_SLOTS) {
      char message[64];
      std::snprintf(message, sizeof(message),
                    kind == SEQUENCE_SEARCH ? "Sequence is limited to %i commands"
                                            : "You can search for at most %i commands",
                    SEQUENCE_SLOTS);
      return {message, line.position, 0};
    }
    if (line.text.size() >= kLinelimit) return {"Command is too long", line.position, kLinelimit - 1};
    Sequencemodel* alternatives = models[slot];
    if (kind == SEQUENCE_SEARCH && Isanyline(line.text)) {
      int count = 0;
      Sequenceerror error = Parseanycount(line.text, line.position, count);
      if (!error.message.empty()) return error;
      if (slot == 0) return {"'ANY' can't be the first command in sequence", line.position, 0};
      alternatives[0].anycount = count;
      alternatives[0].textposition = line.position;
      lastisany = true;
    } else {
      std::string message;
      int column = 0;
      // Both searches let RA, RB, R32 and CONST stand for any register or constant.
      const int kept =
          Assemblealternatives(std::string(line.text), alternatives, SEQUENCE_ALTERNATIVES, true, message, column);
      if (kept == 0) {
        if (message.empty()) continue;  // a comment-only line
        return {message, line.position, column};
      }
      for (int i = 0; i < kept; i++) alternatives[i].textposition = line.position;
      lastisany = false;
    }
    lastposition = line.position;
    slot++;
  }
  if (slot == 0) return {kind == SEQUENCE_SEARCH ? "Empty sequence" : "No commands", 0, 0};
  if (lastisany) return {"'ANY' can't be the last command in sequence", lastposition, 0};
  return {};
}
