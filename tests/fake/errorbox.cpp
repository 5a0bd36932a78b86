#include "tests/fake/errorbox.h"

#include <cstdarg>
#include <cstdio>

#include "karveth/platform.h"

Errorboxlog gErrorbox;

extern "C" void Error(const char* format, ...) {
  char text[1540];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  ++gErrorbox.count;
  gErrorbox.last = text;
}
