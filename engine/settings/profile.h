// The settings file in the platform's private-profile format: sections in brackets, one "key=value" line per key.
// Every access names the file by gIniname and goes through the platform, which never fails on a damaged file: what it
// cannot read is absent.
#pragma once

#include <span>

// The key's value read as a decimal integer (digits up to the first other character), or `fallback` when the key is
// absent or empty.
int Readprofileint(const char* section, const char* key, int fallback);
// Copies the key's value, or `fallback` when it is absent, cut to the buffer. Returns the length copied.
int Readprofiletext(const char* section, const char* key, const char* fallback, std::span<char> buffer);
// Sets the key to `text`. A NULL text removes the key, a NULL key the whole section. False when the file could not
// be written.
bool Writeprofiletext(const char* section, const char* key, const char* text);
