#include "views/cpu/state.h"

Cpuwindow gCpu;

Dumpdescriptor* Getcpupane(int code) {
  switch (code) {
    case CPUPANE_DISASM: return &gCpu.disasm;
    case CPUPANE_DUMP: return &gCpu.dump;
    case CPUPANE_STACK: return &gCpu.stack;
    default: return nullptr;
  }
}
