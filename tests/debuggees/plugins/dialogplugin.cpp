// A plug-in that opens the program's selection dialogs on the CPU window's disassembler, as a plug-in of the user's
// may: the assembler at the selection and the known jumps to it. It logs what a dialog returned through Addtolist.
#include <windows.h>

#include <cstring>

#include "karveth/cpu.h"
#include "karveth/dump.h"

namespace {

using Pane = Dumpdescriptor;
using Getcpupaneservice = Pane* (*)(int code);
using Assembleservice = int (*)(Pane* dump, int firstchar, int x, int y);
using Jumpsourceservice = unsigned long (*)(unsigned long address, int font, int x, int y);
using Addtolistservice = void (*)(unsigned long address, int highlight, const char* format, ...);

template <class Service>
Service Find(const char* name) {
  return reinterpret_cast<Service>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Dialog plugin");
  return 110;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int, HWND, unsigned long*) { return 0; }

extern "C" __declspec(dllexport) int _KRVT_Pluginmenu(int origin, char* description, void*) {
  if (origin != 0) return 0;
  strcpy(description, "0 Assemble at selection, 1 Jumps to selection");
  return 1;
}

extern "C" __declspec(dllexport) void _KRVT_Pluginaction(int origin, int action, void*) {
  if (origin != 0) return;
  Pane* pane = Find<Getcpupaneservice>("Getcpupane")(CPUPANE_DISASM);
  const auto log = Find<Addtolistservice>("Addtolist");
  if (!pane || !log) return;
  if (action == 0) {
    const int result = Find<Assembleservice>("Assembleselectionxy")(pane, 0, -1, -1);
    log(0, 1, "Dialog plugin: assembler closed with %d", result);
  } else if (action == 1) {
    const unsigned long source = Find<Jumpsourceservice>("Selectjumpsourcexy")(pane->selstart, 0, -1, -1);
    log(0, 1, "Dialog plugin: jump source %08lX", source);
  }
}
