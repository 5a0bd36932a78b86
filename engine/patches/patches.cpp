// Finding patches: the module's backed-up code blocks compared with memory, command by command.
#include "karveth/patches.h"

#include <cstring>

#include "base/buffer.h"
#include "base/text.h"
#include "engine/listwindows/listwindow.h"
#include "engine/patches/compare.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/session.h"

namespace {

// Records a patch. A later edit that joins or overlaps earlier patches replaces them, so that the list shows what
// memory holds now.
void Recordpatch(const Patchitem& patch) {
  if (Addsorteddata(&gPatches, &patch)) return;
  if (!Findsorteddatarange(&gPatches, patch.address, patch.address + patch.size)) return;  // the table is full
  Deletesorteddatarange(&gPatches, patch.address, patch.address + patch.size);
  Addsorteddata(&gPatches, &patch);
}

bool Keepscanning(const Module& module) {
  const Text question = Formatted(
      "Patch scanner found more than 1000. patches in code section of module '%.*s'. Probably this module is "
      "self-modifying. Do you want to continue scanning? If you answer No, Karveth will delete all patches for this "
      "module.",
      MODULE_SHORTNAMELEN, module.shortname);
  return MessageBoxA(gMainwindow, question.c_str(), "Too many patches", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) ==
         IDYES;
}

// Scans one block; false when the user asked to stop scanning the module.
bool Scanblock(const Module& module, const Memoryblock& block, int& count) {
  Buffer<uint8_t> current(block.size);
  if (!current || Readmemory(current.data(), block.base, block.size, MEMMODE_USER | MEMMODE_SILENT) != block.size)
    return true;
  const std::span<const uint8_t> backup(static_cast<const uint8_t*>(block.backup), block.size);
  const auto length = [&](uint32_t offset) {
    const uint32_t address = block.base + offset;
    const uint32_t next = Disassembleforward(current.data(), block.base, block.size, address, 1, 1);
    return next > address ? next - address : 1;
  };
  // Most blocks are unchanged: one comparison spares walking them command by command.
  if (std::memcmp(backup.data(), current.data(), block.size) == 0) return true;
  bool goon = true;
  Findpatchspans(backup, std::span<const uint8_t>(current.data(), block.size), length, [&](Patchspan span) {
    Patchitem patch{};
    patch.address = block.base + span.offset;
    patch.size = span.size;
    std::memcpy(patch.oldbytes, backup.data() + span.offset, span.size);
    std::memcpy(patch.newbytes, current.data() + span.offset, span.size);
    Recordpatch(patch);
    if (++count == PATCH_MAXPERSCAN && !Keepscanning(module)) {
      Deletesorteddatarange(&gPatches, module.base, module.base + module.size);
      goon = false;
    }
    return goon;
  });
  return goon;
}

}  // namespace

int Scanpatches(Module* module) {
  if (!module) return -1;
  if (module->codebase == 0 || module->codesize == 0) return 0;
  Waitcursor waiting;
  const uint32_t codeend = module->codebase + module->codesize;
  int count = 0;
  // A block ends on a page boundary while the code size need not, so the last code block reaches past the code's end.
  for (const Memoryblock& block : Itemsof<Memoryblock>(gMemory)) {
    if (block.base + block.size <= module->codebase) continue;
    if (block.base >= codeend) break;
    if ((block.type & MEMBLOCKTYPE_CODE) == 0 || !block.backup) continue;
    if (!Scanblock(*module, block, count)) break;
  }
  if (gPatchwindow.window) InvalidateRect(gPatchwindow.window, nullptr, FALSE);
  return count;
}
