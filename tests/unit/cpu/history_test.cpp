// The disassembler's navigation history.
#include "views/cpu/history.h"
#include "tests/unit/check.h"

namespace {
Cpuhistoryentry Place(uint32_t selstart, uint32_t thread = 1) { return {thread, selstart & ~0xFu, selstart}; }
}  // namespace

TEST_CASE("the history records a place once and drops the places ahead of a new one") {
  Cpuhistory history;
  history.Push(Place(0x401000));
  history.Push(Place(0x401000));  // the same place again
  CHECK(history.Size() == 1);
  history.Push(Place(0x401000, 2));  // same address, another thread
  history.Push(Place(0x402000));
  history.Push(Place(0x403000));
  CHECK(history.Size() == 4);
  history.Move(-1);
  history.Move(-1);
  CHECK(history.Position() == 2);
  history.Push(Place(0x405000));
  CHECK(history.Size() == 3);
  CHECK(history.Position() == 3);
  CHECK(history.At(2).selstart == 0x405000);
  history.Move(+1);  // nothing ahead
  CHECK(history.Position() == 3);
}

TEST_CASE("a full history drops its oldest place for each new one") {
  Cpuhistory history;
  for (uint32_t i = 0; i < CPU_HISTORYSIZE + 3; ++i) history.Push(Place(0x10000 + 0x10 * i));
  CHECK(history.Size() == CPU_HISTORYSIZE);
  CHECK(history.Position() == CPU_HISTORYSIZE);
  CHECK(history.At(0).selstart == 0x10030);
  CHECK(history.At(CPU_HISTORYSIZE - 1).selstart == 0x10000 + 0x10 * (CPU_HISTORYSIZE + 2));
  CHECK(history.Behind()->selstart == 0x10000 + 0x10 * (CPU_HISTORYSIZE + 2));
  history.Clear();
  CHECK(!history.Behind());
}
