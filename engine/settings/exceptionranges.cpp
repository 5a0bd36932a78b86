#include "engine/settings/exceptionranges.h"

#include <algorithm>

Exceptionrange gExceptionranges[MAXEXCEPTIONRANGES];
int gExceptionrangecount;

int Mergeexceptionranges(std::span<Exceptionrange> ranges) {
  if (ranges.empty()) return 0;
  std::sort(ranges.begin(), ranges.end(), [](const Exceptionrange& a, const Exceptionrange& b) {
    return a.first != b.first ? a.first < b.first : a.last < b.last;
  });
  size_t current = 0;
  for (size_t index = 1; index < ranges.size(); ++index) {
    const Exceptionrange& range = ranges[index];
    if (range.first > ranges[current].last)
      ranges[++current] = range;
    else
      ranges[current].last = std::max(ranges[current].last, range.last);
  }
  return static_cast<int>(current + 1);
}
