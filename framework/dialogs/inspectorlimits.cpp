#include "framework/dialogs/inspectorlimits.h"

#include <algorithm>
#include <cstdio>

#include "karveth/watches.h"

namespace {

int Parse(std::string_view text, bool hex, int old) {
  const std::string field(text);
  if (hex) {
    unsigned int value = 0;
    return std::sscanf(field.c_str(), "%X", &value) == 1 ? static_cast<int>(std::min(value, 0x7FFFFFFFu)) : old;
  }
  int value = 0;
  return std::sscanf(field.c_str(), "%i", &value) == 1 ? value : old;
}

}  // namespace

Inspectorlimits Readinspectorlimits(std::string_view rows, std::string_view columns, bool hex, Inspectorlimits old) {
  return {std::max(Parse(rows, hex, old.rows), 1),
          std::clamp(Parse(columns, hex, old.columns), 1, int{INSPECTOR_MAXCOLUMNS})};
}

std::string Inspectorlimittext(int value, bool hex) {
  char text[16];
  std::snprintf(text, sizeof text, hex ? "%04X" : "%i", value);
  return text;
}
