// The CPU window's dump pane: a dump bound to the CPU thread. It adds the focus and Tab order of the frame, Esc,
// ":" to label the selected address and the appearance commands of all panes; the rest is the dump's.

#include <cstdio>

#include "engine/plugins/plugins.h"
#include "karveth/cpu.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/names.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/table.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/dump/dumpwindow.h"

namespace {

Dumpdescriptor& Pane() { return gCpu.dump; }

bool Showsbackup() { return (Pane().dumptype & DUMPTYPE_BACKUP) != 0; }

void Labelselection() {
  Dumpdescriptor& pane = Pane();
  char text[TEXTLEN] = {};
  const bool exists = Findname(pane.selstart, NAMETYPE_LABEL, text) > 0;
  char title[TEXTLEN];
  std::snprintf(title, sizeof title, "%s label at %08X", exists ? "Change" : "Add", pane.selstart);
  const bool disassembly = (pane.dumptype & DUMPTYPE_KINDMASK) == DUMPTYPE_DISASM;
  int x = 0, y = 0;
  Getdumpselectionxy(&pane, disassembly ? 3 : 2, &x, &y);
  if (Gettextxy(title, text, 0, NAMETYPE_HISTLABEL, pane.table.font, x, y) < 0) return;
  Insertname(pane.selstart, NAMETYPE_LABEL, text);
  Redrawcpu(0);
}

LRESULT Key(HWND window, UINT message, WPARAM key, LPARAM lparam, int alt) {
  int shift = 0, ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (!alt && Commonpanekey(Pane().table.window, key, shift, ctrl)) return 1;
  if (alt && Showsbackup()) return 0;
  if (Dumpwindowproc(window, message, key, lparam)) return 1;
  return Callpluginshortcut(ORIGIN_CPUDUMP, ctrl, alt, shift, static_cast<int>(key), &Pane());
}

}  // namespace

LRESULT CALLBACK Cpudumpproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor& pane = Pane();
  if (LRESULT reply = 0; Commonpanemessage(pane, window, message, wparam, lparam, reply)) return reply;
  switch (message) {
    case WM_KEYDOWN:
    case TWM_KEY: return Key(window, message, wparam, lparam, 0);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: return Key(window, message, wparam, lparam, 1);
    case WM_CHAR:
      if (wparam == ':' && pane.selstart < pane.selend) Labelselection();
      else Dumpwindowproc(window, message, wparam, lparam);
      return 0;
    case TWM_MENU: {
      const LRESULT result = Dumpwindowproc(window, TWM_MENU, 0, 0);
      if (result >= TABLEMENU_FONTALL && result <= TABLEMENU_LAST) {
        Setcpuappearance(static_cast<int>(result));
        return 0;
      }
      return result;
    }
    default: break;
  }
  if (Isdumpnavigation(message)) return Dumpwindowproc(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}
