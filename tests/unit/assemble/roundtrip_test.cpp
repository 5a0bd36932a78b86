// Every row of the command table, decoded with sample operands, assembles back from its text to a command that
// decodes to the same text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/commands/commandtable.h"
#include "karveth/assemble.h"
#include "karveth/disasm.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kAddress = 0x401000;

std::string Decodedtext(const uint8_t* bytes, uint32_t size, uint32_t* length = nullptr) {
  Disasmresult result{};
  const uint32_t taken = Disasm(bytes, size, kAddress, nullptr, &result, DISASMMODE_TEXT, 0);
  if (length) *length = taken;
  if (result.error != DISASMERROR_NONE) return {};
  return result.text;
}

// The text as a user can type it: sizes that have no keyword ("(28-BYTE) PTR ") are left out.
std::string Typeable(std::string text) {
  for (size_t open; (open = text.find("-BYTE) PTR ")) != std::string::npos;) {
    const size_t start = text.rfind('(', open);
    text.erase(start, open + 11 - start);
  }
  return text;
}

// Whether some encoding of `text` decodes to `text` again.
bool Assemblesback(const std::string& text) {
  const std::string typed = Typeable(text);
  for (int attempt = 0; attempt < 64; attempt++) {
    bool any = false;
    for (int size = 0; size < 4; size++) {
      Asmmodel model{};
      char message[TEXTLEN];
      const int length = Assemble(typed.c_str(), kAddress, &model, attempt, size, message);
      if (length <= 0) continue;
      any = true;
      uint32_t taken = 0;
      if (Decodedtext(model.code, static_cast<uint32_t>(length), &taken) == text && taken == uint32_t(length))
        return true;
    }
    if (!any) return false;
  }
  return false;
}

// Sample encodings of a row: its opcode bytes, then ModRM forms that its mask leaves open, then operand bytes.
std::vector<std::vector<uint8_t>> Samples(const Opcodeentry& row) {
  uint8_t code[4], mask[4];
  for (int i = 0; i < 4; i++) {
    code[i] = static_cast<uint8_t>(row.code >> (8 * i));
    mask[i] = static_cast<uint8_t>(row.mask >> (8 * i));
  }
  const bool prefixed = (code[0] == 0xF2 || code[0] == 0xF3) && mask[0] == 0xFF && row.length < 3;
  const int opcodes = row.length + (prefixed ? 1 : 0);
  const bool suffixed = (row.type & CMDCLASS_MASK) == CMDCLASS_3DNOW;
  const std::vector<std::vector<uint8_t>> modrms = {{0xC1}, {0xCA}, {0x00}, {0x46, 0x04}, {0x04, 0x8E}, {0x05, 0x00, 0x20, 0x40, 0x00}};
  std::vector<std::vector<uint8_t>> samples;
  for (const auto& form : modrms) {
    std::vector<uint8_t> bytes(code, code + opcodes);
    for (int i = 0; i < opcodes; i++) bytes[i] = static_cast<uint8_t>((code[i] & mask[i]) | (0x11 & ~mask[i]));
    std::vector<uint8_t> rest = form;
    if (opcodes < 4 && !suffixed) rest[0] = static_cast<uint8_t>((code[opcodes] & mask[opcodes]) | (rest[0] & ~mask[opcodes]));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    if (suffixed) bytes.push_back(code[2]);
    if (row.flags & OPFL_PREDICATE) bytes.push_back(row.type & CMDTYPE_SUBTYPE);
    for (uint8_t tail : {0x02, 0x01, 0x00, 0x00, 0x00, 0x00}) bytes.push_back(tail);
    samples.push_back(bytes);
  }
  return samples;
}

// Texts that the assembler refuses on purpose: a stand-alone prefix, and the register form of an operand that the
// assembler takes only from memory (CVTPS2PI and CVTTPS2PI with an XMM register).
bool Refusedonpurpose(const Opcodeentry& row, const std::string& text) {
  if (text.starts_with("PREFIX ")) return true;
  const bool memoryonly = row.kind[0] == OPKIND_RMSSE64 || row.kind[1] == OPKIND_RMSSE64;
  return memoryonly && text.find('[') == std::string::npos;
}

}  // namespace

TEST_CASE("assemble: every row's disassembled text assembles back") {
  int decoded = 0;
  std::vector<std::string> failures;
  for (const Opcodeentry& row : Commandrows()) {
    for (const auto& bytes : Samples(row)) {
      const std::string text = Decodedtext(bytes.data(), static_cast<uint32_t>(bytes.size()));
      if (text.empty() || Refusedonpurpose(row, text)) continue;
      decoded++;
      if (!Assemblesback(text)) failures.push_back(std::string(row.name) + ": " + text);
    }
  }
  for (size_t i = 0; i < failures.size() && i < 60; i++) MESSAGE(failures[i]);
  CHECK(decoded > 2000);
  CHECK(failures.empty());
}
