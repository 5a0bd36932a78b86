#include <vector>

#include "base/buffer.h"
#include "framework/texthelpers/codecrc.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/texthelpers.h"

namespace {

// The module's fixups from the first that reaches the address on, NULL entries excluded.
std::span<const Fixup> Fixupsfrom(Module* module, uint32_t address) {
  if (!module) module = Findmodule(address);
  const Fixup* first = Findfixup(module, address);
  if (!module || !first || !module->fixups) return {};
  const Fixup* end = module->fixups + module->fixupcount;
  return first < end ? std::span(first, end) : std::span<const Fixup>();
}

// The import slots at or above the address and below its end, in address order.
std::vector<uint32_t> Importslots(uint32_t address, uint32_t size) {
  std::vector<uint32_t> slots;
  const uint64_t end = uint64_t{address} + size;
  char name[TEXTLEN];
  if (Findname(address, NAMETYPE_IMPORT, name) > 0) slots.push_back(address);
  for (uint32_t slot = Findnextname(name); slot != 0 && slot >= address && slot < end; slot = Findnextname(name))
    slots.push_back(slot);
  return slots;
}

}  // namespace

uint32_t Calculatecrc(uint8_t* copy, uint32_t address, uint32_t size, Module* module, uint32_t delta) {
  if (size == 0) return 0;
  Buffer<uint8_t> read;
  if (!copy) {
    read = Buffer<uint8_t>(size);
    if (!read || Readmemory(read.data(), address, size, MEMMODE_USER | MEMMODE_SILENT) != size) return 0;
    copy = read.data();
  }
  const std::span code(copy, size);
  Unrelocatecode(code, address, delta, Fixupsfrom(module, address));
  Clearimportslots(code, address, Importslots(address, size));
  return Codecrc(code);
}
