#include "engine/startup/commandline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "karveth/platform.h"

namespace {

constexpr size_t kArgumentslimit = 4096;

uint32_t Readdecimal(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

struct Version {
  int parts[4] = {};
};

Version Readversion(std::string_view text) {
  Version version;
  const std::string copy(text);
  std::sscanf(copy.c_str(), "%i.%i.%i.%i", &version.parts[0], &version.parts[1], &version.parts[2],
              &version.parts[3]);
  return version;
}

}  // namespace

std::vector<std::string> Splitcommandline(std::string_view line) {
  std::vector<std::string> arguments;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && Isblank(line[i])) i++;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !Isblank(line[i]))) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') backslashes++, i++;
      if (i < line.size() && line[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          argument += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';  // "" inside quotes is a quote
          i++;
        } else {
          quoted = !quoted;
        }
        i++;
      } else {
        argument.append(backslashes, '\\');
        if (i < line.size() && (quoted || !Isblank(line[i]))) argument += line[i++];
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

Startcommand Parsestartcommand(const std::vector<std::string>& arguments) {
  Startcommand command;
  if (arguments.empty()) return command;
  const std::string& first = arguments[0];
  if (Equalnocase(first, "-SERVICE")) {
    command.servicemode = true;
    return command;
  }
  if (Equalnocase(first, "-p") && arguments.size() >= 2) {
    command.jitprocessid = Readdecimal(arguments[1]);
    return command;
  }
  if (Equalnocase(first, "-AEDEBUG") && arguments.size() >= 3) {
    command.jitprocessid = Readdecimal(arguments[1]);
    command.jitevent = Readdecimal(arguments[2]);
    return command;
  }
  command.debuggee = true;
  command.exepath = Extensionof(first).empty() ? Path(first + ".exe") : Path(first);
  for (size_t i = 1; i < arguments.size(); i++) {
    const std::string& argument = arguments[i];
    if (argument.empty()) continue;
    if (argument.size() + command.arguments.size() + 2 > kArgumentslimit) break;
    if (!command.arguments.empty()) command.arguments += ' ';
    command.arguments += argument;
  }
  return command;
}

Placement Frameplacement(const char* saved, int screenwidth, int screenheight) {
  Placement placement{(screenwidth - 640) / 2, std::min((screenheight - 480) / 2, 32), 640, 480, false};
  if (saved) {
    int values[5] = {placement.left, placement.top, placement.width, placement.height, 0};
    std::sscanf(saved, "%i,%i,%i,%i,%i", &values[0], &values[1], &values[2], &values[3], &values[4]);
    placement = {values[0], values[1], values[2], values[3], values[4] != 0};
  }
  if (placement.width > screenwidth) placement.width = screenwidth;
  if (placement.width < 320) placement.width = 320;
  if (placement.height > screenheight) placement.height = screenheight;
  if (placement.height < 200) placement.height = 200;
  if (placement.left + placement.width > screenwidth) placement.left = screenwidth - placement.width;
  if (placement.top + placement.height > screenheight) placement.top = screenheight - placement.height;
  placement.left = std::max(placement.left, 0);
  placement.top = std::max(placement.top, 0);
  return placement;
}

bool Isolderversion(std::string_view local, std::string_view system) {
  const Version mine = Readversion(local), theirs = Readversion(system);
  constexpr int kWeights[4] = {1000, 100, 10, 1};
  int score = 0;
  for (int i = 0; i < 4; i++) {
    if (mine.parts[i] < theirs.parts[i]) score += kWeights[i];
    if (mine.parts[i] > theirs.parts[i]) score -= kWeights[i];
  }
  return score > 0;
}
