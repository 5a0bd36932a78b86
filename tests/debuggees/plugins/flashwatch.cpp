// A plug-in that notes, in flashwatch.txt beside itself, every text that the program paints on the yellow ground of
// its status line's short notices, one line a notice. Those notices stay half a second and are drawn, not held in
// any window, so it watches the program's own text painting: it replaces the program's import of ExtTextOutA.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "karveth/plugin.h"

namespace {

using Exttextout = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*);

constexpr COLORREF kNoticeground = RGB(255, 255, 0);

HINSTANCE gSelf;
Exttextout gOriginal;
char gLast[256];

void Note(const char* text, UINT count) {
  char line[256];
  const size_t length = count < sizeof line - 1 ? count : sizeof line - 1;
  memcpy(line, text, length);
  line[length] = '\0';
  if (strcmp(line, gLast) == 0) return;  // the same notice painted again
  strcpy(gLast, line);
  char path[MAX_PATH];
  GetModuleFileNameA(gSelf, path, MAX_PATH);
  if (char* dot = strrchr(path, '.')) strcpy(dot, ".txt");
  if (FILE* file = fopen(path, "a")) {
    fprintf(file, "%s\n", line);
    fclose(file);
  }
}

BOOL WINAPI Watchedtextout(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                           const INT* spacing) {
  if (text && count > 0 && GetBkColor(dc) == kNoticeground) Note(text, count);
  return gOriginal(dc, x, y, options, rect, text, count, spacing);
}

// Points the program's import of ExtTextOutA at the watcher.
void Watchtextout() {
  auto* image = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(image + directory.VirtualAddress); entry->Name != 0;
       ++entry) {
    if (entry->OriginalFirstThunk == 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(image + entry->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(image + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byname = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(image + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byname->Name), "ExtTextOutA") != 0) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) return;
      gOriginal = reinterpret_cast<Exttextout>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<uintptr_t>(&Watchedtextout);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return;
    }
  }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) gSelf = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Flash watch");
  return PLUGIN_VERSION;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int, HWND, uint32_t*) {
  Watchtextout();
  return 0;
}
