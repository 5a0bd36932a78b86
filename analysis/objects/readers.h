// The readers of object files and libraries. Each walks a file image once; with module code it matches every code
// segment it collects and names what it finds, without (import-library mode) it only stores the ordinal names of the
// DLLs that the file describes. Each returns a Scanresult with its text written into `message` (TEXTLEN, may be NULL).
#pragma once

#include "analysis/objects/scanstate.h"
#include "base/bytes.h"

// OMF object file or library.
int Scanomf(const Scancode& code, Byteview image, char* message);
// One COFF object or short import record: a whole file or an archive member.
int Scancoff(const Scancode& code, Byteview image, char* message);
// A "!<arch>" archive of COFF members.
int Scanarchive(const Scancode& code, Byteview image, char* message);
// The reader that the first byte of the image selects; SCAN_BADFORMAT for none.
int Scanimage(const Scancode& code, Byteview image, char* message);
