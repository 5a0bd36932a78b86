// Declared services of run control, not built yet. Each reports failure as its declaration says, so that callers take
// their error path. A service leaves this file when it is built; the file goes when it is empty.

#include "engine/unbuilt/unbuilt.h"

// Until run control is built, only the status itself changes.
void Setstatus(int status) { gRunstatus = status; }
void Animate(int runmode) { gRunmode = runmode; }
int Go(uint32_t, uint32_t, int, int, int) { return -1; }
int Resumedebuggee(int, int, int, int) { return -1; }
int Handledebugevent(Registers** registers) {
  *registers = nullptr;
  return EVENTRESULT_CONTINUE;
}
int Suspendprocess(int) { return -1; }

void Restorependingbreakpoints(void) {}
void Addtoruntrace(Registers*, int) {}
void Addruntracemessage(const char*) {}

int Startruntrace(struct Registers*) { return -1; }
int Runtracesteps(void) { return 0; }
