// Values of the settings file as the table windows and the schemes read them: whole texts cut to a fixed size.
#pragma once

#include "base/text.h"
#include "engine/settings/profile.h"

// The value of a key, or `fallback` when it is absent; cut to `Size` - 1 characters.
template <size_t Size = 516>
Fixedtext<Size> Readprofile(const char* section, const char* key, const char* fallback = "") {
  Fixedtext<Size> value;
  Readprofiletext(section, key, fallback, value.span());
  return value;
}

inline void Writeprofile(const char* section, const char* key, const char* value) {
  Writeprofiletext(section, key, value);
}
