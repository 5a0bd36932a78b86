// Services of other subsystems that the list windows call, declared here until their owners declare them. Until they
// are built, engine/unbuilt holds stand-ins that report failure.
#pragma once

#include <cstdint>

#include "karveth/modules.h"
#include "karveth/platform.h"
#include "karveth/runtrace.h"

KARVETH_BEGIN
KARVETH_END

