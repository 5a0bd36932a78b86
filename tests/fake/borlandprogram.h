// The small painting program whose Borland debug data the unit tests read and painter.exe carries: the names of its
// procedure Paint(hwnd, prc, count), Paint's locals rc (a RECT) and buf (int[4]), a global and the source module, and
// the types they use.
#pragma once

#include <cstdint>

#include "tests/fake/borlandwriter.h"

// The program's names, by index from 1.
enum Programname : uint32_t {
  NAME_FILE = 1,
  NAME_PAINT,
  NAME_HWND,
  NAME_PRC,
  NAME_COUNT,
  NAME_RC,
  NAME_BUF,
  NAME_LEFT,
  NAME_TOP,
  NAME_RIGHT,
  NAME_BOTTOM,
  NAME_GLOBAL,
  NAME_MODULE,
};

// Type indexes of the program's types.
inline constexpr uint32_t kRectfields = 0x1000, kRect = 0x1001, kIntarray = 0x1002, kPointer = 0x1003,
                          kPainttype = 0x1004;

// The name table, with the names that differ between the programs.
inline borland::Bytes Programnames(const char* file, const char* global, const char* module) {
  return borland::Names(
      {file, "Paint", "hwnd", "prc", "count", "rc", "buf", "left", "top", "right", "bottom", global, module});
}

// The RECT fields and structure, int[4], a pointer and Paint's procedure type.
inline borland::Bytes Programtypes() {
  using namespace borland;
  return Types({Fieldlist({{0x74, NAME_LEFT, 0}, {0x74, NAME_TOP, 4}, {0x74, NAME_RIGHT, 8}, {0x74, NAME_BOTTOM, 12}}),
                Structuretype(4, kRectfields, 16), Arraytype(0x74, 16), Pointertype(), Proceduretype(0x03, 0x00, 3)});
}
