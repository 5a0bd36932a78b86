// What a table window keeps of itself in the settings file, and the appearance changes of its context menu.
#pragma once

#include <optional>
#include <string_view>

#include "base/text.h"
#include "karveth/table.h"

// "Wide columns": the first column at its default width, every other at twice its default width.
void Widenbar(Columnbar& bar);
// Gives table and bar a font and the bar its default widths for it.
void Settablefont(Tablewindow& table, int font);

// Applies a stored [Appearance] value "font,colours,bar shown,scroll bar,highlighting" of at least four numbers.
// Indexes out of range become the defaults of new windows; a bar or scroll bar that never shows stays so.
bool Applyappearance(Tablewindow& table, std::string_view text);
Text Formatappearance(const Tablewindow& table);
// Applies a stored [Columns] value of widths; returns how many were taken. The parse stops at a width outside
// TABLE_NARROWCOLUMN..0x8000 and after a number that no comma follows.
int Applycolumns(Columnbar& bar, std::string_view text);
Text Formatcolumns(const Columnbar& bar);

// The [Placement] key of a window title: the title up to its first '-', without the blanks and dashes before it.
Text Placementkey(std::string_view title);
struct Placement {
  int x;
  int y;
  int width;
  int height;
  int show;  // SW_ value: 3 maximised, 2 minimised
};
std::optional<Placement> Readplacement(std::string_view text);
Text Formatplacement(const Placement& placement);
