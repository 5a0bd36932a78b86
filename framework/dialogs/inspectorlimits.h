// The two index ranges of the inspector settings, as the dialog reads and writes its fields.
#pragma once

#include <string>
#include <string_view>

struct Inspectorlimits {
  int rows;
  int columns;
};

// Reads both fields (hexadecimal or decimal; a field that does not parse keeps the old value) and limits the rows to
// at least 1 and the columns to 1 .. 16.
Inspectorlimits Readinspectorlimits(std::string_view rows, std::string_view columns, bool hex, Inspectorlimits old);
// A field's text: "%04X" or "%i".
std::string Inspectorlimittext(int value, bool hex);
