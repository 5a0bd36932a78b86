// The text that "Copy to clipboard" puts on the clipboard, built as UTF-16 from the cells that the table's draw
// callback produces.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/buffer.h"
#include "karveth/table.h"

// Widens `length` characters of a cell in the ANSI code page into `wide`, which has room for TABLE_MAXCHARS, and
// returns the number of UTF-16 characters.
using Widencell = int (*)(const char* text, int length, uint16_t* wide);

// A UTF-16 text that grows geometrically and remembers a failed allocation.
class Widetext {
 public:
  void add(char16_t c) { add(std::u16string_view(&c, 1)); }
  void add(std::u16string_view part);
  void add(std::string_view ascii);
  // Drops the blanks at the end.
  void trimright();

  bool ok() const { return !failed_; }
  // The size that could not be had, in bytes.
  uint64_t failedsize() const { return failedsize_; }
  std::u16string_view view() const { return {reinterpret_cast<const char16_t*>(text_.data()), length_}; }

 private:
  bool reserve(size_t length);

  Buffer<uint16_t> text_;
  size_t length_ = 0;
  bool failed_ = false;
  uint64_t failedsize_ = 0;
};

struct Clipsource {
  Tablewindow* table;
  std::string_view title;  // the window's title
  int visiblerows;         // rows that fit the window, which a TABLEMODE_NODATA table has
  Widencell widen;
};

// Builds the text of COPY_WHOLETABLE, COPY_WHOLELINE or one column of the selected row. False when there is nothing
// to copy (no rows, no draw callback, no valid selected row); the text then may have failed to grow (see ok()).
bool Buildcliptext(const Clipsource& source, int column, Widetext& text);
