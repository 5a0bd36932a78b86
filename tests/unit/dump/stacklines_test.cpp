// The address kinds: return addresses, stack-frame glyphs, the SEH chain and thread data blocks.
#include <string>
#include <vector>

#include "tests/unit/dump/dumpfixture.h"
#include "views/dump/dump.h"

namespace {

constexpr uint32_t kCode = 0x00401000;
constexpr uint32_t kStack = 0x00120000;
constexpr uint32_t kEsp = kStack + 0x100;
constexpr uint32_t kDatablock = 0x7FFDE000;

void Putdword(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Code of CALLs, each returning to the next: kCode + 5 * k is a return address for k >= 1.
void Laycalls() {
  std::vector<uint8_t> code;
  for (int i = 0; i < 8; ++i) code.insert(code.end(), {0xE8, 0, 0, 0, 0});
  Fakememory(kCode, code);
}

// A stack with a chain of four EBP frames from kEsp + 8, two SEH records at kEsp + 0x80 and kEsp + 0xA0, and the
// thread's data block that points at them.
Thread* Laystack() {
  Fakereset();
  Laycalls();
  std::vector<uint8_t> stack(0x1000);
  const uint32_t frames[] = {0x108, 0x120, 0x140, 0x160};
  for (int i = 0; i < 4; ++i) {
    Putdword(stack, frames[i], i < 3 ? kStack + frames[i + 1] : 0);
    Putdword(stack, frames[i] + 4, kCode + 5 * (i + 1));
  }
  Putdword(stack, 0x180, kStack + 0x1A0);
  Putdword(stack, 0x184, 0x00401234);
  Putdword(stack, 0x1A0, 0xFFFFFFFF);
  Putdword(stack, 0x1A4, 0x00401234);
  Memoryblock* block = Fakememory(kStack, stack);
  block->type |= MEMBLOCKTYPE_STACK;
  std::vector<uint8_t> datablock(0x1000);
  Putdword(datablock, 0, kStack + 0x180);
  Fakememory(kDatablock, datablock)->type |= MEMBLOCKTYPE_THREADDATA;
  Registers registers{};
  registers.general[4] = kEsp;
  registers.general[5] = kStack + 0x108;
  registers.eip = kCode;
  Thread* thread = Fakethread(5, registers);
  thread->registersvalid = 1;
  thread->datablock = kDatablock;
  return thread;
}

}  // namespace

TEST_CASE("a return address is the end of a CALL, unless the analysis says the bytes are no command") {
  Fakereset();
  Laycalls();
  uint32_t destination = 1;
  CHECK(Isretaddr(kCode + 5, &destination) == kCode);
  CHECK(destination == kCode + 5);
  CHECK(Isretaddr(kCode + 6, &destination) == 0);
  CHECK(destination == 0);
  CHECK(Isretaddr(kCode + 1, nullptr) == 0);   // less than two bytes above the block's base
  CHECK(Isretaddr(0x00700000, nullptr) == 0);  // in no block

  std::vector<uint8_t> map(40, 0x13);  // every byte the continuation of a command
  Module module{};
  module.base = kCode - 0x1000;
  module.size = 0x10000;
  module.codebase = kCode;
  module.codesize = 40;
  module.analysismap = map.data();
  Fakemodule(module);
  CHECK(Isretaddr(kCode + 5, nullptr) == 0);
}

TEST_CASE("EBP frames are bracketed from each saved-EBP slot to the next") {
  Laystack();
  CHECK(Findstackframe(kEsp, kEsp, 0xF00, nullptr) == kStack + 0x108);
  uint32_t next = 0;
  CHECK(Findstackframe(kStack + 0x130, kEsp, 0xF00, &next) == kStack + 0x120);
  CHECK(next == kStack + 0x140);

  Testdump dump(kStack, 0x1000, DUMP_ADDRESS);
  dump.d.threadid = 5;
  dump.d.showframes = 1;
  Setdumptype(&dump.d, DUMP_ADDRESS);
  dump.d.firstaddr = kEsp - 4;
  const auto lines = dump.paint(0x68 / 4);
  std::string glyphs;
  for (const auto& line : lines) glyphs += line[1].text.empty() ? '-' : line[1].text[0];
  // ESP - 4, ESP, ESP + 4, then the frames at +8, +0x20, +0x40 and +0x60.
  CHECK(glyphs == "NNNB" + std::string(5, 'I') + "T" + std::string(7, 'I') + "T" + std::string(7, 'I') + "E");
  CHECK((lines[0][1].flags & DRAWFLAG_GREY) != 0);  // above the stack's top
  CHECK(lines[1][0].flags == DRAWFLAG_INVERSE);
  CHECK(lines[4][2].text.rfind("RETURN to ", 0) == 0);
  CHECK(lines[3][2].text.find("RETURN") == std::string::npos);
}

TEST_CASE("the SEH chain and a thread data block are named") {
  Laystack();
  Testdump stack(kStack, 0x1000, DUMP_ADDRESS);
  stack.d.threadid = 5;
  stack.d.firstaddr = kStack + 0x180;
  const auto lines = stack.paint(10);
  CHECK(lines[0][2].text == "Pointer to next SEH record");
  CHECK(lines[1][2].text == "SE handler");
  CHECK(lines[8][2].text == "End of SEH chain");
  CHECK(lines[9][2].text == "SE handler");

  Testdump datablock(kDatablock, 0x1000, DUMP_ADDRESS);  // as the threads window opens it, without a thread
  const auto block = datablock.paint(14);
  CHECK(block[0][2].text == "(Pointer to SEH chain)");
  CHECK(block[1][2].text == "(Top of thread's stack)");
  CHECK(block[2][2].text == "(Bottom of thread's stack)");
  CHECK(block[9][2].text == "(Thread ID)");
  CHECK(block[11][2].text == "(Pointer to Thread Local Storage)");
  CHECK(block[13][2].text.rfind("(Last error", 0) == 0);
  CHECK(block[0][1].text == "00120180");
}

TEST_CASE("a dword cut by the block end shows a grey question mark") {
  Fakereset();
  Fakememory(kStack, 0x1000);
  Testdump dump(kStack + 0xFFE, 2, DUMP_ADDRESS);
  const Cell cell = dump.paint(1)[0][1];
  CHECK(cell.text == "       ?");
  CHECK(cell.mask[7] == CHARATTR_GREY);
}
