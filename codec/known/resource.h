// The packed data resources of the program, of type "KNOWNRESTYPE".
#pragma once

#include <optional>

#include "base/bytes.h"

// The bytes of the resource of that name in the program's own image, which stay valid while it runs.
std::optional<Byteview> Findknownresource(const char* name);
