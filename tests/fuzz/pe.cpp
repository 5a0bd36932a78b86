// The PE reader over any file, mapped as the loader would map it, with every option and with lookups that answer,
// and the PE-header decoder of the dump over the same header bytes, from a copy and from the debuggee.
#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/names/nametable.h"
#include "base/text.h"
#include "engine/modules/pefile.h"
#include "karveth/dump.h"
#include "karveth/names.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/knownshipped.h"
#include "views/structures/structure.h"

namespace {

constexpr uint32_t kBase = 0x10000000;
constexpr uint32_t kHeaderbytes = 0x400;  // as far as the decoder is asked
constexpr int kWalkeditems = 48;
constexpr int kChosenaddresses = 4;

Peoptions Chosenoptions(uint8_t bits) {
  Peoptions options;
  options.mainmodule = bits & 1;
  options.keepordinal = bits & 2;
  options.sfxtrace = bits & 4;
  options.sfxincludeextractor = bits & 8;
  return options;
}

Pelookups Answeringlookups(const Module& other) {
  Pelookups lookups;
  lookups.implibdll = [](uint32_t library) { return library == 1 ? Text("KERNEL32.DLL") : Text(); };
  lookups.implibordinal = [](uint32_t, uint32_t ordinal) { return ordinal % 2 ? Text("Named") : Text(); };
  lookups.exportname = [](uint32_t address) { return address % 3 ? Text() : Text("Exported"); };
  lookups.modulebyname = [&other](std::string_view) { return &other; };
  return lookups;
}

void Readas(Byteview file, const Peoptions& options, const Pelookups& lookups) {
  Module module{};
  module.base = kBase;
  const Module* mapped = Findmodule(kBase);
  module.size = mapped ? mapped->size : 0x10000;
  Copytext(module.path, "C:\\fuzz\\sample.dll");
  std::memcpy(module.shortname, "SAMPLE", 6);
  Peresult result;
  const int state = Readpefile(module, file, options, lookups, result);
  FUZZ_CHECK(state >= PEREAD_OK && state <= PEREAD_NOMEMORY);
  if (state == PEREAD_OK) {
    // Copies read every record, so that a count beyond its allocation is seen. A section table that cannot be
    // read leaves the count as the header gives it and no sections.
    FUZZ_CHECK(module.sectioncount >= 0);
    if (module.sections)
      const std::vector<Sectionheader> sections(module.sections, module.sections + module.sectioncount);
    FUZZ_CHECK(module.fixupcount >= 0 && (module.fixupcount == 0 || module.fixups));
    if (module.fixups) {
      const std::vector<Fixup> fixups(module.fixups, module.fixups + module.fixupcount + 1);
      FUZZ_CHECK(fixups.back().address == 0 && fixups.back().size == 0);
    }
  } else {
    FUZZ_CHECK(!module.sections && !module.fixups);
  }
  for (const Pename& name : result.names) FUZZ_CHECK(name.text.length() < TEXTLEN);
  Freepefacts(module);
}

// The decoder reads the script from its start for every item, so a run walks only the first items and asks for a
// few chosen addresses, from the copy and from the debuggee.
void Decodeheader(Byteview file, Fuzzchoices& choices) {
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(file.size(), kHeaderbytes));
  if (size == 0) return;
  uint32_t address = kBase;
  for (int item = 0; item < kWalkeditems && address < kBase + size; ++item) {
    Disasmresult result{};
    const uint32_t length = Decodepeheader(file.data(), kBase, size, address, &result, DUMPDECODE_TEXTS);
    FUZZ_CHECK(length >= 1 && length <= 1024 && result.address <= address);
    Disasmresult walk{};
    FUZZ_CHECK(Decodepeheader(file.data(), kBase, size, address, &walk, 0) == length);
    address += length;
  }
  for (int asked = 0; asked < kChosenaddresses; ++asked) {
    const uint32_t chosen = kBase + choices.word() % size;
    for (const uint8_t* copy : {file.data(), static_cast<const uint8_t*>(nullptr)}) {
      Disasmresult result{};
      const uint32_t length = Decodepeheader(copy, kBase, size, chosen, &result, DUMPDECODE_TEXTS);
      FUZZ_CHECK(length >= 1 && length <= 1024 && result.address <= chosen);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzzchoices choices(data, size);
  const uint8_t bits = choices.byte();
  Fuzzchoices addresses(choices.rest().data(), std::min<size_t>(choices.rest().size(), 4 * kChosenaddresses));
  const Byteview file = choices.rest();
  Needshippeddescriptions({"structs.arg", "types.arg"}, "COFFsection");
  Fakereset();
  Resetfakeui();
  const bool named = Createnametable() == 0;
  Fakeimage(file, kBase, "C:\\fuzz\\sample.dll", named);
  Module other{};
  other.base = 0x70000000;
  other.size = 0x10000;
  Readas(file, Chosenoptions(bits), {});
  Readas(file, Chosenoptions(bits >> 4), Answeringlookups(other));
  Decodeheader(file, addresses);
  if (named) Destroynametable();
  Resetfakeui();
  Fakereset();
  return 0;
}
