// Photographs of the screen, as Windows bitmaps (scripts/test turns them into PNG files).
#pragma once

#include <string>

namespace scenario {

// Saves the whole screen to PATH; false when it could not.
bool Savescreen(const std::string& path);

}  // namespace scenario
