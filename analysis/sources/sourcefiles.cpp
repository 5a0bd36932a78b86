// The Source files window: every source file that the debug information of the loaded modules names, with its
// module and resolved path, opening in the source window or leading to its code.
#include "analysis/debuginfo/debuginfo.h"
#include "analysis/sources/sources.h"
#include "analysis/sources/textview.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/modules.h"
#include "karveth/session.h"

namespace {

constexpr uint32_t kWindowmode =
    TABLEMODE_TOPMOST | TABLEMODE_PLACEMENT | TABLEMODE_APPEARANCE | TABLEMODE_SORTMENU | TABLEMODE_COPYMENU;
constexpr uint32_t kShowcode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;

enum Column { kModule, kSource, kPath, kColumns };
constexpr Columnspec kColumnspecs[kColumns] = {{"Module", 9, 0}, {"Source", 16, 0}, {"Source path", 256, 0}};

enum Command : UINT { kOpen = 1, kViewcode = 2 };

Sourcefileitem* Selectedfile() {
  Sortsorteddata(&gSourcefiles, gSourcefiles.criterion);
  return static_cast<Sourcefileitem*>(Selecteditem(gSourcefilewindow));
}

int Drawsourcefileitem(char* textbuffer, char*, int* flags, void* item, int column) {
  if (!textbuffer || !item) return 0;
  const auto& file = *static_cast<Sourcefileitem*>(item);
  const std::span<char> text(textbuffer, TEXTLEN);
  char path[PATHLEN];
  Getsourcepath(file.namekey, path);
  switch (column) {
    case kModule: {
      const Module* module = Findmodule(file.namekey);
      return module ? Formattext(text, "%.*s", MODULE_SHORTNAMELEN, module->shortname) : 0;
    }
    case kSource: {
      if (!Fileexists(path)) {
        *flags = DRAWFLAG_GREY;
        return Copytext(text, "(Absent)");
      }
      const int length = Copytext(text, Filenameof(path));
      for (int i = 0; i < length; ++i) textbuffer[i] = Toupper(textbuffer[i]);
      return length;
    }
    case kPath: return Copytext(text, path);
    default: return 0;
  }
}

void Openfile(const Sourcefileitem& file) {
  char path[PATHLEN];
  if (Getsourcepath(file.namekey, path) == 0) return;
  // The range belongs to the file now shown, so it is set only when this file could be shown.
  if (!Showsourcefile(path, 0, 1)) return;
  uint32_t start = 0, end = 0;
  if (Getsourcefilelimits(file.namekey, &start, &end) == 0) Setsourcerange(start, end);
}

// The first code of the file inside its module, 0 when none.
uint32_t Firstcode(const Sourcefileitem& file, const Module& module) {
  char path[PATHLEN];
  if (Getsourcepath(file.namekey, path) == 0) return 0;
  return Getaddressfromline(module.base, module.base + module.size, path, static_cast<uint32_t>(DEBUG_ANYLINE));
}

LRESULT Menu(HWND window) {
  Sourcefileitem* file = Selectedfile();
  const Module* module = file ? Findmodule(file->namekey) : nullptr;
  HMENU menu = CreatePopupMenu();
  uint32_t code = 0;
  if (file && module) {
    char path[PATHLEN];
    Getsourcepath(file->namekey, path);
    if (Fileexists(path)) AppendMenuA(menu, MF_STRING, kOpen, "Open");
    code = Firstcode(*file, *module);
    if (code != 0) AppendMenuA(menu, MF_STRING, kViewcode, "View in Disassembler");
  }
  const UINT command = Tracklistmenu(gSourcefilewindow, window, menu, 0, file);
  if (command == kOpen && file) Openfile(*file);
  if (command == kViewcode && code != 0) Setcpu(0, code, 0, 0, kShowcode);
  return command == kOpen || command == kViewcode;
}

LRESULT CALLBACK Sourcefileswindowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Painttable(window, &gSourcefilewindow, Drawsourcefileitem); return 0;
    case WM_KEYDOWN: {
      int ctrl = 0;
      Getkeymodifiers(message, lparam, nullptr, &ctrl);
      if (wparam == VK_RETURN && !ctrl) {
        if (Sourcefileitem* file = Selectedfile()) Openfile(*file);
        return 0;
      }
      return Tablefunction(&gSourcefilewindow, window, message, wparam, lparam);
    }
    case TWM_MENU: return Menu(window);
    case TWM_FOLLOW:
      if (Sourcefileitem* file = Selectedfile()) {
        Openfile(*file);
        return 1;
      }
      break;
    case TWM_CLOSING: gRestorewindows |= RESTORE_SOURCEFILES; return 0;
    case TWM_REDRAW: InvalidateRect(window, nullptr, FALSE); return 0;
    default: break;
  }
  return Defaultlistproc(gSourcefilewindow, window, message, wparam, lparam);
}

}  // namespace

HWND Createsourcelistwindow() {
  Setupbar(gSourcefilewindow, kColumnspecs, kWindowmode);
  return Openlistwindow(gSourcefilewindow, "ASRCLIST", "ICO_SOURCE", Sourcefileswindowproc, "Source files", 15, 3);
}
