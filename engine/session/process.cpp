// The state of the process being debugged.
#include "engine/session/session.h"
#include "karveth/session.h"

int gRunstatus = RUNSTATUS_READY;
HANDLE gProcesshandle = nullptr;
uint32_t gProcessid = 0;
HANDLE gMainthreadhandle = nullptr;
uint32_t gMainthreadid = 0;
uint32_t gMainbase = 0;
HANDLE gCreatedprocess = nullptr;
HANDLE gCreatedthread = nullptr;
int gProcessready = 0;
int gModuleslisted = 0;

int Getstatus() { return gRunstatus; }
