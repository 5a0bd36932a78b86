// What both benchmarks share: the looper debuggee under a bare debug loop of our own, and under Karveth in a fresh
// folder, driven and timed by the benchmark plug-in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr uint32_t kEntry = 0x00401000;  // MOV ECX,count
constexpr uint32_t kLoop = 0x00401005;   // the loop's first command, INC EAX
constexpr uint32_t kLoopcount = 2499;
constexpr uint8_t kInt3 = 0xCC;  // the breakpoint command that the bare loop writes

// A debuggee under the bare loop, stopped at its entry.
struct Baredebuggee {
  PROCESS_INFORMATION process{};
  DEBUG_EVENT event{};
  bool ok = false;
};
Baredebuggee Startbare();
// Writes one byte into the debuggee; the previous one.
uint8_t Poke(const Baredebuggee& debuggee, uint32_t address, uint8_t byte);
// Continues the last event and waits for the next one of the debuggee. False when the process ended.
bool Next(Baredebuggee& debuggee);
void Endbare(Baredebuggee& debuggee);

// Runs Karveth on the looper with the plug-in in the given mode ("trace N" or "condition") and returns the seconds
// that the plug-in measured, or a negative value.
double Timekarveth(const std::string& mode);
// The seconds between two counter readings.
double Seconds(LARGE_INTEGER start, LARGE_INTEGER end);
