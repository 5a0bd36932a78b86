// What the breakpoint dialogs store in a breakpoint's names and read back from them. The breakpoint engine reads the
// same names when the breakpoint is hit: the log name is one mode byte, the logged expression and optionally "\n"
// and a decoding prefix; a WinProc breakpoint has the explanation "<WinProc>" and a condition on its message and
// window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bits of the mode byte, which are also the dialog's working flags.
enum : uint32_t {
  BPLOG_NEVERPAUSE = 0x01,
  BPLOG_EXPRONCOND = 0x02,
  BPLOG_EXPRALWAYS = 0x04,
  BPLOG_ARGSONCOND = 0x08,
  BPLOG_ARGSALWAYS = 0x10,
  BPLOG_ALWAYSPAUSE = 0x20,
  BPLOG_STORED = 0x40,  // always set in the stored byte, so that it is never zero
  BPLOG_FLAGS = 0x3F,
  BPLOG_WINPROCFLAGS = BPLOG_NEVERPAUSE | BPLOG_ARGSONCOND,
};

struct Decoding {
  const char* prefix;  // stored after "\n"; empty for the first
  const char* text;
};
// The ways of decoding a logged expression, in the order of the dialog's list.
std::span<const Decoding> Decodings();
// The entry whose prefix is the given one, else 0.
int Finddecoding(std::string_view prefix);

struct Logname {
  uint32_t flags = 0;
  std::string expression;
  std::string prefix;
};
std::optional<Logname> Parselogname(std::string_view stored);
// The flags that the conditional breakpoint dialog opens with. Without a log name a condition means "pause when it
// is true"; otherwise a permanent breakpoint always pauses and a fresh address never does.
uint32_t Openingflags(const std::optional<Logname>& log, bool hascondition, bool permanent);
// The log name to store after OK; empty to delete it. A breakpoint that always pauses but has a condition keeps the
// bare mode byte, since a missing log name reads as "pause on condition".
std::string Conditionallogname(uint32_t flags, bool hascondition, std::string_view expression, int decoding);

// Window scopes of a WinProc breakpoint.
enum Winprocscope { WINPROC_ANYWINDOW = 0, WINPROC_SAMETITLE = 1, WINPROC_THISWINDOW = 2 };
struct Messagegroup {
  const char* name;
  const char* codes;  // hexadecimal codes and ranges, comma-separated
};
std::span<const Messagegroup> Messagegroups();
// The condition of a group on the message argument, its numbers written so that the expression reader takes them
// for numbers.
std::string Groupcondition(const Messagegroup& group);
// A hexadecimal number as the expression reader takes it: a 0 before one that begins with a letter.
std::string Hexnumber(uint32_t value);
// The condition of a WinProc breakpoint on the message condition and the window.
std::string Winproccondition(int scope, std::string_view messagecondition, std::string_view title, uint32_t window);
// The scope and message condition of a stored WinProc condition.
struct Winprocparts {
  int scope;
  std::string messagecondition;
};
Winprocparts Parsewinproccondition(std::string_view condition);

// What OK of the WinProc dialog stores. Empty texts delete their names; `deletebreakpoint` asks the caller to
// remove the breakpoint.
struct Winprocnames {
  std::string condition;
  std::string explanation;
  std::string log;
  bool deletebreakpoint = false;
};
Winprocnames Winprocbreaknames(uint32_t flags, int entry, int scope, std::string_view messagecondition,
                               std::string_view title, uint32_t window);
inline constexpr std::string_view kWinprocexplanation = "<WinProc>";

// The WinProc dialog's list: the message groups, then the known window messages by code or, sorted, by name. At most
// MESSAGELIST_ENTRIES entries, and messages only while their texts fit the list's text budget.
enum { MESSAGELIST_ENTRIES = 512, MESSAGELIST_TEXT = 32768 };
struct Messageentry {
  std::string display;
  std::string condition;
};
std::vector<Messageentry> Buildmessagelist(bool sortbyname);
