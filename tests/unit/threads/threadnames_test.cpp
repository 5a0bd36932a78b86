// How threads are named and what a probe says of them.
#include "engine/threads/threadwindow.h"
#include "karveth/threads.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

TEST_CASE("threads are named by role and id") {
  Fakereset();
  Fakethread(0x120, {}, true);
  Fakethread(0x2A4);
  struct Case {
    uint32_t id;
    uint32_t mode;
    const char* name;
  };
  const Case cases[] = {
      {0x120, 0, "main"},
      {0x120, THREADNAME_CAPITAL, "Main"},
      {0x120, THREADNAME_LONG, "main thread"},
      {0x120, THREADNAME_LONG | THREADNAME_CAPITAL, "Main thread"},
      {0x2A4, 0, "000002A4"},
      {0x2A4, THREADNAME_LONG | THREADNAME_CAPITAL, "Thread 000002A4"},
      {0x2A4, THREADNAME_ONLYMAIN, ""},
      {0x999, 0, "00000999"},
      {0x999, THREADNAME_EMPTYUNKNOWN, ""},
      {0, THREADNAME_LONG, "NULL thread"},
      {0, THREADNAME_EMPTYUNKNOWN, ""},
  };
  for (const Case& test : cases) {
    CAPTURE(test.name);
    char name[THREADNAME_SIZE] = "x";
    CHECK(Decodethreadname(name, test.id, test.mode) == static_cast<int>(std::string_view(test.name).size()));
    CHECK(std::string_view(name) == test.name);
  }
}

TEST_CASE("a probe tells the debugger's suspensions from others'") {
  CHECK(Classifythread(0, 0) == THREADSTATUS_ACTIVE);
  CHECK(Classifythread(1, 1) == THREADSTATUS_PAUSED);     // suspended by the debugger only
  CHECK(Classifythread(2, 1) == THREADSTATUS_SUSPENDED);  // and once more by the user
  CHECK(Classifythread(0, -2) == THREADSTATUS_TRACED);    // runs because the debugger resumed the user's suspensions
  CHECK(Classifythread(2, -2) == THREADSTATUS_SUSPENDED);
}
