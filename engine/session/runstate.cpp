#include "engine/session/runstate.h"

#include "engine/runcontrol/traps.h"

int32_t gPending = PENDING_NONE;
uint32_t gPausereason = 0;
uint32_t gBypass = 0;
uint32_t gBypasseip = 0;
uint32_t gBypassecx = 0;
uint32_t gLastexception = 0;
int32_t gStartmode = STARTMODE_SEEN;
int32_t gDllsuspended = 0;
uint32_t gContinuedbreaks = 0;
int32_t gHittracehit = 0;
uint32_t gCputhread = 0;
int32_t gRunmode = RUNMODE_NONE;
uint32_t gRunto = 0;
int32_t gLaststepmode = STEPMODE_RUN;
int32_t gLastpassflag = 0;
int32_t gPriorityraised = 0;
int32_t gTracecount = 0;

void Clearrunstate() {
  gPending = PENDING_NONE;
  gPausereason = 0;
  gBypass = gBypasseip = gBypassecx = 0;
  gLastexception = 0;
  gStartmode = STARTMODE_SEEN;
  gDllsuspended = 0;
  gContinuedbreaks = 0;
  gHittracehit = 0;
  gCputhread = 0;
  gRunmode = RUNMODE_NONE;
  gRunto = 0;
  gLaststepmode = STEPMODE_RUN;
  gLastpassflag = 0;
  gPriorityraised = 0;
  gTracecount = 0;
  Forgettraps();
}
