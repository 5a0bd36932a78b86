// Services of the analyser and of the CPU and information windows that call decoding uses, declared here until their
// owners' headers declare them. Each has the form its owner specifies.
#pragma once

#include "karveth/analysis.h"
#include "karveth/callpairs.h"
#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/resources.h"  // Getresourcestring

KARVETH_BEGIN

// The address of the CALL that ends exactly at `value`, else 0; `destination` receives the call's destination.
KARVETH_API uint32_t Isretaddr(uint32_t value, uint32_t* destination);

KARVETH_END
