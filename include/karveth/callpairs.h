// Call pairs: every call that the analyser met, as (call command, destination), held in two arrays of the same pairs,
// one sorted by caller and one by callee, so that the calls from a range and the calls to an address are both binary
// searches. The record is Callpair of karveth/analysis.h.
#pragma once

#include "karveth/analysis.h"
#include "karveth/platform.h"

KARVETH_BEGIN

KARVETH_END
