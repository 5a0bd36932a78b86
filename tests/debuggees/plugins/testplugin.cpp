// A plug-in that notes every callback it receives in testplugin.txt beside itself, one line a call, and logs its
// menu actions through the program's own Addtolist. It reaches the program's services by their exported names.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

HINSTANCE gSelf;
bool gSawloop;

using Addtolistservice = void (*)(unsigned long address, int highlight, const char* format, ...);

void Note(const char* format, ...) {
  char path[MAX_PATH];
  GetModuleFileNameA(gSelf, path, MAX_PATH);
  char* dot = strrchr(path, '.');
  if (dot) strcpy(dot, ".txt");
  FILE* file = fopen(path, "a");
  if (!file) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(file, format, arguments);
  va_end(arguments);
  fputc('\n', file);
  fclose(file);
}

template <typename Service>
Service Lookup(const char* name) {
  return reinterpret_cast<Service>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

Addtolistservice Addtolist() { return Lookup<Addtolistservice>("Addtolist"); }

LRESULT CALLBACK Windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// Notes what the services made for plug-ins answer at their limits: two class names in turn, a default text cut to
// 255 characters for an instance that is no plug-in, no value for code 48, the palette size, and no record outside
// the writing of a user-data file.
void Noteservices() {
  using Registerclass = int (*)(char*, const char*, HINSTANCE, WNDPROC);
  using Readstring = int (*)(HINSTANCE, const char*, char*, const char*);
  using Getvalue = unsigned long (*)(int);
  using Saverecord = int (*)(unsigned long, unsigned long, const void*);
  const auto registerclass = Lookup<Registerclass>("Registerpluginclass");
  const auto readstring = Lookup<Readstring>("Pluginreadstringfromini");
  const auto getvalue = Lookup<Getvalue>("Plugingetvalue");
  const auto saverecord = Lookup<Saverecord>("Pluginsaverecord");
  if (!registerclass || !readstring || !getvalue || !saverecord) return Note("services missing");
  char first[32] = "", second[32] = "", text[256];
  registerclass(first, nullptr, gSelf, Windowproc);
  registerclass(second, nullptr, gSelf, Windowproc);
  char fallback[301];
  memset(fallback, 'x', 300);
  fallback[300] = '\0';
  const int length = readstring(reinterpret_cast<HINSTANCE>(&gSawloop), "Key", text, fallback);
  Note("services %s %s %d %lu %lu %d", first, second, length, getvalue(48), getvalue(4), saverecord(1, 0, nullptr));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) gSelf = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Test plugin");
  return 110;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int version, HWND mainwindow, unsigned long* features) {
  Note("init %d %s %lu", version, mainwindow ? "window" : "nowindow", features ? *features : 99);
  Noteservices();
  return 0;
}

extern "C" __declspec(dllexport) void _KRVT_Pluginmainloop(DEBUG_EVENT* event) {
  if (!gSawloop && !event) Note("mainloop");
  gSawloop = true;
}

extern "C" __declspec(dllexport) int _KRVT_Pluginmenu(int origin, char* description, void*) {
  if (origin != 0) return 0;
  strcpy(description, "0 &First action, Tools{1 &Second action, 2 Third action} | 3 About test plugin");
  return 1;
}

extern "C" __declspec(dllexport) void _KRVT_Pluginaction(int origin, int action, void*) {
  Note("action %d %d", origin, action);
  if (Addtolistservice add = Addtolist()) add(0, 1, "Test plugin: action %d", action);
}

extern "C" __declspec(dllexport) int _KRVT_Pluginshortcut(int origin, int ctrl, int alt, int shift, int key, void*) {
  // Ctrl+Shift+Q is the plug-in's own key.
  if (key != 'Q' || !ctrl || !shift) return 0;
  Note("shortcut %d %d %d %d", origin, ctrl, alt, shift);
  return 1;
}

extern "C" __declspec(dllexport) int _KRVT_Pluginclose() {
  Note("close");
  return 0;
}

extern "C" __declspec(dllexport) void _KRVT_Plugindestroy() { Note("destroy"); }
