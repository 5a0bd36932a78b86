#include "framework/table/appearance.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/schemes/schemes.h"
#include "framework/table/layout.h"
#include "framework/table/options.h"

namespace {

constexpr int kWidestcolumn = 0x8000;
// "%i," pieces are added while the text is shorter than this, so that the value stays within the settings buffer.
constexpr int kColumnstextlimit = 244;

// Reads up to values.size() numbers as "%i,%i,..." does and returns how many.
int Scanleading(std::string_view text, std::span<int> values) {
  const std::string line(text);
  const char* at = line.c_str();
  int count = 0;
  for (int& value : values) {
    if (count > 0) {
      if (*at != ',') break;
      ++at;
    }
    int length = 0;
    if (std::sscanf(at, "%i%n", &value, &length) != 1) break;
    at += length;
    ++count;
  }
  return count;
}

}  // namespace

extern "C" void Defaultbar(Columnbar* bar) {
  if (!bar) return;
  if (bar->font < 0 || bar->font >= FONTS) bar->font = FONT_MAIN;
  for (int i = 0; i < Columncount(*bar); ++i) bar->width[i] = bar->defaultwidth[i] * gCharwidth[bar->font];
}

void Widenbar(Columnbar& bar) {
  const int width = gCharwidth[Validfont(bar.font)];
  for (int i = 0; i < Columncount(bar); ++i) bar.width[i] = bar.defaultwidth[i] * width * (i == 0 ? 1 : 2);
}

void Settablefont(Tablewindow& table, int font) {
  table.font = font;
  table.bar.font = font;
  Defaultbar(&table.bar);
}

bool Applyappearance(Tablewindow& table, std::string_view text) {
  int values[5];
  const int count = Scanleading(text, values);
  if (count < 4) return false;
  const int font = values[0] >= 0 && values[0] < FONTS ? values[0] : gDefaultfont;
  if (font != table.font) Settablefont(table, font);
  table.colours = static_cast<int16_t>(values[1] >= 0 && values[1] < COLOURSCHEMES ? values[1] : gDefaultcolours);
  const bool highlighting = count == 5 && values[4] >= 0 && values[4] < SYNTAXSCHEMES;
  table.highlighting = static_cast<int16_t>(highlighting ? values[4] : gDefaulthighlighting);
  if (table.barshown != -1) table.barshown = values[2] != 0;
  if (table.hscroll != -1) table.hscroll = values[3] != 0;
  return true;
}

Text Formatappearance(const Tablewindow& table) {
  return Formatted("%i,%i,%i,%i,%i", table.font, table.colours, table.barshown, table.hscroll, table.highlighting);
}

int Applycolumns(Columnbar& bar, std::string_view text) {
  int taken = 0;
  while (taken < Columncount(bar)) {
    text = Trimleft(text);
    size_t length = 0;
    int width = 0;
    while (length < text.size() && Isdigit(text[length]) && width <= kWidestcolumn) {
      width = width * 10 + (text[length++] - '0');
    }
    if (length == 0 || width < TABLE_NARROWCOLUMN || width > kWidestcolumn) break;
    bar.width[taken++] = width;
    text.remove_prefix(length);
    if (text.empty() || text.front() != ',') break;
    text.remove_prefix(1);
  }
  return taken;
}

Text Formatcolumns(const Columnbar& bar) {
  Text text;
  Textbuilder line(text.span());
  for (int i = 0; i < Columncount(bar) && line.length() < kColumnstextlimit; ++i) line.decimal(bar.width[i]).add(',');
  if (!line.empty()) line.truncate(line.length() - 1);
  return text;
}

Text Placementkey(std::string_view title) {
  std::string_view key = title.substr(0, title.find('-'));
  if (key.size() < title.size()) {
    while (!key.empty() && (key.back() == ' ' || key.back() == '-')) key.remove_suffix(1);
  }
  return Text(key);
}

std::optional<Placement> Readplacement(std::string_view text) {
  int values[5];
  if (Scanleading(text, values) != 5) return std::nullopt;
  return Placement{values[0], values[1], values[2], values[3], values[4]};
}

Text Formatplacement(const Placement& placement) {
  return Formatted("%i,%i,%i,%i,%i", placement.x, placement.y, placement.width, placement.height, placement.show);
}
