#include "engine/memory/threadfreeze.h"

#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

template <typename Action>
void Eachthread(Action action) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i]);
}

}  // namespace

// A debuggee that reported an event, or that the debugger suspended, stands still already.
Frozenthreads::Frozenthreads() : frozen_(gRunstatus == RUNSTATUS_RUNNING && gPending == PENDING_NONE) {
  if (frozen_) Eachthread([](Thread& thread) { SuspendThread(thread.handle); });
}

Frozenthreads::~Frozenthreads() {
  if (frozen_) Eachthread([](Thread& thread) { ResumeThread(thread.handle); });
}
