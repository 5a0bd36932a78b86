#include "engine/lowlevel/profilecount.h"

#include "base/bytes.h"

namespace {
constexpr uint32_t kRecordsize = 8;  // EIP, then the record's offset in the trace buffer
}

uint32_t Countprofilehits(uint32_t start, uint32_t size, uint32_t* counters, const void* records, uint32_t count) {
  const auto* record = static_cast<const uint8_t*>(records);
  uint32_t counted = 0;
  for (uint32_t index = 0; index < count; ++index, record += kRecordsize) {
    // Without sign, an EIP below the start is far beyond the size.
    const uint32_t offset = Load<uint32_t>(record) - start;
    if (offset >= size) continue;
    ++counters[offset];
    ++counted;
  }
  return counted;
}
