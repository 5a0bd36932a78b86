#include <cstring>
#include <vector>

#include "engine/events/condition.h"
#include "engine/events/exceptions.h"
#include "engine/injection/layout.h"
#include "engine/runcontrol/stepping.h"
#include "engine/runcontrol/traps.h"
#include "engine/session/runstate.h"
#include "karveth/disasm.h"
#include "karveth/run.h"
#include "tests/unit/check.h"

TEST_CASE("exceptions are named by the table, by their code name or by their code") {
  CHECK(Exceptiontext(0xC0000094, "", kPasstail) ==
        "Integer division by zero$use Shift+F7/F8/F9 to pass exception to program");
  CHECK(Exceptiontext(0xC0000135, "STATUS_DLL_NOT_FOUND", "$x") == "Exception C0000135 (STATUS_DLL_NOT_FOUND)$x");
  CHECK(Exceptiontext(0xE06D7363, "", "") == "Exception E06D7363");
  CHECK(Describeexception(0xC0000090).option == Exceptionoption::FPU);
  CHECK(Describeexception(0xC0000096).option == Exceptionoption::ILLEGAL);
  CHECK(Describeexception(0xC0000025).option == Exceptionoption::NEVER);
  CHECK(Describeexception(0xC00000FD).option == Exceptionoption::NONE);
}

TEST_CASE("the access and the INT3 before EIP are read from the event") {
  CHECK(Accessverb(1, 0x401000, 0x401000) == "writing to");
  CHECK(Accessverb(0, 0x401000, 0x401000) == "executing");
  CHECK(Accessverb(0, 0x402000, 0x401000) == "reading");
  CHECK(Int3backcount(0xCC, 0x00, 2) == 1);
  CHECK(Int3backcount(0x03, 0xCD, 2) == 2);
  CHECK(Int3backcount(0x03, 0xCD, 1) == 0);
  CHECK(Int3backcount(0x90, 0xCC, 2) == 0);
  CHECK(Int3backcount(0xCC, 0x00, 0) == 0);
}

TEST_CASE("exit codes and debug strings are shown as they came") {
  CHECK(Exitcodetext("Process terminated", 3) == "Process terminated, exit code 3");
  CHECK(Exitcodetext("Thread 0000012C terminated", 26) == "Thread 0000012C terminated, exit code 1A (26.)");
  CHECK(Debugstringtext("50% $done\r\n\0"s) == "Debug string: 50% $done");
  CHECK(Debugstringtext("%s%n") == "Debug string: %s%n");
  CHECK(Debugstringtext(std::string(400, 'z')).size() == 255);
}

TEST_CASE("a logging breakpoint logs and pauses as its mode says") {
  const Logbreakpoint log = Parselogbreakpoint("\x45" "EAX\nIII");
  CHECK(log.mode == (LOGMODE_LOGALWAYS | LOGMODE_NEVERPAUSE));
  CHECK(log.expression == "EAX");
  CHECK(log.description == "III");
  CHECK(Parselogbreakpoint("").mode == 0);

  struct Case {
    uint32_t mode;
    bool condition, active;
    bool logexpression, logarguments, pause;
  };
  const Case cases[] = {
      {0, true, true, false, false, true},
      {0, false, true, false, false, false},
      {LOGMODE_NEVERPAUSE | LOGMODE_LOGALWAYS, false, true, true, false, false},
      {LOGMODE_NEVERPAUSE | LOGMODE_LOGALWAYS, true, true, true, false, false},
      {LOGMODE_LOGONCONDITION, false, true, false, false, false},
      {LOGMODE_ARGSONCONDITION, true, true, false, true, true},
      {LOGMODE_ALWAYSPAUSE | LOGMODE_NEVERPAUSE, false, true, false, false, true},
      {LOGMODE_LOGALWAYS | LOGMODE_ALWAYSPAUSE, true, false, false, false, false},  // disabled: never
  };
  for (const Case& c : cases) {
    CAPTURE(c.mode);
    const Breakpointverdict verdict = Judgebreakpoint(c.mode, c.condition, c.active);
    CHECK(verdict.logexpression == c.logexpression);
    CHECK(verdict.logarguments == c.logarguments);
    CHECK(verdict.pause == c.pause);
  }
}

TEST_CASE("each command is stepped by the means that reaches the next one") {
  struct Case {
    const char* what;
    Stepcommand command;
    Stepplan plan;
  };
  const uint32_t e = 0x401000;
  const Case cases[] = {
      {"MOV, step into", {e, 2, CMDCLASS_PLAIN, 0x8B, 0x8B}, {STEPKIND_TRAP, e + 2, e + 2, false}},
      {"MOV, step over", {e, 2, CMDCLASS_PLAIN, 0x8B, 0x8B, 0, true}, {STEPKIND_TRAP, e + 2, e + 2, false}},
      {"CALL, step over", {e, 5, CMDCLASS_CALL, 0xE8, 0xE8, 0, true}, {STEPKIND_TEMPSTOP, e + 5, e, false}},
      {"CALL, step into", {e, 5, CMDCLASS_CALL, 0xE8, 0xE8}, {STEPKIND_TRAP, e + 5, e, false}},
      {"PUSHFD", {e, 1, CMDCLASS_PUSH, 0x9C, 0x9C}, {STEPKIND_SKIPSTOP, e + 1, e + 1, false}},
      {"POPFD with a prefix", {e, 2, CMDCLASS_POPFLAGS, 0x9D, 0x66}, {STEPKIND_SKIPSTOP, e + 2, e + 2, false}},
      {"REP MOVSB, step into", {e, 2, CMDCLASS_REPSTRING, 0xA4, 0xF3}, {STEPKIND_TRAP, e + 2, e, false}},
      {"REP MOVSB, step over", {e, 2, CMDCLASS_REPSTRING, 0xA4, 0xF3, 0, true},
       {STEPKIND_TEMPSTOP, e + 2, e + 2, false}},
      {"REP MOVSB, traced over", {e, 2, CMDCLASS_REPSTRING, 0xA4, 0xF3, 0, false, false, true},
       {STEPKIND_TEMPSTOP, e + 2, e + 2, true}},
      {"JMP", {e, 2, CMDCLASS_JMP, 0xEB, 0xEB, 0, true}, {STEPKIND_TRAP, 0, e, false}},
      {"RETN", {e, 1, CMDCLASS_RET, 0xC3, 0xC3}, {STEPKIND_TRAP, 0, e, false}},
      {"IRET with its frame", {e, 1, CMDCLASS_INTRET, 0xCF, 0xCF, 0, false, false, false, true, 0x402000},
       {STEPKIND_TEMPSTOP, 0x402000, 0x402000, false}},
      {"IRET with a foreign CS", {e, 1, CMDCLASS_INTRET, 0xCF, 0xCF}, {STEPKIND_UNKNOWN, 0, 0, false}},
      {"HLT", {e, 1, CMDCLASS_PRIVILEGED, 0xF4, 0xF4}, {STEPKIND_UNKNOWN, 0, 0, false}},
      {"unreadable", {e, 0, CMDCLASS_BAD}, {STEPKIND_UNKNOWN, 0, 0, false}},
      {"an error", {e, 2, CMDCLASS_PLAIN, 0x0F, 0x0F, 4}, {STEPKIND_UNKNOWN, 0, 0, false}},
      {"an error passed", {e, 2, CMDCLASS_PLAIN, 0x0F, 0x0F, 4, false, true}, {STEPKIND_TRAP, e + 2, e + 2, false}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    const Stepplan plan = Planstep(c.command);
    CHECK(plan.kind == c.plan.kind);
    CHECK(plan.next == c.plan.next);
    CHECK(plan.runto == c.plan.runto);
    CHECK(plan.becomesstepover == c.plan.becomesstepover);
  }
}

TEST_CASE("only an ordinary command with no operand in memory is known to leave memory as it was") {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool unchanged;
  };
  const Case cases[] = {
      {"ADD EDX,3", {0x83, 0xC2, 0x03}, true},
      {"DEC ECX", {0x49}, true},
      {"JNZ short", {0x75, 0xF9}, true},
      {"JMP EAX", {0xFF, 0xE0}, true},
      {"MOV [EAX],ECX", {0x89, 0x08}, false},
      {"MOV EAX,[EBX] (a read, but in memory)", {0x8B, 0x03}, false},
      {"STOSB, whose operand is implied", {0xAA}, false},
      {"PUSH EAX", {0x50}, false},
      {"CALL rel32", {0xE8, 0, 0, 0, 0}, false},
      {"INT 2E", {0xCD, 0x2E}, false},
      {"SYSENTER", {0x0F, 0x34}, false},
      {"ENTER 8,0", {0xC8, 0x08, 0x00, 0x00}, false},
      {"MOV SS,AX", {0x8E, 0xD0}, false},
      {"FLD ST(1)", {0xD9, 0xC1}, false},
      {"cut short", {0x83, 0xC2}, false},
  };
  const uint32_t e = 0x401000;
  for (const Case& c : cases) {
    CAPTURE(c.what);
    Disasmresult result{};
    const uint32_t length =
        Disasm(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), e, nullptr, &result, DISASMMODE_TYPES, 0);
    const Stepcommand command = Describestepcommand(e, c.bytes, length, result);
    CHECK(Stepchangesnomemory(command) == c.unchanged);
  }
  CHECK_FALSE(Stepchangesnomemory(Describestepcommand(e, {}, 0, Disasmresult{})));  // unreadable
}

TEST_CASE("an exception reaches the program only when it is to be passed") {
  CHECK(Continuestatus(PENDING_PASS, true, false, false) == CONTINUE_NOTHANDLED);
  CHECK(Continuestatus(PENDING_EXCEPTION, true, true, false) == CONTINUE_NOTHANDLED);
  CHECK(Continuestatus(PENDING_EXCEPTION, true, false, false) == CONTINUE_HANDLED);
  CHECK(Continuestatus(PENDING_EVENT, true, true, false) == CONTINUE_HANDLED);
  CHECK(Continuestatus(PENDING_PASS, false, true, false) == CONTINUE_HANDLED);
  CHECK(Continuestatus(PENDING_PASS, true, true, true) == CONTINUE_HANDLED);
}

TEST_CASE("a trap belongs to the thread that was stepped") {
  Forgettraps();
  Armtrap(1, TRAPKIND_STOP);
  Armsilenttrap(2);
  CHECK(Taketrap(3) == TRAPKIND_NONE);  // another thread's exception leaves the traps alone
  Armsilenttrap(1);                     // an unloaded DLL does not weaken a stop
  CHECK(Taketrap(1) == TRAPKIND_STOP);
  CHECK(Taketrap(1) == TRAPKIND_NONE);
  Armtrap(2, TRAPKIND_STOP);
  CHECK(Taketrap(2) == TRAPKIND_STOP);
  Armtrap(4, TRAPKIND_SILENT);
  Forgettrap(4);
  CHECK(Taketrap(4) == TRAPKIND_NONE);
}

TEST_CASE("injected data follows the code at a 16-byte boundary") {
  const auto layout = Planinjection(0x400000, 40, 132);
  REQUIRE(layout);
  CHECK(layout->data == 0x400030);
  CHECK(layout->span == 48 + 132);
  CHECK(Planinjection(0x400000, 3900, 100));
  CHECK_FALSE(Planinjection(0x400000, 3900, 101));
  CHECK_FALSE(Planinjection(0, 10, 10));
  CHECK_FALSE(Planinjection(0xFFFFFF00, 10, 0x100));
}

TEST_CASE("a condition is false only for zero values and empty strings") {
  const auto result = [](int kind, int datatype, uint64_t value, const char* text = "") {
    Exprresult r{};
    r.kind = kind;
    r.datatype = datatype;
    std::memcpy(r.value, &value, sizeof value);
    std::strncpy(r.text, text, sizeof r.text - 1);
    return r;
  };
  struct Case {
    const char* what;
    Exprresult value;
    bool holds;
  };
  const Case cases[] = {
      {"zero dword", result(EXPR_DWORD, EXPRTYPE_UNSIGNED, 0), false},
      {"dword 5", result(EXPR_REG32, EXPRTYPE_UNSIGNED, 5), true},
      {"zero signed", result(EXPR_DWORD | EXPR_SIGNED, EXPRTYPE_SIGNED, 0), false},
      {"zero qword", result(EXPR_QWORD, EXPRTYPE_QWORD, 0), false},
      {"qword high half", result(EXPR_QWORD, EXPRTYPE_QWORD, 1ull << 40), true},
      {"zero float", result(EXPR_FLOAT10, EXPRTYPE_FLOAT, 0), false},
      {"float 1.0", result(EXPR_FLOAT10, EXPRTYPE_FLOAT, 0x8000000000000000ull), true},
      {"empty ASCII", result(EXPR_ASCII, EXPRTYPE_TEXT, 0), false},
      {"ASCII text", result(EXPR_ASCII, EXPRTYPE_TEXT, 0, "abc"), true},
      {"empty UNICODE", result(EXPR_UNICODE, EXPRTYPE_TEXT, 0), false},
      {"an error", result(EXPR_NONE, 0, 0, "Unknown identifier"), true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    CHECK(Conditionholds(c.value) == c.holds);
  }
}
