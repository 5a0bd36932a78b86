// Services of the call pairs and the watches that the module code relies
// Services of the debug information and the call pairs that the module code relies on, declared here until their owners declare them. Until they are built, engine/unbuilt holds stand-ins.
#pragma once

#include <cstdint>

#include "karveth/callpairs.h"
#include "karveth/debuginfo.h"
#include "karveth/modules.h"
#include "karveth/userdata.h"

