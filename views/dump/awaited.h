// Services of the framework that the dumps use and whose declarations have not landed yet. Each moves to its
// owner's header when that arrives; until then engine/unbuilt and the native tests hold stand-ins.
#pragma once

#include <cstdint>

#include "karveth/cpu.h"

// Getlongxy, Gethexstringxy, Gettextxy and Binarystring.
#include "karveth/dialogs.h"
