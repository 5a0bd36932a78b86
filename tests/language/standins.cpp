// What languagecheck has of the parts of the program that it does not carry: each does nothing and finds nothing.
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/breakpoints.h"
#include "karveth/debuginfo.h"
#include "karveth/dump.h"
#include "karveth/modules.h"
#include "karveth/resources.h"
#include "karveth/runtrace.h"
#include "karveth/threads.h"

int Getbprelname(Module*, uint32_t, int32_t, char* text, int) {
  if (text) text[0] = '\0';
  return 0;
}
int Getruntraceregisters(int, Registers*, Registers*, uint8_t*, char*) { return -1; }
int Getactivebreakpoint(uint32_t) { return 0; }
uint32_t Isretaddr(uint32_t, uint32_t* destination) {
  if (destination) *destination = 0;
  return 0;
}
int Getresourcestring(Module*, uint32_t, char* text) {
  text[0] = '\0';
  return 0;
}
int gPlatform = PLATFORM_NT;
