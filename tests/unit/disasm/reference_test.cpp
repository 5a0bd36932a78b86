// Checks the disassembler against an independent decoder: every command that Disasm accepts must have the reference's
// length and operation, apart from the differences listed in Intendeddifference.
#include <Zydis/Zydis.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "base/file.h"
#include "karveth/disasm.h"
#include "tests/fake/peimage.h"
#include "tests/unit/check.h"

namespace {

class Reference {
 public:
  Reference() { ZydisDecoderInit(&decoder_, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32); }
  // The length and mnemonic of the command, or 0 when the reference refuses it.
  uint32_t decode(const uint8_t* bytes, uint32_t size, std::string& mnemonic) const {
    ZydisDecodedInstruction instruction;
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&decoder_, nullptr, bytes, size, &instruction))) return 0;
    mnemonic = ZydisMnemonicGetString(instruction.mnemonic);
    return instruction.length;
  }

 private:
  ZydisDecoder decoder_;
};

// The operation of our text: its mnemonic without LOCK and repeat prefixes, in lower case.
std::string Operation(const char* text) {
  std::string_view rest = text;
  for (std::string_view prefix : {"LOCK ", "REPNE ", "REPE ", "REP "})
    if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
  std::string operation(rest.substr(0, rest.find(' ')));
  for (char& c : operation) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return operation;
}

// Two names of one operation: condition aliases, size letters, and the names of waiting and non-waiting forms.
bool Samename(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  static const char* const conditions[][2] = {{"e", "z"},   {"ne", "nz"}, {"a", "nbe"}, {"g", "nle"},
                                              {"ge", "nl"}, {"pe", "p"},  {"po", "np"}};
  for (const char* stem : {"j", "set", "cmov"})
    for (const auto& pair : conditions)
      if (ours == std::string(stem) + pair[0] && theirs == std::string(stem) + pair[1]) return true;
  for (const char* letter : {"b", "w", "d"})
    if (theirs == ours + letter || ours == theirs + letter) return true;
  if (ours.starts_with("loop") && ours.size() > 4 && (ours[4] == 'd' || ours[4] == 'w'))
    return theirs == "loop" + ours.substr(5);
  if (ours == "retn" || ours == "retf") return theirs == "ret";
  if (ours.starts_with("cmp") && (theirs == "cmpps" || theirs == "cmpss")) return ours.ends_with(theirs.substr(4));
  if (ours == "wait") return theirs == "fwait";
  if (ours == "pfrsqrt") return theirs == "pfsqrt";  // the reference's names of two 3DNow! commands
  if (ours == "pfrcpit1") return theirs == "pfcpit1";
  if (ours[0] == 'f' && theirs == "fn" + ours.substr(1)) return true;  // FCLEX, FINIT, FSAVE, FSTCW...
  return theirs == ours + "8087_nop";                                  // FENI, FDISI
}

// Where the disassembler decodes as the table means it to, and the reference reads later processors' commands.
const char* Intendeddifference(const uint8_t* bytes, uint32_t size, const Disasmresult& result,
                               const std::string& ours) {
  uint32_t at = 0;
  bool datasize = false, lock = false;
  while (at < size && Isprefix(bytes[at])) {
    datasize |= bytes[at] == 0x66;
    lock |= bytes[at] == 0xF0;
    at++;
  }
  const int commandclass = result.commandtype & CMDCLASS_MASK;
  const bool vector = commandclass == CMDCLASS_MMX || commandclass == CMDCLASS_SSE || commandclass == CMDCLASS_3DNOW;
  if (datasize && (vector || ours == "fxsave" || ours == "fxrstor"))
    return "a data-size prefix before MMX or SSE is an SSE2 command; the table ends at SSE";
  if (ours == "sal") return "shifts with reg field 6 are shown as SAL";
  if (lock && (ours == "xchg" || ours == "arpl")) return "LOCK XCHG and LOCK ARPL are never refused";
  if (ours == "mov" && at + 1 < size && bytes[at] == 0x0F && (bytes[at + 1] & 0xFC) == 0x20)
    return "every control and debug register number has a name";
  return nullptr;
}

struct Sweep {
  Reference reference;
  int compared = 0;
  int accepted = 0;
  std::vector<std::string> faults;
  std::vector<std::string> seen;  // one fault of each kind is enough to show

  void check(const uint8_t* bytes, uint32_t size) {
    Disasmresult result;
    const uint32_t length = Disasm(bytes, size, 0x401000, nullptr, &result, DISASMMODE_TEXT, 0);
    Disasmresult quick;
    const uint32_t quicklength = Disasm(bytes, size, 0x401000, nullptr, &quick, DISASMMODE_LENGTH, 0);
    compared++;
    if (quicklength != length) report(bytes, size, "mode 0 length differs", result.text);
    if (result.error != 0 || std::strncmp(result.text, "PREFIX", 6) == 0) return;
    accepted++;
    const std::string ours = Operation(result.text);
    std::string theirs;
    const uint32_t theirlength = reference.decode(bytes, size, theirs);
    if (theirlength == length && Samename(ours, theirs)) return;
    if (Intendeddifference(bytes, size, result, ours)) return;
    report(bytes, size,
           theirlength ? ("reference: " + theirs + " length " + std::to_string(theirlength)).c_str()
                       : "reference refuses it",
           result.text);
  }
  void report(const uint8_t* bytes, uint32_t size, const char* what, const char* text) {
    const std::string kind = Operation(text) + what;
    if (faults.size() >= 40 || std::find(seen.begin(), seen.end(), kind) != seen.end()) return;
    seen.push_back(kind);
    std::string line;
    char hex[4];
    for (uint32_t i = 0; i < size && i < 8; i++) {
      std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
      line += hex;
    }
    faults.push_back(line + "-> " + text + " (" + what + ")");
  }
};

void Expectclean(const Sweep& sweep) {
  for (const std::string& fault : sweep.faults) CAPTURE(fault);
  CHECK(sweep.faults.empty());
  for (const std::string& fault : sweep.faults) MESSAGE(fault);
}

}  // namespace

TEST_CASE("disasm: the opcode space with prefixes and ModRM/SIB forms agrees with the reference") {
  Sweep sweep;
  // The second tail gives other SIB and displacement forms; they matter without prefix and with the address size.
  const int prefixes[] = {-1, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x64};
  const uint8_t tails[][6] = {{0x24, 0x11, 0x22, 0x33, 0x44, 0x55}, {0x05, 0x9E, 0x44, 0x33, 0x22, 0x11}};
  for (const int prefix : prefixes)
    for (int escape = 0; escape < 2; escape++)
      for (int opcode = 0; opcode < 256; opcode++) {
        if (!escape && opcode == 0x0F) continue;
        const int tailcount = prefix == -1 || prefix == 0x67 ? 2 : 1;
        for (int modrm = 0; modrm < 256; modrm++)
          for (int t = 0; t < tailcount; t++) {
            const auto& tail = tails[t];
            uint8_t bytes[16];
            uint32_t size = 0;
            if (prefix >= 0) bytes[size++] = static_cast<uint8_t>(prefix);
            if (escape) bytes[size++] = 0x0F;
            bytes[size++] = static_cast<uint8_t>(opcode);
            bytes[size++] = static_cast<uint8_t>(modrm);
            for (const uint8_t byte : tail) bytes[size++] = byte;
            bytes[size++] = 0x90;
            sweep.check(bytes, size);
          }
      }
  // Every SIB byte under the three memory forms that take one.
  for (const uint8_t modrm : {0x04, 0x44, 0x84})
    for (int sib = 0; sib < 256; sib++) {
      const uint8_t bytes[] = {0x8B, modrm, static_cast<uint8_t>(sib), 0x11, 0x22, 0x33, 0x44, 0x90};
      sweep.check(bytes, sizeof bytes);
    }
  // Every 3DNow! suffix under register and memory forms; here both sides must also refuse the same suffixes.
  for (const uint8_t modrm : {0xC1, 0x00, 0x44, 0x05, 0x80})
    for (int suffix = 0; suffix < 256; suffix++) {
      uint8_t bytes[12] = {0x0F, 0x0F, modrm, 0x24, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
      bytes[modrm == 0xC1 || modrm == 0x00 ? 3 : modrm == 0x44 ? 5 : 7] = static_cast<uint8_t>(suffix);
      sweep.check(bytes, sizeof bytes);
      Disasmresult result;
      Disasm(bytes, sizeof bytes, 0x401000, nullptr, &result, DISASMMODE_TYPES, 0);
      std::string mnemonic;
      CHECK((result.error == 0) == (sweep.reference.decode(bytes, sizeof bytes, mnemonic) != 0));
    }
  MESSAGE("compared " << sweep.compared << " byte strings, " << sweep.accepted << " accepted");
  CHECK(sweep.accepted > 500000);
  Expectclean(sweep);
}

TEST_CASE("disasm: the code of a real DLL agrees with the reference") {
  const char* path = std::getenv("KARVETH_TESTDLL");
  if (!path || !*path) {
    MESSAGE("KARVETH_TESTDLL is not set: scripts/testdll names a DLL to check");
    return;
  }
  const Bytebuffer image = Readwholefile(path);
  REQUIRE(!image.empty());
  const Byteview section = Filecodesection(image.span());
  REQUIRE(!section.empty());
  const uint32_t codesize = static_cast<uint32_t>(section.size());
  Sweep sweep;
  const uint8_t* code = section.data();
  for (uint32_t offset = 0; offset < codesize;) {
    const uint32_t left = std::min<uint32_t>(codesize - offset, 16);
    sweep.check(code + offset, left);
    Disasmresult result;
    offset += Disasm(code + offset, codesize - offset, 0x10001000 + offset, nullptr, &result, DISASMMODE_LENGTH, 0);
  }
  MESSAGE("compared " << sweep.compared << " commands of " << std::string(path));
  Expectclean(sweep);
}

TEST_CASE("disasm: any bytes give a result within the bytes given") {
  // Random strings of every length up to 16, each in a buffer of its own size so that ASan sees any read past it.
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1103515245 + 12345, static_cast<uint8_t>(state >> 16); };
  for (int round = 0; round < 60000; round++) {
    const uint32_t size = 1 + round % 16;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = next();
    if (round % 3 == 0) bytes[0] = 0x0F;
    Disasmresult result;
    const int mode = round % 7;
    const uint32_t length = Disasm(bytes.data(), size, 0x401000, nullptr, &result, mode, 0);
    REQUIRE(length >= 1);
    REQUIRE(length <= size);
    std::vector<uint8_t> decode(size, static_cast<uint8_t>(next() % 32));
    const uint32_t itemlength = Disasm(bytes.data(), size, 0x401000, decode.data(), &result, mode, 0);
    REQUIRE(itemlength >= 1);
    REQUIRE(itemlength <= size);
  }
}
