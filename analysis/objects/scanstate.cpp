#include "analysis/objects/scanstate.h"

#include "analysis/objects/objects.h"
#include "base/text.h"
#include "karveth/messages.h"
#include "karveth/names.h"

Scanstate gScan;
bool gScaninterrupt;
HWND gScanwindow;

namespace {

// Import-library slots lie at 0x10000 x k below this address.
constexpr uint32_t kSlotlimit = 0x10000000;

}  // namespace

void Resetscan(std::string_view progresstext, bool silent) {
  gScan = Scanstate{};
  gScan.silent = silent;
  Copytext(gScan.progresstext, progresstext);
}

void Reportscanprogress(uint64_t position, uint64_t size) {
  if (gScan.silent || size == 0) return;
  const int64_t permille = gScan.lower + static_cast<int64_t>(position * (gScan.upper - gScan.lower) / size);
  Progress(static_cast<int>(permille), "%s$press SPACE to interrupt", gScan.progresstext);
}

int Scanfailure(char* message, int result, int detail) {
  if (!message) return result;
  const std::span<char> text(message, TEXTLEN);
  switch (result) {
    case SCAN_OK: message[0] = '\0'; break;
    case SCAN_NOMEMORY: Copytext(text, "Unable to allocate temporary buffers"); break;
    case SCAN_NOMEMORYREAD: Copytext(text, "Unable to read memory of debugged process"); break;
    case SCAN_BADFORMAT: Copytext(text, "Unrecognized library format"); break;
    case SCAN_16BIT: Copytext(text, "File contains 16-bit segments"); break;
    case SCAN_UNKNOWNRECORD: Formattext(text, "Unknown record type %02X", static_cast<unsigned>(detail)); break;
    case SCAN_INTERRUPTED: Copytext(text, "Scan interrupted"); break;
    case SCAN_TOOMANYIMPLIBS: Copytext(text, "Too many IMPLIB data"); break;
    default: Formattext(text, "Undefined error %i", result); break;
  }
  return result;
}

int Storeimplibordinal(std::string_view dll, uint32_t ordinal, std::string_view name) {
  const Text dllname(dll);
  uint32_t slot = 0;
  if (gScan.lastslot != 0 && Equalnocase(gScan.lastdll, dllname.view())) {
    slot = gScan.lastslot;
  } else {
    char stored[TEXTLEN];
    for (uint32_t address = NAMEIMPLIB_STRIDE; address < kSlotlimit; address += NAMEIMPLIB_STRIDE) {
      if (Findname(address, NAMETYPE_IMPLIBDLL, stored) == 0) {
        if (Insertname(address, NAMETYPE_IMPLIBDLL, dllname.c_str()) != 0) return SCAN_TOOMANYIMPLIBS;
        slot = address;
        break;
      }
      if (Equalnocase(stored, dllname.view())) {
        slot = address;
        break;
      }
    }
    if (slot == 0) return SCAN_TOOMANYIMPLIBS;
    Copytext(gScan.lastdll, dllname.view());
    gScan.lastslot = slot;
  }
  Quickinsertname(slot + (ordinal & 0xFFFF), NAMETYPE_IMPLIBORDINAL, Text(name).c_str());
  return SCAN_OK;
}

bool Scaninterrupted() {
  Checkscaninterrupt();
  return gScaninterrupt;
}
