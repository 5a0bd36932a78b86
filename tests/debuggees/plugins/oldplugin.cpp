// A plug-in of an interface version that the program no longer accepts.
#include <cstring>

extern "C" __declspec(dllexport) int _KRVT_Plugindata(char* shortname) {
  strcpy(shortname, "Old plugin");
  return 105;
}

extern "C" __declspec(dllexport) int _KRVT_Plugininit(int, void*, unsigned long*) { return 0; }
