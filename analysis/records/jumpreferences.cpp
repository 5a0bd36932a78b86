#include "analysis/records/jumpreferences.h"

#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "karveth/analysis.h"

int32_t gJumpreferencecapacity = JUMPREF_INITIALCAPACITY;

namespace {

bool Lessreference(const Jumpreference& first, const Jumpreference& second) {
  return Comparejumpreferences(&first, &second) < 0;
}

bool Samereference(const Jumpreference& first, const Jumpreference& second) {
  return Comparejumpreferences(&first, &second) == 0;
}

}  // namespace

int Startjumpreferences(Module* module) {
  if (!module) return -1;
  Deletejumpreferences(module);
  gJumpreferencecapacity = JUMPREF_INITIALCAPACITY;
  Buffer<Jumpreference> references(gJumpreferencecapacity);
  if (!references) return -1;
  module->jumpreferences = references.release();
  return 0;
}

void Finishjumpreferences(Module* module) {
  if (!module || !module->jumpreferences) return;
  Jumpreference* const first = module->jumpreferences;
  Jumpreference* const last = first + module->jumpreferencecount;
  std::sort(first, last, Lessreference);
  module->jumpreferencecount = static_cast<int32_t>(std::unique(first, last, Samereference) - first);
}

void Addjumpreference(Module* module, uint8_t type, uint32_t source, uint32_t destination) {
  if (!module || !module->jumpreferences) return;
  if (module->jumpreferencecount >= gJumpreferencecapacity) {
    // A list restored from a file may already hold more than the shared capacity.
    const int64_t capacity = int64_t{std::max(gJumpreferencecapacity, module->jumpreferencecount)} * 2;
    Buffer<Jumpreference> grown(capacity);
    if (!grown) {
      Deletejumpreferences(module);
      return;
    }
    std::memcpy(grown.data(), module->jumpreferences, module->jumpreferencecount * sizeof(Jumpreference));
    Freebuffer(module->jumpreferences);
    module->jumpreferences = grown.release();
    gJumpreferencecapacity = static_cast<int32_t>(capacity);
  }
  module->jumpreferences[module->jumpreferencecount++] = {type, source, destination};
}

int Comparejumpreferences(const void* first, const void* second) {
  const auto* left = static_cast<const Jumpreference*>(first);
  const auto* right = static_cast<const Jumpreference*>(second);
  if (left->destination != right->destination) return left->destination < right->destination ? -1 : 1;
  if (left->source != right->source) return left->source < right->source ? -1 : 1;
  return 0;
}

void Deletejumpreferences(Module* module) {
  if (!module) return;
  Freebuffer(module->jumpreferences);
  module->jumpreferencecount = 0;
}

int Findjumpreference(Module* module, uint32_t destination) {
  if (!module || !module->jumpreferences || module->jumpreferencecount <= 0) return -1;
  const Jumpreference* const first = module->jumpreferences;
  const Jumpreference* const last = first + module->jumpreferencecount;
  const Jumpreference* const found = std::partition_point(
      first, last, [&](const Jumpreference& reference) { return reference.destination < destination; });
  if (found == last || found->destination != destination) return -1;
  return static_cast<int>(found - first);
}
