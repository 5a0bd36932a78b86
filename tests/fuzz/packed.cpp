// The packed data of the program's resources and files over any bytes: the decompressor, the code-name tables and
// the known-function database in their packed form. What loads is used as the program uses it. Besides, whatever
// the compressor packs unpacks to the same bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "karveth/compress.h"
#include "karveth/known.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/knownuse.h"

namespace {

constexpr unsigned long kMaxoriginal = 1 << 20;  // a larger size in a header is only tried in a short buffer

void Unpack(Byteview packed) {
  const unsigned long original = Getoriginaldatasize(packed.data(), packed.size());
  // Exactly the size asked for, so that a write past it is seen, and one byte short of it.
  for (const unsigned long room : {std::min(original, kMaxoriginal), std::min(original, kMaxoriginal) - 1}) {
    if (room == 0 || room > kMaxoriginal) continue;
    std::vector<uint8_t> destination(room);
    const unsigned long produced = Decompress(packed.data(), packed.size(), destination.data(), room);
    FUZZ_CHECK(produced <= room);
  }
}

void Roundtrip(Byteview bytes) {
  if (bytes.empty()) return;
  std::vector<uint8_t> packed(COMPRESS_BOUND(bytes.size()));
  const unsigned long packedsize = Compress(bytes.data(), bytes.size(), packed.data(), packed.size());
  FUZZ_CHECK(packedsize > 8 && packedsize <= packed.size());
  FUZZ_CHECK(Getoriginaldatasize(packed.data(), packedsize) == bytes.size());
  std::vector<uint8_t> unpacked(bytes.size());
  FUZZ_CHECK(Decompress(packed.data(), packedsize, unpacked.data(), unpacked.size()) == bytes.size());
  FUZZ_CHECK(std::equal(unpacked.begin(), unpacked.end(), bytes.begin()));
}

void Loadcodenames(Byteview bytes, int slot) {
  if (Loadcodenamebytes(slot, bytes)) {
    const Codenames& table = gCodenames[slot];
    for (int32_t i = 0; i < table.count; ++i) {
      const char* name = Findcodename(slot, table.pairs[i].code);
      FUZZ_CHECK(name != nullptr);
    }
    Findcodename(slot, 0);
    Findcodename(slot, 0xFFFFFFFF);
  }
  Discardcodenames();
}

void Loadknown(Byteview bytes) {
  Fakereset();
  Resetfakeui();
  if (Loadknownbytes(bytes)) knownuse::Usedatabase();
  Discardknowndata();
  Resetfakeui();
  Fakereset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint8_t reader = choices.byte();
  const Byteview bytes = choices.rest();
  switch (reader % 4) {
    case 0: Unpack(bytes); break;
    case 1: Loadcodenames(bytes, (reader >> 2) % CODESLOT_COUNT); break;
    case 2: Loadknown(bytes); break;
    default: Roundtrip(bytes); break;
  }
  return 0;
}
