#include "driver/usage.h"

#include <cstring>
#include <vector>

#include "views/handles/systemhandles.h"

namespace scenario {
namespace {

constexpr LONG kInfolengthmismatch = static_cast<LONG>(0xC0000004);

using Querysystem = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using Queryprocess = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

template <typename Service>
Service Ntdllservice(const char* name) {
  return reinterpret_cast<Service>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

uint32_t Countsystemhandles(DWORD processid) {
  const auto query = Ntdllservice<Querysystem>("NtQuerySystemInformation");
  if (!query) return 0;
  std::vector<uint8_t> list(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemhandleinformation, list.data(), static_cast<ULONG>(list.size()), &needed);
    if (status == kInfolengthmismatch) {
      list.resize(needed > list.size() ? needed + 4096 : list.size() * 2);
      continue;
    }
    if (status < 0) return 0;
    uint32_t count = 0;
    std::memcpy(&count, list.data(), sizeof count);
    uint32_t owned = 0;
    for (uint32_t i = 0; i < count && 4 + (i + 1) * sizeof(Systemhandle) <= list.size(); ++i) {
      Systemhandle entry;
      std::memcpy(&entry, list.data() + 4 + i * sizeof entry, sizeof entry);
      if ((entry.processid & 0xFFFF) == (processid & 0xFFFF)) ++owned;
    }
    return owned;
  }
  return 0;
}

// Wine keeps each process's GDI objects in a table that the process's PEB points to, an entry of 24 bytes for each
// possible handle, whose type byte is 0 while the entry is free.
constexpr ULONG kProcessbasicinformation = 0;
struct Processbasics {
  LONG exitstatus;
  uint32_t peb;
  uint32_t affinity;
  LONG priority;
  uint32_t processid;
  uint32_t parentid;
};
constexpr uint32_t kPebgditable = 0x94;
constexpr uint32_t kGdientries = 0x10000;
constexpr uint32_t kGdientrysize = 24;
constexpr uint32_t kGdientrytype = 14;

uint32_t Countgditable(HANDLE process) {
  const auto query = Ntdllservice<Queryprocess>("NtQueryInformationProcess");
  Processbasics basic = {};
  if (!query || query(process, kProcessbasicinformation, &basic, sizeof basic, nullptr) < 0) return 0;
  uint32_t table = 0;
  SIZE_T read = 0;
  const auto* field = reinterpret_cast<const void*>(uintptr_t{basic.peb + kPebgditable});
  if (!ReadProcessMemory(process, field, &table, sizeof table, &read) || !table) return 0;
  std::vector<uint8_t> entries(size_t{kGdientries} * kGdientrysize);
  if (!ReadProcessMemory(process, reinterpret_cast<const void*>(uintptr_t{table}), entries.data(), entries.size(),
                         &read))
    return 0;
  uint32_t used = 0;
  for (uint32_t i = 0; i < kGdientries; ++i) used += entries[i * kGdientrysize + kGdientrytype] != 0;
  return used;
}

struct Windowcount {
  DWORD processid;
  uint32_t count;
};

BOOL CALLBACK Countchild(HWND, LPARAM data) {
  ++reinterpret_cast<Windowcount*>(data)->count;
  return TRUE;
}

BOOL CALLBACK Counttoplevel(HWND window, LPARAM data) {
  auto* windows = reinterpret_cast<Windowcount*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != windows->processid) return TRUE;
  ++windows->count;
  EnumChildWindows(window, Countchild, data);
  return TRUE;
}

// The windows, the commonest USER objects, stand for all of them.
uint32_t Countwindows(DWORD processid) {
  Windowcount windows{processid, 0};
  EnumWindows(Counttoplevel, reinterpret_cast<LPARAM>(&windows));
  return windows.count;
}

uint64_t Privatebytes(HANDLE process) {
  uint64_t total = 0;
  MEMORY_BASIC_INFORMATION block = {};
  for (uintptr_t address = 0; VirtualQueryEx(process, reinterpret_cast<void*>(address), &block, sizeof block);) {
    if (block.State == MEM_COMMIT && block.Type == MEM_PRIVATE) total += block.RegionSize;
    const uintptr_t next = reinterpret_cast<uintptr_t>(block.BaseAddress) + block.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

}  // namespace

Usage Measureusage(HANDLE process, DWORD processid) {
  Usage usage;
  DWORD handles = 0;
  usage.handles = GetProcessHandleCount(process, &handles) && handles ? handles : Countsystemhandles(processid);
  usage.gdiobjects = GetGuiResources(process, GR_GDIOBJECTS);
  if (!usage.gdiobjects) usage.gdiobjects = Countgditable(process);
  usage.userobjects = GetGuiResources(process, GR_USEROBJECTS);
  if (!usage.userobjects) usage.userobjects = Countwindows(processid);
  usage.privatebytes = Privatebytes(process);
  return usage;
}

std::string Describe(const Usage& usage) {
  return std::to_string(usage.handles) + " handles, " + std::to_string(usage.gdiobjects) + " GDI objects, " +
         std::to_string(usage.userobjects) + " USER objects, " + std::to_string(usage.privatebytes / 1024) +
         " KB private";
}

}  // namespace scenario
