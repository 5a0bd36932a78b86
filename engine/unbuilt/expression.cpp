// Declared services of the expression evaluator, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "base/text.h"
#include "karveth/expression.h"

