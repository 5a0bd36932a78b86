#include "views/dump/filedump.h"

#include <cstring>
#include <string>

#include "base/buffer.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/table.h"
#include "views/cpu/cpu.h"
#include "views/cpu/toexecutable.h"
#include "views/dump/dumptype.h"
#include "views/dump/history.h"
#include "views/dump/imageplace.h"

namespace {

constexpr int kImagecodemode = CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE;
constexpr int kImagedumpmode = CPUMODE_PUSHDUMPPLACE | CPUMODE_FOCUSDUMP;
constexpr char kUnlocated[] = "Unable to locate data in executable file";

}  // namespace

Showfilequery Showinmodulefile(Module* module, const Filerange& range, uint32_t dumptype, Dumpdecoder* decoder) {
  Showfilequery query{dumptype, range.shown, range.start, range.end, nullptr, 0};
  const auto path = reinterpret_cast<LPARAM>(module->path);
  if (Broadcast(TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), path) != TWM_CLAIMED) {
    if (const HWND dump = Createdumpwindow(module->path, 0, 0, range.shown, dumptype, decoder))
      SendMessageA(dump, TWM_SHOWFILE, reinterpret_cast<WPARAM>(&query), path);
  }
  return query;
}

bool Confirmfixups(const Module& module) {
  std::string text = "Selection contains modified fixups. ";
  const bool main = (module.type & MODULETYPE_MAIN) != 0 && module.base == module.preferredbase;
  if (main) {
    text += "It is hardly possible that main program module will be loaded on different base addres. In this case, "
            "however, ";
  } else if (module.base != module.preferredbase) {
    text += "When loading this DLL, ";
  } else {
    text += "When DLL will be loaded on different base address, ";
  }
  text += "OS will adjust fixups, thus modifying your code. Were you not carefull enough, this may have disastrous "
          "effects on the debugged program. Do you still want to update executable file?";
  const UINT flags = MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | (main ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
  return MessageBoxA(gMainwindow, text.c_str(), "Please confirm updating of fixups", flags) == IDYES;
}

void Viewexecutablefile(Dumpdescriptor& d) {
  Module* module = Findmodule(d.selstart);
  if (!module) return;
  Showinmodulefile(module, Placeinfile(module, d.selstart, d.selend), Dumpdisplaycode(d.dumptype), d.decoder);
}

void Copytoexecutablefile(Dumpdescriptor& d) {
  Module* module = Findmodule(d.selstart);
  if (!module || d.selend <= d.selstart) return;
  const uint32_t length = d.selend - d.selstart;
  const Filerange range = Placeinfile(module, d.selstart, d.selend);
  if (range.end - range.start != length || range.end == 0) {
    Error(kUnlocated);
    return;
  }
  const Showfilequery query = Showinmodulefile(module, range, Dumpdisplaycode(d.dumptype), d.decoder);
  if (!query.filecopy || query.filesize < range.end) {
    Error(kUnlocated);
    return;
  }
  Bytebuffer buffer(length);
  if (!buffer) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(length));
    return;
  }
  if (Readmemory(buffer.data(), d.selstart, length, MEMMODE_USER) != length) return;
  const std::span<const uint8_t> file(query.filecopy, query.filesize);
  const Fixupcheck check = Rebasefixups(*module, d.selstart, buffer.span(), file, range.start, true);
  if (check.partial) {
    MessageBoxA(gMainwindow,
                "Some modified fixups are only partialy selected. Karveth is unable to update such fixups.",
                "Unable to update fixups", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return;
  }
  if (check.modified && !Confirmfixups(*module)) return;
  std::memcpy(query.filecopy + range.start, buffer.data(), length);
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
