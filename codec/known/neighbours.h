// Services of the analyser and of the CPU and information windows that call decoding uses, declared here until their
// owners' headers declare them. Each has the form its owner specifies.
#pragma once

#include "karveth/analysis.h"
#include "karveth/callpairs.h"
#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN

// The address of the CALL that ends exactly at `value`, else 0; `destination` receives the call's destination.
KARVETH_API uint32_t Isretaddr(uint32_t value, uint32_t* destination);
// The string resource `id` of the module in the ANSI code page; its length, 0 and an empty text when none.
KARVETH_API int Getresourcestring(Module* module, uint32_t id, char* text);

KARVETH_END
