#include "views/dump/filedump.h"

#include <cstring>
#include <vector>

#include "base/buffer.h"
#include "base/text.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "views/dump/dumptype.h"
#include "views/dump/filepatch.h"
#include "views/dump/history.h"

namespace {

constexpr int kImagecodemode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;
constexpr int kImagedumpmode = CPUMODE_PUSHDUMPPLACE | CPUMODE_FOCUSDUMP;

Showfilequery Queryfor(const Dumpdescriptor& d, Module& module) {
  Showfilequery query{};
  query.dumptype = Dumpdisplaycode(d.dumptype);
  query.address = query.selstart = Findfileoffset(&module, d.selstart);
  const uint32_t last = d.selend > d.selstart ? Findfileoffset(&module, d.selend - 1) : 0;
  query.selend = last != 0 ? last + 1 : 0;
  if (query.selend <= query.selstart) query.selstart = query.selend = 0;
  return query;
}

// Finds the file dump of the module's file or opens one; the query gets its file copy. False when neither worked.
bool Showmodulefile(const Dumpdescriptor& d, Module& module, Showfilequery& query) {
  const auto path = reinterpret_cast<LPARAM>(module.path);
  if (Broadcast(TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), path) == TWM_CLAIMED) return true;
  const HWND window = Createdumpwindow(module.path, 0, 0, query.address, query.dumptype, d.decoder);
  return window && SendMessageA(window, TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), path) == TWM_CLAIMED;
}

std::span<const Fixup> Fixupsof(const Module& module) {
  if (!module.fixups || module.fixupcount <= 0) return {};
  return {module.fixups, static_cast<size_t>(module.fixupcount)};
}

const char* Fixupwarning(const Module& module) {
  if (module.base == gMainbase && module.base == module.preferredbase)
    return "It is hardly possible that main program module will be loaded on different base addres. In this case, "
           "however, ";
  if (module.base != module.preferredbase) return "When loading this DLL, ";
  return "When DLL will be loaded on different base address, ";
}

bool Confirmfixups(const Module& module) {
  const bool likelysafe = module.base == gMainbase && module.base == module.preferredbase;
  const Text question = Formatted(
      "Selection contains modified fixups. %sOS will adjust fixups, thus modifying your code. Were you not carefull "
      "enough, this may have disastrous effects on the debugged program. Do you still want to update executable file?",
      Fixupwarning(module));
  const UINT style = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO | (likelysafe ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
  return MessageBoxA(gMainwindow, question.c_str(), "Please confirm updating of fixups", style) == IDYES;
}

}  // namespace

void Viewexecutablefile(Dumpdescriptor& d) {
  Module* module = Findmodule(d.selstart);
  if (!module) return;
  Showfilequery query = Queryfor(d, *module);
  Showmodulefile(d, *module, query);
}

void Copytoexecutablefile(Dumpdescriptor& d) {
  Module* module = Findmodule(d.selstart);
  if (!module || d.selend <= d.selstart) return;
  const uint32_t length = d.selend - d.selstart;
  Showfilequery query = Queryfor(d, *module);
  query.filecopy = nullptr;
  const auto refuse = [] { Error("Unable to locate data in executable file"); };
  if (query.selend - query.selstart != length || query.selend == 0) {
    refuse();
    return;
  }
  if (!Showmodulefile(d, *module, query) || !query.filecopy || query.filesize < query.selend) {
    refuse();
    return;
  }
  Bytebuffer bytes(length);
  if (!bytes) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(length));
    return;
  }
  if (Readmemory(bytes.data(), d.selstart, length, MEMMODE_USER) != length) return;
  const uint8_t* filecopy = query.filecopy;
  const uint32_t filesize = query.filesize;
  const Dwordreader memory = [](uint32_t address) -> std::optional<uint32_t> {
    uint32_t value = 0;
    if (Readmemory(&value, address, 4, MEMMODE_USER | MEMMODE_SILENT) != 4) return std::nullopt;
    return value;
  };
  Module& owner = *module;
  const Dwordreader file = [&owner, filecopy, filesize](uint32_t address) -> std::optional<uint32_t> {
    const uint32_t offset = Findfileoffset(&owner, address);
    if (offset == 0 || uint64_t{offset} + 4 > filesize) return std::nullopt;
    uint32_t value = 0;
    std::memcpy(&value, filecopy + offset, 4);
    return value;
  };
  const Fixup* first = Findfixup(module, d.selstart);
  const std::span<const Fixup> all = Fixupsof(*module);
  const std::span<const Fixup> fixups =
      first && !all.empty() ? all.subspan(static_cast<size_t>(first - all.data())) : std::span<const Fixup>();
  const Filepatch patch =
      Rebaseforfile(bytes.span(), d.selstart, fixups, module->base, module->preferredbase, memory, file);
  if (patch.partialfixup) {
    MessageBoxA(gMainwindow, "Some modified fixups are only partialy selected. Karveth is unable to update such fixups.",
                "Unable to update fixups", MB_TASKMODAL | MB_ICONERROR | MB_OK);
    return;
  }
  if (patch.modifiedfixups && !Confirmfixups(*module)) return;
  std::memcpy(query.filecopy + query.selstart, bytes.data(), length);
  if (d.menu & DUMPMENU_HISTORY) Adddumphistory(&d);
  Broadcast(TWM_REDRAW, 0, 0);
}

std::optional<Imageplace> Imageofselection(const Dumpdescriptor& d) {
  if (!d.filecopy) return std::nullopt;
  for (const Module& module : std::span(static_cast<const Module*>(gModules.items),
                                        static_cast<size_t>(gModules.items ? gModules.count : 0))) {
    if (!Equalnocase(Fieldtext(module.path), Fieldtext(d.filename)) || !module.sections) continue;
    const uint32_t length = d.selend > d.selstart ? d.selend - d.selstart : 1;
    const std::optional<uint32_t> address = Imageaddressof(module, d.selstart, length);
    if (!address) return std::nullopt;
    const bool code = *address >= module.codebase && *address - module.codebase < module.codesize;
    return Imageplace{*address, code};
  }
  return std::nullopt;
}

void Viewimage(const Dumpdescriptor& d) {
  const std::optional<Imageplace> place = Imageofselection(d);
  if (!place) return;
  const uint32_t size = d.selend > d.selstart ? d.selend - d.selstart : 0;
  if (place->code)
    Setdisasm(place->address, size, kImagecodemode);
  else
    Setcpudump(place->address, size, kImagedumpmode);
}
