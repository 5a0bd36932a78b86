#include "analysis/objects/filerows.h"

#include "analysis/objects/objects.h"
#include "base/text.h"

std::optional<Objectsetting> Parseobjectsetting(std::string_view value) {
  constexpr size_t kMaxdigits = 2;
  uint32_t number = 0;
  size_t digits = 0;
  while (digits < kMaxdigits && digits < value.size() && Isdigit(value[digits]))
    number = number * 10 + static_cast<uint32_t>(value[digits++] - '0');
  if (digits == 0 || digits + 1 >= value.size() || value[digits] != ',') return std::nullopt;
  return Objectsetting{number & OBJGROUP_ALL, value.substr(digits + 1)};
}

int Formatgroups(uint32_t groups, std::span<char> buffer) {
  Textbuilder out(buffer);
  for (int group = 0; group < OBJGROUP_COUNT; ++group) {
    if ((groups & (1u << group)) == 0) continue;
    if (!out.empty()) out.add(',');
    out.add(static_cast<char>('1' + group));
  }
  return out.length();
}
