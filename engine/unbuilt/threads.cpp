// Declared services of threads and registers, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "karveth/threads.h"

Thread* Findthread(uint32_t) { return nullptr; }
uint32_t Runsinglethread(uint32_t) { return 0; }
void Restoreallthreads() {}
int Updatethreadtimes() { return 0; }
HWND Createthreadwindow() { return nullptr; }
