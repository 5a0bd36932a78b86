// How threads are named and ordered.
#include "base/text.h"
#include "engine/session/session.h"
#include "engine/threads/threads.h"
#include "karveth/session.h"
#include "karveth/threads.h"

// Turns a thread id into display text, orders two table entries for sorting, and derives a status
// from a pair of suspend counts. None of this keeps state of its own: naming asks Findthread and
// gMainthreadid, and the status depends only on the two numbers passed in. The name buffer must
// hold THREADNAME_SIZE characters and is emptied first, so an id that the mode filters out leaves
// an empty string.
int Decodethreadname(char* text, uint32_t threadid, uint32_t mode) {
  if (text == nullptr) return 0;
  const std::span<char> buffer(text, THREADNAME_SIZE);
  buffer[0] = '\0';
  const bool capital = mode & THREADNAME_CAPITAL;
  const bool longform = mode & THREADNAME_LONG;
  const bool known = threadid != 0 && Findthread(threadid) != nullptr;
  const bool main = threadid != 0 && threadid == gMainthreadid;
  if ((mode & THREADNAME_EMPTYUNKNOWN) && !known) return 0;
  if ((mode & THREADNAME_ONLYMAIN) && !(main && known)) return 0;
  if (threadid == 0) return Copytext(buffer, longform ? "NULL thread" : "NULL");
  if (main) return Formattext(buffer, "%cain%s", capital ? 'M' : 'm', longform ? " thread" : "");
  if (longform) return Formattext(buffer, "%chread %08X", capital ? 'T' : 't', threadid);
  return Formattext(buffer, "%08X", threadid);
}

int Comparethreads(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Thread*>(first);
  const auto& b = *reinterpret_cast<const Thread*>(second);
  const auto ascending = [](auto left, auto right) { return left < right ? -1 : left > right ? 1 : 0; };
  int order = 0;
  switch (criterion) {
    case 1: order = ascending(a.entry, b.entry); break;
    case 2: order = ascending(a.datablock, b.datablock); break;
    case 6: order = ascending(b.usertime, a.usertime); break;  // larger first, unknown (-1) last
    case 7: order = ascending(b.systemtime, a.systemtime); break;
    default: break;
  }
  // Ties, and criteria without a case, fall back to the thread id, so entries with different ids
  // never compare equal.
  return order != 0 ? order : ascending(a.threadid, b.threadid);
}

#include "engine/threads/threadwindow.h"

Threadstatus Classifythread(int systemcount, int debuggercount) {
  // System 1 with debugger 1 leaves 0 others: paused. System 2 with debugger 1 leaves 1:
  // suspended. System 0 with debugger -1 also leaves 1: traced, as the debugger has resumed a
  // thread that someone else holds.
  const int others = systemcount - debuggercount;  // suspensions made by someone else
  if (systemcount <= 0) return others <= 0 ? THREADSTATUS_ACTIVE : THREADSTATUS_TRACED;
  return others <= 0 ? THREADSTATUS_PAUSED : THREADSTATUS_SUSPENDED;
}
