// Uses the known-function database as the program does once it is loaded: every function looked up again by its
// name, every argument item rendered over a few values, some of them pointers to text, and every type tried on them.
// A database that its loader accepted must stand all of it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "karveth/known.h"
#include "tests/fake/debuggee.h"
#include "tests/fuzz/harness.h"

namespace knownuse {

inline constexpr uint32_t kStrings = 0x00403000;  // an ASCII string, then a UTF-16 one
inline constexpr uint32_t kValues[] = {0, 1, 0x10, 0x111, 0x80000000, 0xFFFFFFFF, kStrings, kStrings + 8};
inline constexpr int kMaxentries = 256;  // enough to reach every kind of damage, few enough to stay fast

inline void Laystrings() {
  static constexpr uint8_t kText[] = {'H', 'e', 'l', 'l', 'o', 0, 0, 0, 'W', 0, 'i', 0, 'd', 0, 'e', 0, 0, 0};
  Fakememory(kStrings, Byteview(kText, sizeof kText));
}

inline void Render(const std::string& item) {
  for (const uint32_t value : kValues) {
    char text[TEXTLEN] = "";  // an empty item leaves it as it is
    char mask[TEXTLEN];
    const char* messageitems[CALLDECODE_MAXMESSAGEITEMS + 1];
    const int length = Decodeknownargument(0, item.c_str(), value, 1, text, mask, messageitems);
    FUZZ_CHECK(length >= 0 && length < TEXTLEN);
    FUZZ_CHECK(std::strlen(text) == static_cast<size_t>(length));
  }
}

inline void Renderitems(std::string_view items) {
  while (!items.empty()) {
    const size_t comma = std::min(items.find(','), items.size());
    Render(std::string(items.substr(0, comma)));
    items.remove_prefix(std::min(comma + 1, items.size()));
  }
}

inline void Usefunctions() {
  for (int32_t i = 0; i < std::min<int32_t>(gKnownfunctions.count, kMaxentries); ++i) {
    FUZZ_CHECK(gKnownfunctions.index[i] < static_cast<uint32_t>(gKnownfunctions.textlength));
    const Knownentry entry = Readknownentry(gKnownfunctions.index[i]);
    char name[TEXTLEN];
    Copytext(name, entry.name);
    for (const int mode : {FINDKNOWN_NAME, FINDKNOWN_STRUCT}) {
      char asked[TEXTLEN];
      std::memcpy(asked, name, sizeof asked);
      if (const char* found = Findknownfunction(0, mode, 0, asked)) Renderitems(found + 1);
    }
    Renderitems(entry.arguments);
  }
}

inline void Usetypes() {
  for (int32_t i = 0; i < std::min<int32_t>(gKnowntypes.count, kMaxentries); ++i) {
    FUZZ_CHECK(gKnowntypes.index[i] < static_cast<uint32_t>(gKnowntypes.textlength));
    const char* name = gKnowntypes.text + gKnowntypes.index[i];
    FUZZ_CHECK(std::memchr(name, '\0', gKnowntypes.textlength - gKnowntypes.index[i]) != nullptr);
    FUZZ_CHECK(Findknowntype(name) != nullptr);
    const std::string type(name);
    Render(type + ":value");
    uint32_t value = 0;
    Findknownconstant(name, &value);
  }
}

inline void Usedatabase() {
  Laystrings();
  Usefunctions();
  Usetypes();
}

}  // namespace knownuse
