#include "views/dump/copytext.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text.h"
#include "karveth/table.h"
#include "views/dump/dumptype.h"
#include "views/dump/lineformat.h"

namespace {

constexpr int kNarrowcolumn = 4;           // pixels below which a column is left out
constexpr int kCommentestimate = 16;       // characters a comment column is expected to fill
constexpr int kWalkedlineextra = 2;        // the "; " before a disassembly comment
constexpr uint32_t kWalkedestimatediv = 3; // a command covers about three bytes
constexpr uint32_t kHugeestimate = 0x80000000;
constexpr int kCommentcolumn = 3;

struct Glyphrow {
  const char* codes;
  char ascii;
  unsigned char dos;
};
constexpr Glyphrow kGlyphs[] = {
    {"<", '-', 0x1B},      {"Bders", '/', 0xDA}, {"Efguv", '\\', 0xC0}, {"Iij", '|', 0xB3},
    {"S", '[', '['},       {"T", ']', 0xC6},     {"U", '^', 0x18},      {"D", ' ', 0x19},
};

bool Plainattribute(char mask) { return (static_cast<uint8_t>(mask) & CHARATTR_COLOUR) == 0; }
bool Hasattribute(char mask, uint8_t attribute) {
  return Plainattribute(mask) && (static_cast<uint8_t>(mask) & attribute) != 0;
}

template <typename Char>
std::basic_string<Char> Celltext(const char* text, int length, int flags, const Copystyle& style);

template <>
std::u16string Celltext<char16_t>(const char* text, int length, int flags, const Copystyle& style) {
  char16_t wide[TABLE_MAXCHARS];
  int count = 0;
  if ((flags & DRAWFLAG_UNICODE) != 0) {
    count = std::clamp(length, 0, int{TABLE_MAXCHARS});
    std::memcpy(wide, text, static_cast<size_t>(count) * sizeof(char16_t));
  } else if (style.widen) {
    count = std::clamp(style.widen(text, std::clamp(length, 0, int{TABLE_MAXCHARS}), wide), 0, int{TABLE_MAXCHARS});
  }
  return std::u16string(wide, static_cast<size_t>(count));
}

template <>
std::string Celltext<char>(const char* text, int length, int flags, const Copystyle& style) {
  if ((flags & DRAWFLAG_UNICODE) == 0) return std::string(text, static_cast<size_t>(std::clamp(length, 0, int{TABLE_MAXCHARS})));
  char narrow[TABLE_TEXTSIZE];
  char16_t wide[TABLE_MAXCHARS];
  const int count = std::clamp(length, 0, int{TABLE_MAXCHARS});
  std::memcpy(wide, text, static_cast<size_t>(count) * sizeof(char16_t));
  const int written = style.narrow ? style.narrow(wide, count, narrow) : 0;
  return std::string(narrow, static_cast<size_t>(std::clamp(written, 0, int{TEXTLEN})));
}

template <typename Char>
void Applymask(std::basic_string<Char>& cell, const char* mask, int flags, int column, const Copystyle& style) {
  if ((flags & DRAWFLAG_MASK) == 0) return;
  const bool cellselected = (flags & DRAWFLAG_SELECTED) != 0;
  const size_t masked = std::min<size_t>(cell.size(), TABLE_MAXCHARS);
  for (size_t i = 0; i < masked; ++i) {
    Char& c = cell[i];
    const char m = mask[i];
    if (column > 0 && !cellselected && !Hasattribute(m, CHARATTR_SELECTED)) {
      c = ' ';
    } else if (style.maskfixups && Hasattribute(m, CHARATTR_UNDERLINE) && c < 0x80 &&
               Hexvalue(static_cast<char>(c)) >= 0) {
      c = '?';
    } else if (Hasattribute(m, CHARATTR_GLYPH) && c < 0x80) {
      c = static_cast<Char>(static_cast<unsigned char>(Glyphcharacter(static_cast<char>(c), style.glyphs)));
    }
  }
}

template <typename Char>
bool Formatlines(const Dumpdescriptor& dump, uint32_t start, uint32_t end, const Copylayout& layout,
                 const Copystyle& style, const std::function<bool(std::basic_string_view<Char>)>& sink,
                 const std::function<void(uint32_t)>& progress) {
  const int columns = std::min<int>(static_cast<int>(layout.characters.size()), dump.table.bar.columns);
  int lastcolumn = -1;
  for (int column = 0; column < columns; ++column)
    if (layout.characters[static_cast<size_t>(column)] > 0) lastcolumn = column;
  if (lastcolumn < 0 || end <= start) return true;

  Dumpdescriptor copy = dump;
  copy.table.rows.items = &copy;
  copy.table.highlighting = 0;
  copy.lastaddr = start;
  copy.selstart = copy.selanchor = start;
  copy.selend = end;
  copy.firstaddr = layout.firstline;
  copy.table.rows.count = static_cast<int32_t>(std::min<uint32_t>(layout.lines, INT32_MAX));
  const uint64_t rowlimit = uint64_t{layout.lines} + 2;  // a decoder that did not advance cannot loop

  char text[TABLE_TEXTSIZE];
  char mask[TABLE_MAXCHARS];
  for (uint64_t row = 0; row < rowlimit; ++row) {
    copy.table.firstrow = static_cast<int32_t>(row);
    std::basic_string<Char> line;
    bool ended = false;
    for (int column = 0; column <= lastcolumn; ++column) {
      const auto count = static_cast<size_t>(layout.characters[static_cast<size_t>(column)]);
      if (count == 0) continue;
      int flags = 0;
      const int length = Drawdumpline(text, mask, &flags, &copy.table, column);
      if (copy.lastaddr >= end) {
        ended = true;
        break;
      }
      std::basic_string<Char> cell = Celltext<Char>(text, length, flags, style);
      Applymask(cell, mask, flags, column, style);
      if (cell.size() >= count) {
        cell.resize(count);
        cell[count - 1] = '>';
      }
      if (layout.walked && column == kCommentcolumn && cell.find_first_not_of(Char(' ')) != cell.npos)
        cell.insert(0, {Char(';'), Char(' ')});
      if (column != lastcolumn && cell.size() < count) cell.append(count - cell.size(), Char(' '));
      line += cell;
    }
    while (!line.empty() && line.back() == Char(' ')) line.pop_back();
    if (!sink(line)) return false;
    if (ended) return true;
    if (progress) progress(copy.lastaddr);
  }
  return sink({});
}

}  // namespace

char Glyphcharacter(char code, Glyphform form) {
  if (form == GLYPHFORM_BLANK) return ' ';
  for (const Glyphrow& row : kGlyphs) {
    if (std::string_view(row.codes).find(code) == std::string_view::npos) continue;
    return form == GLYPHFORM_DOS ? static_cast<char>(row.dos) : row.ascii;
  }
  return ' ';
}

Copylayout Copylayoutof(const Dumpdescriptor& dump, uint32_t start, uint32_t end, int charwidth) {
  Copylayout layout;
  const int w = std::max(charwidth, 1);
  const int columns = std::clamp<int>(dump.table.bar.columns, 0, TABLE_MAXCOLUMNS);
  for (int column = 0; column < columns; ++column) {
    const int width = dump.table.bar.width[column];
    layout.characters.push_back(width < kNarrowcolumn ? 0 : (width + w - 1) / w + 1);
  }
  layout.walked = !Isfixedkind(Dumpkind(dump.dumptype));
  if (end <= start) return layout;
  if (layout.walked) {
    layout.firstline = start;
    layout.lines = end - start;
    return layout;
  }
  const uint32_t step = std::max<uint32_t>(Dumplinestep(dump.dumptype), 1);
  const uint32_t phase = dump.firstaddr % step;
  const auto back = static_cast<uint32_t>((uint64_t{start} + step - phase) % step);
  layout.firstline = std::max(start - back, std::min(dump.base, start));
  const uint64_t firstend = uint64_t{layout.firstline} + step;
  const uint64_t more = end > firstend ? (end - firstend + step - 1) / step : 0;
  layout.lines = static_cast<uint32_t>(std::min<uint64_t>(1 + more, UINT32_MAX));
  return layout;
}

uint32_t Copysizeestimate(const Dumpdescriptor& dump, const Copylayout& layout) {
  uint64_t length = 0;
  int last = -1;
  for (size_t column = 0; column < layout.characters.size(); ++column)
    if (layout.characters[column] > 0) last = static_cast<int>(column);
  for (int column = 0; column <= last; ++column) {
    const int count = layout.characters[static_cast<size_t>(column)];
    if (count == 0) continue;
    const bool comment = column == last && dump.table.bar.defaultwidth[column] == TABLE_TOEND;
    length += comment ? kCommentestimate : static_cast<uint64_t>(count) + 1;
  }
  if (layout.walked) length += kWalkedlineextra;
  if (0x7FFFFFFFu / (2 * length + 4) < layout.lines) return kHugeestimate;
  uint64_t estimate = (length + 2) * layout.lines * 2 + 2;
  if (layout.walked) estimate /= kWalkedestimatediv;
  return static_cast<uint32_t>(std::min<uint64_t>(estimate, kHugeestimate));
}

bool Formatdumprange(const Dumpdescriptor& dump, uint32_t start, uint32_t end, const Copylayout& layout,
                     const Copystyle& style, const std::function<bool(std::u16string_view)>& line,
                     const std::function<void(uint32_t)>& progress) {
  return Formatlines<char16_t>(dump, start, end, layout, style, line, progress);
}

bool Formatdumprange(const Dumpdescriptor& dump, uint32_t start, uint32_t end, const Copylayout& layout,
                     const Copystyle& style, const std::function<bool(std::string_view)>& line,
                     const std::function<void(uint32_t)>& progress) {
  return Formatlines<char>(dump, start, end, layout, style, line, progress);
}
