// Native stand-ins for what call decoding asks of the Windows-side services. They are weak, so that the real
// services win wherever they exist: no return addresses, and the NT platform.
#include "engine/startup/startup.h"
#include "karveth/dump.h"
#include "karveth/platform.h"

#define KARVETH_WEAK __attribute__((weak))

KARVETH_WEAK uint32_t Isretaddr(uint32_t, uint32_t* destination) {
  if (destination) *destination = 0;
  return 0;
}
KARVETH_WEAK int gPlatform = PLATFORM_NT;
