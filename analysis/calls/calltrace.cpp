#include "analysis/calls/calltrace.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/callpairs/callpairs.h"
#include "analysis/records/jumpreferences.h"
#include "codec/known/known.h"
#include "codec/walk/mapbytes.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/names.h"

namespace {

constexpr uint32_t kSilentread = MEMMODE_USER | MEMMODE_SILENT;
constexpr size_t kCommentlimit = 255;
constexpr size_t kValueroom = 244;  // a register value is added only to a text shorter than this
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kWorklist = 4096;  // pending paths of one procedure walk at most

bool Isnumber(int state) { return state == KNOWN_CONSTANT || state == KNOWN_FIXUP; }

// A printf-style format being matched to the pushes after it, one conversion at a time.
struct Formatreader {
  std::string text;
  bool wide = false;
  size_t next = std::string::npos;  // the next conversion's '%', npos when none is left

  void start(std::string format, bool unicode) {
    text = std::move(format);
    wide = unicode;
    next = 0;
    advance();
  }
  // Moves `next` to the first '%' at or after it that begins a conversion ("%%" is a plain percent sign).
  void advance() {
    while (next < text.size()) {
      if (text[next] != '%') {
        next++;
      } else if (next + 1 < text.size() && text[next + 1] == '%') {
        next += 2;
      } else {
        return;
      }
    }
    next = std::string::npos;
  }
  bool pending() const { return next != std::string::npos; }

  // The argument item of the conversion at `next`: "X=<%...>" with the type letter X; empty when it cannot be
  // described. `star` tells that the push is a '*' width or precision, the conversion staying for the next push.
  std::string item(bool& star) {
    star = false;
    size_t at = next + 1;
    while (at < text.size() && std::strchr("+- #", text[at]) && text[at] != '\0') at++;
    auto digits = [&] {
      if (at < text.size() && text[at] == '*') {
        star = true;
        return;
      }
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') at++;
    };
    const size_t widthat = at;
    digits();
    if (star) {
      text.erase(widthat, 1);  // the next push is the conversion itself, or its precision
      return "I=<*>";
    }
    if (at < text.size() && text[at] == '.') {
      at++;
      const size_t precisionat = at;
      digits();
      if (star) {
        text.erase(precisionat, 1);
        return "I=<*>";
      }
    }
    char size = '\0';
    if (at < text.size() && std::strchr("NhlLw", text[at]) && text[at] != '\0') size = text[at++];
    if (at >= text.size()) return {};
    const char conversion = text[at];
    const bool widechar = wide ? (size != 'h' || size == 'l' || size == 'w') : (size == 'l' || size == 'w');
    char letter = '\0';
    switch (conversion) {
      case 'd':
      case 'i': letter = 'I'; break;
      case 'u': letter = 'U'; break;
      case 'o':
      case 'x':
      case 'X': letter = 'H'; break;
      case 'f':
      case 'e':
      case 'g':
      case 'E':
      case 'G':
        if (size == 'l' || size == 'L') return {};
        letter = 'F';
        break;
      case 'c': letter = widechar ? 'W' : 'C'; break;
      case 'C': letter = widechar ? 'C' : 'W'; break;
      case 's': letter = widechar ? 'N' : 'A'; break;
      case 'S': letter = widechar ? 'A' : 'N'; break;
      case 'p': letter = 'P'; break;
      default: return {};
    }
    std::string conv = text.substr(next, at + 1 - next);
    if (conv.size() > 127) conv = conv.substr(0, 124) + "...";
    next = at + 1;
    advance();
    return std::string(1, letter) + "=<" + conv + ">";
  }
};

class Phase {
 public:
  explicit Phase(Calltracing& tracing) : t_(tracing) {}

  bool run() {
    std::memset(&emulated_, 0, sizeof emulated_);
    if (gTraceregisters == 2) Collectswitchjumps();
    if (Createsorteddata(&table_, "Register states", sizeof(Registerstateitem), 1024, nullptr, nullptr) != 0)
      return true;
    bool completed = true;
    uint32_t blockstart = kNone;
    for (uint32_t i = 0; i < t_.codesize; i++) {
      if (i % 10000 == 0 && t_.interrupted && t_.interrupted(i)) {
        completed = false;
        break;
      }
      const uint8_t mapbyte = t_.map[i];
      if (Iscontinuation(mapbyte)) continue;
      if (gTraceregisters == 2 && (mapbyte & ANA_PROCMASK) == ANA_PROCSTART) Walkprocedure(i);
      if ((mapbyte & ANA_TYPEMASK) != ANA_COMMAND || (mapbyte & ANA_PROCMASK) == ANA_PROCSTART) {
        blockstart = i;
        Loadblockstate(i);
      }
      if (!Iscommandstart(mapbyte)) continue;
      Disasmresult& probe = probe_;
      const uint32_t length = Decode(i, probe, DISASMMODE_TYPES);
      if (length == 0) continue;
      if ((probe.commandtype & CMDCLASS_MASK) == CMDCLASS_CALL) Decodecall(i);
      if (gTraceregisters && blockstart != kNone) Decode(i, emulated_, DISASMMODE_ANALYSE);
      i += length - 1;
    }
    // The pairs of calls through known registers replace what code following recorded, all in one pass.
    std::vector<uint32_t> callers;
    for (const Callpair& pair : replacedpairs_) callers.push_back(pair.caller);
    Deletecallpairsat(callers);
    for (const Callpair& pair : replacedpairs_) Addcallpair(pair.caller, pair.callee);
    for (const auto& [address, text] : comments_) Quickinsertname(address, NAMETYPE_ARGCOMMENT, text.c_str());
    Destroysorteddata(&table_);
    return completed;
  }

 private:
  uint32_t Decode(uint32_t offset, Disasmresult& result, int mode) {
    return Disasm(t_.code + offset, t_.codesize - offset, t_.codebase + offset, t_.map + offset, &result, mode, 0);
  }

  // The registers stored for a block start, or nothing known.
  void Loadblockstate(uint32_t offset) {
    std::memset(emulated_.known.states, 0, sizeof emulated_.known.states);
    emulated_.known.stackdepth = 0;
    const auto* item = static_cast<const Registerstateitem*>(Findsorteddata(&table_, offset));
    if (!item || item->header.start != offset) return;
    std::memcpy(emulated_.known.values, item->values, sizeof item->values);
    std::memcpy(emulated_.known.states, item->states, sizeof item->states);
  }

  // The destinations of every table jump, by the jump's offset.
  void Collectswitchjumps() {
    const Module* module = t_.module;
    if (!module || !module->jumpreferences) return;
    for (int n = 0; n < module->jumpreferencecount; n++) {
      const Jumpreference& reference = module->jumpreferences[n];
      if (reference.type == JREF_SWITCH) switchjumps_.emplace(reference.source, reference.destination);
    }
  }

  // A jump from outside [start, end) leads to the offset.
  bool Reachedfromoutside(uint32_t offset, uint32_t start, uint32_t end) const {
    Module* module = t_.module;
    if (!module) return false;
    int n = Findjumpreference(module, offset);
    if (n < 0) return false;
    for (; n < module->jumpreferencecount && module->jumpreferences[n].destination == offset; n++) {
      const uint32_t source = module->jumpreferences[n].source;
      if (source < start || source >= end) return true;
    }
    return false;
  }

  // The end of the procedure that starts at the offset: past the command marked as its last.
  uint32_t Procedureend(uint32_t start) {
    uint32_t at = start + 1;
    while (at < t_.codesize) {
      const uint8_t part = t_.map[at] & ANA_PROCMASK;
      if (part == ANA_PROCBODY || (part == 0 && Iscontinuation(t_.map[at]))) {
        at++;
      } else if (part == ANA_PROCEND) {
        const uint32_t length = Decode(at, probe_, DISASMMODE_LENGTH);
        return at + (length ? length : 1);
      } else {
        break;
      }
    }
    return at;
  }

  // Spreads the register states over the procedure at `start`, so that each of its blocks begins with what is known
  // on every path into it. The table is left empty when the paths are too many to follow.
  void Walkprocedure(uint32_t start) {
    Deletesorteddatarange(&table_, 0, 0xFFFFFFFF);
    const uint32_t end = Procedureend(start);
    std::vector<uint32_t> work{start};
    Disasmresult& walk = walk_;
    auto inside = [&](uint32_t offset) { return offset >= start && offset < end; };
    auto mergeinto = [&](uint32_t offset) {
      if (inside(offset) && Mergeregisterstate(offset, &table_, &walk) == 1) work.push_back(offset);
    };
    while (!work.empty()) {
      uint32_t at = work.back();
      work.pop_back();
      std::memset(&walk, 0, sizeof walk);
      if (const auto* item = static_cast<const Registerstateitem*>(Findsorteddata(&table_, at));
          item && item->header.start == at) {
        std::memcpy(walk.known.values, item->values, sizeof item->values);
        std::memcpy(walk.known.states, item->states, sizeof item->states);
      }
      while (inside(at)) {
        if (work.size() + 4 > kWorklist) {
          Deletesorteddatarange(&table_, 0, 0xFFFFFFFF);
          return;
        }
        if ((t_.map[at] & ANA_TYPEMASK) == ANA_CALLDEST && at != start) {
          std::memset(walk.known.states, 0, sizeof walk.known.states);
          walk.known.stackdepth = 0;
        }
        const uint32_t length = Decode(at, walk, DISASMMODE_ANALYSE);
        if (length == 0 || !Iscommandstart(t_.map[at])) break;
        const int kind = walk.commandtype & CMDCLASS_MASK;
        const uint32_t next = at + length;
        const uint32_t destination = walk.destination ? walk.destination - t_.codebase : kNone;
        if (kind == CMDCLASS_RET || kind == CMDCLASS_INTRET) break;
        if (kind == CMDCLASS_CALL && t_.noreturn && t_.noreturn(at)) break;
        if (kind == CMDCLASS_JMP) {
          // A table jump goes on in each of its cases.
          const auto [first, last] = switchjumps_.equal_range(at);
          for (auto it = first; it != last; ++it) mergeinto(it->second);
          if (destination != kNone) mergeinto(destination);
          break;
        }
        if (kind == CMDCLASS_JCC) {
          if (destination != kNone) mergeinto(destination);
          mergeinto(next);
          break;
        }
        if (inside(next) && (t_.map[next] & ANA_TYPEMASK) == ANA_JUMPDEST) {
          if (Reachedfromoutside(next, start, end)) std::memset(walk.known.states, 0, sizeof walk.known.states);
          mergeinto(next);
          break;
        }
        at = next;
      }
    }
  }

  void Setcomment(uint32_t offset, std::string text) {
    if (text.size() > kCommentlimit) text.resize(kCommentlimit);
    comments_[t_.codebase + offset] = std::move(text);
    if (t_.marks) t_.marks[offset] |= 0x80;
  }
  const std::string* Comment(uint32_t offset) const {
    const auto found = comments_.find(t_.codebase + offset);
    return found == comments_.end() ? nullptr : &found->second;
  }

  // The start of the item before the offset, kNone at the start of the code.
  uint32_t Previous(uint32_t offset) const {
    while (offset > 0) {
      offset--;
      if (!Iscontinuation(t_.map[offset])) return offset;
    }
    return kNone;
  }

  bool Bytesare(uint32_t offset, std::initializer_list<uint8_t> bytes) const {
    if (offset + bytes.size() > t_.codesize) return false;
    return std::memcmp(t_.code + offset, bytes.begin(), bytes.size()) == 0;
  }

  // Findknownfunction, remembered by address and mode for the phase: many calls go to the same few callees, and
  // each lookup reads the debuggee.
  const char* Lookup(uint32_t address, int mode, char* name) {
    const uint64_t key = (static_cast<uint64_t>(mode) << 32) | address;
    auto found = lookups_.find(key);
    if (found == lookups_.end()) {
      Knowncallee callee;
      char buffer[TEXTLEN] = "";
      callee.description = Findknownfunction(address, mode, 0, buffer);
      callee.name = buffer;
      found = lookups_.emplace(key, std::move(callee)).first;
    }
    std::snprintf(name, TEXTLEN, "%s", found->second.name.c_str());
    return found->second.description;
  }

  void Decodecall(uint32_t offset) {
    const uint32_t address = t_.codebase + offset;
    Disasmresult& call = commentresult_;
    Decode(offset, call, DISASMMODE_COMMENTS);
    const Knownregisters& known = emulated_.known;
    const bool tracing = gTraceregisters != 0;
    const bool throughregister = (call.infotype[0] & 0x3F) == OPTYPE_REG32;
    const int reg = static_cast<int>(call.infoaddress[0] & 7);
    const int state = throughregister && tracing ? known.states[reg] : KNOWN_UNKNOWN;
    if (state != KNOWN_UNKNOWN && state <= KNOWN_LOADED) {
      uint32_t value = known.values[reg];
      if (state == KNOWN_LOADED && Readmemory(&value, known.values[reg], 4, kSilentread) != 4) value = 0;
      if (value != 0) replacedpairs_.push_back({value, address, 0});
    }
    char name[TEXTLEN] = "";
    const char* description = nullptr;
    if (call.destination != 0) {
      description = Lookup(call.destination, FINDKNOWN_CODE, name);
    } else if (!throughregister && call.infovalid[0]) {
      description = Lookup(call.infoaddress[0], FINDKNOWN_SLOT, name);
    } else if (state != KNOWN_UNKNOWN && state <= KNOWN_LOADED) {
      description = Lookup(known.values[reg], state == KNOWN_LOADED ? FINDKNOWN_SLOT : FINDKNOWN_CODE, name);
      if (!description) {
        char symbol[TEXTLEN] = "";
        if (Decodeaddress(known.values[reg], t_.module ? t_.module->base : 0,
                          ADDRMODE_NONUMBER | ADDRMODE_INMODULE | ADDRMODE_ALLOCATED, symbol, TEXTLEN, nullptr) > 0)
          Quickinsertname(address, NAMETYPE_ANALYSERCOMMENT, symbol);
      }
    }
    if (description) {
      t_.knowncalls++;
    } else if (gGuessarguments && call.destination != 0) {
      description = Findstdfunction(address, t_.code + offset, t_.map + offset, t_.codesize - offset, name,
                                    call.destination);
      if (description) t_.guessedcalls++;
    }
    if (!description) return;
    const char* arguments = description + 1;
    Setcomment(offset, std::string(*arguments ? "E" : "S") + name);
    if (*arguments) Walkarguments(offset, call.destination, arguments);
  }

  // The argument walk backwards from the call at `calloffset`, with the callee's argument items.
  void Walkarguments(uint32_t calloffset, uint32_t destination, const char* arguments) {
    std::string_view items(arguments);
    Formatreader format;
    bool formatknown = false;
    int used = 0;  // entries of the description taken
    // At a variable list with no format conversion left, the guessed description of the call goes on after the
    // entries used; without a guess the list ends.
    auto resolvevarargs = [&] {
      if (items.substr(0, 3) != "..." || (formatknown && format.pending())) return;
      items = {};
      if (!gGuessarguments || destination == 0) return;
      char guessedname[TEXTLEN];
      const char* guessed = Findstdfunction(t_.codebase + calloffset, t_.code + calloffset, t_.map + calloffset,
                                            t_.codesize - calloffset, guessedname, destination);
      if (!guessed) return;
      std::string_view rest(guessed + 1);
      for (int n = 0; n < used && !rest.empty(); n++) {
        const size_t comma = rest.find(',');
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      if (rest.substr(0, 3) != "...") items = rest;
    };
    resolvevarargs();
    int pendingpops = 0;
    int slot = emulated_.known.stackdepth - 1;
    uint32_t offset = Previous(calloffset);
    while (offset != kNone && Iscommandstart(t_.map[offset])) {
      Disasmresult& command = probe_;
      const uint32_t length = Decode(offset, command, DISASMMODE_TYPES);
      if (length == 0) return;
      const int kind = command.commandtype & CMDCLASS_MASK;
      if (kind == CMDCLASS_JMP || kind == CMDCLASS_RET || kind == CMDCLASS_INTRET) return;
      const std::string* older = Comment(offset);
      if (older && pendingpops == 0) {
        offset = Nest(offset);
        if (offset == kNone) return;
        continue;
      }
      if (kind == CMDCLASS_CALL) return;
      // A float argument: the stack made room for it, then the value stored at [ESP].
      int floatsize = 0;
      uint32_t adjustment = kNone;
      if (Bytesare(offset, {0xDB, 0x14, 0x24}) || Bytesare(offset, {0xDB, 0x1C, 0x24}) ||
          Bytesare(offset, {0xD9, 0x1C, 0x24}) || Bytesare(offset, {0xD9, 0x14, 0x24})) {
        adjustment = Previous(offset);
        if (adjustment != kNone && (Bytesare(adjustment, {0x83, 0xC4, 0xFC}) || Bytesare(adjustment, {0x83, 0xEC, 0x04})))
          floatsize = 4;
      } else if (Bytesare(offset, {0xDD, 0x1C, 0x24}) || Bytesare(offset, {0xDF, 0x3C, 0x24})) {
        adjustment = Previous(offset);
        if (adjustment != kNone && (Bytesare(adjustment, {0x83, 0xC4, 0xF8}) || Bytesare(adjustment, {0x83, 0xEC, 0x08})))
          floatsize = 8;
      }
      if (floatsize == 0 && Changesstack(offset)) return;
      std::string text = "I";
      bool last = false;
      bool ends = false;
      if (kind == CMDCLASS_POP) {
        pendingpops++;
      } else if (kind == CMDCLASS_PUSH && pendingpops > 0) {
        pendingpops--;
      } else if (kind == CMDCLASS_PUSH || floatsize != 0) {
        std::string item;
        bool star = false;
        if (!items.empty() && items.substr(0, 3) != "...") {
          const size_t comma = items.find(',');
          item = std::string(items.substr(0, comma));
          items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
          used++;
          if (item.rfind("M=", 0) == 0 || item.rfind("O=", 0) == 0)
            formatknown = Readformat(offset, slot, item[0] == 'O', format);
        } else if (formatknown && format.pending()) {
          item = format.item(star);
          if (item.empty()) ends = true;
        } else {
          ends = true;
        }
        if (!ends) {
          text += item;
          if (floatsize == 8) text += " (8-byte)";
          Addvalue(text, offset, slot);
          slot -= floatsize == 8 ? 2 : 1;
          resolvevarargs();
          last = !star && items.empty() && !(formatknown && format.pending());
          if (last) text[0] = 'B';
        }
      }
      if (ends) return;
      Setcomment(offset, text);
      if (floatsize != 0) offset = adjustment;
      if (last || Isdestination(t_.map[offset])) return;
      offset = Previous(offset);
    }
  }

  // INC or DEC ESP, ADD or SUB ESP, ENTER or LEAVE.
  bool Changesstack(uint32_t offset) const {
    return Bytesare(offset, {0x44}) || Bytesare(offset, {0x4C}) || Bytesare(offset, {0x83, 0xC4}) ||
           Bytesare(offset, {0x83, 0xEC}) || Bytesare(offset, {0x81, 0xC4}) || Bytesare(offset, {0x81, 0xEC}) ||
           Bytesare(offset, {0xC8}) || Bytesare(offset, {0xC9});
  }

  // The value of the push at the offset, when it is known: a PUSH imm32, or with tracing a constant in its slot.
  bool Pushedvalue(uint32_t offset, int slot, uint32_t& value) const {
    if (Bytesare(offset, {0x68}) && offset + 5 <= t_.codesize) {
      std::memcpy(&value, t_.code + offset + 1, 4);
      return true;
    }
    if (!gTraceregisters || slot < 0 || slot >= KNOWN_STACKSLOTS) return false;
    if (!Isnumber(emulated_.known.pushedstates[slot])) return false;
    value = emulated_.known.pushedvalues[slot];
    return true;
  }

  bool Readformat(uint32_t offset, int slot, bool unicode, Formatreader& format) const {
    uint32_t address = 0;
    if (!t_.module || !Pushedvalue(offset, slot, address) || address - t_.module->base >= t_.module->size) return false;
    std::string text;
    if (unicode) {
      uint16_t wide[256];
      if (Readmemory(wide, address, sizeof wide, kSilentread) != sizeof wide) return false;
      for (uint16_t c : wide) {
        if (c == 0) break;
        text += static_cast<char>(c < 0x100 ? c : '?');
      }
    } else {
      char narrow[256];
      if (Readmemory(narrow, address, sizeof narrow, kSilentread) != sizeof narrow) return false;
      text.assign(narrow, strnlen(narrow, sizeof narrow));
    }
    format.start(std::move(text), unicode);
    return true;
  }

  // The register value that a push of a register gave its argument, as "{...}".
  void Addvalue(std::string& text, uint32_t offset, int slot) const {
    if (!gTraceregisters || slot < 0 || slot >= KNOWN_STACKSLOTS) return;
    if (!(t_.code[offset] >= 0x50 && t_.code[offset] <= 0x57)) return;
    const uint32_t value = emulated_.known.pushedvalues[slot];
    const uint32_t base = t_.module ? t_.module->base : 0;
    char buffer[32] = "";
    switch (emulated_.known.pushedstates[slot]) {
      case KNOWN_CONSTANT: std::snprintf(buffer, sizeof buffer, "{%X}", value); break;
      case KNOWN_FIXUP: std::snprintf(buffer, sizeof buffer, "{+%X}", value - base); break;
      case KNOWN_LOADED: std::snprintf(buffer, sizeof buffer, "{[+%X]}", value - base); break;
      default: return;
    }
    if (text.size() < kValueroom) text += buffer;
  }

  // The nesting pass from an older call sequence's last line at `offset`: each of its lines gains one more level.
  // Returns where the argument walk resumes, kNone when the call's processing ends.
  uint32_t Nest(uint32_t offset) {
    while (offset != kNone) {
      auto found = comments_.find(t_.codebase + offset);
      if (found == comments_.end() || found->second.empty()) return kNone;
      std::string& text = found->second;
      char code = text[0];
      switch (code) {
        case 'E': code = '\\'; break;
        case 'I': code = '|'; break;
        case 'B': code = '/'; break;
        case 'S': code = '['; break;
        default: return kNone;
      }
      text[0] = code;
      text.insert(0, 1, 'I');
      if (text.size() > kCommentlimit) text.resize(kCommentlimit);
      if (Isdestination(t_.map[offset])) return kNone;
      const uint32_t before = Previous(offset);
      if (code == '/' || code == '[') return before;
      offset = before;
    }
    return kNone;
  }

  Calltracing& t_;
  Sorteddata table_{};
  Disasmresult emulated_;
  Disasmresult probe_;
  Disasmresult commentresult_;
  Disasmresult walk_;
  std::unordered_multimap<uint32_t, uint32_t> switchjumps_;
  std::vector<Callpair> replacedpairs_;
  struct Knowncallee {
    const char* description = nullptr;
    std::string name;
  };
  std::unordered_map<uint64_t, Knowncallee> lookups_;
  std::map<uint32_t, std::string> comments_;
};

}  // namespace

int Mergeregisterstate(uint32_t offset, Sorteddata* table, const Disasmresult* result) {
  if (!table) return -1;
  auto* item = static_cast<Registerstateitem*>(Findsorteddata(table, offset));
  if (item && item->header.start == offset) {
    bool changed = false;
    for (int reg = 0; reg < 8; reg++) {
      if (item->states[reg] == KNOWN_UNKNOWN) continue;
      const bool same = result && result->known.states[reg] == item->states[reg] &&
                        result->known.values[reg] == item->values[reg];
      if (!same) {
        item->states[reg] = KNOWN_UNKNOWN;
        changed = true;
      }
    }
    return changed ? 1 : 0;
  }
  Registerstateitem added{};
  added.header.start = offset;
  added.header.size = 1;
  if (result) {
    std::memcpy(added.values, result->known.values, sizeof added.values);
    std::memcpy(added.states, result->known.states, sizeof added.states);
  }
  Addsorteddata(table, &added);
  return 1;
}

bool Tracecalls(Calltracing& tracing) {
  if (!tracing.code || !tracing.map || tracing.codesize == 0) return true;
  auto phase = std::make_unique<Phase>(tracing);
  return phase->run();
}
