// The columns of a disassembly line: the hex dump with its procedure, direction and jump-path glyphs, the command
// with its loop glyphs and colours, and the comment with the analysis's argument brackets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "analysis/records/jumpreferences.h"
#include "analysis/sources/sources.h"
#include "base/text.h"
#include "engine/settings/options.h"
#include "framework/schemes/schemes.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/debuginfo.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "views/dump/paintstate.h"

namespace {

constexpr int kCommandlimit = TEXTLEN - 1;  // characters of the command column
constexpr int kCommentlimit = TEXTLEN;      // characters of the comment column
constexpr int kAnalyserlimit = 253;         // the analyser's comment is appended only while the total stays below
constexpr char kMiddlehits[] = " ATTENTION, trace hits in the middle of the command!";

// A cell being written: characters with their mask bytes, never more than `limit`.
class Cellwriter {
 public:
  Cellwriter(char* text, char* mask, int limit)
      : text_(text), mask_(mask), limit_(std::min(limit, int{TABLE_MAXCHARS})) {
    std::memset(mask_, 0, TABLE_MAXCHARS);
  }
  void put(char c, uint8_t attribute = 0) {
    if (length_ >= limit_) return;
    text_[length_] = c;
    mask_[length_++] = static_cast<char>(attribute);
  }
  void put(std::string_view part, uint8_t attribute = 0) {
    for (const char c : part) put(c, attribute);
  }
  void glyph(char code) { put(code, CHARATTR_GLYPH); }
  void mark(int index, uint8_t attribute) {
    if (index < length_) mask_[index] = static_cast<char>(attribute);
  }
  int length() const { return length_; }
  char* text() { return text_; }
  char* mask() { return mask_; }

 private:
  char* text_;
  char* mask_;
  int limit_;
  int length_ = 0;
};

int Lineflags(const Dumpdescriptor& d) { return DRAWFLAG_MASK | (Walkedlineselected(d) ? DRAWFLAG_SELECTED : 0); }
uint32_t Classof(const Disasmresult& result) { return static_cast<uint32_t>(result.commandtype) & CMDCLASS_MASK; }

const uint8_t* Hittraceflags(uint32_t address) {
  const Module* module = gPaint.module;
  if (!module || !module->hittracemap || address < module->codebase || address - module->codebase >= module->codesize)
    return nullptr;
  return module->hittracemap + (address - module->codebase);
}

bool Linechanged(const Dumpdescriptor& d) {
  for (uint32_t address = gPaint.line; address < gPaint.next; ++address) {
    if (Changed(d, address)) return true;
  }
  return false;
}

// The disassembly mode of a dump's own decode: its thread's registers, or those of a run-trace step.
int Registersmode(const Dumpdescriptor& d, uint32_t* context) {
  *context = d.threadid;
  if (d.threadid != 0 && d.runtraceback >= 1) {
    *context = static_cast<uint32_t>(d.runtraceback);
    return DISASMMODE_RUNTRACE;
  }
  return DISASMMODE_REGISTERS;
}

// The jumps to the selected command, from the module's jump references: the range from the topmost to the lowest
// source. Calls do not count.
template <typename Visit>
void Forjumpsto(Module* module, uint32_t destination, Visit visit) {
  if (!module || !module->jumpreferences || destination < module->codebase) return;
  const uint32_t offset = destination - module->codebase;
  const int first = Findjumpreference(module, offset);
  if (first < 0) return;
  for (int i = first; i < module->jumpreferencecount && module->jumpreferences[i].destination == offset; ++i) {
    if (module->jumpreferences[i].type != JREF_CALL) visit(module->codebase + module->jumpreferences[i].source);
  }
}

char Directionglyph(const Dumpdescriptor& d) {
  const Disasmresult& r = gPaint.result;
  const uint32_t type = static_cast<uint32_t>(r.commandtype) & 0xFF;
  if ((type != CMDCLASS_JMP && type != CMDCLASS_JCC) || r.destination == 0) return GLYPH_NONE;
  if (!Inblock(d, r.destination) || r.destination == gPaint.line) return GLYPH_JUMPOUT;
  return r.destination < gPaint.line ? GLYPH_JUMPUP : GLYPH_JUMPDOWN;
}

char Sourcesglyph() {
  const Jumppath& p = gPaint.path;
  const uint32_t line = gPaint.line;
  if (line < p.from || line > p.to) return GLYPH_NONE;
  if (line == p.destination)
    return line == p.from ? GLYPH_UPTARGET : line == p.to ? GLYPH_DOWNTARGET : GLYPH_SELECTEDTARGET;
  if (line == p.from) return GLYPH_DOWNSOURCE;
  if (line == p.to) return GLYPH_UPSOURCE;
  const uint32_t type = Classof(gPaint.result);
  if ((type == CMDCLASS_JMP || type == CMDCLASS_JCC) && gPaint.result.destination == p.destination) {
    bool isreference = false;
    Forjumpsto(gPaint.module, p.destination, [&](uint32_t source) { isreference = isreference || source == line; });
    if (isreference) return p.destination < line ? GLYPH_SOURCEBELOW : GLYPH_SOURCEABOVE;
  }
  return GLYPH_PATH;
}

char Pathglyph() {
  const Jumppath& p = gPaint.path;
  if (!p.exists()) return GLYPH_NONE;
  if (p.kind == JUMPPATH_SOURCES) return Sourcesglyph();
  const uint32_t line = gPaint.line;
  const bool down = p.from < p.to;
  const uint32_t top = down ? p.from : p.to;
  const uint32_t bottom = down ? p.to : p.from;
  if (line < top || line > bottom) return GLYPH_NONE;
  char code = GLYPH_PATH;
  if (line == p.from)
    code = down ? GLYPH_DOWNSOURCE : GLYPH_UPSOURCE;
  else if (line == p.to)
    code = down ? GLYPH_DOWNTARGET : GLYPH_UPTARGET;
  // Each not-taken glyph is the letter after its taken one.
  return p.kind == JUMPPATH_NOTTAKEN ? static_cast<char>(code + 1) : code;
}

char Procedureglyph(uint8_t analysis) {
  switch (analysis & ANA_PROCMASK) {
    case ANA_PROCSTART: return GLYPH_BEGIN;
    case ANA_PROCBODY: return GLYPH_INSIDE;
    case ANA_PROCEND: return GLYPH_END;
    default: return GLYPH_NONE;
  }
}

char Itemmark(uint8_t analysis) {
  switch (analysis & ANA_TYPEMASK) {
    case ANA_CALLDEST: return '$';
    case ANA_JUMPDEST: return '>';
    case ANA_DATACONT:
    case ANA_CODECONT: return '?';
    default: return Hasflag(analysis, ANA_CONFIRMED) ? '.' : ' ';
  }
}

// Marks the digit pairs of changed bytes and of bytes in fixups in the hex text that starts at `first`.
void Markhexbytes(const Dumpdescriptor& d, Cellwriter& cell, int first) {
  uint32_t byte = 0;
  for (int i = first; i + 1 < cell.length(); ++i) {
    if (Hexvalue(cell.text()[i]) < 0 || Hexvalue(cell.text()[i + 1]) < 0) continue;
    const uint32_t address = gPaint.line + byte++;
    uint8_t attribute = 0;
    if (Changed(d, address)) attribute |= CHARATTR_HILITE;
    if (Dumpbyteinfixup(d, address)) attribute |= CHARATTR_UNDERLINE;
    cell.mask()[i] = static_cast<char>(cell.mask()[i] | attribute);
    cell.mask()[i + 1] = static_cast<char>(cell.mask()[i + 1] | attribute);
    ++i;
  }
}

// The argument brackets of the analysis as glyphs; returns the argument comment's text after its brackets. The
// innermost bracket, the command's own (a call nested in another's arguments has one more), tells a call's line.
std::string_view Argumentglyphs(const Dumpdescriptor& d, Cellwriter& cell, char* argument, char* ownglyph) {
  *ownglyph = GLYPH_NONE;
  if (d.threadid == 0 || Findname(gPaint.line, NAMETYPE_ARGCOMMENT, argument) <= 0) {
    cell.glyph(GLYPH_NONE);
    return {};
  }
  std::string_view text(argument);
  *ownglyph = text[0];
  cell.glyph(text[0]);
  text.remove_prefix(1);
  while (!text.empty()) {
    char code = 0;
    switch (text[0]) {
      case '/': code = GLYPH_BEGIN; break;
      case '|': code = GLYPH_INSIDE; break;
      case '\\': code = GLYPH_END; break;
      case '[': code = GLYPH_SINGLE; break;
      default: return text;
    }
    *ownglyph = code;
    cell.glyph(code);
    text.remove_prefix(1);
  }
  return text;
}

// The comment of one analysed command, from the most specific source that has one.
void Addanalysiscomment(const Dumpdescriptor& d, Cellwriter& cell) {
  const uint32_t line = gPaint.line;
  char argument[TEXTLEN];
  char ownglyph = GLYPH_NONE;
  std::string_view argumenttext;
  if (gPaint.decode && gShowdecodedarguments) argumenttext = Argumentglyphs(d, cell, argument, &ownglyph);
  const int start = cell.length();
  char text[TEXTLEN];
  if (Findname(line, NAMETYPE_COMMENT, text) > 0) {
    cell.put(text);
  } else if (!argumenttext.empty()) {
    if (ownglyph == GLYPH_END || ownglyph == GLYPH_SINGLE) {
      cell.put(argumenttext, CHARATTR_HILITE);
    } else {
      const Disasmresult& r = gPaint.result;
      const int valueknown = Classof(r) == CMDCLASS_PUSH ? r.infovalid[0] : 0;
      char decoded[TEXTLEN] = "";
      char mask[TEXTLEN] = {};
      const Text item(argumenttext);
      const int length = std::clamp(
          Decodeknownargument(line, item.c_str(), r.infovalue[0], valueknown, decoded, mask, nullptr), 0, TEXTLEN - 1);
      for (int i = 0; i < length; ++i) cell.put(decoded[i], static_cast<uint8_t>(mask[i]));
    }
  } else if (Findname(line, NAMETYPE_ASSUMED, text) > 0) {
    cell.put("Decoded as ");
    cell.put(text, CHARATTR_HILITE);
  } else if (Findname(line, NAMETYPE_LIBCOMMENT, text) > 0) {
    cell.put(text);
  } else if (gPaint.module && gPaint.module->realsfxentry == line && line != 0) {
    cell.put("Real entry point of SFX code");
  } else {
    cell.put(gPaint.result.comment);
  }
  if (Decodename(line, NAMETYPE_ANALYSERCOMMENT, text) <= 0) return;
  const std::string_view before(cell.text() + start, static_cast<size_t>(cell.length() - start));
  const std::string_view analyser(text);
  if (analyser == "SE handler installation" && before == "Entry address") {
    // The analyser's own explanation replaces the generic one.
    Cellwriter restart(cell.text(), cell.mask(), kCommentlimit);
    for (int i = 0; i < start; ++i) restart.put(cell.text()[i], static_cast<uint8_t>(cell.mask()[i]));
    cell = restart;
  }
  const bool separated = cell.length() > start;
  if (cell.length() + (separated ? 2 : 0) + static_cast<int>(analyser.size()) >= kAnalyserlimit) return;
  if (separated) cell.put("; ");
  cell.put(analyser);
}

// How often the run trace executed the command at the address, in the profile comment mode; 0 otherwise.
uint32_t Profilecount(uint32_t address) {
  const std::vector<uint32_t>& profile = gPaint.profile;
  return address >= gPaint.start && address - gPaint.start < profile.size() ? profile[address - gPaint.start] : 0;
}

// Execution that reached a byte inside the command rather than its first: the code is not what it seems. The run
// trace's counts take part in the profile comment mode, where they are up to date.
bool Hitsinside(const Dumpdescriptor& d) {
  const bool profiled = d.commentmode == DUMPCOMMENT_PROFILE;
  for (uint32_t address = gPaint.line + 1; address < gPaint.next; ++address) {
    const uint8_t* hit = Hittraceflags(address);
    if ((hit && Hasflag(*hit, HITTRACEBYTE_EXECUTED)) || (profiled && Profilecount(address) != 0)) return true;
  }
  return false;
}

// The text of the source line whose code starts at the line's command.
void Addsourcecomment(Cellwriter& cell) {
  const Sourceline* record = Getlinefromaddress(gPaint.line);
  if (!record || record->address != gPaint.line) return;
  char text[TEXTLEN];
  if (Getsourceline(record->namekey, record->line, text) > 0) cell.put(text);
}

void Addprofilecomment(Cellwriter& cell) {
  const uint32_t count = Profilecount(gPaint.line);
  if (count == 0) return;
  char text[TEXTLEN];
  std::snprintf(text, sizeof text, " %lu.", static_cast<unsigned long>(count));
  cell.put(text);
}

// A run-trace mark shows on the comment's first character, a command that the run trace skips on its first two.
void Markhittrace(Cellwriter& cell) {
  const uint8_t* hit = Hittraceflags(gPaint.line);
  if (!hit) return;
  if (Hasflag(*hit, HITTRACEBYTE_RTMARK)) {
    if (cell.length() == 0) cell.put(' ');
    cell.mark(0, CHARATTR_SELECTED);
  }
  if (Hasflag(*hit, HITTRACEBYTE_SKIP)) {
    while (cell.length() < 2) cell.put(' ');
    cell.mark(0, CHARATTR_HILITEBK);
  }
}

}  // namespace

void Preparejumppath(const Dumpdescriptor& d) {
  gPaint.path = {};
  gPaint.path.from = gPaint.path.to = 0;
  if (!gShowjumppath || Isfiledump(d)) return;
  const uint32_t start = d.selstart;
  if (!Inblock(d, start) || d.selstart >= d.selend || !Findmemory(start)) return;
  uint8_t bytes[DUMPLINE_COMMANDBYTES] = {};
  const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(sizeof bytes, uint64_t{d.base} + d.size - start));
  if (Readmemory(bytes, start, length, MEMMODE_USER | MEMMODE_SILENT) != length) return;
  const uint8_t* decode = Finddecode(start, nullptr);
  const uint8_t analysis = decode ? *decode : 0;
  Jumppath& path = gPaint.path;
  if ((analysis & ANA_TYPEMASK) == ANA_DWORD && length >= 4) {
    const uint32_t value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24);
    if (Inblock(d, value) && value != start) path = {JUMPPATH_TAKEN, start, value, 0};
    return;
  }
  if (gShowjumpfrompath && gPaint.module && (analysis & ANA_TYPEMASK) == ANA_JUMPDEST) {
    path = {JUMPPATH_SOURCES, start, start, start};
    Forjumpsto(gPaint.module, start, [&](uint32_t source) {
      if (source < path.from)
        path.from = source;
      else if (source > path.to)
        path.to = source;
    });
    return;
  }
  static Disasmresult selected;
  uint32_t context = 0;
  const int mode = Registersmode(d, &context);
  Disasm(bytes, length, start, decode, &selected, mode, context);
  const uint32_t type = Classof(selected);
  const int kind = type == CMDCLASS_JMP || selected.condition > 0 ? JUMPPATH_TAKEN : JUMPPATH_NOTTAKEN;
  const bool jumps = type == CMDCLASS_JMP || (type == CMDCLASS_JCC && (selected.condition > 0 || gShowpathnottaken));
  if (jumps && Inblock(d, selected.destination) && selected.destination != start) {
    path = {kind, start, selected.destination, 0};
  }
}

int Drawdisasmhex(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  Cellwriter cell(text, mask, TABLE_MAXCHARS);
  *flags = Lineflags(d);
  const bool inrange = Incache(gPaint.line);
  if (gPaint.decode && inrange) {
    const uint8_t analysis = Analysisbyte(gPaint.line);
    cell.glyph(Procedureglyph(analysis));
    uint8_t attribute = 0;
    if (const uint8_t* hit = Hittraceflags(gPaint.line); hit && Hasflag(*hit, HITTRACEBYTE_POINT)) {
      attribute = Hasflag(*hit, HITTRACEBYTE_EXECUTED) ? CHARATTR_HILITEBK : CHARATTR_SELECTED;
    }
    cell.put(Itemmark(analysis), attribute);
  }
  if (gShowjumpdirection && inrange) cell.glyph(Directionglyph(d));
  if (gShowjumppath && inrange) cell.glyph(Pathglyph());
  const int first = cell.length();
  cell.put(gPaint.result.dump);
  if (inrange) Markhexbytes(d, cell, first);
  return cell.length();
}

int Drawdisasmcommand(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  Cellwriter cell(text, mask, kCommandlimit);
  *flags = Lineflags(d);
  char loops[TEXTLEN];
  if (!Isfiledump(d) && !Showsbackup(d) && gAnalysestructure && Findname(gPaint.line, NAMETYPE_LOOPS, loops) > 0) {
    for (const char c : std::string_view(loops)) cell.glyph(c);
  }
  const bool changed = Linechanged(d);
  const bool filling =
      gGrayfilling && gPaint.decode && Incache(gPaint.line) && !Hasflag(Analysisbyte(gPaint.line), ANA_CONFIRMED);
  const int highlighting = gPaint.highlighting;
  const Syntaxscheme* scheme =
      highlighting >= 1 && highlighting <= DUMPLINE_MAXSCHEME ? &gSyntax[highlighting] : nullptr;
  const std::string_view command(gPaint.result.text);
  for (size_t i = 0; i < command.size(); ++i) {
    uint8_t attribute = 0;
    if (!scheme) {
      attribute = changed ? CHARATTR_HILITE : filling ? CHARATTR_GREY : 0;
    } else if (changed) {
      attribute = CHARATTR_COLOUR | (scheme->commands[SYNTAX_MODIFIED] & COLOURWORD_MASK);
    } else if (filling) {
      attribute = CHARATTR_COLOUR | (scheme->commands[SYNTAX_FILLING] & COLOURWORD_MASK);
    } else if (i < sizeof gPaint.result.colours) {
      attribute = gPaint.result.colours[i];
    }
    cell.put(command[i], attribute);
  }
  return cell.length();
}

int Drawdisasmcomment(const Dumpdescriptor& d, char* text, char* mask, int* flags) {
  Cellwriter cell(text, mask, kCommentlimit);
  *flags = Lineflags(d);
  if (Isfiledump(d) || !Incache(gPaint.line)) return 0;
  if (Hitsinside(d)) {
    cell.put(kMiddlehits);
    *flags = DRAWFLAG_MASK | DRAWFLAG_HILITE | (*flags & DRAWFLAG_SELECTED);
    return cell.length();
  }
  if (d.threadid != 0 && d.commentmode == DUMPCOMMENT_SOURCE) {
    Addsourcecomment(cell);
  } else if (d.threadid != 0 && d.commentmode == DUMPCOMMENT_PROFILE) {
    Addprofilecomment(cell);
  } else {
    Addanalysiscomment(d, cell);
  }
  Markhittrace(cell);
  return cell.length();
}
