#include "views/dump/cpudumppane.h"

#include "base/flags.h"
#include "base/text.h"
#include "engine/plugins/plugins.h"
#include "engine/unbuilt/unbuilt.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "karveth/plugin.h"
#include "karveth/table.h"
#include "views/dump/awaited.h"
#include "views/dump/dumptype.h"
#include "views/dump/dumpwindow.h"

namespace {

constexpr int kCpumodekeepclosed = 0x4000;  // Setcpu: neither create nor activate the CPU window
constexpr int kLabelcolumn = 2;
constexpr int kDisasmlabelcolumn = 3;

void Focusthispane(HWND window) { SendMessageA(GetParent(window), TWM_CPUFOCUS, 0, reinterpret_cast<LPARAM>(window)); }

LRESULT Keyinput(Dumpdescriptor& pane, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  if (key == VK_ESCAPE && !ctrl) {
    Setcpu(0, 0, 0, 0, kCpumodekeepclosed);  // also leaves a run-trace back step
    return 1;
  }
  if (key == VK_TAB) {
    Movecpufocus(window, shift);
    return 1;
  }
  if (Dumpwindowproc(window, message, key, lparam)) return 1;
  return Callpluginshortcut(ORIGIN_CPUDUMP, ctrl, 0, shift, static_cast<int>(key), &pane);
}

LRESULT Syskeyinput(Dumpdescriptor& pane, HWND window, UINT message, WPARAM key, LPARAM lparam) {
  if (Hasflag(pane.dumptype, DUMPTYPE_BACKUP)) return 0;  // the backup view changes nothing
  if (Dumpwindowproc(window, message, key, lparam)) return 1;
  int shift = 0;
  int ctrl = 0;
  Getkeymodifiers(message, lparam, &shift, &ctrl);
  return Callpluginshortcut(ORIGIN_CPUDUMP, ctrl, 1, shift, static_cast<int>(key), &pane);
}

// ":" labels the selection start.
void Labelselection(Dumpdescriptor& pane) {
  const uint32_t address = pane.selstart;
  char label[TEXTLEN] = "";
  const bool exists = Findname(address, NAMETYPE_LABEL, label) > 0;
  if (!exists) label[0] = '\0';
  const Text title = Formatted("%s label at %08X", exists ? "Change" : "Add", address);
  const int column = Dumpkind(pane.dumptype) == DUMPTYPE_DISASM ? kDisasmlabelcolumn : kLabelcolumn;
  int x = -1;
  int y = -1;
  Getdumpselectionxy(&pane, column, &x, &y);
  if (Gettextxy(title.c_str(), label, 0, NAMETYPE_HISTLABEL, pane.table.font, x, y) < 0) return;
  Insertname(address, NAMETYPE_LABEL, label);
  Redrawcpu(0);
}

}  // namespace

LRESULT CALLBACK Cpudumpproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Dumpdescriptor* pane = Dumpofwindow(window);
  if (!pane) return DefWindowProcA(window, message, wparam, lparam);
  Tablewindow& table = pane->table;
  switch (message) {
    case WM_DESTROY: table.window = nullptr; break;
    case WM_PAINT: Painttable(window, &table, Drawdumpline); return 0;
    case WM_SETCURSOR:
      if (LOWORD(lparam) != HTCLIENT) break;
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return 1;
    case WM_WINDOWPOSCHANGED: return Tablefunction(&table, window, message, wparam, lparam);
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: Focusthispane(window); break;
    case WM_KEYDOWN:
    case TWM_KEY: return Keyinput(*pane, window, message, wparam, lparam);
    case WM_SYSKEYDOWN:
    case TWM_SYSKEY: return Syskeyinput(*pane, window, message, wparam, lparam);
    case WM_CHAR:
      if (wparam == ':' && pane->selstart < pane->selend)
        Labelselection(*pane);
      else
        Dumpwindowproc(window, message, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      Focusthispane(window);
      Tablefunction(&table, window, message, wparam, lparam);
      return 0;
    case WM_TIMER:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
    case WM_LBUTTONUP:
    case TWM_SCROLLBARS: Tablefunction(&table, window, message, wparam, lparam); return 0;
    case TWM_MENU: {
      const LRESULT chosen = Dumpwindowproc(window, TWM_MENU, 0, 0);
      if (chosen >= TABLEMENU_FONTALL && chosen <= TABLEMENU_LAST) {
        Setcpuappearance(static_cast<int>(chosen));
        return 0;
      }
      return chosen;
    }
    default:
      if (message >= TWM_SCROLL && message <= TWM_FOLLOW) return Dumpwindowproc(window, message, wparam, lparam);
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
