#include "views/seh/sehchain.h"

#include "engine/session/session.h"
#include "karveth/infowindows.h"
#include "karveth/memory.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr uint32_t kReadmode = MEMMODE_USER | MEMMODE_SILENT;

// A registration record as the debuggee keeps it, and the head of the chain at the start of the thread data block.
struct Registration {
  uint32_t next;
  uint32_t handler;
};

bool Readregistration(uint32_t address, Registration& record) {
  return Readmemory(&record, address, sizeof record, kReadmode) == sizeof record;
}

}  // namespace

int Readsehchain(uint32_t threadid) {
  Deletesorteddatarange(&gSehchain, 0, UINT32_MAX);
  const Thread* thread = threadid ? Findthread(threadid) : nullptr;
  Registration head{};
  if (!thread || !Readregistration(thread->datablock, head)) return 0;
  uint32_t address = head.next;
  for (uint32_t position = 1; position <= SEH_MAXRECORDS; ++position) {
    Registration record{};
    if (!Readregistration(address, record)) break;
    const Sehitem item{position, 1, 0, address, record.handler};
    if (!Addsorteddata(&gSehchain, &item)) break;
    if (record.next == SEH_CHAINEND) break;
    address = record.next;
  }
  return gSehchain.count;
}
