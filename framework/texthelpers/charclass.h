// Which bytes count as text. The exported tests are in karveth/texthelpers.h.
#pragma once

#include "karveth/texthelpers.h"

// The CHARCLASS_... bits of the low byte of `c`.
int Characterclass(int c);
// Nonzero for punctuation and line control.
int Ispunctuation(int c);
