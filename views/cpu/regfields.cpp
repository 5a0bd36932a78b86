#include "views/cpu/regfields.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/float80.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/commands/names.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/table.h"

namespace {

constexpr int16_t kNovalue = -1;
constexpr int kSegmentregisters = 6;
constexpr int kConditions = 16;
constexpr int kEflagsconditions = 13;  // the column where EFL's list of conditions begins
constexpr int kFpuconstantcolumn = 41;
constexpr int kAddressdebugregisters = 4;  // DR0..DR3
constexpr int kDr6line = 5, kDr7line = 6;  // in the debug view
constexpr uint32_t kWordmask = 0xFFFF;

constexpr int16_t Offsetof(size_t offset) { return static_cast<int16_t>(offset); }
constexpr int16_t kGeneral = Offsetof(offsetof(Registers, general));
constexpr int16_t kEip = Offsetof(offsetof(Registers, eip));
constexpr int16_t kEflags = Offsetof(offsetof(Registers, eflags));
constexpr int16_t kSelectors = Offsetof(offsetof(Registers, selectors));
constexpr int16_t kFpustatus = Offsetof(offsetof(Registers, fpustatus));
constexpr int16_t kFpucontrol = Offsetof(offsetof(Registers, fpucontrol));
constexpr int16_t kMxcsr = Offsetof(offsetof(Registers, mxcsr));
constexpr int16_t kLasterror = Offsetof(offsetof(Registers, lasterror));

using Fieldtable = std::array<Registerfield, 108>;

constexpr Fieldtable Buildfields() {
  Fieldtable table{};
  size_t n = 0;
  auto add = [&](int code, int view, int firstcolumn, int endcolumn, int line, int lines, int16_t offset,
                 uint32_t mask, bool lasterror = false) {
    table[n++] = {static_cast<int16_t>(code), static_cast<int16_t>(view), static_cast<uint8_t>(firstcolumn),
                  static_cast<uint8_t>(endcolumn), static_cast<uint8_t>(line), static_cast<uint8_t>(line + lines),
                  offset, mask, lasterror};
  };
  for (int i = 0; i < 8; ++i) add(FIELD_GENERAL + i, FIELDVIEW_ALL, 4, 13, i, 1, kGeneral + 4 * i, 0);
  add(FIELD_EIP, FIELDVIEW_ALL, 4, 13, REGLINE_EIP, 2, kEip, 0);
  constexpr uint32_t kFlagbits[8] = {0x1, 0x4, 0x10, 0x40, 0x80, 0x100, 0x400, 0x800};
  for (int i = 0; i < 8; ++i) add(FIELD_FLAG + i, FIELDVIEW_ALL, 2, 4, REGLINE_FLAGS + i, 1, kEflags, kFlagbits[i]);
  for (int i = 0; i < kSegmentregisters; ++i)
    add(FIELD_SEGMENT + i, FIELDVIEW_ALL, 8, 13, REGLINE_FLAGS + i, 1, kSelectors + 4 * i, 0);
  add(FIELD_LASTERROR, FIELDVIEW_ALL, 13, FIELD_TOEND, REGLINE_LASTERRORLINE, 1, kLasterror, 0, true);
  add(FIELD_EFLAGS, FIELDVIEW_ALL, 4, 13, REGLINE_EFL, 2, kEflags, 0);
  for (int i = 0; i < 8; ++i) add(FIELD_FPUTAG + i, REGVIEW_FPU, 4, 10, REGLINE_VIEW + i, 1, kNovalue, 0);
  for (int i = 0; i < 8; ++i) add(FIELD_FPU + i, REGVIEW_FPU, 10, 40, REGLINE_VIEW + i, 1, kNovalue, 0);
  add(FIELD_FPUSTATUS, REGVIEW_FPU, 4, 9, REGLINE_FPUSTATUS, 1, kFpustatus, 0);
  constexpr uint32_t kCondbits[4] = {0x4000, 0x400, 0x200, 0x100};  // C3 C2 C1 C0
  for (int i = 0; i < 4; ++i)
    add(FIELD_FPUCOND + 3 - i, REGVIEW_FPU, 15 + 2 * i, 17 + 2 * i, REGLINE_FPUSTATUS, 1, kFpustatus, kCondbits[i]);
  for (int i = 0; i < 8; ++i)
    add(FIELD_FPUERROR + 7 - i, REGVIEW_FPU, 28 + 2 * i, 30 + 2 * i, REGLINE_FPUSTATUS, 1, kFpustatus, 0x80u >> i);
  add(FIELD_FPUCONTROL, REGVIEW_FPU, 4, 9, REGLINE_FPUCONTROL, 1, kFpucontrol, 0);
  add(FIELD_FPUROUND, REGVIEW_FPU, 15, 23, REGLINE_FPUCONTROL, 1, kFpucontrol, 0xF00);
  for (int i = 0; i < 6; ++i)
    add(FIELD_FPUMASK + 5 - i, REGVIEW_FPU, 32 + 2 * i, 34 + 2 * i, REGLINE_FPUCONTROL, 1, kFpucontrol, 0x20u >> i);
  for (int i = 0; i < 8; ++i) add(FIELD_MMX + i, REGVIEW_MMX, 4, 24, REGLINE_VIEW + i, 1, kNovalue, 0);
  for (int i = 0; i < 8; ++i) add(FIELD_3DNOW + i, REGVIEW_3DNOW, 4, 33, REGLINE_VIEW + i, 1, kNovalue, 0);
  for (int i = 0; i < 4; ++i) add(FIELD_DEBUG + i, REGVIEW_DEBUG, 4, 24, REGLINE_VIEW + i, 1, kNovalue, 0);
  add(FIELD_DEBUG + 6, REGVIEW_DEBUG, 4, 24, REGLINE_VIEW + kDr6line, 1, kNovalue, 0);
  add(FIELD_DEBUG + 7, REGVIEW_DEBUG, 4, 24, REGLINE_VIEW + kDr7line, 1, kNovalue, 0);
  for (int i = 0; i < 8; ++i) add(FIELD_SSE + i, FIELDVIEW_ALL, 5, 64, REGLINE_SSE + i, 1, kNovalue, 0);
  add(FIELD_MXCSR, FIELDVIEW_ALL, 6, 11, REGLINE_MXCSR, 1, kMxcsr, 0);
  add(FIELD_MXCSRBIT + 0xF, FIELDVIEW_ALL, 12, 14, REGLINE_MXCSR, 1, kMxcsr, 0x8000);
  add(FIELD_MXCSRROUND, FIELDVIEW_ALL, 14, 19, REGLINE_MXCSR, 1, kMxcsr, 0x6000);
  for (int i = 0; i < 6; ++i)
    add(FIELD_MXCSRBIT + 0xC - i, FIELDVIEW_ALL, 19 + 2 * i, 21 + 2 * i, REGLINE_MXCSR, 1, kMxcsr, 0x1000u >> i);
  add(FIELD_MXCSRBIT + 6, FIELDVIEW_ALL, 31, 33, REGLINE_MXCSR, 1, kMxcsr, 0x40);
  for (int i = 0; i < 6; ++i)
    add(FIELD_MXCSRBIT + 5 - i, FIELDVIEW_ALL, 33 + 2 * i, 35 + 2 * i, REGLINE_MXCSR, 1, kMxcsr, 0x20u >> i);
  return n == table.size() ? table : Fieldtable{};
}

constexpr Fieldtable kFields = Buildfields();
static_assert(kFields.back().code == FIELD_MXCSRBIT, "the field table lost rows");

// The fields by the line they begin on, so that drawing a line visits only its own fields.
struct Lineindex {
  std::array<uint8_t, REGLINE_LAST + 2> first{};  // index of the first field on each line; fields stay in order
  std::array<uint8_t, kFields.size()> order{};
};

constexpr Lineindex Buildlineindex() {
  Lineindex index{};
  size_t n = 0;
  for (int line = 0; line <= REGLINE_LAST; ++line) {
    index.first[line] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (kFields[i].firstline == line) index.order[n++] = static_cast<uint8_t>(i);
    }
  }
  index.first[REGLINE_LAST + 1] = static_cast<uint8_t>(n);
  return index;
}

constexpr Lineindex kLineindex = Buildlineindex();

bool Available(const Registerscene& scene, const Registerfield& field) { return !field.lasterror || scene.lasterror; }
bool Inview(const Registerscene& scene, const Registerfield& field) {
  return field.view == FIELDVIEW_ALL || field.view == scene.view;
}
// While the SSE lines are hidden, searches stop at the first of their rows.
bool Pastvisible(const Registerscene& scene, const Registerfield& field, int lastline) {
  return !scene.Sseshown() && field.firstline >= lastline;
}

uint32_t Readu32(const Registers& registers, int offset) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&registers) + offset, sizeof value);
  return value;
}

// ---- Line text ----------------------------------------------------------------------------------------------------

// A line being built: text, per-character attributes and the cell's flags.
class Linewriter {
 public:
  Linewriter(char* text, char* mask) : text_(text), mask_(mask) {}
  void Add(const char* format, ...) KARVETH_PRINTF(2, 3) {
    va_list arguments;
    va_start(arguments, format);
    char piece[TEXTLEN * 2];
    const int written = std::vsnprintf(piece, sizeof piece, format, arguments);
    va_end(arguments);
    if (written > 0) Append(std::string_view(piece, std::min<size_t>(written, sizeof piece - 1)));
  }
  void Append(std::string_view piece) {
    for (char c : piece) {
      if (length_ >= REGLINE_MAXCHARS) return;
      mask_[length_] = 0;
      text_[length_++] = c;
    }
  }
  void Padto(int column) {
    while (length_ < column && length_ < REGLINE_MAXCHARS) Append(" ");
  }
  int Length() const { return length_; }
  void Replacelast(char c) {
    if (length_ > 0) text_[length_ - 1] = c;
  }
  // Sets attributes over [first, end), clipped to the text.
  void Mark(int first, int end, char attribute) {
    for (int i = std::max(first, 0); i < std::min(end, length_); ++i) mask_[i] = static_cast<char>(mask_[i] | attribute);
  }
  void Hilite(int first, int end) {
    for (int i = std::max(first, 0); i < std::min(end, length_); ++i) {
      mask_[i] = static_cast<char>((mask_[i] & ~CHARATTR_GREY) | CHARATTR_HILITE);
    }
  }
  int Close() {
    text_[length_] = ' ';
    mask_[length_] = length_ > 0 ? mask_[length_ - 1] : 0;
    return length_ + 1;
  }

 private:
  char* text_;
  char* mask_;
  int length_ = 0;
};

constexpr const std::string_view (&kGeneralnames)[9] = gRegnames[2];  // the 32-bit row
constexpr char kFlagletters[8] = {'C', 'P', 'A', 'Z', 'S', 'T', 'D', 'O'};
constexpr uint32_t kFlagmasks[8] = {0x1, 0x4, 0x10, 0x40, 0x80, 0x100, 0x400, 0x800};
constexpr const char* kTagnames[4] = {"valid ", "zero  ", "bad   ", "empty "};
constexpr const char* kTagtexts[4] = {"valid", "zero", "bad", "empty"};

enum : uint32_t {
  ADDRMODE_REGISTERCOMMENT = 0x1CC,  // Decodeaddress mode of a register's value
  ADDRMODE_EIPCOMMENT = 0x4C,
  FPU_COMPAREMASK = 0x4500,
};

void Addvaluecomment(Linewriter& line, uint32_t value, int mode) {
  char symbol[TEXTLEN] = {};
  char comment[TEXTLEN] = {};
  const int length = Decodeaddress(value, 0, mode, symbol, TEXTLEN, comment);
  if (comment[0] != '\0') {
    line.Add("  %.*s", static_cast<int>(TEXTLEN - 1), comment);
  } else if (length > 0) {
    line.Add("  %.*s", length, symbol);
  }
}

void Addmmx(Linewriter& line, const Float80& value) {
  for (int byte = 7; byte >= 0; --byte) {
    line.Add("%02X", value.bytes[byte]);
    if (byte % 2 == 0 && byte > 0) line.Append(" ");
  }
}

void Add3dnow(Linewriter& line, const Float80& value) {
  float low, high;
  std::memcpy(&low, value.bytes, 4);
  std::memcpy(&high, value.bytes + 4, 4);
  char hightext[TEXTLEN], lowtext[TEXTLEN];
  Printfloat4(hightext, high);
  Printfloat4(lowtext, low);
  line.Add("%13s, %13s", hightext, lowtext);
}

void Addsse(Linewriter& line, const Registers& registers, int index) {
  if (!registers.ssevalid) {
    line.Append("???          , ???          , ???          , ???          ");
    return;
  }
  for (int element = 3; element >= 0; --element) {
    float value;
    std::memcpy(&value, registers.xmm[index] + 4 * element, 4);
    char text[TEXTLEN];
    Printfloat4(text, value);
    line.Add(element > 0 ? "%13s, " : "%13s", text);
  }
}

void Addlasterror(Linewriter& line, const Registerscene& scene, uint32_t lasterror) {
  if (lasterror == 0xFFFFFFFF) {
    line.Append("  LastErr Unknown");
  } else if (scene.threadexists) {
    const char* name = Findcodename(CODESLOT_ERRORS, lasterror);
    if (name) line.Add("  LastErr %s (%08X)", name, lasterror);
    else line.Add("  LastErr %08X", lasterror);
  }
}

int Bit(uint32_t value, int bit) { return (value >> bit) & 1; }

// EAX..EDI, each with the comment on its value.
void Writegeneral(const Registers& r, int index, Linewriter& out) {
  out.Add("%.3s %08X", kGeneralnames[index].data(), r.general[index]);
  Addvaluecomment(out, r.general[index], ADDRMODE_REGISTERCOMMENT);
}

// A flag, and beside the first six flags a segment register with its kind, base and limit.
void Writeflagline(const Registerscene& scene, int index, Linewriter& out, int* flags) {
  const Registers& r = *scene.shown;
  const char flag = (r.eflags & kFlagmasks[index]) ? '1' : '0';
  if (index >= kSegmentregisters) {
    out.Add("%.1s %c", &kFlagletters[index], flag);
    if (REGLINE_FLAGS + index == REGLINE_LASTERRORLINE && scene.lasterror) Addlasterror(out, scene, r.lasterror);
    return;
  }
  out.Add("%.1s %c  %.2s %04X ", &kFlagletters[index], flag, gSegnames[index].data(),
          r.selectors[index] & SELECTOR_MASK);
  if ((r.selectors[index] & SELECTOR_INDEX) != 0) {
    out.Add("%s %X(%X)", r.segment32[index] ? "32bit" : "16bit", r.segmentbases[index], r.segmentlimits[index]);
  } else {
    out.Append("NULL ");
  }
  *flags |= DRAWFLAG_EXTEND;
}

// EFL with the conditions that hold, drawn over two lines.
void Writeeflags(const Registers& r, int line, Linewriter& out, int* flags) {
  out.Add("EFL %08X (", r.eflags);
  for (int code = 0; code < kConditions; ++code) {
    if (!Checkcondition(code, r.eflags)) continue;
    out.Append(gCondnames[code]);
    out.Append(",");
  }
  out.Replacelast(')');  // the last comma closes the list
  out.Mark(kEflagsconditions, out.Length(), CHARATTR_GREY);
  *flags |= line == REGLINE_EFL ? DRAWFLAG_HALFDOWN : DRAWFLAG_HALFUP;
}

// ST0..ST7 with their tags and, for a valid value that is a known constant, its name.
void Writefpuregister(const Registers& r, int index, Linewriter& out) {
  const int physical = Physicalfpu(r, index);
  const long double value = Fromfloat80(r.fpu[physical]);
  char text[TEXTLEN];
  Printfloat10(text, value);
  out.Add("ST%i %s%s", index, kTagnames[r.fputags[physical] & FPUTAG_MASK], text);
  out.Padto(kFpuconstantcolumn);
  if (r.fputags[physical] != FPUTAG_VALID) return;
  char constant[TEXTLEN];
  if (Decodefloatconstant(constant, value) > 0) {
    const int start = out.Length();
    out.Append(constant);
    out.Mark(start, out.Length(), CHARATTR_GREY);
  }
}

// A line of the registers that the view chooses: FPU, MMX, 3DNow! or debug registers.
void Writeviewline(const Registerscene& scene, int index, Linewriter& out) {
  const Registers& r = *scene.shown;
  if (scene.view == REGVIEW_FPU) {
    Writefpuregister(r, index, out);
  } else if (scene.view == REGVIEW_MMX) {
    out.Add("MM%i ", index);
    Addmmx(out, r.fpu[index]);
  } else if (scene.view == REGVIEW_3DNOW) {
    out.Add("MM%i ", index);
    Add3dnow(out, r.fpu[index]);
  } else if (!scene.backstep) {
    if (index < kAddressdebugregisters)
      out.Add("DR%i %08X", index, r.dr[index]);
    else if (index == kDr6line)
      out.Add("DR6 %08X", r.dr6);
    else if (index == kDr7line)
      out.Add("DR7 %08X", r.dr7);
  }
}

// The FPU status word with its condition and error bits, and the comparison they record.
void Writefpustatus(uint32_t s, Linewriter& out) {
  out.Add("FST %04X  Cond %i %i %i %i  Err %i %i %i %i %i %i %i %i", s & kWordmask, Bit(s, 14), Bit(s, 10), Bit(s, 9),
          Bit(s, 8), Bit(s, 7), Bit(s, 6), Bit(s, 5), Bit(s, 4), Bit(s, 3), Bit(s, 2), Bit(s, 1), Bit(s, 0));
  const char* comparison = nullptr;
  switch (s & FPU_COMPAREMASK) {
    case 0: comparison = "  (GT)"; break;
    case 0x100: comparison = "  (LT)"; break;
    case 0x4000: comparison = "  (EQ)"; break;
    case 0x4500: comparison = "  (Unordered)"; break;
    default: break;
  }
  if (comparison) {
    const int start = out.Length();
    out.Append(comparison);
    out.Mark(start, out.Length(), CHARATTR_GREY);
  }
}

// The bit names over the FPU words, the status word, and the control word with its precision and masks.
void Writefpuwords(const Registers& r, int line, Linewriter& out) {
  if (line == REGLINE_FPUBITNAMES) {
    out.Append("               3 2 1 0      E S P U O Z D I");
    out.Mark(0, out.Length(), CHARATTR_GREY);
  } else if (line == REGLINE_FPUSTATUS) {
    Writefpustatus(r.fpustatus, out);
  } else {
    const uint32_t c = r.fpucontrol;
    out.Add("FCW %04X  Prec %4.4s,%2.2s  Mask    %i %i %i %i %i %i", c & kWordmask, Fpurounding(c), Fpuprecision(c),
            Bit(c, 5), Bit(c, 4), Bit(c, 3), Bit(c, 2), Bit(c, 1), Bit(c, 0));
  }
}

// XMM0..XMM7, the bit names over MXCSR, and MXCSR.
void Writesseline(const Registers& r, int line, Linewriter& out) {
  if (line < REGLINE_MXCSRBITNAMES) {
    out.Add("XMM%i ", line - REGLINE_SSE);
    Addsse(out, r, line - REGLINE_SSE);
  } else if (line < REGLINE_MXCSR) {
    out.Append(line == REGLINE_MXCSRBITNAMES ? "            F R    P U O Z D I D P U O Z D I"
                                             : "            Z C    M M M M M M Z E E E E E E");
    out.Mark(0, out.Length(), CHARATTR_GREY);
  } else if (r.ssevalid) {
    const uint32_t m = r.mxcsr;
    out.Add("MXCSR %04X  %i %4.4s %i %i %i %i %i %i %i %i %i %i %i %i %i", m & kWordmask, Bit(m, 15), Sserounding(m),
            Bit(m, 12), Bit(m, 11), Bit(m, 10), Bit(m, 9), Bit(m, 8), Bit(m, 7), Bit(m, 6), Bit(m, 5), Bit(m, 4),
            Bit(m, 3), Bit(m, 2), Bit(m, 1), Bit(m, 0));
  } else {
    out.Append("MXCSR ????  ? ???  ? ? ? ? ? ? ? ? ? ? ? ? ?");
  }
}

// The text of a line and its own grey parts; the change and selection attributes come after.
void Writeline(const Registerscene& scene, int line, Linewriter& out, int* flags) {
  const Registers& r = *scene.shown;
  if (line < REGLINE_EIP) {
    Writegeneral(r, line - REGLINE_GENERAL, out);
  } else if (line < REGLINE_FLAGS) {
    out.Add("EIP %08X", r.eip);
    Addvaluecomment(out, r.eip, ADDRMODE_EIPCOMMENT);
    *flags |= line == REGLINE_EIP ? DRAWFLAG_HALFDOWN : DRAWFLAG_HALFUP;
  } else if (line < REGLINE_EFL) {
    Writeflagline(scene, line - REGLINE_FLAGS, out, flags);
  } else if (line < REGLINE_VIEW) {
    Writeeflags(r, line, out, flags);
  } else if (line < REGLINE_FPUBITNAMES) {
    Writeviewline(scene, line - REGLINE_VIEW, out);
  } else if (line < REGLINE_SSEFIRST) {
    if (scene.view == REGVIEW_FPU) Writefpuwords(r, line, out);
  } else if (line >= REGLINE_SSE && line <= REGLINE_LAST && scene.Sseshown()) {
    Writesseline(r, line, out);
  }
}

bool Differs(const void* left, const void* right, size_t size) { return std::memcmp(left, right, size) != 0; }

// Highlights the values that changed since the previous registers, by register rather than by field.
void Markchangedregisters(const Registerscene& scene, int line, Linewriter& out) {
  const Registers& r = *scene.shown;
  const Registers& p = *scene.previous;
  if (line >= REGLINE_VIEW && line < REGLINE_FPUBITNAMES) {
    const int i = line - REGLINE_VIEW;
    if (scene.view == REGVIEW_FPU) {
      const int physical = Physicalfpu(r, i);
      const int previousphysical = Physicalfpu(p, i);
      if (r.fputags[physical] != p.fputags[previousphysical]) out.Hilite(4, 10);
      if (Differs(&r.fpu[physical], &p.fpu[previousphysical], sizeof(Float80))) out.Hilite(10, 41);
    } else if (scene.view == REGVIEW_MMX || scene.view == REGVIEW_3DNOW) {
      if (Differs(&r.fpu[i], &p.fpu[i], sizeof(Float80))) out.Hilite(4, out.Length());
    } else {
      const bool changed = i < kAddressdebugregisters ? r.dr[i] != p.dr[i]
                           : i == kDr6line            ? r.dr6 != p.dr6
                                                      : i == kDr7line && r.dr7 != p.dr7;
      if (changed) out.Hilite(4, out.Length());
    }
  } else if (line >= REGLINE_SSE && line < REGLINE_MXCSRBITNAMES) {
    const int i = line - REGLINE_SSE;
    if (Differs(r.xmm[i], p.xmm[i], sizeof r.xmm[i])) out.Hilite(5, out.Length());
  }
}

int Fieldend(const Registerfield& field, int length) {
  return field.endcolumn == FIELD_TOEND ? length : field.endcolumn;
}

}  // namespace

const Registerfield* Findregisterfield(const Registerscene& scene, int code) {
  if (code == 0) return nullptr;
  for (const Registerfield& field : kFields) {
    if (field.code == code && Available(scene, field)) return &field;
  }
  return nullptr;
}

const Registerfield* Registerfieldat(const Registerscene& scene, int column, int line) {
  for (const Registerfield& field : kFields) {
    if (Pastvisible(scene, field, REGLINE_SSEFIRST)) return nullptr;
    if (!Available(scene, field) || !Inview(scene, field)) continue;
    if (column >= field.firstcolumn && column < field.endcolumn && line >= field.firstline && line < field.endline) {
      return &field;
    }
  }
  return nullptr;
}

const Registerfield* Moveregisterfield(const Registerscene& scene, Fieldmove move) {
  const Registerfield* selected = Findregisterfield(scene, scene.selected);
  const int line = selected ? selected->firstline : 0;
  const int column = selected ? selected->firstcolumn : 0;
  const Registerfield* best = nullptr;
  auto distance = [&](const Registerfield& field) { return std::abs(field.firstcolumn - column); };
  for (const Registerfield& field : kFields) {
    if (Pastvisible(scene, field, REGLINE_SSEFIRST)) break;
    if (&field == selected || !Available(scene, field) || !Inview(scene, field)) continue;
    switch (move) {
      case FIELDMOVE_LEFT:
        if (field.firstline == line && field.firstcolumn < column &&
            (!best || field.firstcolumn > best->firstcolumn)) {
          best = &field;
        }
        break;
      case FIELDMOVE_RIGHT:
        if (field.firstline == line && field.firstcolumn > column &&
            (!best || field.firstcolumn < best->firstcolumn)) {
          best = &field;
        }
        break;
      case FIELDMOVE_UP:
        if (field.firstline < line &&
            (!best || field.firstline > best->firstline ||
             (field.firstline == best->firstline && distance(field) < distance(*best)))) {
          best = &field;
        }
        break;
      case FIELDMOVE_DOWN:
        if (field.firstline > line &&
            (!best || field.firstline < best->firstline ||
             (field.firstline == best->firstline && distance(field) < distance(*best)))) {
          best = &field;
        }
        break;
    }
  }
  return best;
}

bool Registerfieldvalue(const Registerfield& field, const Registers& registers, uint32_t* value) {
  if (field.offset < 0) return false;
  const uint32_t whole = Readu32(registers, field.offset);
  *value = field.mask ? whole & field.mask : whole;
  return true;
}

void Setregisterfieldvalue(const Registerfield& field, Registers& registers, uint32_t value) {
  if (field.offset < 0) return;
  char* place = reinterpret_cast<char*>(&registers) + field.offset;
  uint32_t whole = Readu32(registers, field.offset);
  whole = field.mask ? (whole & ~field.mask) | (value & field.mask) : value;
  std::memcpy(place, &whole, sizeof whole);
}

int Formatregisterline(const Registerscene& scene, int line, char* text, char* mask, int* flags) {
  if (!scene.shown || line < 0 || line > REGLINE_LAST) return 0;
  if (line >= REGLINE_SSEFIRST + 1 && !scene.Sseshown()) return 0;
  Linewriter out(text, mask);
  Writeline(scene, line, out, flags);
  if (out.Length() == 0) return 0;
  if (!scene.focused && !scene.backstep) out.Mark(0, out.Length(), CHARATTR_GREY);
  if (scene.previous) Markchangedregisters(scene, line, out);
  for (int i = kLineindex.first[line]; i < kLineindex.first[line + 1]; ++i) {
    const Registerfield& field = kFields[kLineindex.order[i]];
    if (!Available(scene, field) || !Inview(scene, field)) continue;
    uint32_t value, previous;
    if (scene.previous && Registerfieldvalue(field, *scene.shown, &value) &&
        Registerfieldvalue(field, *scene.previous, &previous) && value != previous) {
      out.Hilite(field.firstcolumn, Fieldend(field, out.Length()));
    }
    if (field.code == scene.selected) out.Mark(field.firstcolumn, Fieldend(field, out.Length()), CHARATTR_SELECTED);
  }
  // EIP and EFL take two lines; their fields begin on the upper one.
  if (line == REGLINE_EIP + 1 || line == REGLINE_EFL + 1) {
    const int code = line == REGLINE_EIP + 1 ? FIELD_EIP : FIELD_EFLAGS;
    const Registerfield* field = Findregisterfield(scene, code);
    uint32_t value, previous;
    if (scene.previous && Registerfieldvalue(*field, *scene.shown, &value) &&
        Registerfieldvalue(*field, *scene.previous, &previous) && value != previous) {
      out.Hilite(field->firstcolumn, field->endcolumn);
    }
    if (scene.selected == code) out.Mark(field->firstcolumn, field->endcolumn, CHARATTR_SELECTED);
  }
  *flags |= DRAWFLAG_MASK;
  if (scene.backstep) *flags |= DRAWFLAG_SELECTED;
  return out.Close();
}

void Keepfputop(Registers& edited, const Registers& before) {
  constexpr uint32_t kTopshift = 11;
  constexpr uint32_t kTopmask = 0x3800;
  const uint32_t statustop = (edited.fpustatus & kTopmask) >> kTopshift;
  if (edited.fputop != before.fputop) {
    edited.fputop &= 7;
    edited.fpustatus = (edited.fpustatus & ~kTopmask) | (static_cast<uint32_t>(edited.fputop) << kTopshift);
  } else if (statustop != static_cast<uint32_t>(before.fputop)) {
    edited.fputop = static_cast<int32_t>(statustop);
  }
}

int Lastregistertopline(const Registerscene& scene) {
  if (scene.Sseshown()) return REGLINE_LAST;
  return scene.view == REGVIEW_FPU ? 30 : 27;
}

std::string Registerlines(const Registerscene& scene) {
  enum { COPY_LIMIT = 7680 };
  std::string text;
  char line[TABLE_TEXTSIZE];
  char mask[TABLE_MAXCHARS];
  for (int number = 0; number <= REGLINE_LAST && text.size() < COPY_LIMIT; ++number) {
    if (number == 9 || number == 19) continue;
    int flags = 0;
    const int length = Formatregisterline(scene, number, line, mask, &flags);
    const std::string_view kept = Trimright(std::string_view(line, std::max(length, 0)));
    if (kept.empty()) continue;
    text.append(kept);
    text.append("\r\n");
  }
  return text;
}

const char* Fpurounding(uint32_t control) {
  constexpr const char* kNames[4] = {"NEAR", "DOWN", "UP", "ZERO"};
  return kNames[(control >> 10) & 3];
}

const char* Fpuprecision(uint32_t control) {
  constexpr const char* kNames[4] = {"24", "??", "53", "64"};
  return kNames[(control >> 8) & 3];
}

const char* Sserounding(uint32_t mxcsr) {
  constexpr const char* kNames[4] = {"NEAR", "DOWN", "UP", "ZERO"};
  return kNames[(mxcsr >> 13) & 3];
}

bool Registerfieldtext(const Registerscene& scene, int code, std::string& text) {
  const Registerfield* field = Findregisterfield(scene, code);
  if (!field || !scene.shown) return false;
  const Registers& r = *scene.shown;
  const int index = code & FIELD_INDEXMASK;
  char buffer[TEXTLEN * 2] = {};
  char line[TABLE_TEXTSIZE];
  char mask[TABLE_MAXCHARS];
  Linewriter out(line, mask);
  uint32_t value = 0;
  const bool hasvalue = Registerfieldvalue(*field, r, &value);
  switch (code & FIELD_CLASSMASK) {
    case FIELD_GENERAL:
    case FIELD_EIP:
    case FIELD_EFLAGS: std::snprintf(buffer, sizeof buffer, "%08X", value); break;
    case FIELD_SEGMENT:
    case FIELD_FPUSTATUS:
    case FIELD_FPUCONTROL:
    case FIELD_MXCSR: std::snprintf(buffer, sizeof buffer, "%04X", value & kWordmask); break;
    case FIELD_FPUTAG:
      std::snprintf(buffer, sizeof buffer, "%s", kTagtexts[r.fputags[Physicalfpu(r, index)] & FPUTAG_MASK]);
      break;
    case FIELD_FPU: Printfloat10(buffer, Fromfloat80(r.fpu[Physicalfpu(r, index)])); break;
    case FIELD_FPUROUND:
      std::snprintf(buffer, sizeof buffer, "%s,%s", Fpurounding(r.fpucontrol), Fpuprecision(r.fpucontrol));
      break;
    case FIELD_MMX: Addmmx(out, r.fpu[index]); break;
    case FIELD_3DNOW: Add3dnow(out, r.fpu[index]); break;
    case FIELD_SSE:
      if (r.ssevalid) Addsse(out, r, index);
      else out.Append("???");
      break;
    case FIELD_MXCSRROUND: std::snprintf(buffer, sizeof buffer, "%s", r.ssevalid ? Sserounding(r.mxcsr) : "???"); break;
    case FIELD_LASTERROR:
      if (r.lasterror == 0xFFFFFFFF) {
        std::snprintf(buffer, sizeof buffer, "Unknown");
      } else if (const char* name = Findcodename(CODESLOT_ERRORS, r.lasterror)) {
        std::snprintf(buffer, sizeof buffer, "%s (%08X)", name, r.lasterror);
      } else {
        std::snprintf(buffer, sizeof buffer, "%08X", r.lasterror);
      }
      break;
    case FIELD_DEBUG:
      if (index < 4) std::snprintf(buffer, sizeof buffer, "%08X", r.dr[index]);
      else if (index == 6) std::snprintf(buffer, sizeof buffer, "%08X", r.dr6);
      else if (index == 7) std::snprintf(buffer, sizeof buffer, "%08X", r.dr7);
      break;
    case FIELD_MXCSRBIT:
      if (!r.ssevalid) {
        std::snprintf(buffer, sizeof buffer, "?");
        break;
      }
      [[fallthrough]];
    default:
      if (!hasvalue || field->mask == 0) return false;
      std::snprintf(buffer, sizeof buffer, "%c", value ? '1' : '0');
      break;
  }
  text = out.Length() > 0 ? std::string(line, out.Length()) : std::string(buffer);
  return true;
}
