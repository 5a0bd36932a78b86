// Loads a string of its own string table and waits in a message box titled "Notes", so that its resources can be
// looked at while it runs; exits with the length of that string.
#include <windows.h>

#include "notes.h"

int main(void) {
  char text[256];
  const int length = LoadStringA(GetModuleHandleA(NULL), IDS_GREETING, text, sizeof text);
  MessageBoxA(NULL, text, "Notes", MB_OK);
  return length;
}
