// The text search of the source and text windows.
#include <string_view>

#include "analysis/sources/cache.h"
#include "analysis/sources/sources.h"
#include "base/text.h"
#include "framework/dialogs/textsearch.h"

char gSourcesearchtext[TEXTLEN];

namespace {

constexpr int kMaxcolumn = 255;

bool Iswordchar(char c) { return Isletter(c) || Isdigit(c) || c == '_'; }

bool Matchesat(std::string_view line, size_t column, std::string_view wanted) {
  const std::string_view candidate = line.substr(column, wanted.size());
  const bool equal = gSrcsearchignorecase ? Equalnocase(candidate, wanted) : candidate == wanted;
  if (!equal || !gSrcsearchwholewords) return equal;
  const size_t end = column + wanted.size();
  return (column == 0 || !Iswordchar(line[column - 1])) && (end >= line.size() || !Iswordchar(line[end]));
}

}  // namespace

int Searchsourcetext(const Sourcetext* text, uint32_t* line, int* column, uint32_t linelimit) {
  if (!text || !line || !column) return -1;
  const std::string_view wanted(gSourcesearchtext);
  if (wanted.empty()) return 1;
  int start = *column < 0 ? 0 : *column;
  for (uint32_t current = *line; current < text->linecount && current < linelimit; ++current, start = 0) {
    const std::string_view characters = Sourcelinetext(*text, current);
    // Every column at which the text still fits, so that a match may end a last line without a line end.
    for (size_t candidate = static_cast<size_t>(start);
         candidate + wanted.size() <= characters.size() && candidate <= kMaxcolumn; ++candidate) {
      if (!Matchesat(characters, candidate, wanted)) continue;
      *line = current;
      *column = static_cast<int>(candidate);
      return 0;
    }
  }
  return 1;
}
