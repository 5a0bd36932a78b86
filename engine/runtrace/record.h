// The recorder behind the run trace's services (karveth/runtrace.h): what the main loop calls at each stop, and what
// the Run trace window and the profile read of the rings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "base/text.h"
#include "karveth/runtrace.h"
#include "karveth/threads.h"

// Records the stop `registers` as the newest step, unless nothing changed since the last one. `ranto` says that the
// debuggee ran to this stop instead of being stepped: the next recorded step is then marked as reached by running.
// 0, or -1 without a trace or registers.
int Addtoruntrace(Registers* registers, int ranto);
// Adds a message (a pause's reason) after the newest step and writes it to the log file. 0, or -1 when there is no
// step to attach it to or the text is empty.
int Addruntracemessage(const char* text);

// A step's comment starts with the marks of the argument tree, each a line-glyph code (karveth/dump.h) with this bit.
inline constexpr uint8_t kCommentglyphbit = 0x80;

// Repaints the Run trace window when it is open.
void Redrawruntracewindow();

// The open run-trace log file, NULL when none.
extern FILE* gRuntracefile;

// Index entry of the step `back` steps before the newest, NULL when the trace holds no such step.
const Runtraceitem* Runtracestep(int back);
// The EIPs of every executed step (all but the newest), oldest first.
void Runtraceeips(std::span<const Runtraceitem>& older, std::span<const Runtraceitem>& newer);

// The window's two counters, in steps back, advanced with every recorded step so that the view stays on its steps.
struct Runtraceview {
  int topback = 0;
  int selectedback = 0;
};
extern Runtraceview gRuntraceview;
// Changes with every change of the trace, so that readers can keep what they rebuilt until it does.
extern uint32_t gRuntraceversion;
// The address marked in the Run trace window, 0 none. Cleared with the trace.
extern uint32_t gRuntracemark;

// The log file's pending line: the newest step's text, completed with its changes when the next step arrives.
void Flushruntraceline();
// Appends "FL=..." (with "Show traced flags") and ", EAX=..." for the general registers that `after` changed against
// `before`: the text of a log line and of the window's last column. ESP shows with "Show traced ESP" or when it is
// `highlight` (0..7 for EAX..EDI, -1 none); the span of the highlighted register's text is given back.
struct Changespan {
  int start = -1;
  int end = -1;
};
Changespan Appendregisterchanges(Textbuilder& text, const Registers& before, const Registers& after, int highlight);
// The start of a log line for the step at `eip` of `threadid`: its address and thread, then room up to the command.
void Startlogline(Textbuilder& line, uint32_t eip, uint32_t threadid);
// The address as the disassembler shows labels, by "Label display mode": the address and its symbol, the symbol and
// the address, or the symbol alone. True when there is a symbol.
bool Addlabeledaddress(Textbuilder& text, uint32_t address);
// Appends a comment to a log line: after a tab when the log is tabulated, else in the comment column after "; ".
void Appendtolog(Textbuilder& line, std::string_view comment);
// Completes a log line with its change text and writes it with its end of line.
void Writelogline(FILE* file, std::string_view line, std::string_view changes);
