// The scanner and the evaluator over any text, against a thread, memory, a module and names of the fake debuggee:
// every token to the end of the text under each set of scanner flags, then the whole text as an expression, read
// from the debuggee and from a copy of its memory.
#include <cstring>
#include <string>

#include "analysis/names/nametable.h"
#include "base/text.h"
#include "codec/tokens/tokens.h"
#include "engine/session/session.h"
#include "karveth/expression.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "tests/fake/debuggee.h"
#include "tests/fuzz/harness.h"

namespace {

constexpr uint32_t kThread = 7;
constexpr uint32_t kCode = 0x401000;
constexpr uint32_t kData = 0x402000;
constexpr uint32_t kStack = 0x12FF00;
constexpr uint32_t kTeb = 0x7FFDE000;
constexpr int kScannerflags = GETTOKEN_INNAME * 2;  // every combination of the flag bits
constexpr uint8_t kDatabytes[] = {0xFF, 0xFE, 0x12, 0x34, 'H', 'e', 'l', 'l',  'o',  0,    0,
                                  0,    'W',  0,    'i',  0,   0,   0,   0x04, 0x20, 0x40, 0};

// The debuggee that expressions read: registers pointing at data, a stack, a thread block and a labelled module.
class World {
 public:
  World() {
    Fakereset();
    created_ = Createnametable() == 0;
    Registers registers{};
    registers.general[0] = 0x80;
    registers.general[3] = kData;
    registers.general[4] = kStack;
    registers.general[5] = kStack;
    registers.eip = kCode;
    registers.selectors[4] = 0x3B;
    registers.segmentbases[4] = kTeb;
    registers.fputop = 7;
    registers.fputags[0] = 3;
    Fakethread(kThread, registers, true);
    Fakememory(kData, Byteview(kDatabytes, sizeof kDatabytes));
    Fakememory(kStack - 0x100, 0x200);
    Fakememory(kTeb, 0x100);
    modules_ = Createsorteddata(&gModules, "Table of modules", sizeof(Module), 16, nullptr, nullptr) == 0;
    Module module{};
    module.base = 0x400000;
    module.size = 0x10000;
    module.codebase = kCode;
    module.codesize = 0x1000;
    Copytext(module.shortname, "TEST");
    if (modules_) Addsorteddata(&gModules, &module);
    Fakemodule(module);
    if (created_) {
      Insertname(kCode + 0x234, NAMETYPE_LABEL, "Start");
      Insertname(kData, NAMETYPE_EXPORT, "Table");
      Insertname(0x403000, NAMETYPE_IMPORT, "KERNEL32.ExitProcess");
    }
  }
  ~World() {
    if (modules_) Destroysorteddata(&gModules);
    if (created_) Destroynametable();
    Fakereset();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

 private:
  bool created_ = false;
  bool modules_ = false;
};

void Scanall(const std::string& text, int flags) {
  gTokeninput = text.c_str();
  const char* const end = text.c_str() + text.size();
  for (size_t tokens = 0; tokens <= text.size() + 1; ++tokens) {
    const char* before = gTokeninput;
    Gettoken(flags);
    FUZZ_CHECK(gTokeninput >= text.c_str() && gTokeninput <= end);
    FUZZ_CHECK(std::memchr(gTokentext, '\0', TEXTLEN) != nullptr);
    if (gTokenkind == TOKEN_END || gTokenkind == TOKEN_ERROR) return;
    FUZZ_CHECK(gTokeninput > before);  // every other token moves on
  }
  FUZZ_CHECK(!"the scanner never reached the end");
}

void Evaluate(const std::string& text, const uint8_t* copy, uint32_t copybase, uint32_t copysize, int wholeline) {
  Exprresult result{};
  const int consumed =
      Evaluateexpression(&result, text.c_str(), 0x11, kData, copy, copybase, copysize, kThread, wholeline);
  FUZZ_CHECK(consumed >= 0 && consumed <= static_cast<int>(text.size()));
  FUZZ_CHECK(std::memchr(result.text, '\0', TEXTLEN) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  const World world;
  for (int flags = 0; flags < kScannerflags; ++flags) Scanall(text, flags);
  for (const int wholeline : {0, 1}) Evaluate(text, nullptr, 0, 0, wholeline);
  Evaluate(text, kDatabytes, kData, sizeof kDatabytes, 1);
  return 0;
}
