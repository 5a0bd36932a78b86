#include "codec/walk/codebytes.h"

#include "base/bytes.h"
#include "codec/disasm/options.h"

std::optional<uint32_t> Systemstubtarget(const uint8_t* bytes, uint32_t count, uint32_t address) {
  constexpr uint32_t kJumpat = 5;
  if (Windowsnt() || count < kSystemstubsize || bytes[0] != kPushimmediate || bytes[kJumpat] != kJumprelative)
    return std::nullopt;
  const uint32_t pushed = Load<uint32_t>(bytes + 1);
  const uint32_t destination = address + kSystemstubsize + Load<uint32_t>(bytes + kJumpat + 1);
  if (pushed < kSystemarea || destination < kSystemarea) return std::nullopt;
  return pushed;
}
