#include "engine/memory/protection.h"

#include "base/range.h"
#include "engine/session/session.h"
#include "karveth/session.h"

Liftedprotection::Liftedprotection(uint32_t address, uint32_t size, DWORD access) {
  const uint64_t end = Range{address, size}.end();
  uint64_t current = address;
  while (current < end && count_ < kRegions) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQueryEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(current)), &region,
                       sizeof region) == 0)
      break;
    const uint64_t regionend =
        std::min<uint64_t>(reinterpret_cast<uintptr_t>(region.BaseAddress) + uint64_t{region.RegionSize}, end);
    if (regionend <= current) break;
    DWORD previous;
    const auto length = static_cast<SIZE_T>(regionend - current);
    if (!VirtualProtectEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(current)), length, access,
                          &previous))
      break;
    regions_[count_++] = {static_cast<uint32_t>(current), static_cast<uint32_t>(length), region.Protect};
    current = regionend;
  }
}

Liftedprotection::~Liftedprotection() {
  while (count_ > 0) {
    const Region& region = regions_[--count_];
    DWORD previous;
    VirtualProtectEx(gProcesshandle, reinterpret_cast<void*>(static_cast<uintptr_t>(region.base)), region.size,
                     region.protection, &previous);
  }
}
