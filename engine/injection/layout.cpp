#include "engine/injection/layout.h"

std::optional<Injectionlayout> Planinjection(uint32_t base, uint32_t codesize, uint32_t datasize) {
  if (base == 0 || uint64_t(codesize) + datasize > INJECT_MAXBYTES) return std::nullopt;
  const uint64_t data = (uint64_t(base) + codesize + 15) & ~uint64_t(15);
  const uint64_t end = data + datasize;
  if (end > 0xFFFFFFFFull) return std::nullopt;
  return Injectionlayout{base, static_cast<uint32_t>(data), static_cast<uint32_t>(end - base)};
}
