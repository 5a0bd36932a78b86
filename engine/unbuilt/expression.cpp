// Declared services of the expression evaluator, not built yet. Each reports failure as its declaration says, so
// that callers take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "base/text.h"
#include "karveth/expression.h"

int Evaluateexpression(Exprresult* result, const char*, uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t,
                       uint32_t, int) {
  if (!result) return 0;
  *result = {};
  Copytext(result->text, "Unable to evaluate expression");
  return 0;
}
