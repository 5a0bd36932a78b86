// How the debug-event handler names an exception and which option lets it pass to the program without a stop.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum : uint32_t {
  EXCEPTIONCODE_GUARDPAGE = 0x80000001,
  EXCEPTIONCODE_BREAKPOINT = 0x80000003,
  EXCEPTIONCODE_SINGLESTEP = 0x80000004,
  EXCEPTIONCODE_ACCESS = 0xC0000005,
  EXCEPTIONCODE_NOTCONTINUABLE = 0xC0000025,
};

// Which option, when on, passes an exception to the program.
enum class Exceptionoption {
  NONE,           // only the custom ranges
  ILLEGAL,        // "Ignore illegal instructions" (and SFX tracing with "Ignore SFX exceptions")
  FPU,            // "Ignore all FPU exceptions"
  DIVISION,       // "Ignore division by 0" (and SFX tracing with "Ignore SFX exceptions")
  NEVER,          // never asked: always a stop
};

struct Exceptiondescription {
  std::string_view format;  // with one %s for the tail, or the code and name forms below
  Exceptionoption option;
};

// The named exceptions other than guard page, breakpoint, single step and access violation. NULL format for the
// rest: they are described by Describeotherexception.
Exceptiondescription Describeexception(uint32_t code);

// The text of an exception of the "other" kind without its tail: the table's text, or "Exception %08X (name)" with
// the code's name when it has one, else "Exception %08X".
std::string Exceptiontext(uint32_t code, std::string_view name, std::string_view tail);

// The tail that offers to pass an exception to the program.
inline constexpr std::string_view kPasstail = "$use Shift+F7/F8/F9 to pass exception to program";

// How an access to a page is described: "writing to" (first parameter 1), "executing" (the access is at the fault
// address), else "reading".
std::string_view Accessverb(uint32_t kind, uint32_t accessaddress, uint32_t faultaddress);

// How many bytes EIP is past the INT3 that caused a breakpoint exception, judged from the two bytes before EIP:
// 1 for CC, 2 for CD 03, else 0. `readable` says how many of them could be read, counting back from EIP.
uint32_t Int3backcount(uint8_t byte1, uint8_t byte2, int readable);

// "Process terminated, exit code 3" and "... exit code 1A (26.)": the decimal form only from 10 on.
std::string Exitcodetext(std::string_view prefix, uint32_t code);

// The log text of a debug string: "Debug string: " and the string without its trailing NUL, CR and LF, at most 255
// characters in all. Characters are kept as they are; none of them has a meaning to the status line.
std::string Debugstringtext(std::string_view string);

// The mode of a logging breakpoint, from the first byte of its NAMETYPE_BPLOG text (only the low six bits count).
enum Logmode : uint32_t {
  LOGMODE_NEVERPAUSE = 0x01,
  LOGMODE_LOGONCONDITION = 0x02,
  LOGMODE_LOGALWAYS = 0x04,
  LOGMODE_ARGSONCONDITION = 0x08,
  LOGMODE_ARGSALWAYS = 0x10,
  LOGMODE_ALWAYSPAUSE = 0x20,
  LOGMODE_MASK = 0x3F,
};

struct Logbreakpoint {
  uint32_t mode = 0;
  std::string expression;   // up to a newline, at most 254 characters
  std::string description;  // the argument description after the newline
};

// Splits the NAMETYPE_BPLOG text of a breakpoint; an empty text is mode 0 (pause on condition, log nothing).
Logbreakpoint Parselogbreakpoint(std::string_view text);

// What a user breakpoint does at a hit, given its condition and its log mode.
struct Breakpointverdict {
  bool logexpression;
  bool logarguments;
  bool pause;
};
Breakpointverdict Judgebreakpoint(uint32_t mode, bool conditiontrue, bool active);
