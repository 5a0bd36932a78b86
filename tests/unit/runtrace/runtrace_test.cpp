// The run trace's recording and rebuilding of steps, its lookups, the pause conditions and the profile.
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "engine/runtrace/conditions.h"
#include "engine/runtrace/profile.h"
#include "engine/runtrace/record.h"
#include "engine/runtrace/view.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "framework/dialogs/sequence.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"

namespace {

constexpr uint32_t kCode = 0x00401000;
constexpr uint32_t kThread = 0x44;

struct Options {
  int sizeindex = gRuntracebuffersizeindex, commands = gLogtracecommands, group = gGroupprofile;
  ~Options() {
    gRuntracebuffersizeindex = sizeindex;
    gLogtracecommands = commands;
    gGroupprofile = group;
    Deleteruntrace();
  }
};

Registers Start(uint32_t eip = kCode) {
  Registers registers{};
  registers.eip = eip;
  registers.threadid = kThread;
  registers.eflags = 0x202;
  return registers;
}

// What the trace keeps of a register set.
bool Sametraced(const Registers& a, const Registers& b) {
  return a.eip == b.eip && std::memcmp(a.general, b.general, sizeof(a.general)) == 0 && a.eflags == b.eflags &&
         a.fputop == b.fputop && std::memcmp(a.fpu, b.fpu, sizeof(a.fpu)) == 0 &&
         std::memcmp(a.fputags, b.fputags, sizeof(a.fputags)) == 0 && a.fpustatus == b.fpustatus &&
         a.fpucontrol == b.fpucontrol && a.lasterror == b.lasterror && a.threadid == b.threadid;
}

// Records `steps` random steps and checks every held step against what was recorded. `fpuchurn` makes most steps
// change FPU registers, so that the stream wraps before the index does.
void Recordandcheck(int steps, bool fpuchurn, unsigned seed) {
  Options options;
  gRuntracebuffersizeindex = 0;  // 256 KB of stream, 32,768 steps of index
  std::mt19937 random(seed);
  Registers registers = Start();
  REQUIRE(Startruntrace(&registers) == 0);
  std::deque<Registers> history{registers};
  for (int step = 0; step < steps; step++) {
    registers.eip += 1 + random() % 7;
    if (random() % 3 == 0) registers.general[random() % 8] = static_cast<uint32_t>(random());
    if (random() % 5 == 0) registers.eflags ^= 0x1 | 0x40;
    if (random() % 11 == 0) registers.lasterror = static_cast<uint32_t>(random());
    if (fpuchurn) {
      registers.fpu[random() % 8].bytes[random() % 10] ^= static_cast<uint8_t>(1 + random() % 255);
      registers.fputop = static_cast<int32_t>(random() % 8);
      registers.fputags[random() % 8] = static_cast<uint8_t>(random() % 4);
    }
    REQUIRE(Addtoruntrace(&registers, 0) == 0);
    history.push_back(registers);
    if (history.size() > 40000) history.pop_front();
  }
  const int held = Runtracesize();
  REQUIRE(held > 1);
  REQUIRE(static_cast<size_t>(held) <= history.size());
  for (int back = 0; back < held; back++) {
    Registers rebuilt{}, previous{};
    REQUIRE(Getruntraceregisters(back, &rebuilt, &previous, nullptr, nullptr) >= 0);
    const Registers& expected = history[history.size() - 1 - back];
    INFO("steps back " << back << " of " << held);
    REQUIRE(Sametraced(rebuilt, expected));
    if (back + 1 < held) REQUIRE(Sametraced(previous, history[history.size() - 2 - back]));
  }
  Registers none{};
  CHECK(Getruntraceregisters(held, &none, nullptr, nullptr, nullptr) == -1);
}

}  // namespace

TEST_CASE("Every held step is rebuilt as recorded, also after both rings have wrapped many times") {
  SUBCASE("the index fills first") { Recordandcheck(120000, false, 1); }
  SUBCASE("the stream fills first") { Recordandcheck(60000, true, 2); }
}

TEST_CASE("Steps that change only EIP are all kept from the first one on") {
  Options options;
  Registers registers = Start();
  REQUIRE(Startruntrace(&registers) == 0);
  CHECK(Runtracesize() == 1);
  CHECK(Findprevruntraceip(0, 0) == -1);
  for (int step = 1; step <= 5; step++) {
    registers.eip = kCode + 2 * step;
    Addtoruntrace(&registers, 0);
    CHECK(Runtracesize() == step + 1);
  }
  // The trap flag is the debugger's, and a repeated stop is no step.
  registers.eflags |= 0x100;
  Addtoruntrace(&registers, 0);
  CHECK(Runtracesize() == 6);
  CHECK(gRuntraceview.selectedback == 5);
  Deleteruntrace();
  CHECK(Runtracesize() == 0);
  CHECK(Addtoruntrace(&registers, 0) == -1);
  CHECK(Startruntrace(nullptr) == -1);
}

TEST_CASE("Commands, the running mark, comments and messages come back with their steps") {
  Options options;
  Fakereset();
  const uint8_t code[] = {0x40, 0x41, 0x90, 0xC3};  // INC EAX, INC ECX, NOP, RETN
  Fakememory(kCode, Byteview(code, sizeof(code)));
  for (const int keepcommands : {0, 1}) {
    CAPTURE(keepcommands);
    gLogtracecommands = keepcommands;
    Registers registers = Start();
    REQUIRE(Startruntrace(&registers) == 0);
    registers.eip = kCode + 1;
    registers.general[0] = 1;
    Addtoruntrace(&registers, 0);
    // The debuggee ran past the NOP to the RETN: the stop is recorded again with the running mark.
    Addtoruntrace(&registers, 1);
    registers.eip = kCode + 3;
    registers.general[1] = 1;
    Addtoruntrace(&registers, 0);
    CHECK(Addruntracemessage("Pause: here") == 0);
    REQUIRE(Runtracesize() == 3);

    uint8_t command[RUNTRACE_COMMANDLEN];
    char comment[RUNTRACE_COMMENTLEN];
    Registers step{};
    // The command of step n is kept with step n + 1.
    CHECK(Getruntraceregisters(2, &step, nullptr, command, comment) == (keepcommands ? 1 : 0));
    if (keepcommands) CHECK(command[0] == 0x41);
    CHECK(Getruntraceregisters(1, &step, nullptr, command, comment) == 0);
    CHECK(command[0] == 1);
    CHECK(Getruntraceregisters(0, &step, nullptr, command, comment) == 0);
    CHECK(command[0] == 0);
    CHECK(std::string(comment) == "Pause: here");
    CHECK(step.general[1] == 1);
  }
  CHECK(Addruntracemessage("") == -1);
}

TEST_CASE("Looking for older and newer steps at an address") {
  Options options;
  Registers registers = Start(0x1000);
  REQUIRE(Startruntrace(&registers) == 0);
  for (const uint32_t eip : {0x2000u, 0x1000u, 0x3000u, 0x2000u}) {
    registers.eip = eip;
    Addtoruntrace(&registers, 0);
  }
  // Steps back: 0 = 2000, 1 = 3000, 2 = 1000, 3 = 2000, 4 = 1000 (the oldest).
  struct Case {
    bool previous;
    uint32_t address;
    int back;
    int expected;
  };
  const Case cases[] = {
      {true, 0x2000, 0, 3},  {true, 0x1000, 2, 4}, {true, 0, 1, 2},        {true, 0, 4, -1},
      {true, 0x3000, 1, -1}, {true, 0, -1, -1},    {false, 0x2000, 4, 3},  {false, 0x2000, 3, 0},
      {false, 0, 1, 0},      {false, 0, 0, -1},    {false, 0x1000, 2, -1}, {false, 0, 99, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.address);
    CAPTURE(c.back);
    CHECK((c.previous ? Findprevruntraceip(c.address, c.back) : Findnextruntraceip(c.address, c.back)) == c.expected);
  }
}

TEST_CASE("Setting the pause conditions") {
  Settracecount(100);
  CHECK(Settracecondition("EAX==5", 1, 0x1000, 0x1000, 0x400000, 0x500000) == 0);
  CHECK(gTraceinrange == 0);
  CHECK(gTracein.start == 0);
  CHECK(gTraceoutrange == 1);
  CHECK(gTraceconditionactive == 1);
  CHECK(std::string(gTracecondition) == "EAX==5");
  CHECK(gTracecountactive == 0);
  Settracecount(100);
  CHECK(gTracecountactive == 1);
  CHECK(gTracecount == 0);
  Settracepauseoncommands("RETN");
  CHECK(gTracecommandsactive == 1);
  Settracepauseoncommands(nullptr);
  CHECK(gTracecommandsactive == 0);
  CHECK(gTracecommandtext[0] == '\0');
  Settracecondition(nullptr, 0, 0, 0, 0, 0);
  CHECK(gTraceconditionactive == 0);
}

TEST_CASE("The first pause condition that holds gives the reason") {
  Fakereset();
  const uint8_t code[] = {0x90, 0xF4, 0xC3};  // NOP, HLT, RETN
  Fakememory(kCode, Byteview(code, sizeof(code)));
  Registers registers = Start();
  registers.general[0] = 5;
  Fakethread(kThread, registers, true);
  const auto reason = [&](uint32_t eip) {
    registers.eip = eip;
    const auto text = Tracepausereason(registers);
    return text ? std::string(text->view()) : std::string("-");
  };

  Settracecondition(nullptr, 0, kCode, kCode + 1, 0, 0);
  CHECK(reason(kCode) == "EIP in range 00401000..00401001");
  CHECK(reason(kCode + 1) == "-");
  Settracecondition(nullptr, 0, 0, 0, kCode, kCode + 2);
  CHECK(reason(kCode + 2) == "EIP outside the range 00401000..00401002");
  Settracecondition("EAX==5", 0, 0, 0, 0, 0);
  CHECK(reason(kCode) == "EAX==5");
  Settracecondition("EAX==6", 0, 0, 0, 0, 0);
  CHECK(reason(kCode) == "-");
  Settracecondition("nosuchname", 0, 0, 0, 0, 0);  // an error pauses too
  CHECK(reason(kCode) == "nosuchname");

  Settracecondition(nullptr, 0, 0, 0, 0, 0);
  Settracecount(100);
  gTracecount = 99;
  CHECK(reason(kCode) == "-");
  gTracecount = 100;
  CHECK(reason(kCode) == "100. commands traced");
  CHECK(gTracecount == 0);

  Settracecondition(nullptr, 1, 0, 0, 0, 0);
  CHECK(reason(kCode) == "-");
  CHECK(reason(kCode + 1) == "Privileged command");

  Settracecondition(nullptr, 0, 0, 0, 0, 0);
  Settracepauseoncommands("NOP\r\n  RETN");
  REQUIRE(Parsesequence(gTracecommandtext, gTracecommandmodels, SEQUENCE_TRACE).message.empty());
  CHECK(reason(kCode) == "Command is NOP");
  CHECK(reason(kCode + 1) == "-");
  CHECK(reason(kCode + 2) == "Command is RETN");
  Settracecondition(nullptr, 0, 0, 0, 0, 0);
}

TEST_CASE("The log file gets one line per step with the registers its command changed") {
  Options options;
  Fakereset();
  const uint8_t code[] = {0x40, 0x41};  // INC EAX, INC ECX
  Fakememory(kCode, Byteview(code, sizeof(code)));
  FILE* file = std::tmpfile();
  REQUIRE(file);
  gRuntracefile = file;
  Registers registers = Start();
  REQUIRE(Startruntrace(&registers) == 0);
  registers.general[0] = 1;
  registers.eip = kCode + 1;
  Addtoruntrace(&registers, 0);
  registers.general[1] = 7;
  registers.eip = 0x00700000;  // nothing there
  Addtoruntrace(&registers, 0);
  Deleteruntrace();
  gRuntracefile = nullptr;

  std::rewind(file);
  std::vector<std::string> lines;
  char line[512];
  while (std::fgets(line, sizeof(line), file)) lines.emplace_back(line);
  std::fclose(file);
  REQUIRE(lines.size() == 3);
  CHECK(lines[0].find("INC ECX") == 18);
  CHECK(lines[0].substr(60) == "; ECX=00000007\n");
  CHECK(lines[1].find("(Can't read command)") == 18);
  CHECK(lines[2] == "    Run trace stopped\n");
}

TEST_CASE("The profile counts executed commands and groups those that ran equally often") {
  Options options;
  Fakereset();
  // 0: MOV EAX,1 (5 bytes)  5: INC ECX  6: DEC EDX  7: JNZ 5  9: RETN
  const uint8_t code[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0x41, 0x4A, 0x75, 0xFC, 0xC3};
  Fakememory(kCode, Byteview(code, sizeof(code)));
  REQUIRE(Createsorteddata(&gMemory, "Memory", sizeof(Memoryblock), 16, nullptr, nullptr) == 0);
  REQUIRE(Createsorteddata(&gProfile, "Profile", sizeof(Profileitem), 16, Compareprofileitems, nullptr) == 0);
  Memoryblock block{};
  block.base = kCode;
  block.size = 0x1000;
  Addsorteddata(&gMemory, &block);
  HANDLE process = gProcesshandle;
  gProcesshandle = reinterpret_cast<HANDLE>(1);

  const auto trace = [](std::initializer_list<uint32_t> offsets) {
    Registers registers = Start();
    Startruntrace(&registers);
    for (const uint32_t offset : offsets) {
      registers.eip = kCode + offset;
      registers.general[0]++;
      Addtoruntrace(&registers, 0);
    }
  };
  const auto rows = []() {
    std::string text;
    for (int i = 0; i < gProfile.count; i++) {
      const auto& item = static_cast<const Profileitem*>(gProfile.items)[i];
      char row[64];
      std::snprintf(row, sizeof(row), "%X+%u:%u ", item.address - kCode, item.size, item.hitcount);
      text += row;
    }
    return text;
  };
  std::vector<uint32_t> loop;
  for (int pass = 0; pass < 3; pass++) loop.insert(loop.end(), {5, 6, 7});
  const auto run = [&](std::vector<uint32_t> tail) {
    Registers registers = Start();
    Startruntrace(&registers);
    for (const uint32_t offset : loop) {
      registers.eip = kCode + offset;
      registers.general[0]++;
      Addtoruntrace(&registers, 0);
    }
    for (const uint32_t offset : tail) {
      registers.eip = kCode + offset;
      registers.general[0]++;
      Addtoruntrace(&registers, 0);
    }
    gProfilebase = kCode;
    gProfilesize = 0x1000;
    Buildprofile();
    return rows();
  };

  gGroupprofile = 1;
  // The newest step (RETN) has not run.
  CHECK(run({9}) == "0+5:1 5+4:3 ");
  gGroupprofile = 0;
  CHECK(run({9}) == "0+1:1 5+1:3 6+1:3 7+1:3 ");
  gGroupprofile = 1;
  // A step into the middle of the JNZ splits the group one byte into it.
  CHECK(run({8, 9}) == "0+5:1 5+3:3 8+1:1 ");
  trace({});
  Buildprofile();
  CHECK(rows() == "");

  Clearprofile();
  CHECK(gProfilesize == 0);
  CHECK(gProfile.count == 0);
  gProcesshandle = process;
  Destroysorteddata(&gProfile);
  Destroysorteddata(&gMemory);
}

TEST_CASE("The Run trace window's view stays within the steps and keeps the selection in sight") {
  constexpr int kSteps = 100, kVisible = 10;
  Runtraceview view{20, 15};
  // Scrolling down towards the newest stops once the newest fills the last row.
  CHECK(Scrollruntraceview(view, kSteps, kVisible, 5, -1) >= 0);
  CHECK(view.topback == 15);
  Scrollruntraceview(view, kSteps, kVisible, 50, -1);
  CHECK(view.topback == kVisible - 1);
  CHECK(Scrollruntraceview(view, kSteps, kVisible, 1, -1) == -1);
  CHECK(Scrollruntraceview(view, kSteps, kVisible, 0, 0) >= 0);  // the thumb at the top shows the oldest
  CHECK(view.topback == kSteps - 1);

  view = {20, 15};
  Moveruntraceselection(view, kSteps, kVisible, -10);  // Up by ten rows: older, above the top
  CHECK(view.selectedback == 25);
  CHECK(view.topback == 25);
  Moveruntraceselection(view, kSteps, kVisible, TWM_MOVELAST);
  CHECK(view.selectedback == 0);
  CHECK(view.topback == kVisible - 1);
  Moveruntraceselection(view, kSteps, kVisible, TWM_MOVEFIRST);
  CHECK(view.selectedback == kSteps - 1);
  CHECK(view.topback == kSteps - 1);

  // Showing the oldest step leaves no empty row above it; showing a far newer one centres it.
  view = {20, 15};
  CHECK(Showruntraceback(view, kSteps, kVisible, 500));
  CHECK(view.selectedback == kSteps - 1);
  CHECK(view.topback == kSteps - 1);
  CHECK(Showruntraceback(view, kSteps, kVisible, 40));
  CHECK(view.topback == 45);
  CHECK_FALSE(Showruntraceback(view, kSteps, kVisible, 40));
  CHECK(Showruntraceback(view, kSteps, kVisible, 46));  // one above the top: it becomes the top
  CHECK(view.topback == 46);

  view = {20, 15};
  Pageruntraceview(view, kSteps, kVisible, -30);
  CHECK(view.topback == kVisible - 1);
  CHECK(view.selectedback == 0);
}
