// The ".udd" format over any file: the walk over its records, each record read by the reader of its tag, and the
// packed analysis and trace maps unpacked into a buffer of the size they claim.
#include <algorithm>
#include <vector>

#include "engine/userdata/format.h"
#include "karveth/compress.h"
#include "karveth/patches.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr unsigned long kMaxmap = 1 << 20;  // a code section's map; larger claims are refused as the loader does

void Unpack(const Uddrecord& record) {
  const unsigned long original = Getoriginaldatasize(record.data.data(), record.data.size());
  if (original == 0 || original > kMaxmap) return;
  std::vector<uint8_t> map(original);
  FUZZ_CHECK(Decompress(record.data.data(), record.data.size(), map.data(), map.size()) <= original);
}

void Read(const Uddrecord& record) {
  switch (record.tag) {
    case UDDTAG_BREAKPOINT:
    case UDDTAG_BREAKPOINTCMD: Readuddbreakpoint(record); return;
    case UDDTAG_PATCH:
      if (const std::optional<Uddpatch> patch = Readuddpatch(record)) {
        FUZZ_CHECK(patch->oldbytes.size() == patch->newbytes.size());
        FUZZ_CHECK(patch->oldbytes.size() <= sizeof(Patchitem::oldbytes));
      }
      return;
    case UDDTAG_FILE: FUZZ_CHECK(Readuddpath(record).size() < PATHLEN); return;
    case UDDTAG_TIMESTAMP: Readudduint64(record); return;
    case UDDTAG_ANALYSISPACKED:
    case UDDTAG_TRACEPACKED: Unpack(record); return;
    default:
      if ((record.tag & 0x00FFFFFF) == UDDTAG_NAME) {
        if (const std::optional<Uddname> name = Readuddname(record)) FUZZ_CHECK(name->text.size() < TEXTLEN);
        Uddnameentry(static_cast<int>(record.tag >> 24));
      } else {
        Readudduint(record);
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Byteview file(data, size);
  size_t records = 0;
  Walkuddrecords(file, [&](const Uddrecord& record) {
    FUZZ_CHECK(record.data.data() >= file.data() && record.data.data() + record.data.size() <= file.data() + size);
    Read(record);
    ++records;
    return true;
  });
  FUZZ_CHECK(records <= size / 8);
  return 0;
}
