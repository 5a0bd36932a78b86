#include <array>

#include "analysis/debuginfo/scopes.h"
#include "base/bytes.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"

namespace {

constexpr uint32_t kScannedbytes = 256;
constexpr int kScannedcommands = 8;
constexpr uint32_t kEntermask = 0xFF0003FF;  // opcode, low bits of the frame size, nesting level
constexpr uint32_t kEnterframe = 0xC8;       // ENTER with a dword-aligned frame and nesting level 0

bool Ismovebpesp(const uint8_t* bytes) {
  return (bytes[0] == 0x8B && bytes[1] == 0xEC) || (bytes[0] == 0x89 && bytes[1] == 0xE5);
}

}  // namespace

uint32_t Findbodyoffset(uint32_t start, uint32_t length) {
  std::array<uint8_t, kScannedbytes> code{};
  const uint32_t size = Readmemory(code.data(), start, std::min(length, kScannedbytes), MEMMODE_USER | MEMMODE_SILENT);
  uint32_t position = 0;
  for (int command = 0; command < kScannedcommands && position + 4 <= size; ++command) {
    const uint8_t* at = code.data() + position;
    if (Ismovebpesp(at)) return position + 2;
    if ((Load<uint32_t>(at) & kEntermask) == kEnterframe) return position + 4;
    const uint32_t next = Disassembleforward(code.data(), 0, size, position, 1, 0);
    if (next <= position) break;
    position = next;
  }
  return 0;
}
