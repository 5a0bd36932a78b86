// The system's names of resource languages.
#include "views/resources/walker.h"

namespace {

int Systemlanguagename(uint32_t language, char* text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = '\0';
  const DWORD length = VerLanguageNameA(language, text, static_cast<DWORD>(size));
  return length < static_cast<DWORD>(size) ? static_cast<int>(length) : 0;
}

// karveth.exe carries this file itself, so the names are in place before any window asks.
const bool kInstalled = (gResourceplatform = {Systemlanguagename}, true);

}  // namespace
