// The "Hardware breakpoints" dialog: the four slots, each with Follow and Delete.
#include <cstdio>

#include "engine/breakpoints/hardware.h"
#include "engine/registers/debugregisters.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "resources/dialogs/breakpoints.h"

namespace {

constexpr const char* kStopon[] = {"", "Execute", "Access", "Write", "Port I/O", "One-shot", "One-shot", "Temporary"};

bool Hassize(uint32_t kind) { return kind == HARDBPTYPE_ACCESS || kind == HARDBPTYPE_WRITE || kind == HARDBPTYPE_IO; }

bool Followable(const Hardbpslot& slot) {
  return slot.kind != HARDBPTYPE_FREE && slot.kind != HARDBPTYPE_IO && slot.kind != HARDBPTYPE_SKIP &&
         Findmemory(slot.address) != nullptr;
}

void Fillrows(HWND dialog) {
  for (int j = 0; j < HARDBP_SLOTS; ++j) {
    const Hardbpslot& slot = gHardbp[j];
    char base[16] = "", size[16] = "";
    if (slot.kind != HARDBPTYPE_FREE)
      std::snprintf(base, sizeof(base), slot.kind == HARDBPTYPE_IO ? " %04X" : " %08X", slot.address);
    if (Hassize(slot.kind)) std::snprintf(size, sizeof(size), "%u", slot.size);
    SetDlgItemTextA(dialog, IDC_HARD_BASE + j, base);
    SetDlgItemTextA(dialog, IDC_HARD_SIZE + j, size);
    SetDlgItemTextA(dialog, IDC_HARD_STOPON + j, slot.kind <= HARDBPTYPE_SKIP ? kStopon[slot.kind] : "");
    EnableWindow(GetDlgItem(dialog, IDC_HARD_FOLLOW + j), Followable(slot));
    EnableWindow(GetDlgItem(dialog, IDC_HARD_DELETE + j), slot.kind != HARDBPTYPE_FREE);
  }
}

INT_PTR CALLBACK Hardproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      if (lparam) {
        SetWindowTextA(dialog, "Please delete some existing breakpoint");
        SetDlgItemTextA(dialog, IDOK, "Cancel");
      }
      Fillrows(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const bool needfree = GetWindowLongPtrA(dialog, DWLP_USER) != 0;
      if (id == IDOK) EndDialog(dialog, 0);
      else if (id == IDCANCEL) EndDialog(dialog, -1);
      else if (id >= IDC_HARD_FOLLOW && id < IDC_HARD_FOLLOW + HARDBP_SLOTS) {
        const Hardbpslot& slot = gHardbp[id - IDC_HARD_FOLLOW];
        if (slot.kind == HARDBPTYPE_EXEC || slot.kind == HARDBPTYPE_STEP || slot.kind == HARDBPTYPE_RUNTO)
          Setcpu(0, slot.address, 0, 0, CPUMODE_CENTRE);
        else
          Setcpu(0, 0, slot.address, 0, 0);
      } else if (id >= IDC_HARD_DELETE && id < IDC_HARD_DELETE + HARDBP_SLOTS) {
        Deletehardwarebreakpoint(id - IDC_HARD_DELETE);
        if (needfree) EndDialog(dialog, 0);
        else Fillrows(dialog);
      }
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, -1); return TRUE;
  }
  return FALSE;
}

}  // namespace

int Hardbreakpoints(int needfree) {
  if (!gHardbpsupported) return -1;
  return static_cast<int>(
      DialogBoxParamA(gInstance, "DIA_HARD", gMainwindow, Hardproc, needfree ? 1 : 0));
}
