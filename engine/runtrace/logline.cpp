// The lines of the run-trace log file and the change texts that the Run trace window shares with them.
#include <algorithm>

#include "codec/commands/names.h"
#include "engine/runtrace/record.h"
#include "engine/settings/options.h"
#include "karveth/disasm.h"

namespace {

constexpr size_t kAddresscolumn = 17;  // a longer symbol is cut here and marked with '>'
constexpr size_t kCommandcolumn = 18;
constexpr size_t kCommentcolumn = 60;  // where an untabulated line's comment and changes start, after "; "
constexpr int kSymbolmode = 0x2E;
constexpr int kSymbollimit = 232;
constexpr uint32_t kShownflags = 0xDD5;

constexpr const char* kRegisternames[REGISTERS_GENERAL] = {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI"};

struct Flagletter {
  uint32_t bit;
  char letter;
};
constexpr Flagletter kFlagletters[] = {{0x1, 'C'},  {0x4, 'P'},   {0x10, 'A'},  {0x40, 'Z'},
                                       {0x80, 'S'}, {0x100, 'T'}, {0x400, 'D'}, {0x800, 'O'}};

}  // namespace

Changespan Appendregisterchanges(Textbuilder& text, const Registers& before, const Registers& after, int highlight) {
  Changespan span;
  if (gShowtracedflags && before.eflags != after.eflags) {
    if (!text.empty()) text.add(", ");
    text.add("FL=");
    if ((after.eflags & kShownflags) == 0) text.add('0');
    for (const Flagletter& flag : kFlagletters)
      if (after.eflags & flag.bit) text.add(flag.letter);
  }
  for (int r = 0; r < REGISTERS_GENERAL; r++) {
    if (before.general[r] == after.general[r]) continue;
    if (r == REG_ESP && !gShowtracedesp && highlight != REG_ESP) continue;
    if (!text.empty()) text.add(", ");
    if (r == highlight) span.start = text.length();
    text.add(kRegisternames[r]).add('=').hex(after.general[r], 8);
    if (r == highlight) span.end = text.length();
  }
  return span;
}

bool Addlabeledaddress(Textbuilder& text, uint32_t address) {
  char symbol[TEXTLEN];
  const int length = Decodeaddress(address, 0, kSymbolmode, symbol, kSymbollimit, nullptr);
  if (length <= 0) {
    text.hex(address, 8);
    return false;
  }
  switch (gLabeldisplaymode) {
    case 1: text.add(symbol).padto(8).add(' ').hex(address, 8); break;
    case 2: text.add(symbol); break;
    default: text.hex(address, 8).add(' ').add(symbol); break;
  }
  return true;
}

void Startlogline(Textbuilder& line, uint32_t eip, uint32_t threadid) {
  char symbol[TEXTLEN];
  const int length = Decodeaddress(eip, 0, kSymbolmode, symbol, TEXTLEN, nullptr);
  char thread[THREADNAME_SIZE];
  Decodethreadname(thread, threadid, 0);
  if (gTabulatelog) {
    if (length > 0)
      line.add(symbol);
    else
      line.hex(eip, 8);
    line.add('\t').add(thread).add('\t');
    return;
  }
  if (length > 0) {
    const std::string_view name(symbol, static_cast<size_t>(length));
    line.add(name.substr(0, kAddresscolumn));
    if (name.size() > kAddresscolumn) line.add('>');
  } else {
    line.hex(eip, 8).add(' ').add(thread);
  }
  line.padto(kCommandcolumn);
}

void Appendtolog(Textbuilder& line, std::string_view comment) {
  if (gTabulatelog) {
    line.add('\t');
  } else {
    line.padto(kCommentcolumn);
    line.add("; ");
  }
  line.add(comment);
}

void Writelogline(FILE* file, std::string_view line, std::string_view changes) {
  if (!file) return;
  if (changes.empty()) {
    std::fprintf(file, "%.*s\n", static_cast<int>(line.size()), line.data());
  } else if (gTabulatelog) {
    const size_t kept = line.find_last_not_of(' ');
    line = line.substr(0, kept == std::string_view::npos ? 0 : kept + 1);
    std::fprintf(file, "%.*s\t%.*s\n", static_cast<int>(line.size()), line.data(), static_cast<int>(changes.size()),
                 changes.data());
  } else {
    const int pad = line.size() < kCommentcolumn ? static_cast<int>(kCommentcolumn - line.size()) : 0;
    std::fprintf(file, "%.*s%*s; %.*s\n", static_cast<int>(line.size()), line.data(), pad, "",
                 static_cast<int>(changes.size()), changes.data());
  }
}
