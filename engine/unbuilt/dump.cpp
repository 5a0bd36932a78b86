// Declared services of the dump windows, not built yet. Each reports failure as its declaration says, so that callers
// take their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"
#include "karveth/dump.h"

HWND Createdumpwindow(const char*, uint32_t, uint32_t, uint32_t, uint32_t, Dumpdecoder*) { return nullptr; }

// The dump services that the CPU panes call. Without them the panes stay empty.
void Setdumptype(Dumpdescriptor* dump, uint32_t type) {
  if (dump) dump->dumptype = type;
}
void Setdumpbackupview(Dumpdescriptor*, int) {}
int Drawdumpline(char*, char*, int*, void*, int) { return 0; }
uint32_t Scrolldumptoaddress(Dumpdescriptor* dump, uint32_t address, int) {
  if (!dump || address < dump->base || address - dump->base >= dump->size) return 0;
  dump->firstaddr = address;
  return address;
}
int Getdumpselectionxy(Dumpdescriptor*, int, int*, int*) { return -1; }
LRESULT CALLBACK Dumpwindowproc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void Adddumphistory(Dumpdescriptor*) {}
int Copydumpselection(HWND, Dumpdescriptor*, uint32_t, uint32_t) { return -1; }
int Searchdump(Dumpdescriptor*, int, int) { return -1; }
