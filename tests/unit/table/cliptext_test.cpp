#include "framework/table/cliptext.h"

#include <string>

#include "framework/table/cellruns.h"
#include "tests/unit/table/tablefixture.h"

namespace {

// Column 0 the address, 1 a stripe, 2 the weight (empty for weight 0), 3 a UTF-16 text, 4 a long text with trailing
// blanks.
int Drawrow(char* text, char*, int* flags, void* item, int column) {
  const auto* row = static_cast<const Row*>(item);
  switch (column) {
    case 0: return std::snprintf(text, TABLE_TEXTSIZE, "%08X", row->header.start);
    case 1: return std::snprintf(text, TABLE_TEXTSIZE, "stripe");
    case 2: return row->weight ? std::snprintf(text, TABLE_TEXTSIZE, "%i  ", row->weight) : 0;
    case 3: {
      const char16_t wide[] = u"\u00e9t\u00e9";
      std::memcpy(text, wide, 6);
      *flags = DRAWFLAG_UNICODE;
      return 3;
    }
    default: return std::snprintf(text, TABLE_TEXTSIZE, "%-200s", "end");
  }
}

// A table without sorted data: its rows are the ones that fit, numbered through firstrow.
int Drawvisible(char* text, char*, int*, void* item, int) {
  return std::snprintf(text, TABLE_TEXTSIZE, "line %i", static_cast<Tablewindow*>(item)->firstrow);
}

int Widenlatin1(const char* text, int length, uint16_t* wide) {
  for (int i = 0; i < length; ++i) wide[i] = static_cast<uint8_t>(text[i]);
  return length;
}

std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

char kAddress[] = "Address$ of the row";
char kWeight[] = "Weight ";
char kText[] = "Text";
char kEnd[] = "End";

struct Cliptable : Testtable {
  explicit Cliptable(int count) : Testtable(count) {
    columns({9 * kTestcharwidth + 2, 3, 6 * kTestcharwidth, 5 * kTestcharwidth, 256 * kTestcharwidth});
    char* titles[] = {kAddress, kWeight, kWeight, kText, kEnd};
    std::copy(std::begin(titles), std::end(titles), bar.title);
    drawcallback = Drawrow;
  }
  std::string copy(int column, bool expected = true) {
    Widetext text;
    CHECK(Buildcliptext({this, "Blocks - test", 20, Widenlatin1}, column, text) == expected);
    CHECK(text.ok());
    return Narrow(text.view());
  }
};

}  // namespace

TEST_CASE("table: copying the selected line names each cell by its short title") {
  Cliptable table(4);
  table.copy(COPY_WHOLELINE, false);  // nothing is selected
  table.select(2);
  CHECK(table.copy(COPY_WHOLELINE) ==
        "Blocks - test, item 2\r\n"
        " Address=00001020\r\n"
        " Weight=2\r\n"
        " Text=?t?\r\n"
        " End=end\r\n");
  CHECK(table.copy(2) == "2");
  CHECK(table.copy(0) == "00001020");
  table.copy(1, false);  // a stripe is never copied
  table.select(0);
  CHECK(table.copy(COPY_WHOLELINE).find("Weight") == std::string::npos);  // empty cells are left out
}

TEST_CASE("table: copying the whole table aligns its columns") {
  Cliptable table(3);
  CHECK(table.copy(COPY_WHOLETABLE) ==
        "Blocks - test\r\n"
        "Address  o  Weight  Text   End\r\n"
        "00001000            ?t?    end\r\n"
        "00001010    1       ?t?    end\r\n"
        "00001020    2       ?t?    end\r\n");
  table.mode = TABLEMODE_REVERSE;
  const std::string reversed = table.copy(COPY_WHOLETABLE);
  CHECK(reversed.find("00001020") < reversed.find("00001000"));
  Cliptable empty(0);
  empty.copy(COPY_WHOLETABLE, false);
  empty.drawcallback = nullptr;
  empty.copy(COPY_WHOLELINE, false);
}

TEST_CASE("table: a table without sorted data copies the rows that fit") {
  Cliptable table(0);
  table.mode = TABLEMODE_NODATA;
  table.columns({80});
  table.drawcallback = Drawvisible;
  table.rows.count = 40;
  table.rows.selectedrow = 25;
  table.copy(COPY_WHOLELINE, false);  // beyond the 20 rows of the window
  table.rows.selectedrow = 7;
  table.firstrow = 0;
  CHECK(table.copy(COPY_WHOLELINE) == "Blocks - test, selected line\r\n Address=line 7\r\n");
  CHECK(table.rows.count == 40);  // borrowed fields are given back
  CHECK(table.firstrow == 0);
}

TEST_CASE("table: a whole table of many rows grows its text as it goes") {
  Cliptable table(20000);
  const std::string text = table.copy(COPY_WHOLETABLE);
  CHECK(std::count(text.begin(), text.end(), '\n') == 20002);
  CHECK(text.size() < 20002 * 40);
}

TEST_CASE("table: runs of a masked cell") {
  const uint8_t mask[] = {0, 0, CHARATTR_HILITE, CHARATTR_GLYPH | CHARATTR_HILITE, CHARATTR_HILITE,
                          CHARATTR_GLYPH, CHARATTR_GLYPH, CHARATTR_COLOUR | 0x4C, CHARATTR_COLOUR | 0x4C};
  const std::span<const uint8_t> cell(mask);
  CHECK(Runlength(cell, 0) == 2);
  CHECK(Runlength(cell, 2) == 1);
  CHECK(Runlength(cell, 3) == 2);  // a glyph starts a run that the equal bytes after it continue
  CHECK(Runlength(cell, 5) == 1);
  CHECK(Runlength(cell, 6) == 1);
  CHECK(Runlength(cell, 7) == 2);  // with a colour, bit 0x40 is part of the background slot
  CHECK(Runattribute(mask[3]) == CHARATTR_HILITE);
  CHECK(!Isglyph(mask[7]));
}
