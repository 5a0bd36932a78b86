// Giving a range of debuggee memory a protection for the moment, region by region, and restoring each region's own
// protection afterwards, in reverse order.
#pragma once

#include <array>
#include <cstdint>

#include "karveth/platform.h"

class Liftedprotection {
 public:
  // Walks at most kRegions regions from the one that holds `address`, until the range is covered or a query or a
  // change fails, giving each the protection `access`.
  Liftedprotection(uint32_t address, uint32_t size, DWORD access);
  ~Liftedprotection();
  Liftedprotection(const Liftedprotection&) = delete;
  Liftedprotection& operator=(const Liftedprotection&) = delete;

  static constexpr int kRegions = 128;

 private:
  struct Region {
    uint32_t base;
    uint32_t size;
    DWORD protection;
  };
  std::array<Region, kRegions> regions_;
  int count_ = 0;
};
