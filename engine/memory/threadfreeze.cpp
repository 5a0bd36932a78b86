#include "engine/memory/threadfreeze.h"

#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

template <typename Action>
void Eachthread(Action action) {
  auto* threads = static_cast<Thread*>(gThreads.items);
  for (int i = 0; threads && i < gThreads.count; ++i) action(threads[i]);
}

}  // namespace

Frozenthreads::Frozenthreads() : frozen_(gRunstatus == RUNSTATUS_RUNNING) {
  if (frozen_) Eachthread([](Thread& thread) { SuspendThread(thread.handle); });
}

Frozenthreads::~Frozenthreads() {
  if (frozen_) Eachthread([](Thread& thread) { ResumeThread(thread.handle); });
}
