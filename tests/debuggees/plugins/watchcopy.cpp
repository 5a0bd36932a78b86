// A plug-in that puts the watches on the clipboard from their window's popup menu, as a plug-in of the user's may:
// through the table copy that every window offers, so each watch reads as its window shows it.
#include <windows.h>

#include <cstring>

#include "karveth/plugin.h"
#include "karveth/table.h"

namespace {

constexpr int kCopywatches = 0;

template <class Service>
Service Find(const char* name) {
  return reinterpret_cast<Service>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Watch copy");
  return PLUGIN_VERSION;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int, HWND, uint32_t*) { return 0; }

extern "C" __declspec(dllexport) int _KRVT_Pluginmenu(int origin, char* description, void*) {
  if (origin != ORIGIN_WATCHES) return 0;
  strcpy(description, "0 Copy watches to clipboard");
  return 1;
}

extern "C" __declspec(dllexport) void _KRVT_Pluginaction(int origin, int action, void*) {
  if (origin != ORIGIN_WATCHES || action != kCopywatches) return;
  const auto value = Find<decltype(&Plugingetvalue)>("Plugingetvalue");
  const auto copy = Find<decltype(&Copytabletoclipboard)>("Copytabletoclipboard");
  if (!value || !copy) return;
  auto* watches = reinterpret_cast<Tablewindow*>(static_cast<uintptr_t>(value(VAL_WATCHES)));
  if (watches && watches->window) copy(watches->window, watches, COPY_WHOLETABLE);
}
