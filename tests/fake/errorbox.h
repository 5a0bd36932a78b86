// The error box of the native test bed: it keeps what it would have shown.
#pragma once

#include <string>

struct Errorboxlog {
  int count = 0;
  std::string last;
};

// What the error box showed since the test began; the test resets it.
extern Errorboxlog gErrorbox;
