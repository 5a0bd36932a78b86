// The call-stack walker over small pieces of code and hand-made stacks: the frame pointer, the simulation of the
// code to its return, and the scan.
#include <vector>

#include "analysis/callstack/callstack.h"
#include "analysis/callstack/walker.h"
#include "base/bytes.h"
#include "base/scope.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/callstack.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kCode = 0x401000;
constexpr uint32_t kStack = 0x120000;
constexpr uint32_t kEsp = kStack + 0x100;

// The call of kCode + from to kCode + to, as E8 rel32.
void Call(std::vector<uint8_t>& code, uint32_t from, uint32_t to) {
  code[from] = 0xE8;
  Store<uint32_t>(&code[from + 1], to - (from + 5));
}

void Put(std::vector<uint8_t>& code, uint32_t at, std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), code.begin() + at);
}

// Callers at 0x000, 0x010, 0x020 and 0x030, and the procedures they call:
//   0x100 frameless: PUSH ESI; PUSH EDI; POP EDI; POP ESI; RET
//   0x200 framed:    PUSH EBP; MOV EBP,ESP; CALL 0x100; POP EBP; RET
//   0x300 RET, and 0x310 RET reached only through a value on the stack
//   0x400 JMP EAX, which no simulation follows
std::vector<uint8_t> Code() {
  std::vector<uint8_t> code(0x1000, 0x90);
  Call(code, 0x000, 0x100);
  Call(code, 0x010, 0x200);
  Call(code, 0x020, 0x200);
  Call(code, 0x030, 0x400);
  Put(code, 0x100, {0x56, 0x57, 0x5F, 0x5E, 0xC3});
  Put(code, 0x200, {0x55, 0x89, 0xE5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5D, 0xC3});
  Call(code, 0x203, 0x100);
  Put(code, 0x2FF, {0x00, 0xC3});
  Put(code, 0x30F, {0x00, 0xC3});
  Put(code, 0x400, {0xFF, 0xE0});
  return code;
}

struct Walkfixture {
  std::vector<uint8_t> stack = std::vector<uint8_t>(0x200);

  Walkfixture() {
    Fakereset();
    Clearcallstackcaches();
    Destroysorteddata(&gProcedures);
    REQUIRE(Createsorteddata(&gProcedures, "Procedure data", sizeof(Proceduredata), 64, nullptr, nullptr) == 0);
    Fakememory(kCode, Code());
  }
  ~Walkfixture() {
    Destroysorteddata(&gProcedures);
    Clearcallstackcaches();
  }
  void Set(uint32_t address, uint32_t value) { Store<uint32_t>(&stack[address - kStack], value); }
  void Procedure(uint32_t start, uint32_t size, uint32_t framesetup, uint32_t framerelease) {
    Proceduredata item{start, size, PROC_RETNUNKNOWN, framesetup, framerelease, 0, 0, 0};
    REQUIRE(Addsorteddata(&gProcedures, &item) != nullptr);
  }
  Stackframe Walk(uint32_t eip, uint32_t ebp, int expected = 0) {
    Fakememory(kStack, stack);
    Stackframe frame{};
    frame.eip = eip;
    frame.esp = kEsp;
    frame.ebp = ebp;
    CHECK(Walkstackframe(&frame, stack.data() + (kEsp - kStack), kEsp, 0x100) == expected);
    return frame;
  }
};

}  // namespace

TEST_CASE("the simulation measures the stack that a procedure's code gives back") {
  Walkfixture fixture;
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    int framebits;
    int32_t offset;
    uint32_t returnbytes;
  };
  const Case cases[] = {
      {"two pops", {0x5F, 0x5E, 0xC3}, 0, 8, 0},
      {"ENTER 10h,0 lowers by 4 + 16", {0xC8, 0x10, 0x00, 0x00, 0x83, 0xC4, 0x14, 0xC3}, FRAMEBIT_PUSHEBP | FRAMEBIT_SET, 0, 0},
      {"PUSHAD stores 32 bytes", {0x60, 0x83, 0xC4, 0x20, 0xC3}, 0, 0, 0},
      {"POPAD takes 32", {0x83, 0xEC, 0x20, 0x61, 0xC3}, 0, 0, 0},
      {"PUSH address, RET jumps", {0x68, 0x10, 0x18, 0x40, 0x00, 0xC3}, 0, 0, 8},
      {"RETN 3 is no return", {0xC2, 0x03, 0x00}, -1, 0, 0},
      {"a loop without return", {0xEB, 0xFE}, -1, 0, 0},
      {"HLT ends the path, also after a prefix", {0x74, 0x02, 0xF4, 0x90, 0x2E, 0xF4}, -1, 0, 0},
      {"LEAVE restores the frame", {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x10, 0xC9, 0xC2, 0x04, 0x00},
       FRAMEBIT_PUSHEBP | FRAMEBIT_SET | FRAMEBIT_RELEASED | FRAMEBIT_POPEBP, 0, 4},
  };
  uint32_t address = kCode + 0x800;
  Fakememory(kCode + 0x810, Byteview(std::vector<uint8_t>{0xC2, 0x08, 0x00}));
  for (const Case& test : cases) {
    CAPTURE(test.what);
    address += 0x20;
    Fakememory(address, test.code);
    int32_t offset = -99;
    uint32_t returnbytes = 99;
    CHECK(Traceprocreturn(address, &offset, &returnbytes) == test.framebits);
    if (test.framebits >= 0) {
      CHECK(offset == test.offset);
      CHECK(returnbytes == test.returnbytes);
    }
  }
  CHECK(Traceprocreturn(kCode, nullptr, nullptr) == -1);
}

TEST_CASE("a jump into a system call stub of Windows 9x returns through the stub") {
  Walkfixture fixture;
  // JMP to a stub above 2 GB, outside every module: PUSH 80002000; JMP 80003000.
  constexpr uint32_t kStub = 0x80001000;
  std::vector<uint8_t> jump = {0xE9, 0, 0, 0, 0};
  Store<uint32_t>(&jump[1], kStub - (kCode + 0x900 + 5));
  Fakememory(kCode + 0x900, jump);
  std::vector<uint8_t> stub = {0x68, 0x00, 0x20, 0x00, 0x80, 0xE9, 0, 0, 0, 0};
  Store<uint32_t>(&stub[6], 0x80003000 - (kStub + 10));
  stub.resize(0x100, 0x90);
  Fakememory(kStub, stub);
  const Scopedvalue ninex(gPlatform, PLATFORM_WIN9X);
  uint32_t returnbytes = 99;
  CHECK(Traceprocreturn(kCode + 0x900, nullptr, &returnbytes) == 0);
  CHECK(returnbytes == 0);
}

TEST_CASE("each method of the walk finds its frame") {
  SUBCASE("stopped after two pushes, the return lies 8 bytes above ESP") {
    Walkfixture fixture;
    fixture.Set(kEsp + 8, kCode + 0x005);
    const Stackframe frame = fixture.Walk(kCode + 0x102, 0);
    CHECK(frame.exact == 1);
    CHECK(frame.slot == kEsp + 8);
    CHECK(frame.call == kCode);
    CHECK(frame.procedure == kCode + 0x100);
  }
  SUBCASE("the frame pointer inside the body, never at the setup, where EBP is still the caller's") {
    Walkfixture fixture;
    fixture.Procedure(kCode + 0x200, 9, 1, 8);
    // A recursion: the caller's frame at kEsp + 0x20 returns into a call of the same procedure.
    fixture.Set(kEsp, kEsp + 0x20);
    fixture.Set(kEsp + 4, kCode + 0x015);
    fixture.Set(kEsp + 0x20, 0);
    fixture.Set(kEsp + 0x24, kCode + 0x025);
    const Stackframe atsetup = fixture.Walk(kCode + 0x201, kEsp + 0x20);
    CHECK(atsetup.slot == kEsp + 4);
    CHECK(atsetup.nextebp == kEsp + 0x20);
    const Stackframe inbody = fixture.Walk(kCode + 0x203, kEsp);
    CHECK(inbody.exact == 1);
    CHECK(inbody.slot == kEsp + 4);
    CHECK(inbody.procedure == kCode + 0x200);
    CHECK(inbody.nextebp == kEsp + 0x20);
  }
  SUBCASE("a value that the RET jumps to continues the simulation above its slot") {
    Walkfixture fixture;
    fixture.Set(kEsp, kCode + 0x310);
    fixture.Set(kEsp + 4, kCode + 0x005);
    const Stackframe frame = fixture.Walk(kCode + 0x300, 0);
    CHECK(frame.exact == 1);
    CHECK(frame.slot == kEsp + 4);
  }
  SUBCASE("code that cannot be followed leaves the scan, which marks the frame as a guess") {
    Walkfixture fixture;
    fixture.Procedure(kCode + 0x400, 2, 0, 0);
    fixture.Set(kEsp, 0x00123456);
    fixture.Set(kEsp + 4, kCode + 0x005);  // a return address, but into another procedure
    fixture.Set(kEsp + 8, kCode + 0x035);
    const Stackframe frame = fixture.Walk(kCode + 0x400, 0);
    CHECK(frame.exact == 0);
    CHECK(frame.slot == kEsp + 8);
    CHECK(frame.procedure == kCode + 0x400);
    CHECK(frame.returnbytes == 0);
  }
  SUBCASE("no return address at all ends the walk; bad arguments are refused") {
    Walkfixture fixture;
    fixture.Walk(kCode + 0x400, 0, 1);
    Stackframe frame{};
    frame.esp = kEsp + 2;
    CHECK(Walkstackframe(&frame, fixture.stack.data(), kEsp, 0x100) == -1);
    CHECK(Walkstackframe(nullptr, fixture.stack.data(), kEsp, 0x100) == -1);
  }
}

TEST_CASE("the call stack of a thread lists its frames in stack order") {
  Walkfixture fixture;
  REQUIRE(Createsorteddata(&gCallstack, "Call stack", sizeof(Callstackitem), 16, nullptr, nullptr) == 0);
  fixture.Procedure(kCode + 0x200, 9, 1, 8);
  // In the frameless procedure, called from the framed one, called from the code at kCode + 0x10.
  fixture.Set(kEsp + 8, kCode + 0x208);
  fixture.Set(kEsp + 0x0C, kEsp + 0x40);  // saved EBP of the framed procedure
  fixture.Set(kEsp + 0x10, kCode + 0x015);
  Fakememory(kStack, fixture.stack);
  Registers registers{};
  registers.eip = kCode + 0x102;
  registers.general[4] = kEsp;
  registers.general[5] = kEsp + 0x0C;
  Fakethread(7, registers)->registersvalid = 1;
  Listcallstack(7);
  CHECK(gCallstackthread == 7);
  std::vector<uint32_t> slots;
  for (int i = 0; i < gCallstack.count; ++i) {
    const auto& line = static_cast<const Callstackitem*>(gCallstack.items)[i];
    if (line.argument == CALLSTACK_FRAMELINE) slots.push_back(line.stackaddress);
  }
  CHECK(slots == std::vector<uint32_t>{kEsp + 8, kEsp + 0x10});
  const auto& first = static_cast<const Callstackitem*>(gCallstack.items)[0];
  CHECK((first.flags & CSF_EXACT) != 0);
  CHECK(first.procedure == kCode + 0x100);
  Listcallstack(99);  // no such thread
  CHECK(gCallstack.count == 0);
  Destroysorteddata(&gCallstack);
}
