// Keys of the settings file outside [Settings], which the table windows and the schemes keep for themselves.
#pragma once

#include <string_view>

#include "base/text.h"
#include "framework/table/standins.h"

// The value of a key, or `fallback` when it is absent; cut to `Size` - 1 characters.
template <size_t Size = 516>
Fixedtext<Size> Readprofile(const char* section, const char* key, const char* fallback = "") {
  Fixedtext<Size> value;
  GetPrivateProfileStringA(section, key, fallback, value.data(), Size, gIniname);
  return value;
}

inline void Writeprofile(const char* section, const char* key, const char* value) {
  WritePrivateProfileStringA(section, key, value, gIniname);
}
