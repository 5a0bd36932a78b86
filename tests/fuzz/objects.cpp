// The object-file and library readers over any file (OMF objects and libraries, COFF objects and short import
// records, archives), chosen by the first byte as the scan chooses them: once against module code taken from the
// front of the input, so that segments can match and be named, and once in import-library mode.
#include <cstring>

#include "analysis/names/names.h"
#include "analysis/names/nametable.h"
#include "analysis/objects/readers.h"
#include "analysis/objects/scanstate.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/objectshost.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kCodebase = 0x401000;
constexpr uint32_t kMaxcode = 0x1000;

void Scan(const Scancode& code, Byteview image) {
  Resetscan("Scanning", true);
  char message[TEXTLEN];
  std::memset(message, 'x', sizeof message);
  const int result = Scanimage(code, image, message);
  FUZZ_CHECK(result >= SCAN_TOOMANYIMPLIBS && result <= SCAN_INTERRUPTED);
  FUZZ_CHECK(std::memchr(message, '\0', TEXTLEN) != nullptr);
  Mergequicknamesex(NAMEMERGE_PLAIN);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint32_t codesize = std::min<uint32_t>(choices.word() % kMaxcode, static_cast<uint32_t>(choices.rest().size()));
  const Byteview code = choices.rest().first(codesize);
  const Byteview image = choices.rest().subspan(codesize);
  Fakereset();
  Resetfakeui();
  gFakeobjectshost = {};
  gScaninterrupt = false;
  if (Createnametable() != 0) return 0;
  if (!code.empty()) Scan(Scancode{code.data(), kCodebase, codesize}, image);
  Scan(Scancode{}, image);
  Destroynametable();
  Resetfakeui();
  Fakereset();
  return 0;
}
