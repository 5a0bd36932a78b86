// The counting loop of the run-trace profile.
#pragma once

#include <cstdint>

// Adds one to counters[eip - start] for every run-trace index record (EIP u32, offset u32) whose EIP lies in
// [start, start+size), and returns how many records were counted. `counters` has `size` entries.
uint32_t Countprofilehits(uint32_t start, uint32_t size, uint32_t* counters, const void* records, uint32_t count);
