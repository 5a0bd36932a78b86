// The system's list of every open handle, as NtQuerySystemInformation gives it: a 32-bit count, then one entry
// for each handle of every process.
#pragma once

#include <cstdint>

constexpr unsigned long kSystemhandleinformation = 16;

struct Systemhandle {
  uint32_t processid;  // the owner; only its low 16 bits are meaningful
  uint8_t objecttype;
  uint8_t flags;
  uint16_t handle;
  uint32_t object;
  uint32_t access;
};
static_assert(sizeof(Systemhandle) == 16);
