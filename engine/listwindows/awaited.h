// Services of other subsystems that the list windows call, declared here until their owners declare them. Until they
// are built, engine/unbuilt holds stand-ins that report failure.
#pragma once

#include <cstdint>

#include "karveth/modules.h"
#include "karveth/platform.h"

KARVETH_BEGIN
// The run trace's number of recorded steps, and the profile of a range.
int Runtracesize(void);
HWND Createprofilewindow(uint32_t base, uint32_t size);
KARVETH_END

