// The settings file of the native test bed: held in memory, read from and shown as the text of a file.
#pragma once

#include <string>
#include <string_view>

// Replaces the file by one with this text. Lines that are neither a section nor a key are passed over, as the platform
// does.
void Setprofiletext(std::string_view text);
// The file as it would be written.
std::string Profiletext();
