// Puts 8-bit text on the clipboard as CF_TEXT and its CF_UNICODETEXT conversion. 0, or -1 after telling the user
// that the memory could not be had.
#pragma once

#include <string_view>

#include "karveth/platform.h"

int Copytexttoclipboard(HWND owner, std::string_view text);
