// The Profile window: the commands of a range by how often they ran in the run trace, the most executed first.
#include <algorithm>

#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/runtrace/profile.h"
#include "engine/runtrace/record.h"
#include "engine/runtrace/window.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "framework/table/ownmenu.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/runtrace.h"
#include "karveth/session.h"

namespace {

// As the Executable modules window.
constexpr uint32_t kWindowmode =
    TABLEMODE_COPYMENU | TABLEMODE_SORTMENU | TABLEMODE_APPEARANCE | TABLEMODE_PLACEMENT | TABLEMODE_TOPMOST;
constexpr int kFollowmode = 13;  // push the place, centre, focus the code

enum Column { kCount, kAddress, kCommand, kComment, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {
    {"Count", 9, 0},
    {"Address", 9, 0},
    {"First command", 32, COLUMNMODE_FLAT},
    {"Comment", 256, COLUMNMODE_FLAT},
};

enum Command : UINT { kActualize = 1, kFollow = 2, kFindintrace = 3 };

int Drawaddress(Textbuilder& out, int* flags, uint32_t address) {
  if (Addlabeledaddress(out, address) && gHighlightsymboliclabels) *flags |= DRAWFLAG_HILITE;
  return out.length();
}

int Drawcommand(Textbuilder& out, uint32_t address) {
  const Memoryblock* block = Findmemory(address);
  uint8_t bytes[RUNTRACE_COMMANDLEN];
  const uint32_t left = block ? block->base + block->size - address : 0;
  const uint32_t count =
      block ? Readmemory(bytes, address, std::min<uint32_t>(left, RUNTRACE_COMMANDLEN), MEMMODE_USER | MEMMODE_SILENT)
            : 0;
  if (count == 0) return out.add("(Unable to read memory)").length();
  static Disasmresult result;
  Disasm(bytes, count, address, nullptr, &result, DISASMMODE_COMMENTS, 0);
  return out.add(result.text).length();
}

int Drawprofile(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& row = *static_cast<const Profileitem*>(item);
  Textbuilder out(std::span(textbuffer, TEXTLEN));
  switch (column) {
    case kCount: return out.addf("%lu.", static_cast<unsigned long>(row.hitcount)).length();
    case kAddress: return Drawaddress(out, flags, row.address);
    case kCommand: return Drawcommand(out, row.address);
    case kComment: return std::max(Findname(row.address, NAMETYPE_COMMENT, textbuffer), 0);
    default: return 0;
  }
}

const Profileitem* Selectedrow() { return static_cast<const Profileitem*>(Selecteditem(gProfilewindow)); }

void Follow() {
  if (const Profileitem* row = Selectedrow()) Setdisasm(row->address, row->size, kFollowmode);
}

void Findintrace() {
  const Profileitem* row = Selectedrow();
  if (!row) return;
  const int back = Findprevruntraceip(row->address, 0);
  if (back < 0) {
    Flash("Item not found");
    return;
  }
  Creatertracewindow();
  Showruntracestep(back);
}

HMENU Buildmenu() {
  HMENU menu = CreatePopupMenu();
  if (gProcesshandle && gProfilesize) AppendMenuA(menu, MF_STRING, kActualize, "&Actualize\tSpace");
  if (Selectedrow()) {
    AppendMenuA(menu, MF_STRING, kFollow, "&Follow in Disassembler\tEnter");
    AppendMenuA(menu, MF_STRING, kFindintrace, "Find in &Run Trace");
  }
  return menu;
}

LRESULT Keydown(HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (!ctrl && !shift && key == VK_RETURN && Selectedrow()) {
    Follow();
    return 1;
  }
  if (!ctrl && key == VK_SPACE) {
    Buildprofile();
    return 1;
  }
  return Tablefunction(&gProfilewindow, window, message, key, lparam);
}

LRESULT CALLBACK Profilewindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gProfilewindow, Drawprofile); return 0;
    case WM_DESTROY: SetWindowTextA(window, "Profile"); break;
    case WM_KEYDOWN:
    case TWM_KEY: return Keydown(window, message, wparam, lparam);
    case TWM_MENU: {
      const UINT command = Trackownmenu(gProfilewindow, window, Buildmenu());
      switch (command) {
        case kActualize: Buildprofile(); break;
        case kFollow: Follow(); break;
        case kFindintrace: Findintrace(); break;
        default: break;
      }
      return 0;
    }
    case TWM_FOLLOW: Follow(); return 1;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gProfilewindow, window, message, wparam, lparam);
}

}  // namespace

void Redrawprofilewindow() {
  if (gProfilewindow.window) InvalidateRect(gProfilewindow.window, nullptr, FALSE);
}

HWND Createprofilewindow(uint32_t base, uint32_t size) {
  gProfilebase = base;
  gProfilesize = size;
  Setupbar(gProfilewindow, kColumnspecs, kWindowmode);
  Buildprofile();
  HWND window = Openlistwindow(gProfilewindow, "APROFILE", "ICO_PLUGIN", Profilewindowproc, "Profile", 15, 4);
  if (!window) return nullptr;
  char range[TEXTLEN];
  Decoderange(base, size, range);
  SetWindowTextA(window, Formatted("Profile of %s", range).c_str());
  return window;
}
