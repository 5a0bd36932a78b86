// Recognising the loader program and reading its control block.
#include <cstring>

#include "engine/calldll/calldll.h"
#include "engine/opening/opening.h"
#include "karveth/memory.h"
#include "karveth/opening.h"

// The loader's own source carries the same 32 bytes at the start of its data.
const char gLoaderbanner[LOADER_BANNERSIZE] = "Karveth DLL loader, version 1.0";

int Readloaderblockdata(Loaderblock* block) {
  if (!gDebuggingdll || !block) return 0;
  uint8_t data[LOADER_BANNERSIZE + sizeof(Loaderblock)];
  if (Readmemory(data, LOADER_BANNERADDRESS, sizeof data, MEMMODE_USER | MEMMODE_SILENT) != sizeof data) return 0;
  if (std::memcmp(data, gLoaderbanner, LOADER_BANNERSIZE) != 0) return 0;
  std::memcpy(block, data + LOADER_BANNERSIZE, sizeof(Loaderblock));
  return 1;
}

Loaderfacts Readloaderblock() {
  Loaderblock block;
  if (!Readloaderblockdata(&block)) return {};
  return {true, block.readyaddress, block.pauseaddress, block.readyaddress, block.dllbase, block.errortext};
}
