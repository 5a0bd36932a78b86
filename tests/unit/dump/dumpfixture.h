// A dump over the fake debuggee, painted row by row as the table window paints it.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "karveth/dump.h"
#include "tests/fake/debuggee.h"
#include "tests/unit/check.h"
#include "views/dump/lineformat.h"

struct Cell {
  std::string text;  // UTF-16 cells narrowed character by character
  std::vector<uint8_t> mask;
  int flags = 0;
};

struct Testdump {
  Dumpdescriptor d{};

  Testdump(uint32_t base, uint32_t size, uint32_t type) {
    d.table.mode = TABLEMODE_NODATA;
    d.table.rows.items = &d;
    d.table.rows.selectedrow = -1;
    d.base = base;
    d.size = size;
    d.firstaddr = d.selstart = d.selend = base;
    Setdumptype(&d, type);
  }

  // Paints `rows` rows and returns their cells, row by row, column by column.
  std::vector<std::vector<Cell>> paint(int rows) {
    d.table.rows.count = rows;
    std::vector<std::vector<Cell>> lines;
    for (int row = 0; row < rows; ++row) {
      d.table.firstrow = row;
      std::vector<Cell>& line = lines.emplace_back();
      for (int column = 0; column < d.table.bar.columns; ++column) line.push_back(cell(column));
    }
    d.table.firstrow = 0;
    return lines;
  }

  Cell cell(int column) {
    char text[TABLE_TEXTSIZE];
    char mask[TABLE_MAXCHARS];
    std::memset(mask, 0x7F, sizeof mask);
    Cell cell;
    const int length = Drawdumpline(text, mask, &cell.flags, &d.table, column);
    REQUIRE(length >= 0);
    REQUIRE(length <= TABLE_MAXCHARS);
    for (int i = 0; i < length; ++i) {
      if (cell.flags & DRAWFLAG_UNICODE) {
        uint16_t wide;
        std::memcpy(&wide, text + 2 * i, 2);
        cell.text += wide < 0x80 ? static_cast<char>(wide) : '#';
      } else {
        cell.text += text[i];
      }
      cell.mask.push_back(static_cast<uint8_t>(mask[i]));
    }
    return cell;
  }
};
