// A plug-in that opens the program's selection dialogs on the CPU window's disassembler, as a plug-in of the user's
// may: the assembler at the selection and the known jumps to it. It logs what a dialog returned through Addtolist.
#include <windows.h>

#include <cstring>

#include "karveth/cpu.h"
#include "karveth/dialogs.h"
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

// Opens one of the program's dialogs as a plug-in may, for a look at it.
void Opendialog(int action, unsigned long address) {
  static double number = 1.5;
  static unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8};
  static Asmmodel models[ASM_FINDMODELS];
  static Sequencemodel sequence[SEQUENCE_SLOTS][SEQUENCE_ALTERNATIVES];
  static char text[SEQUENCE_TEXTLEN] = "PUSH EBP\r\nMOV EBP,ESP";
  static char line[256] = "";
  static Binarystring binary = {3, {'a', 'b', 'c'}, {0xFF, 0xFF, 0xFF}};
  unsigned long passcount = 0;
  switch (action) {
    case 10: Find<decltype(&Getfloatxy)>("Getfloatxy")("Float value", &number, 8, 0, 0, -1, -1); break;
    case 11: Find<decltype(&Getmmxxy)>("Getmmxxy")("MMX value", bytes, 0, -1, -1); break;
    case 12: Find<decltype(&Get3dnowxy)>("Get3dnowxy")("3DNow! value", bytes, 0, -1, -1); break;
    case 13: Find<decltype(&Getssexy)>("Getssexy")("SSE value", bytes, 0, -1, -1); break;
    case 14: Find<decltype(&Getasmfindmodelxy)>("Getasmfindmodelxy")(models, 0, 0, -1, -1); break;
    case 15: Find<decltype(&Getsequencexy)>("Getsequencexy")(text, sequence, 0, -1, -1); break;
    case 16:
      Find<decltype(&Editcondbreakxy)>("Editcondbreakxy")(address, reinterpret_cast<uint32_t*>(&passcount), 0, 0, -1,
                                                          -1);
      break;
    case 17: Find<decltype(&Assumeargumentsxy)>("Assumeargumentsxy")(address, -1, -1); break;
    case 18:
      Find<decltype(&Askcopytoexecutable)>("Askcopytoexecutable")("Copy the changed bytes to the executable?", 0, 0, -1,
                                                                  -1);
      break;
    case 19: Find<decltype(&Getsourcetextxy)>("Getsourcetextxy")(line, 0, 0, -1, -1); break;
    case 20: Find<decltype(&Getreftextxy)>("Getreftextxy")("Reference text", line, 0, 0, -1, -1); break;
    case 21: Find<decltype(&Gethexstringxy)>("Gethexstringxy")("Binary string", &binary, 0, 0, 0, -1, -1); break;
  }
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
  strcpy(description,
         "0 Assemble at selection, 1 Jumps to selection, Dialogs{10 Float, 11 MMX, 12 3DNow, 13 SSE, 14 Find command, "
         "15 Sequence, 16 Log breakpoint, 17 Assume, 18 Copy, 19 Source text, 20 Reference text, 21 Binary}");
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
  } else if (action >= 10) {
    Opendialog(action, pane->selstart);
  } else if (action == 1) {
    const unsigned long source = Find<Jumpsourceservice>("Selectjumpsourcexy")(pane->selstart, 0, -1, -1);
    log(0, 1, "Dialog plugin: jump source %08lX", source);
  }
}
