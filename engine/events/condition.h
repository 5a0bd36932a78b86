// Whether the condition of a breakpoint holds, judged from the evaluator's result.
#pragma once

#include "karveth/expression.h"

// False only for a zero dword, qword or float and for an empty ASCII or UNICODE text; any other result, an
// evaluation error included, counts as true.
bool Conditionholds(const Exprresult& result);
