#include "engine/settings/profile.h"

#include "engine/startup/startup.h"
#include "karveth/platform.h"

int Readprofileint(const char* section, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, gIniname));
}

int Readprofiletext(const char* section, const char* key, const char* fallback, std::span<char> buffer) {
  return static_cast<int>(
      GetPrivateProfileStringA(section, key, fallback, buffer.data(), static_cast<DWORD>(buffer.size()), gIniname));
}

bool Writeprofiletext(const char* section, const char* key, const char* text) {
  return WritePrivateProfileStringA(section, key, text, gIniname) != 0;
}
