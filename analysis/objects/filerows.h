// How the object-file list reads its settings values and shows a file's groups.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct Objectsetting {
  uint32_t groups = 0;  // OBJGROUP_ bits
  std::string_view path;
};

// "groups,path": one or two decimal digits, a comma and a path that is not empty; nullopt for any other value.
std::optional<Objectsetting> Parseobjectsetting(std::string_view value);
// The digits of the groups in ascending order, separated by commas ("1,3"). Its length.
int Formatgroups(uint32_t groups, std::span<char> buffer);
