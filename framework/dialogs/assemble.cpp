// The assembler dialog: commands typed one after the other are assembled at the selection of a dump or of the CPU
// window's disassembler, which moves on after each one. Each command is written at once, so Cancel undoes nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/callpairs/callpairs.h"
#include "base/text.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "framework/dialogs/dialogstatics.h"
#include "framework/dialogs/history.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"
#include "resources/dialogs/dialogs.h"
#include "views/dump/dumpwindow.h"

namespace {

constexpr int kCoveredlimit = 16;  // old commands that one new command may cover
constexpr uint8_t kDefinedbyte = 0xFF;
constexpr Checkbinding kAssembleboxes[] = {{IDC_ASM_FILLNOPS, &gFillwithnops}};

struct Assembledialog {
  Dumpdescriptor* dump;
  int firstchar;
  Redline redline;
};

bool Memorydump(const Dumpdescriptor& dump) { return dump.filecopy == nullptr; }

uint32_t Bytesleft(const Dumpdescriptor& dump, uint32_t address) {
  const uint32_t end = dump.base + dump.size;
  return address < end ? end - address : 0;
}

// Up to `size` bytes of the dump at the address, from its file copy or from memory. The count read.
uint32_t Readdump(const Dumpdescriptor& dump, uint32_t address, uint8_t* bytes, uint32_t size) {
  size = std::min(size, Bytesleft(dump, address));
  if (size == 0 || address < dump.base) return 0;
  if (!Memorydump(dump)) {
    std::memcpy(bytes, dump.filecopy + (address - dump.base), size);
    return size;
  }
  return Readmemory(bytes, address, size, MEMMODE_USER | MEMMODE_SILENT);
}

// The command at the selection, as the dialog first shows it; empty over data or inside a command.
std::string Commandat(const Dumpdescriptor& dump) {
  const uint32_t address = dump.selstart;
  uint8_t bytes[ASM_CODESIZE];
  const uint32_t size = Readdump(dump, address, bytes, ASM_CODESIZE);
  if (size == 0) return {};
  if (Memorydump(dump)) {
    uint32_t left = 0;
    if (const uint8_t* decode = Finddecode(address, &left)) {
      const int kind = *decode & ANA_TYPEMASK;
      if (kind >= ANA_BYTE && kind < ANA_COMMAND) return {};
    }
  }
  Disasmresult result{};
  Disasm(bytes, size, address, nullptr, &result, DISASMMODE_TEXT, 0);
  if (result.error != 0) return {};
  return result.text;
}

// The shortest encoding among the assembler's alternatives. Returns its length, or the first call's result (0, or
// minus the error column) when none succeeded; `message` keeps the first call's text.
int Shortestencoding(const std::string& text, uint32_t address, Asmmodel& best, char* message) {
  best = {};
  int firstresult = 0;
  bool first = true;
  for (int attempt = 0;; attempt++) {
    bool succeeded = false;
    for (int constsize = 0; constsize < 4; constsize++) {
      Asmmodel model{};
      char scratch[TEXTLEN];
      const int result = Assemble(text.c_str(), address, &model, attempt, constsize, first ? message : scratch);
      if (first) firstresult = result;
      first = false;
      if (result <= 0 || model.length <= 0) continue;
      succeeded = true;
      if (best.length == 0 || model.length < best.length) best = model;
    }
    if (!succeeded) break;
  }
  return best.length > 0 ? best.length : firstresult;
}

bool Fullydefined(const Asmmodel& model) {
  uint8_t all = kDefinedbyte;
  for (int i = 0; i < model.length; i++) all &= model.mask[i];
  return all == kDefinedbyte;
}

// What a breakpoint at the address was before the write, to set it again after it.
struct Keptbreakpoint {
  uint32_t type = 0;
  uint32_t passcount = 0;
  char names[4][TEXTLEN] = {};
};
constexpr int kBreakpointnames[4] = {NAMETYPE_BPCONDITION, NAMETYPE_BPEXPLANATION, NAMETYPE_BPLOG, NAMETYPE_BPCOMMANDS};

Keptbreakpoint Notebreakpoint(uint32_t address) {
  Keptbreakpoint kept;
  kept.type = Getbreakpointtypecount(address, &kept.passcount);
  if (kept.type == 0) return kept;
  for (int i = 0; i < 4; i++) Findname(address, kBreakpointnames[i], kept.names[i]);
  return kept;
}

void Restorebreakpoint(uint32_t address, const Keptbreakpoint& kept) {
  if (kept.type == 0) return;
  Setbreakpointext(address, kept.type | BPTYPE_KEEPNAMES | BPTYPE_PASSCOUNT, 0, kept.passcount);
  for (int i = 0; i < 4; i++) Insertname(address, kBreakpointnames[i], kept.names[i]);
}

// Forgets what the analysis knew of the written range: comments it made, procedures, switches, call pairs and the
// analysis bytes of the old commands, which become unknown.
void Forgetanalysis(uint32_t start, uint32_t written, uint32_t coveredend) {
  const uint32_t end = start + written;
  Deletenamerange(start, end, NAMETYPE_ARGCOMMENT);
  Deletenamerange(start, end, NAMETYPE_LOOPS);
  Deletenamerange(start, end, NAMETYPE_ANALYSERCOMMENT);
  Deletesorteddatarange(&gProcedures, start, end);
  Deletesorteddatarange(&gSwitches, start, end);
  Deletecallpairs(start, end);
  const Module* module = Findmodule(start);
  uint32_t left = 0;
  uint8_t* decode = Finddecode(start, &left);
  if (!module || !decode) return;
  const uint32_t codeend = module->codebase + module->codesize;
  const uint32_t last = std::min(coveredend, codeend);
  if (last > start) std::fill_n(decode, std::min(last - start, left), uint8_t{0});
}

// Assembles the combo's text at the selection. The text for the red line.
std::string Assembleone(HWND dialog, Assembledialog& state, int& errorcolumn) {
  Dumpdescriptor& dump = *state.dump;
  const std::string text = Controltext(dialog, IDC_ASM_COMBO).substr(0, TEXTLEN - 1);
  const uint32_t start = dump.selstart;
  char message[TEXTLEN] = {};
  Asmmodel model{};
  const int result = Shortestencoding(text, start, model, message);
  errorcolumn = 0;
  if (result <= 0) {
    errorcolumn = -result;
    return result < 0 ? message : "";
  }
  if (!Fullydefined(model)) return "Undefined operands allowed only for search";
  Addtohistory(NAMETYPE_HISTASSEMBLE, text);
  const uint32_t room = std::min<uint32_t>(Bytesleft(dump, start), ASM_CODESIZE);
  if (static_cast<uint32_t>(model.length) > room) return "Assembled command crosses end of block";

  const bool memory = Memorydump(dump);
  const Keptbreakpoint kept = memory ? Notebreakpoint(start) : Keptbreakpoint{};
  const bool useanalysis = dump.threadid != 0;
  uint32_t coveredend = start;
  for (int i = 0; i < kCoveredlimit && coveredend < start + model.length; i++) {
    const uint32_t next = Disassembleforward(dump.filecopy, dump.base, dump.size, coveredend, 1, useanalysis);
    if (next <= coveredend) break;
    coveredend = next;
  }
  uint8_t bytes[2 * ASM_CODESIZE + kCoveredlimit * ASM_CODESIZE] = {};
  std::memcpy(bytes, model.code, model.length);
  uint32_t size = model.length;
  if (gFillwithnops) {
    const uint32_t filled = std::min<uint32_t>(coveredend - start, sizeof(bytes));
    while (size < filled) bytes[size++] = kNop;
  }
  if (!memory) {
    std::memcpy(dump.filecopy + (start - dump.base), bytes, std::min(size, Bytesleft(dump, start)));
  } else {
    if (Writememory(bytes, start, size, MEMMODE_USER | MEMMODE_SILENT) != size)
      return "Unable to write command to debugged process";
    if (message[0]) Insertname(start, NAMETYPE_COMMENT, message);
    Forgetanalysis(start, size, coveredend);
    Restorebreakpoint(start, kept);
  }

  dump.selstart = start + model.length;
  dump.selanchor = dump.selstart;
  Scrolldumptoaddress(&dump, dump.selstart, DUMPSCROLL_EXACT);
  dump.selend = Disassembleforward(dump.filecopy, dump.base, dump.size, dump.selstart, 1, useanalysis);
  if (dump.table.window) InvalidateRect(dump.table.window, nullptr, FALSE);
  return message;
}

void Showcaption(HWND dialog, const Dumpdescriptor& dump) {
  char caption[64];
  std::snprintf(caption, sizeof(caption), "Assemble at %08X", dump.selstart);
  SetWindowTextA(dialog, caption);
}

INT_PTR CALLBACK Assembleproc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = Dialogstate<Assembledialog>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG: {
      state->redline.id = IDC_ASM_ERROR;
      Placedialog(dialog, state->dump->table.font);
      Showcaption(dialog, *state->dump);
      DestroyWindow(GetDlgItem(dialog, IDC_ASM_ENTIREBLOCK));
      Showcheckboxes(dialog, kAssembleboxes);
      SetDlgItemTextA(dialog, IDC_ASM_GO, "Assemble");
      HWND combo = Preparehistorycombo(dialog, IDC_ASM_COMBO, state->dump->table.font, NAMETYPE_HISTASSEMBLE);
      if (state->firstchar)
        Postfirstchar(combo, state->firstchar);
      else
        Settextselected(combo, Commandat(*state->dump).c_str());
      return FALSE;
    }
    case WM_CTLCOLORSTATIC:
      if (state) return Redlinecolour(state->redline, dialog, wparam, lparam);
      break;
    case WM_COMMAND: {
      if (!state) break;
      const int id = LOWORD(wparam);
      Followcheckboxes(dialog, wparam, kAssembleboxes);
      if (id == IDCANCEL) return EndDialog(dialog, -1), TRUE;
      if (id != IDC_ASM_GO && id != IDOK) break;
      int column = 0;
      const std::string shown = Assembleone(dialog, *state, column);
      Showcaption(dialog, *state->dump);
      HWND combo = GetDlgItem(dialog, IDC_ASM_COMBO);
      SetFocus(combo);
      if (column > 0)
        SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(column, column));
      else
        SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      state->redline.Show(dialog, shown.c_str());
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

int Assembleselectionxy(Dumpdescriptor* dump, int firstchar, int x, int y) {
  if (!dump) return 0;
  const Dialogpoint point(x, y);
  Assembledialog state{dump, firstchar & 0xFF, {}};
  return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), "DIA_GET_ASM", Dialogowner(), Assembleproc,
                                          reinterpret_cast<LPARAM>(&state)));
}
