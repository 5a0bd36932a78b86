// The services of karveth/expression.h that the program shares between its own parts; plug-ins do not see them.
#pragma once

#include "karveth/expression.h"

KARVETH_BEGIN

// The one scanner's state. The caller points gTokeninput at its text; each call advances it past the token read.
extern const char* gTokeninput;
extern const char* gTokenstart;  // where the last token began
extern int gTokenkind;           // Tokenkind
extern int gTokenpriority;       // of an operator: 1 binds tightest, 10 loosest, 0 punctuation
extern char gTokentext[TEXTLEN];
extern uint32_t gTokenvalue;
extern Float80 gTokenfloat;
extern const char* gTokenerror;  // a constant text

// Reads one token. Not re-entrant: one caller finishes a text before another begins.
void Gettoken(int flags);

KARVETH_END
