// How the watches and the inspectors show a value of the expression evaluator in a cell.
#pragma once

#include <cstring>

#include "base/text.h"
#include "karveth/expression.h"
#include "karveth/table.h"

// The result's text as the cell's text: a UNICODE string as UTF-16 (DRAWFLAG_UNICODE), anything else, error
// messages included, as the evaluator wrote it. The length in characters.
inline int Valuecell(const Exprresult& result, char* text, int* flags) {
  if (result.kind != EXPR_UNICODE) return Copytext({text, TABLE_TEXTSIZE}, result.text);
  const auto* wide = reinterpret_cast<const char16_t*>(result.text);
  int length = 0;
  while (length < TEXTLEN / 2 - 1 && wide[length] != 0) ++length;
  std::memcpy(text, wide, static_cast<size_t>(length) * 2);
  *flags |= DRAWFLAG_UNICODE;
  return length;
}
