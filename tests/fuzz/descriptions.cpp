// The description language over any text: what compiles is used as the program uses it, then packed and loaded
// again from its packed form, which must give the same database.
#include <string_view>

#include "codec/known/database.h"
#include "karveth/known.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/knownuse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Fakereset();
  Resetfakeui();
  Discardknowndata();
  Compiledescriptiontext(text);
  knownuse::Usedatabase();
  const int32_t functions = gKnownfunctions.count;
  const int32_t types = gKnowntypes.count;
  if (const std::optional<Bytebuffer> packed = Packknowntables()) {
    FUZZ_CHECK(Loadknownbytes(packed->span()));
    FUZZ_CHECK(gKnownfunctions.count == functions && gKnowntypes.count == types);
    knownuse::Usedatabase();
  }
  Discardknowndata();
  Resetfakeui();
  Fakereset();
  return 0;
}
