// The window-message names of slot 3, taken from the IF keys of the known type "WM_X".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/known.h"
#include "karveth/known.h"

int Extractmessagenames() {
  Codenames& slot = gCodenames[CODESLOT_MESSAGES];
  std::free(slot.pairs);
  std::free(slot.text);
  slot = {};
  const Knowntype* type = Findknowntype("WM_X");
  if (!type) return 0;
  const char* limit = gKnowntypes.text + gKnowntypes.textlength;
  const char* at = type + strnlen(type, static_cast<size_t>(limit - type)) + 1;
  std::vector<Codepair> pairs;
  std::string names;
  auto text = [&]() {
    const size_t length = strnlen(at, static_cast<size_t>(limit - at));
    const std::string_view value(at, length);
    at += std::min<size_t>(length + 1, static_cast<size_t>(limit - at));
    return value;
  };
  while (at < limit && pairs.size() < CODENAMES_MAXCOUNT && names.size() + 256 < CODENAMES_MAXTEXT) {
    const uint8_t key = static_cast<uint8_t>(*at++);
    if (key == 0 || key > KNOWNKEY_LAST) break;
    if (key == KNOWNKEY_IF) {
      if (limit - at < 4) break;
      const uint32_t value = Load<uint32_t>(at);
      at += 4;
      pairs.push_back({value, static_cast<uint32_t>(names.size())});
      names += text();
      names += '\0';
    } else if (key == KNOWNKEY_TEXT || key == KNOWNKEY_ELSE || key == KNOWNKEY_SET) {
      text();
    } else if (key == KNOWNKEY_MASK || key == KNOWNKEY_FIELD || key == KNOWNKEY_BITHEX || key == KNOWNKEY_SIGFIELD) {
      at += std::min<ptrdiff_t>(4, limit - at);
    } else if (key == KNOWNKEY_BIT || key == KNOWNKEY_BITZ) {
      at += std::min<ptrdiff_t>(4, limit - at);
      text();
    }
  }
  if (pairs.empty()) return 0;
  std::stable_sort(pairs.begin(), pairs.end(), [](const Codepair& a, const Codepair& b) { return a.code < b.code; });
  auto* storedpairs = static_cast<Codepair*>(std::malloc(pairs.size() * sizeof(Codepair)));
  auto* storedtext = static_cast<char*>(std::malloc(names.size()));
  if (!storedpairs || !storedtext) {
    std::free(storedpairs);
    std::free(storedtext);
    return 0;
  }
  std::memcpy(storedpairs, pairs.data(), pairs.size() * sizeof(Codepair));
  std::memcpy(storedtext, names.data(), names.size());
  slot = {storedpairs, static_cast<int32_t>(pairs.size()), storedtext};
  return slot.count;
}
