// The key-driven front end of INT3 breakpoints that the CPU window, the name and reference windows and plug-ins use.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/range.h"
#include "engine/breakpoints/effects.h"
#include "engine/settings/options.h"
#include "karveth/breakpoints.h"
#include "karveth/disasm.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/table.h"
#include "karveth/dialogs.h"

namespace {

constexpr int kF2 = VK_F2;
constexpr int kF4 = VK_F4;
constexpr int kWinprockey = -1;
constexpr uint32_t kPreferimport = 0x20000, kPreferexport = 0x10000, kPreferlabel = 0x80000;

constexpr int kDialognames[] = {NAMETYPE_BPCONDITION, NAMETYPE_BPEXPLANATION, NAMETYPE_BPLOG, NAMETYPE_BPCOMMANDS};

void Deletenames(uint32_t address, bool keepcondition) {
  for (const int type : kDialognames)
    if (!(keepcondition && type == NAMETYPE_BPCONDITION)) Insertname(address, type, "");
}

bool Outsidecode(uint32_t address) {
  const Module* module = Findmodule(address);
  return module == nullptr || !Range{module->codebase, module->codesize}.contains(address);
}

bool Confirmoutsidecode() {
  return Askuser("Suspicious breakpoint",
                 "You want to place breakpoint outside the code section. INT3 breakpoint set on data will not execute "
                 "and may have disastrous influence on the debugged program. Do you really want to set breakpoint "
                 "here?\n\nNote: you can permanently disable this warning in Options | Security.",
                 ASK_QUESTION) == ANSWER_YES;
}

// The name by which the condition's title calls the address.
void Titlename(uint32_t address, uint32_t nameflags, char* name) {
  name[0] = '\0';
  if (nameflags == 0) {
    char comment[TEXTLEN];
    Decodeaddress(address, 0, 0, name, TEXTLEN, comment);
  }
  const std::pair<int, uint32_t> kinds[] = {{NAMETYPE_LIBRARY, 0}, {NAMETYPE_IMPORT, kPreferimport},
                                            {NAMETYPE_EXPORT, kPreferexport}, {NAMETYPE_LABEL, kPreferlabel}};
  for (const auto& [type, preferred] : kinds) {
    if (name[0] != '\0' && !(nameflags & preferred)) continue;
    char found[TEXTLEN];
    if (Findname(address, type, found) > 0) std::memcpy(name, found, TEXTLEN);
  }
  if (name[0] == '\0') std::snprintf(name, TEXTLEN, "%08X", address);
}

int Askcondition(uint32_t address, uint32_t nameflags, int font, int x, int y) {
  char condition[TEXTLEN] = "";
  const bool has = Findname(address, NAMETYPE_BPCONDITION, condition) > 0;
  char name[TEXTLEN], title[TEXTLEN];
  Titlename(address, nameflags, name);
  std::snprintf(title, sizeof(title), "%s condition at %s", has ? "Change" : "Add", name);
  if (Gettextxy(title, condition, 0, NAMETYPE_HISTCONDITION, font, x, y) < 0) return -1;
  if (Setbreakpointext(address, BPTYPE_SETKEEP, 0, 0) != 0) return -1;
  Insertname(address, NAMETYPE_BPCONDITION, condition);
  Deletenames(address, true);
  return 0;
}

// What the two breakpoint dialogs leave: keep an active breakpoint with their pass count, or delete it.
int Takedialog(uint32_t address, int result, uint32_t passcount) {
  if (result < 0) return -1;
  if (result == 1) {
    Deletebreakpoints(address, address + 1, 0);
  } else if (Setbreakpointext(address, BPTYPE_SETKEEP, 0, passcount) != 0) {
    Deletenames(address, false);
  }
  return 0;
}

}  // namespace

int Manualbreakpointxy(uint32_t address, int key, int shift, int nameflags, int font, int x, int y) {
  const bool removal = key == kF2 && !shift && (Getbreakpointtype(address) & BPTYPE_ACTIVE);
  if (gWarnbreaknotincode && !removal && Outsidecode(address) && !Confirmoutsidecode()) return -1;
  const uint32_t flags = static_cast<uint32_t>(nameflags);
  uint32_t passcount = 0;
  int result = 0;
  if (key == kF2 && !shift) {
    if (removal) Deletebreakpoints(address, address + 1, 0);
    else result = Setbreakpointext(address, BPTYPE_TOGGLE, 0, 0);
  } else if (key == kF2) {
    result = Askcondition(address, flags, font, x, y);
  } else if (key == kF4 && shift) {
    result = Takedialog(address, Editcondbreakxy(address, &passcount, flags, font, x, y), passcount);
  } else if (key == kWinprockey) {
    // The WinProc dialog takes the name flags as the window that the breakpoint may be limited to.
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(flags));
    result = Takedialog(address, Editwinprocbreakxy(window, address, &passcount, font, x, y), passcount);
  }
  if (result != 0) return -1;
  Broadcast(TWM_REDRAW, 0, 0);
  return 0;
}

int Manualbreakpoint(uint32_t address, int key, int shift, int nameflags, int font) {
  return Manualbreakpointxy(address, key, shift, nameflags, font, -1, -1);
}
