// Names of numeric codes: exceptions, VxD services, Windows error codes and window messages.
//
// The first three tables come packed in the program's resources and are rebuilt in service mode from ".dat" texts;
// the window messages are taken from the known type "WM_X" of the known-function database.
//
// The code-name tables inside the codec: their packed ".bin" form and the compiler of ".dat" texts.
#pragma once

#include <optional>
#include <string_view>

#include "base/buffer.h"
#include "base/bytes.h"
#include "karveth/platform.h"

KARVETH_BEGIN

// One code and where its name begins in the text of its slot.
typedef struct Codepair {
  uint32_t code;
  uint32_t nameoffset;
} Codepair;
KARVETH_ASSERT_SIZE(Codepair, 8);

typedef enum Codeslot {
  CODESLOT_EXCEPTIONS = 0,  // exception and status codes
  CODESLOT_VXD = 1,         // VxD services: device number times 0x10000 plus service number
  CODESLOT_ERRORS = 2,      // Windows error codes
  CODESLOT_MESSAGES = 3,    // window messages
  CODESLOT_COUNT = 4
} Codeslot;

// A table of names. Pairs are sorted by code, unsigned; an empty slot has no arrays and count 0.
typedef struct Codenames {
  Codepair* pairs;
  int32_t count;
  char* text;  // NUL-terminated names, one after the other
} Codenames;
KARVETH_ASSERT_SIZE(Codenames, 12);

enum {
  CODENAMES_MAXCOUNT = 32768,     // pairs in one slot
  CODENAMES_MAXTEXT = 1048576,    // bytes of names in one slot
  LOADER_MAXSIZE = 16384,         // the packed loader program, unpacked
};

KARVETH_END

// Fills a slot from the bytes of a ".bin" file or resource; false for a bad slot or damaged bytes.
bool Loadcodenamebytes(int slot, Byteview bytes);
// Compiles a ".dat" text into the bytes of its ".bin" file. The first fault is logged with its line and gives
// nothing; so does a text without records, silently, and one that cannot be packed, with a log line.
std::optional<Bytebuffer> Compilecodenametext(std::string_view text);

// Shared with the rest of the program; plug-ins do not see these.
KARVETH_BEGIN
extern Codenames gCodenames[CODESLOT_COUNT];

// The name of `code` in `slot`, or NULL for a bad or empty slot or an unknown code.
const char* Findcodename(int slot, uint32_t code);

// Loads a slot from the resource of that name (of type "KNOWNRESTYPE"); 0 on success, -1 when the name is empty, the
// slot is bad or the resource is missing. A part whose count or size is out of bounds is left empty.
int Loadcodenames(const char* resourcename, int slot);
// Frees all four slots.
void Discardcodenames(void);
// Fills slot 3 from the IF keys of the known type "WM_X"; the number of messages, 0 when there are none.
int Extractmessagenames(void);

// Service mode: compiles "<base>.dat" in the program's folder into "<base>.bin", logging the first fault.
void Compilestringdata(const char* basename);
// Service mode: packs "loaddll.exe" from the program's folder into "loaddll.bin".
void Compileloader(void);
// Writes "loaddll.exe" beside the program unless it is there; 0 when it is there afterwards, -1 on failure.
int Extractloader(void);
KARVETH_END
