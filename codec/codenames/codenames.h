// The code-name tables inside the codec: their packed ".bin" form and the compiler of ".dat" texts.
#pragma once

#include <optional>
#include <string_view>

#include "base/buffer.h"
#include "base/bytes.h"

// Fills a slot from the bytes of a ".bin" file or resource; false for a bad slot or damaged bytes.
bool Loadcodenamebytes(int slot, Byteview bytes);
// Compiles a ".dat" text into the bytes of its ".bin" file. The first fault is logged with its line and gives
// nothing; so does a text without records, silently, and one that cannot be packed, with a log line.
std::optional<Bytebuffer> Compilecodenametext(std::string_view text);
