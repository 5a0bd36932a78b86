// What one scan of an object file or import library keeps while its readers run: the counters, the progress range,
// the interrupt request and the place where the readers leave their result text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "karveth/platform.h"

// The results of the readers, which are also the results of a whole scan.
enum Scanresult : int {
  SCAN_OK = 0,
  SCAN_NOMEMORY = 1,
  SCAN_NOMEMORYREAD = 2,
  SCAN_BADFORMAT = 3,
  SCAN_16BIT = 4,
  SCAN_UNKNOWNRECORD = 5,
  SCAN_INTERRUPTED = 6,
  SCAN_TOOMANYIMPLIBS = -1,
};

struct Scanstate {
  int matched = 0;   // segments found exactly once
  int names = 0;     // names written
  int ordinals = 0;  // import-library ordinals met
  int lower = 0;     // the progress range, per mille
  int upper = 1000;
  bool silent = false;  // no progress is drawn
  char progresstext[TEXTLEN] = "";  // shown before the percentage
  // The import-library slot last used, so that a library of many ordinals finds it once.
  char lastdll[TEXTLEN] = "";
  uint32_t lastslot = 0;
};

extern Scanstate gScan;
// Set by Checkscaninterrupt when Space or Esc was pressed in the scan window; cleared by whoever starts a scan.
extern bool gScaninterrupt;
extern HWND gScanwindow;

// The bytes that a reader compares and names: the module's code, empty in import-library mode.
struct Scancode {
  const uint8_t* bytes = nullptr;
  uint32_t base = 0;
  uint32_t size = 0;
  bool present() const { return bytes != nullptr && size != 0; }
};

// Starts the counters, the range and the slot memory of a file.
void Resetscan(std::string_view progresstext, bool silent);
// Reports progress at `position` of an image of `size` bytes within the current range.
void Reportscanprogress(uint64_t position, uint64_t size);
// Writes the text of a reader result into the message buffer (which may be NULL) and returns the result. The unknown
// record takes its type as `detail`.
int Scanfailure(char* message, int result, int detail = 0);
// Stores the name of an ordinal of a DLL in the DLL's import-library slot. SCAN_OK, or SCAN_TOOMANYIMPLIBS when no
// slot is left.
int Storeimplibordinal(std::string_view dll, uint32_t ordinal, std::string_view name);
// Polls the scan window; true when an interrupt was requested.
bool Scaninterrupted();
