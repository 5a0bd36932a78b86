// What a program holds of the system, as a task manager shows it: handles, GDI and USER objects, private memory.
// Scenarios compare two of these to find what a program leaks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace scenario {

struct Usage {
  uint32_t handles = 0;
  uint32_t gdiobjects = 0;
  uint32_t userobjects = 0;
  uint64_t privatebytes = 0;  // committed memory of the process's own, not shared with others
};

// The counts of PROCESS (opened with PROCESS_QUERY_INFORMATION and PROCESS_VM_READ). Where the system gives no count
// (Wine answers 0 to GetProcessHandleCount and GetGuiResources), they come from the system's handle list, the
// process's GDI handle table and its windows; the memory is always the sum of its committed private pages.
Usage Measureusage(HANDLE process, DWORD processid);

std::string Describe(const Usage& usage);

}  // namespace scenario
