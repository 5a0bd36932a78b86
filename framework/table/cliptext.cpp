/*
 * Turns the selected cell, the selected row or all rows of a table into UTF-16 text. Buildcliptext
 * checks the table, borrows its row count and first row for the time of the copy, and hands over
 * to one of three builders. The builders fetch each cell through the table's draw callback by way
 * of Cellreader and append it to a Widetext. A failed allocation is remembered in the Widetext and
 * not reported by the builders, so the caller must ask ok() as well as look at the result. For a
 * TABLEMODE_NODATA table the row travels to the callback in firstrow, which is why that field has
 * to be restored afterwards.
 */
#include "framework/table/cliptext.h"

#include <algorithm>
#include <cstring>

#include "base/flags.h"
#include "base/scope.h"
#include "base/text.h"
#include "framework/table/layout.h"

namespace {

constexpr std::string_view kUnnamed = "Unnamed window";
constexpr std::u16string_view kLineend = u"\r\n";

// One cell as the draw callback gives it, in UTF-16.
struct Cell {
  char16_t text[TABLE_MAXCHARS];
  // In UTF-16 characters; the text has no terminator, so it is read through the views.
  int length = 0;

  std::u16string_view view() const { return {text, static_cast<size_t>(length)}; }
  std::u16string_view trimmed() const {
    std::u16string_view cell = view();
    while (!cell.empty() && cell.back() == u' ') cell.remove_suffix(1);
    return cell;
  }
};

// Dragborder stops at TABLE_NARROWCOLUMN, so a column that the user has dragged shut is left out
// of every copy.
bool Copied(const Columnbar& bar, int column) { return bar.width[column] > TABLE_NARROWCOLUMN; }

// Only the part before '$' is used: "Size$bytes" gives "Size". Without a '$' find returns npos and
// substr keeps the whole title.
std::string_view Shorttitle(const Columnbar& bar, int column) {
  const std::string_view title = Textorempty(bar.title[column]);
  return Trimright(title.substr(0, title.find('$')));
}

// Holds one cell that each read overwrites, so a view of it is good only until the next read and
// while the reader lives.
class Cellreader {
 public:
  Cellreader(const Clipsource& source) : source_(source) {}

  // The cell of `column` for an item (for a TABLEMODE_NODATA table, the table with its row in firstrow).
  const Cell& read(void* item, int column) {
    char text[TABLE_TEXTSIZE];
    char mask[TABLE_MAXCHARS];
    int flags = 0;
    // The callback's count is clamped before it is used as a size, so a negative one means an
    // empty cell.
    const int length = std::clamp(source_.table->drawcallback(text, mask, &flags, item, column), 0,
                                  int{TABLE_MAXCHARS});
    // With this flag the count is in UTF-16 characters, not bytes: a count of 5 copies 10 bytes.
    if (Hasflag(static_cast<uint32_t>(flags), DRAWFLAG_UNICODE)) {
      std::memcpy(cell_.text, text, length * sizeof(char16_t));
      cell_.length = length;
    } else {
      uint16_t wide[TABLE_MAXCHARS];
      cell_.length = std::clamp(source_.widen(text, length, wide), 0, int{TABLE_MAXCHARS});
      std::memcpy(cell_.text, wide, cell_.length * sizeof(char16_t));
    }
    return cell_;
  }

 private:
  const Clipsource& source_;
  Cell cell_;
};

// The item of a display row, or NULL. A TABLEMODE_NODATA table stands for its rows itself.
void* Itemof(Tablewindow& table, int row) {
  if (Hasflag(table.mode, TABLEMODE_NODATA)) {
    // The callback gets the table itself as its item and finds the row here. Buildcliptext puts
    // the old value back.
    table.firstrow = row;
    return &table;
  }
  return Getsortedbyselection(&table.rows, row);
}

void Addtitleline(const Clipsource& source, Widetext& text) {
  text.add(source.title.empty() ? kUnnamed : source.title);
}

bool Buildline(const Clipsource& source, int row, Widetext& text) {
  Tablewindow& table = *source.table;
  void* item = Itemof(table, row);
  // Tested before anything is added, so that a false result leaves the text empty.
  if (!item) return false;
  Addtitleline(source, text);
  if (Hasflag(table.mode, TABLEMODE_NODATA)) {
    text.add(", selected line");
  } else {
    text.add(Formatted(", item %i", row).view());
  }
  text.add(kLineend);
  Cellreader reader(source);
  for (int column = 0; column < Columncount(table.bar); ++column) {
    if (!Copied(table.bar, column)) continue;
    const std::u16string_view cell = reader.read(item, column).trimmed();
    // Empty cells get no line. The others come out as a blank, the short title, '=' and the cell,
    // such as " Size=12".
    if (cell.empty()) continue;
    text.add(' ');
    text.add(Shorttitle(table.bar, column));
    text.add('=');
    text.add(cell);
    text.add(kLineend);
  }
  return true;
}

bool Buildcell(const Clipsource& source, int row, int column, Widetext& text) {
  Tablewindow& table = *source.table;
  // Only the upper end is tested here; Buildcliptext has already turned negative columns away.
  if (column >= Columncount(table.bar) || !Copied(table.bar, column)) return false;
  void* item = Itemof(table, row);
  if (!item) return false;
  // The temporary reader lives until the end of this statement, so the view into its cell is still
  // good while it is added.
  text.add(Cellreader(source).read(item, column).trimmed());
  return true;
}

// Rows of a whole-table copy are aligned in fixed columns. Blanks are held back until something follows them, so
// that a wide last column costs nothing and no line ends in blanks.
class Alignedline {
 public:
  explicit Alignedline(Widetext& text) : text_(text) {}
  void add(std::u16string_view part) {
    for (const char16_t c : part) {
      if (c == u' ') {
        ++blanks_;
        continue;
      }
      // Blanks owed are written only now that something follows them. Adding "ab", three blanks
      // and "c" gives "ab   c", while "ab" and three blanks before end() gives just "ab".
      for (; blanks_ > 0; --blanks_) text_.add(u' ');
      text_.add(c);
    }
  }
  void blanks(int count) { blanks_ += count; }
  void end() {
    blanks_ = 0;
    text_.add(kLineend);
  }

 private:
  Widetext& text_;
  int blanks_ = 0;
};

bool Buildtable(const Clipsource& source, Widetext& text) {
  Tablewindow& table = *source.table;
  const int count = table.rows.count;
  if (count <= 0) return false;
  Addtitleline(source, text);
  text.add(kLineend);
  const int charwidth = Charwidth(table);
  int characters[TABLE_MAXCOLUMNS];
  Alignedline line(text);
  for (int column = 0; column < Columncount(table.bar); ++column) {
    // Pixels to characters, rounded up: a width of 50 with 8-pixel characters gives (50 + 7) / 8 =
    // 7. It is set for skipped columns too, though only copied ones are read.
    characters[column] = (std::max(table.bar.width[column], 0) + charwidth - 1) / charwidth;
    if (!Copied(table.bar, column)) continue;
    const std::string_view title =
        Textorempty(table.bar.title[column]).substr(0, std::min(characters[column], int{TABLE_MAXCHARS}));
    uint16_t wide[TABLE_MAXCHARS];
    const int length = std::clamp(source.widen(title.data(), static_cast<int>(title.size()), wide), 0,
                                  int{TABLE_MAXCHARS});
    for (int i = 0; i < length; ++i) {
      // Here the title keeps the part after '$', with a blank in place of the sign.
      const char16_t c = wide[i] == u'$' ? u' ' : wide[i];
      line.add(std::u16string_view(&c, 1));
    }
    // Two blanks more than the column's width keep neighbours apart: a title of 4 in a column of 7
    // is followed by 5.
    line.blanks(characters[column] - length + 2);
  }
  line.end();
  Cellreader reader(source);
  const bool reverse = Hasflag(table.mode, TABLEMODE_REVERSE);
  // Stops at the first failed allocation, since further rows would be drawn for nothing.
  for (int i = 0; i < count && text.ok(); ++i) {
    void* item = Itemof(table, reverse ? count - 1 - i : i);
    if (!item) continue;
    for (int column = 0; column < Columncount(table.bar); ++column) {
      if (!Copied(table.bar, column)) continue;
      // Cut to the column's width so that a long cell cannot push later columns out of line. Its
      // own blanks stay, because they count towards the alignment.
      const std::u16string_view cell = reader.read(item, column).view().substr(0, characters[column]);
      line.add(cell);
      line.blanks(characters[column] - static_cast<int>(cell.size()) + 2);
    }
    line.end();
  }
  return true;
}

}  // namespace

bool Widetext::reserve(size_t length) {
  // A failure is final: later adds do nothing, so the text never has a gap in the middle.
  if (failed_) return false;
  if (length <= text_.size()) return true;
  // At least doubles, starting from 4096 characters. With 4096 in hand and 5000 needed it grows to
  // 8192.
  const uint64_t grown = std::max<uint64_t>(length, std::max<size_t>(text_.size() * 2, 4096));
  if (!text_.resize(grown)) {
    failed_ = true;
    failedsize_ = grown * sizeof(uint16_t);
    return false;
  }
  return true;
}

void Widetext::add(std::u16string_view part) {
  if (!reserve(length_ + part.size() + 1)) return;
  std::memcpy(text_.data() + length_, part.data(), part.size() * sizeof(char16_t));
  length_ += part.size();
  text_[length_] = 0;
}

void Widetext::add(std::string_view ascii) {
  if (!reserve(length_ + ascii.size() + 1)) return;
  // Through uint8_t, so that a byte above 0x7F is not sign-extended: 0xE9 becomes 0x00E9 and not
  // 0xFFE9.
  for (const char c : ascii) text_[length_++] = static_cast<uint8_t>(c);
  text_[length_] = 0;
}

void Widetext::trimright() {
  while (length_ > 0 && text_[length_ - 1] == u' ') --length_;
  // A text that never grew has no element to put the terminator in.
  if (!text_.empty()) text_[length_] = 0;
}

bool Buildcliptext(const Clipsource& source, int column, Widetext& text) {
  Tablewindow* table = source.table;
  if (!table || !table->drawcallback) return false;
  const bool nodata = Hasflag(table->mode, TABLEMODE_NODATA);
  // A table without sorted data stands for the rows that fit its window; its own fields are only borrowed.
  Scopedvalue rows(table->rows.count, nodata ? std::min(table->rows.count, source.visiblerows) : table->rows.count);
  // Sets nothing new; it is here to restore firstrow, which Itemof overwrites row by row.
  Scopedvalue first(table->firstrow, table->firstrow);
  // Comes before the test of the selected row, because a whole-table copy needs no selection.
  if (column == COPY_WHOLETABLE) return Buildtable(source, text);
  const int row = table->rows.selectedrow;
  if (row < 0 || row >= table->rows.count) return false;
  if (column == COPY_WHOLELINE) return Buildline(source, row, text);
  return column >= 0 && Buildcell(source, row, column, text);
}
