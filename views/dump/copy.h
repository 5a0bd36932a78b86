// Copying a dump's range as the dump shows it: to the clipboard, to a text file, or as bare hex bytes.
#pragma once

#include <cstdint>

#include "karveth/dump.h"

// The UTF-16 text of the lines covering [start, end) in a movable, shareable global block, lines ended by CR LF and
// the whole by a zero character; NULL for bad arguments, a refused huge copy or no memory.
HGLOBAL Dumprangetotext(Dumpdescriptor* dump, uint32_t start, uint32_t end);
// Puts the lines covering [start, end) on the clipboard, in UTF-16 and in the ANSI code page. 0, or -1 when nothing
// was copied.
int Copydumpselection(HWND owner, Dumpdescriptor* dump, uint32_t start, uint32_t end);
// Asks for a text file and writes the lines covering [start, end) there; nothing unless the range lies in the block.
void Savedumpselection(Dumpdescriptor* dump, uint32_t start, uint32_t end);
// Puts the selected bytes on the clipboard as lines of up to 32 hex pairs; with `maskfixups`, every digit of a byte
// inside a relocation fixup is "?".
void Binarycopyselection(HWND owner, const Dumpdescriptor& dump, bool maskfixups);
