#include "engine/runtrace/record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "base/buffer.h"
#include "engine/lowlevel/profilecount.h"
#include "engine/runtrace/profile.h"
#include "engine/session/runstate.h"
#include "engine/settings/options.h"
#include "framework/options/options.h"
#include "karveth/disasm.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/names.h"

FILE* gRuntracefile;
Runtraceview gRuntraceview;
uint32_t gRuntracemark;
uint32_t gRuntraceversion;

namespace {

// The first byte of a stream record says what follows.
constexpr uint8_t kLapend = 0x00;       // nothing more in this lap: go on at offset 0
constexpr uint8_t kCommandbase = 0x80;  // + n (1..16): n command bytes follow
constexpr uint8_t kRanto = 0xF0;        // the step was reached by running: no command bytes
constexpr uint8_t kText = 0xF1;         // a length byte and that many text bytes: a comment or a message
// 0x01..kRowcount: a register row and the row's value before this step changed it.

constexpr uint32_t kUnit = 0x80000;         // the trace's size S is this unit shifted by the size index
constexpr uint32_t kStepreserve = 1024;     // more than the records of one step can take
constexpr int kRefreshsteps = 40;           // every row is written at least once in this many steps
constexpr uint32_t kComparedflags = 0xEFF;  // EFLAGS bits that make a step: the trap flag is ours
constexpr size_t kLoglinesize = 1024;
constexpr uint32_t kTextheader = 2;       // a text record's kind and length bytes
constexpr size_t kTextmost = 255;         // what its length byte can count
constexpr int kNohighlight = -1;
constexpr uint32_t kNocalladdress = 0;  // Decodeknownargument: the item alone renders the value
constexpr int kValueknown = 1;

enum Logkind { kNotlogged, kLogged, kFpuonly, kLoggedesp };

struct Registerrow {
  uint32_t offset;  // in a Registers record
  uint32_t size;
  Logkind logkind;
};

#define KARVETH_ROW(field, extra, size, kind) \
  { uint32_t(offsetof(Registers, field) + (extra)), (size), (kind) }
constexpr Registerrow kRows[] = {
    KARVETH_ROW(general[0], 0, 4, kLogged),    KARVETH_ROW(general[1], 0, 4, kLogged),
    KARVETH_ROW(general[2], 0, 4, kLogged),    KARVETH_ROW(general[3], 0, 4, kLogged),
    KARVETH_ROW(general[4], 0, 4, kLoggedesp), KARVETH_ROW(general[5], 0, 4, kLogged),
    KARVETH_ROW(general[6], 0, 4, kLogged),    KARVETH_ROW(general[7], 0, 4, kLogged),
    KARVETH_ROW(eflags, 0, 2, kNotlogged),     KARVETH_ROW(fputop, 0, 1, kFpuonly),
    KARVETH_ROW(fpu[0], 0, 10, kFpuonly),      KARVETH_ROW(fpu[1], 0, 10, kFpuonly),
    KARVETH_ROW(fpu[2], 0, 10, kFpuonly),      KARVETH_ROW(fpu[3], 0, 10, kFpuonly),
    KARVETH_ROW(fpu[4], 0, 10, kFpuonly),      KARVETH_ROW(fpu[5], 0, 10, kFpuonly),
    KARVETH_ROW(fpu[6], 0, 10, kFpuonly),      KARVETH_ROW(fpu[7], 0, 10, kFpuonly),
    KARVETH_ROW(fputags, 0, 8, kFpuonly),      KARVETH_ROW(fpustatus, 0, 2, kFpuonly),
    KARVETH_ROW(fpucontrol, 0, 2, kFpuonly),   KARVETH_ROW(lasterror, 0, 4, kNotlogged),
    KARVETH_ROW(threadid, 0, 4, kNotlogged),   KARVETH_ROW(eflags, 2, 2, kNotlogged),
};
#undef KARVETH_ROW
constexpr int kRowcount = static_cast<int>(std::size(kRows));
static_assert(kRowcount == 24);

uint8_t* Bytesof(Registers& registers) { return reinterpret_cast<uint8_t*>(&registers); }
const uint8_t* Bytesof(const Registers& registers) { return reinterpret_cast<const uint8_t*>(&registers); }

struct Trace {
  Buffer<uint8_t> stream;
  Buffer<Runtraceitem> index;
  uint32_t writepos = 0;
  int oldest = 0;
  int newest = 0;
  // Entries at the oldest end recorded before the stream last wrapped: their records lie at or after the write
  // position and are overwritten as it advances.
  int previouslap = 0;
  bool ranto = false;     // the next recorded step was reached by running
  Registers registers{};  // of the newest step
  std::array<int, kRowcount> since{};
  char logline[kLoglinesize] = {};  // the newest step's log line, still to be completed
};
Trace gTrace;

bool Active() { return gTrace.stream && gTrace.index; }
int Indexsize() { return static_cast<int>(gTrace.index.size()); }
uint32_t Streamsize() { return static_cast<uint32_t>(gTrace.stream.size()); }
int Wrap(int position) { return (position % Indexsize() + Indexsize()) % Indexsize(); }
int Held() { return Active() ? Wrap(gTrace.newest - gTrace.oldest) + 1 : 0; }

void Dropoldest() {
  gTrace.oldest = Wrap(gTrace.oldest + 1);
  if (gTrace.previouslap > 0) gTrace.previouslap--;
}

// Forgets the entries of the previous lap whose records the next `count` bytes would overwrite.
void Makeroom(uint32_t count) {
  while (gTrace.previouslap > 0 && gTrace.oldest != gTrace.newest &&
         gTrace.index[gTrace.oldest].offset < gTrace.writepos + count)
    Dropoldest();
}

// Starts the next lap when a step might not fit before the end of the stream.
void Wrapstream() {
  if (gTrace.writepos + kStepreserve <= Streamsize()) return;
  while (gTrace.previouslap > 0 && gTrace.oldest != gTrace.newest) Dropoldest();
  std::fill(gTrace.stream.begin() + gTrace.writepos, gTrace.stream.end(), kLapend);
  gTrace.writepos = 0;
  gTrace.previouslap = Held();
}

void Put(uint8_t byte) { gTrace.stream[gTrace.writepos++] = byte; }
void Put(const uint8_t* bytes, uint32_t count) {
  std::memcpy(gTrace.stream.data() + gTrace.writepos, bytes, count);
  gTrace.writepos += count;
}
void Puttext(std::string_view text) {
  const auto length = static_cast<uint8_t>(std::min(text.size(), kTextmost));
  Put(kText);
  Put(length);
  Put(reinterpret_cast<const uint8_t*>(text.data()), length);
}

bool Unchanged(const Registers& now) {
  const Registers& was = gTrace.registers;
  return now.eip == was.eip && ((now.eflags ^ was.eflags) & kComparedflags) == 0 &&
         std::memcmp(now.general, was.general, sizeof(now.general)) == 0 && now.fputop == was.fputop &&
         std::memcmp(now.fpu, was.fpu, sizeof(now.fpu)) == 0 && now.fpustatus == was.fpustatus &&
         now.fpucontrol == was.fpucontrol;
}

// The command at a step's EIP, read and decoded only as far as something uses it.
struct Tracedcommand {
  uint8_t bytes[RUNTRACE_COMMANDLEN];
  uint32_t length = 0;
  bool decoded = false;
};
Disasmresult gDecoded;
uint32_t gDecodedlength;

uint32_t Commandlength(const Tracedcommand& command) {
  if (command.decoded) return gDecodedlength;
  Disasmresult length;
  return std::max<uint32_t>(1, Disasm(command.bytes, command.length, 0, nullptr, &length, DISASMMODE_LENGTH, 0));
}

// The argument comment's record text: its bracket code and argument-tree marks as glyph bytes, then the rest.
struct Argumentcomment {
  char text[TEXTLEN];
  int length = 0;
  bool closing = false;  // the marks end the tree (a last argument or a bracket), so the log does not carry it on
  int restat = 0;        // where the rest begins in `text`
};

constexpr uint8_t Glyphbyte(int code) { return static_cast<uint8_t>(code | kCommentglyphbit); }

uint8_t Treemark(char c) {
  switch (c) {
    case '/': return Glyphbyte(GLYPH_BEGIN);
    case '|': return Glyphbyte(GLYPH_INSIDE);
    case '\\': return Glyphbyte(GLYPH_END);
    case '[': return Glyphbyte(GLYPH_SINGLE);
    default: return 0;
  }
}

// The last argument and a one-line bracket end the tree.
bool Endstree(uint8_t mark) { return mark == Glyphbyte(GLYPH_END) || mark == Glyphbyte(GLYPH_SINGLE); }

Argumentcomment Buildargumentcomment(const char* name, const Tracedcommand& command) {
  Argumentcomment comment;
  Textbuilder out(comment.text);
  out.add(static_cast<char>(Glyphbyte(static_cast<uint8_t>(name[0]))));
  const char* rest = name[0] ? name + 1 : name;
  uint8_t last = 0;
  for (; *rest && Treemark(*rest); rest++) {
    last = Treemark(*rest);
    if (Endstree(last)) comment.closing = true;
    out.add(static_cast<char>(last));
  }
  comment.restat = out.length();
  if (*rest) {
    if (Endstree(last)) {
      out.add(rest);
    } else if ((gDecoded.commandtype & CMDCLASS_MASK) == CMDCLASS_PUSH && command.decoded) {
      const int length = Decodeknownargument(kNocalladdress, rest, gDecoded.immediate, kValueknown, out.tail().data(),
                                             nullptr, nullptr);
      out.advance(static_cast<size_t>(std::max(length, 0)));
    }
  }
  comment.length = out.length();
  return comment;
}

// Walks the stream from `position` and hands every record to `visit` until it returns false or `end` is reached.
// False when a corrupt record was met.
template <typename Visitor>
bool Walkstream(uint32_t position, uint32_t end, Visitor&& visit) {
  const uint32_t size = Streamsize();
  for (uint32_t guard = 0; position != end && guard <= size; guard++) {
    if (position >= size || gTrace.stream[position] == kLapend) {
      if (position == 0) return true;  // an empty lap: nothing beyond
      position = 0;
      continue;
    }
    const uint8_t kind = gTrace.stream[position];
    uint32_t length;
    if (kind <= kRowcount) {
      length = 1 + kRows[kind - 1].size;
    } else if (kind > kCommandbase && kind <= kCommandbase + RUNTRACE_COMMANDLEN) {
      length = 1u + (kind - kCommandbase);
    } else if (kind == kRanto) {
      length = 1;
    } else if (kind == kText) {
      if (position + 1 >= size) return false;
      length = 2u + gTrace.stream[position + 1];
    } else {
      return false;
    }
    if (position + length > size) return false;
    if (!visit(kind, gTrace.stream.data() + position)) return true;
    position += length;
  }
  return true;
}

// Applies the first value of each row found from `position` on to `out`.
struct Rowfill {
  std::array<bool, kRowcount> applied{};
  int remaining = kRowcount;
  void apply(Registers& out, uint8_t kind, const uint8_t* record) {
    const int row = kind - 1;
    if (applied[row]) return;
    applied[row] = true;
    remaining--;
    std::memcpy(Bytesof(out) + kRows[row].offset, record + 1, kRows[row].size);
  }
};

int Commandof(int position, uint8_t* command) {
  if (command) std::memset(command, 0, RUNTRACE_COMMANDLEN);
  const uint32_t end = position == gTrace.newest ? gTrace.writepos : gTrace.index[Wrap(position + 1)].offset;
  int result = 0;
  const bool sound = Walkstream(gTrace.index[position].offset, end, [&](uint8_t kind, const uint8_t* record) {
    if (kind == kText) return true;
    if (kind == kRanto) {
      if (command) command[0] = 1;
    } else if (kind > kCommandbase && kind <= kCommandbase + RUNTRACE_COMMANDLEN) {
      result = kind - kCommandbase;
      if (command) std::memcpy(command, record + 1, static_cast<size_t>(result));
    }
    return false;
  });
  return sound ? result : -1;
}

// Reads the command at EIP when the step records or logs it or has an argument comment, and decodes it for the log
// line or the comment. A step reached by running has no command of its own.
Tracedcommand Readstepcommand(const Registers& now, bool reachedbyrunning, bool logging, bool hasargument) {
  Tracedcommand command;
  if (reachedbyrunning || !(logging || gLogtracecommands || hasargument)) return command;
  command.length = Readcommand(now.eip, command.bytes);
  if (command.length && (logging || hasargument)) {
    const int mode = hasargument ? DISASMMODE_REGISTERS : DISASMMODE_COMMENTS;
    gDecodedlength =
        std::max<uint32_t>(1, Disasm(command.bytes, command.length, now.eip, nullptr, &gDecoded, mode, now.threadid));
    command.decoded = true;
  }
  return command;
}

void Startstepline(Textbuilder& line, const Registers& now, const Tracedcommand& command, bool reachedbyrunning) {
  Startlogline(line, now.eip, now.threadid);
  if (reachedbyrunning)
    line.add("...");
  else if (command.length)
    line.add(gDecoded.text);
  else
    line.add("(Can't read command)");
}

void Putcommand(const Tracedcommand& command, bool reachedbyrunning) {
  if (reachedbyrunning) {
    Put(kRanto);
    return;
  }
  if (!command.length || !gLogtracecommands) return;
  // Only the command's own bytes, not all that were read.
  const uint32_t length = std::min(command.length, Commandlength(command));
  Put(static_cast<uint8_t>(kCommandbase + length));
  Put(command.bytes, length);
}

// Each row that the step changed, and each not written for a while, with its value before the step.
void Putchangedrows(const Registers& now) {
  for (int row = 0; row < kRowcount; row++) {
    const Registerrow& r = kRows[row];
    const uint8_t* was = Bytesof(gTrace.registers) + r.offset;
    const bool differs = std::memcmp(Bytesof(now) + r.offset, was, r.size) != 0;
    if (differs || ++gTrace.since[row] >= kRefreshsteps) {
      Put(static_cast<uint8_t>(row + 1));
      Put(was, r.size);
      gTrace.since[row] = 0;
    }
  }
}

// The previous step's log line is written now that its changes are known.
void Logpreviousstep(const Registers& now) {
  char changebuffer[kLoglinesize];
  Textbuilder changes(changebuffer);
  Appendregisterchanges(changes, gTrace.registers, now, kNohighlight);
  if (gTrace.logline[0]) Writelogline(gRuntracefile, gTrace.logline, changes.view());
}

void Makenewest(const Registers& now) {
  gTrace.newest = Wrap(gTrace.newest + 1);
  if (gTrace.newest == gTrace.oldest) Dropoldest();
  gTrace.index[gTrace.newest] = {now.eip, gTrace.writepos};
  const int last = Held() - 1;
  gRuntraceview.topback = std::min(gRuntraceview.topback + 1, last);
  gRuntraceview.selectedback = std::min(gRuntraceview.selectedback + 1, last);
  gTrace.registers = now;
  gRuntraceversion++;
}

// The argument comment goes into the stream when it fits, and onto the log line unless it ends the argument tree.
void Putargumentcomment(const char* argument, const Tracedcommand& command, bool logging, Textbuilder& line) {
  const Argumentcomment comment = Buildargumentcomment(argument, command);
  if (gTrace.writepos + comment.length + kTextheader < Streamsize()) Puttext({comment.text, size_t(comment.length)});
  if (logging && !comment.closing && comment.length > comment.restat)
    Appendtolog(line, std::string_view(comment.text + comment.restat, comment.length - comment.restat));
}

}  // namespace

int Startruntrace(Registers* registers) {
  if (!registers) return -1;
  const int sizeindex = Checkmemorysize(kUnit, std::clamp<int>(gRuntracebuffersizeindex, 0, 7), "trace data");
  const uint32_t size = kUnit << sizeindex;
  Deleteruntrace();
  const char* hint = sizeindex != 0 ? ", try to reduce size of run trace buffer" : "";
  Buffer<uint8_t> stream(size / 2);
  if (!stream) {
    Error("Unable to allocate %i bytes of memory%s", static_cast<int>(size), hint);
    return -1;
  }
  Buffer<Runtraceitem> index(size / 16);
  if (!index) {
    Error("Unable to allocate %i bytes of memory%s", static_cast<int>(size), hint);
    return -1;
  }
  gTrace.stream = std::move(stream);
  gTrace.index = std::move(index);
  gTrace.since.fill(0);
  gTrace.registers = *registers;
  gTrace.writepos = 0;
  gTrace.oldest = gTrace.newest = 0;
  gTrace.previouslap = 0;
  gTrace.ranto = false;
  gTrace.logline[0] = '\0';
  gTrace.index[0] = {registers->eip, 0};
  gRuntraceview = {};
  gRuntraceversion++;
  Redrawruntracewindow();
  return 0;
}

int Addtoruntrace(Registers* registers, int ranto) {
  if (!Active() || !registers) return -1;
  if (Unchanged(*registers)) {
    if (ranto) gTrace.ranto = true;
    return 0;
  }
  gTracecount++;
  Wrapstream();
  Makeroom(kStepreserve);

  const Registers& now = *registers;
  const bool logging = gRuntracefile != nullptr;
  char argument[TEXTLEN];
  const bool hasargument = Findname(now.eip, NAMETYPE_ARGCOMMENT, argument) > 0;
  const bool reachedbyrunning = ranto || gTrace.ranto;
  gTrace.ranto = false;
  const Tracedcommand command = Readstepcommand(now, reachedbyrunning, logging, hasargument);
  char linebuffer[kLoglinesize];
  Textbuilder line(linebuffer);
  if (logging) Startstepline(line, now, command, reachedbyrunning);

  Putcommand(command, reachedbyrunning);
  Putchangedrows(now);
  if (logging) Logpreviousstep(now);
  Makenewest(now);
  if (command.length && hasargument) Putargumentcomment(argument, command, logging, line);
  Copytext(gTrace.logline, logging ? line.view() : std::string_view());
  return 0;
}

int Addruntracemessage(const char* text) {
  if (!Active() || Held() <= 1 || !text || !text[0]) return -1;
  const std::string_view message(text, std::min(std::strlen(text), kTextmost));
  if (gTrace.writepos + message.size() + kTextheader > Streamsize()) return -1;
  Makeroom(static_cast<uint32_t>(message.size() + kTextheader));
  if (gTrace.previouslap > 0 && gTrace.index[gTrace.oldest].offset < gTrace.writepos + message.size() + kTextheader)
    return -1;  // only the newest step is left and its records are in the way
  Puttext(message);
  gRuntraceversion++;
  if (gRuntracefile) std::fprintf(gRuntracefile, "    %.*s\n", static_cast<int>(message.size()), message.data());
  return 0;
}

void Flushruntraceline() {
  if (!gRuntracefile || !gTrace.logline[0]) return;
  std::fprintf(gRuntracefile, "%s\n", gTrace.logline);
  gTrace.logline[0] = '\0';
}

void Deleteruntrace() {
  Clearprofile();
  if (Active() && gRuntracefile) {
    Flushruntraceline();
    std::fputs("    Run trace stopped\n", gRuntracefile);
  }
  gTrace.stream = {};
  gTrace.index = {};
  gTrace.writepos = 0;
  gTrace.oldest = gTrace.newest = 0;
  gTrace.previouslap = 0;
  gTrace.ranto = false;
  gTrace.logline[0] = '\0';
  gTrace.registers = {};
  gRuntraceview = {};
  gRuntracemark = 0;
  gRuntraceversion++;
  Redrawruntracewindow();
}

int Runtracesize() { return Held(); }

const Runtraceitem* Runtracestep(int back) {
  if (back < 0 || back >= Held()) return nullptr;
  return &gTrace.index[Wrap(gTrace.newest - back)];
}

void Runtraceeips(std::span<const Runtraceitem>& older, std::span<const Runtraceitem>& newer) {
  older = newer = {};
  if (Held() <= 1) return;
  const Runtraceitem* items = gTrace.index.data();
  if (gTrace.oldest < gTrace.newest) {
    older = {items + gTrace.oldest, size_t(gTrace.newest - gTrace.oldest)};
  } else {
    older = {items + gTrace.oldest, size_t(Indexsize() - gTrace.oldest)};
    newer = {items, size_t(gTrace.newest)};
  }
}

int Getruntraceregisters(int back, Registers* out, Registers* previous, uint8_t* command, char* comment) {
  if (!Active() || !out || back < 0 || back >= Held()) return -1;
  const int position = Wrap(gTrace.newest - back);
  if (comment) comment[0] = '\0';
  const int commandbytes = back == 0 ? 0 : Commandof(position, command);
  if (back == 0 && command) std::memset(command, 0, RUNTRACE_COMMANDLEN);
  if (commandbytes < 0) return -1;

  Registers rebuilt = gTrace.registers;
  rebuilt.eip = gTrace.index[position].eip;
  Rowfill fill;
  bool commented = false;
  // Up to the next step come the step's comment and the rows that hold its values; later rows still hold the step's
  // values of registers that changed later, so the first value found of each row is the step's.
  const uint32_t ownend = position == gTrace.newest ? gTrace.writepos : gTrace.index[Wrap(position + 1)].offset;
  const bool ownsound = Walkstream(gTrace.index[position].offset, ownend, [&](uint8_t kind, const uint8_t* record) {
    if (kind <= kRowcount) {
      fill.apply(rebuilt, kind, record);
    } else if (kind == kText && !commented) {
      commented = true;
      if (comment)
        Copytext(std::span(comment, RUNTRACE_COMMENTLEN), {reinterpret_cast<const char*>(record + 2), record[1]});
    }
    return true;
  });
  if (!ownsound) return -1;
  const bool latersound = Walkstream(ownend, gTrace.writepos, [&](uint8_t kind, const uint8_t* record) {
    if (kind <= kRowcount) fill.apply(rebuilt, kind, record);
    return fill.remaining > 0;
  });
  if (!latersound) return -1;
  *out = rebuilt;

  if (previous) {
    *previous = rebuilt;
    if (back + 1 >= Held()) return commandbytes;
    const int older = Wrap(position - 1);
    previous->eip = gTrace.index[older].eip;
    const bool sound =
        Walkstream(gTrace.index[older].offset, gTrace.index[position].offset, [&](uint8_t kind, const uint8_t* record) {
          if (kind <= kRowcount)
            std::memcpy(Bytesof(*previous) + kRows[kind - 1].offset, record + 1, kRows[kind - 1].size);
          return true;
        });
    if (!sound) *previous = rebuilt;
  }
  return commandbytes;
}

int Findprevruntraceip(uint32_t address, int back) {
  const int held = Held();
  if (held <= 1 || back < 0) return -1;
  for (int k = back + 1; k < held; k++)
    if (address == 0 || gTrace.index[Wrap(gTrace.newest - k)].eip == address) return k;
  return -1;
}

int Findnextruntraceip(uint32_t address, int back) {
  const int held = Held();
  if (held <= 1 || back <= 0) return -1;
  for (int k = std::min(back - 1, held - 1); k >= 0; k--)
    if (address == 0 || gTrace.index[Wrap(gTrace.newest - k)].eip == address) return k;
  return -1;
}

int Getruntraceprofile(uint32_t address, uint32_t size, uint32_t* counters) {
  if (!counters || size == 0) return -1;
  std::fill(counters, counters + size, 0u);
  std::span<const Runtraceitem> older, newer;
  Runtraceeips(older, newer);
  uint32_t hits = Countprofilehits(address, size, counters, older.data(), static_cast<uint32_t>(older.size()));
  hits += Countprofilehits(address, size, counters, newer.data(), static_cast<uint32_t>(newer.size()));
  return static_cast<int>(hits);
}
