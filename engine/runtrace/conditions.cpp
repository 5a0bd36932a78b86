#include "engine/runtrace/conditions.h"

#include <algorithm>
#include <cstring>

#include "engine/events/condition.h"
#include "engine/session/runstate.h"
#include "karveth/disasm.h"
#include "karveth/expression.h"
#include "karveth/memory.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"

int32_t gTraceinrange;
Tracerange gTracein;
int32_t gTraceoutrange;
Tracerange gTraceout;
int32_t gTraceconditionactive;
char gTracecondition[TEXTLEN];
int32_t gTracesuspicious;
int32_t gTracecountactive;
uint32_t gTracecountlimit;
int32_t gTracecommandsactive;
char gTracecommandtext[TRACECOMMANDTEXTLEN];
Sequencemodel gTracecommandmodels[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];

namespace {

void Setrange(int32_t& active, Tracerange& range, uint32_t start, uint32_t end) {
  active = start < end;
  range = active ? Tracerange{start, end} : Tracerange{0, 0};
}

// The line of the command text at `position`, without its leading blanks.
std::string_view Commandline(int position) {
  std::string_view text(gTracecommandtext);
  if (position < 0 || static_cast<size_t>(position) >= text.size()) return {};
  text.remove_prefix(static_cast<size_t>(position));
  text = Trimleft(text);
  return text.substr(0, text.find_first_of("\r\n"));
}

bool Conditionistrue(const Registers& registers) {
  Exprresult result{};
  Evaluateexpression(&result, gTracecondition, 0, 0, nullptr, 0, 0, registers.threadid, 1);
  return Conditionholds(result);
}

}  // namespace

int Settracecondition(const char* expression, int pauseonsuspicious, uint32_t insidestart, uint32_t insideend,
                      uint32_t outsidestart, uint32_t outsideend) {
  Setrange(gTraceinrange, gTracein, insidestart, insideend);
  Setrange(gTraceoutrange, gTraceout, outsidestart, outsideend);
  gTracesuspicious = pauseonsuspicious != 0;
  gTraceconditionactive = expression && expression[0];
  Copytext(gTracecondition, gTraceconditionactive ? std::string_view(expression) : std::string_view());
  gTracecommandsactive = 0;
  gTracecountactive = 0;
  return 0;
}

void Settracecount(uint32_t count) {
  gTracecountactive = count != 0;
  gTracecountlimit = count;
  gTracecount = 0;
}

void Settracepauseoncommands(const char* text) {
  gTracecommandsactive = text && text[0];
  Copytext(gTracecommandtext, Textorempty(text));
}

std::optional<Text> Tracepausereason(const Registers& registers) {
  const uint32_t eip = registers.eip;
  if (gTraceinrange && gTracein.start <= eip && eip < gTracein.end)
    return Formatted("EIP in range %08X..%08X", gTracein.start, gTracein.end);
  if (gTraceoutrange && (eip < gTraceout.start || eip >= gTraceout.end))
    return Formatted("EIP outside the range %08X..%08X", gTraceout.start, gTraceout.end);
  if (gTraceconditionactive && Conditionistrue(registers)) return Text(gTracecondition);
  if (gTracecountactive && gTracecountlimit <= static_cast<uint32_t>(gTracecount)) {
    const Text reason = Formatted("%u. commands traced", static_cast<uint32_t>(gTracecount));
    gTracecount = 0;
    return reason;
  }
  if (!gTracesuspicious && !gTracecommandsactive) return std::nullopt;
  uint8_t command[RUNTRACE_COMMANDLEN];
  const uint32_t length = Readcommand(eip, command);
  if (length == 0) return std::nullopt;
  if (gTracesuspicious) {
    char reason[TEXTLEN];
    if (Issuspicious(command, length, eip, registers.threadid, &registers, reason) > 0) return Text(reason);
  }
  if (gTracecommandsactive) {
    const int model = Matchcommandsequence(command, length, eip, gTracecommandmodels);
    if (model >= 0 && model < SEQUENCE_SLOTS)
      return Formatted("Command is %.*s", 244, Text(Commandline(gTracecommandmodels[model][0].textposition)).c_str());
  }
  return std::nullopt;
}
