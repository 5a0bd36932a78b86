// The selection lists of one template: the cases of a switch and the known jumps and calls to an address. Choosing an
// entry shows its address in the CPU window without activating it; "Follow" or a double click returns it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/records/jumpreferences.h"
#include "engine/session/session.h"
#include "framework/dialogs/dialogstatics.h"
#include "karveth/analysis.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "resources/dialogs/options.h"

namespace {

constexpr int kCasedestinationdigits = 8;  // a case value's name begins with its destination, relative to the base
constexpr int kMnemoniclimit = 64;
constexpr int kPreviewmode = CPUMODE_CENTRE | CPUMODE_KEEPCLOSED | CPUMODE_PAINTNOW | CPUMODE_STAYINACTIVE;
constexpr int kReturnmode = CPUMODE_CENTRE | CPUMODE_KEEPCLOSED | CPUMODE_STAYINACTIVE;

struct Selectentry {
  std::string text;
  uint32_t address;
};

struct Selectdialog {
  std::string caption;
  std::vector<Selectentry> entries;
  int font;
};

uint32_t Chosen(HWND dialog, const Selectdialog& state) {
  const LRESULT line = SendDlgItemMessageA(dialog, IDC_SELLIST_LIST, LB_GETCURSEL, 0, 0);
  if (line < 0 || line >= static_cast<LRESULT>(state.entries.size())) return 0;
  return state.entries[line].address;
}

INT_PTR CALLBACK Selectproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Selectdialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      Placedialog(dialog, state->font);
      SetWindowTextA(dialog, state->caption.c_str());
      HWND list = GetDlgItem(dialog, IDC_SELLIST_LIST);
      Applydialogfont(list, state->font, false);
      for (const Selectentry& entry : state->entries)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
      SetFocus(list);
      return FALSE;
    }
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      if (id == IDC_SELLIST_LIST && HIWORD(wparam) == LBN_SELCHANGE) {
        if (const uint32_t address = Chosen(dialog, *state)) Setcpu(0, address, 0, 0, kPreviewmode);
        return TRUE;
      }
      const bool follow =
          id == IDC_SELLIST_FOLLOW || id == IDOK || (id == IDC_SELLIST_LIST && HIWORD(wparam) == LBN_DBLCLK);
      if (follow) {
        if (const uint32_t address = Chosen(dialog, *state)) EndDialog(dialog, static_cast<INT_PTR>(address));
        return TRUE;
      }
      if (id == IDCANCEL) return EndDialog(dialog, 0), TRUE;
      break;
    }
  }
  return FALSE;
}

uint32_t Runselection(Selectdialog& state, int x, int y) {
  const Dialogpoint point(x, y);
  return static_cast<uint32_t>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_SELLIST", Dialogowner(), Selectproc,
                                               reinterpret_cast<LPARAM>(&state)));
}

std::string Decoded(uint32_t address, uint32_t reference, int mode) {
  char text[TEXTLEN] = {};
  Decodeaddress(address, reference, mode, text, TEXTLEN, nullptr);
  return text;
}

// " CALL from ", " JMP [ ] from ", or the mnemonic of the jumping command.
std::string Jumpkind(const Jumpreference& reference, uint32_t source) {
  if (reference.type == JREF_CALL) return " CALL from ";
  if (reference.type == JREF_SWITCH) return " JMP [ ] from ";
  uint8_t bytes[ASM_CODESIZE];
  const uint32_t size = Readmemory(bytes, source, sizeof(bytes), MEMMODE_USER | MEMMODE_SILENT);
  if (size == 0) return " Jump from ";
  Disasmresult result{};
  Disasm(bytes, size, source, nullptr, &result, DISASMMODE_TEXT, 0);
  std::string mnemonic(result.text);
  mnemonic = mnemonic.substr(0, std::min(mnemonic.find(' '), mnemonic.size())).substr(0, kMnemoniclimit);
  if (mnemonic.empty()) return " Jump from ";
  return " " + mnemonic + " from ";
}

std::string Sourcetext(uint32_t source, const Module& module) {
  std::string text = Decoded(source, module.base, ADDRMODE_NOMODULE | ADDRMODE_SAMEMODULE | ADDRMODE_NONUMBER);
  if (!text.empty()) return text;
  char relative[TEXTLEN] = {};
  if (Decoderelativeoffset(source, RELATIVE_NOMODULE, relative, TEXTLEN) > 0) return relative;
  char number[16];
  std::snprintf(number, sizeof(number), "%08X", source);
  return number;
}

}  // namespace

uint32_t Selectswitchcasexy(uint32_t returnaddress, uint32_t switchaddress, int font, int x, int y) {
  const auto* data = static_cast<const Switchdata*>(Findsorteddata(&gSwitches, switchaddress));
  if (!data) return 0;
  const Module* module = Findmodule(switchaddress);
  const uint32_t base = module ? module->base : 0;
  Selectdialog state{"Follow case of switch " + Decoded(switchaddress, 0, 0), {}, font};
  for (uint32_t i = 0; i < data->casecount; i++) {
    char name[TEXTLEN] = {};
    if (Findname(base + data->firstcase + i, NAMETYPE_CASEVALUE, name) <= kCasedestinationdigits - 1) continue;
    const std::string text(name);
    const uint32_t destination =
        base + static_cast<uint32_t>(std::strtoul(text.substr(0, kCasedestinationdigits).c_str(), nullptr, 16));
    state.entries.push_back({text.substr(kCasedestinationdigits), destination});
  }
  const uint32_t chosen = Runselection(state, x, y);
  if (returnaddress) Setcpu(0, returnaddress, 0, 0, kReturnmode);
  return chosen;
}

uint32_t Selectjumpsourcexy(uint32_t address, int font, int x, int y) {
  Module* module = Findmodule(address);
  if (!module || !module->jumpreferences || address < module->codebase) return 0;
  const uint32_t offset = address - module->codebase;
  const int first = Findjumpreference(module, offset);
  if (first < 0) return 0;
  Selectdialog state{"Known jumps to " + Decoded(address, 0, 0), {}, font};
  for (int i = first; i < module->jumpreferencecount && module->jumpreferences[i].destination == offset; i++) {
    const Jumpreference& reference = module->jumpreferences[i];
    const uint32_t source = module->codebase + reference.source;
    state.entries.push_back({Jumpkind(reference, source) + Sourcetext(source, *module), source});
  }
  const uint32_t chosen = Runselection(state, x, y);
  Setcpu(0, address, 0, 0, kReturnmode);
  return chosen;
}
