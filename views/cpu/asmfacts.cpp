#include "views/cpu/asmfacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "codec/walk/mapbytes.h"
#include "engine/registers/debugregisters.h"
#include "engine/session/session.h"
#include "karveth/breakpoints.h"
#include "karveth/memory.h"
#include "karveth/names.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr std::array<std::string_view, 5> kSwitchcomments = {"Call switch", "Index table", "Switch table", "Case",
                                                             "Default"};
constexpr uint32_t kHexdigits = 8;
constexpr uint32_t kNegativelimit = 0x3FFF;

uint32_t Parsehex(std::string_view text) {
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + std::min<size_t>(text.size(), kHexdigits), value, 16);
  return value;
}

void Decodecommand(const Dumpdescriptor& pane, Asmfacts& facts) {
  uint8_t bytes[MEMORY_COMMANDSIZE];
  const uint32_t room = std::min<uint32_t>(MEMORY_COMMANDSIZE, pane.base + pane.size - pane.selstart);
  facts.readlength = Readmemory(bytes, pane.selstart, room, MEMMODE_USER | MEMMODE_SILENT);
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(pane.selstart, &left);
  if (decode && left < facts.readlength && left < MEMORY_COMMANDSIZE) decode = nullptr;
  if (decode) {
    facts.hasanalysis = true;
    facts.analysis = *decode;
  }
  if (facts.readlength == 0) return;
  Disasmresult& command = facts.command;
  if (pane.runtraceback > 0) {
    facts.length = Disasm(bytes, facts.readlength, pane.selstart, decode, &command, DISASMMODE_RUNTRACE,
                          static_cast<uint32_t>(pane.runtraceback));
  } else {
    facts.length = Disasm(bytes, facts.readlength, pane.selstart, decode, &command, DISASMMODE_REGISTERS,
                          pane.threadid);
  }
  if (command.error != DISASMERROR_NONE) {
    command = Disasmresult{};
    return;
  }
  for (int slot = 0; slot < DISASM_INFOSLOTS && facts.memoryoperands < 2; ++slot) {
    if (!Ismemoryoperand(command.infotype[slot])) continue;
    facts.operands[facts.memoryoperands++] = {command.infoaddress[slot], command.infostack[slot] != 0};
  }
}

void Findswitch(const Dumpdescriptor& pane, Asmfacts& facts) {
  uint32_t address = pane.selstart;
  char comment[TEXTLEN] = "";
  if (Findname(pane.selstart, NAMETYPE_ANALYSERCOMMENT, comment) > 0) {
    if (const std::optional<uint32_t> offset = Switchoffset(comment)) address = facts.module->base + *offset;
  }
  if (const auto* item = static_cast<const Switchdata*>(Findsorteddata(&gSwitches, address))) {
    facts.switchfound = true;
    facts.switchaddress = item->address;
    facts.switchdata = *item;
  }
}

}  // namespace

bool Ismemoryoperand(int type) {
  constexpr int kTypemask = 0x3F;
  constexpr int kIndexbyte = 0x11;  // a byte of a switch's index table
  constexpr int kMemorytypes[] = {OPTYPE_BYTE,   kIndexbyte,    OPTYPE_WORD,    OPTYPE_DWORD, OPTYPE_FLOAT4,
                                       OPTYPE_FLOAT8, OPTYPE_QWORD,  OPTYPE_FLOAT10, OPTYPE_3DNOW, OPTYPE_SSE};
  return std::find(std::begin(kMemorytypes), std::end(kMemorytypes), type & kTypemask) != std::end(kMemorytypes);
}

std::optional<uint32_t> Switchoffset(std::string_view comment) {
  const bool named = std::any_of(kSwitchcomments.begin(), kSwitchcomments.end(),
                                 [&](std::string_view prefix) { return comment.starts_with(prefix); });
  const size_t bracket = comment.rfind('<');
  if (!named || bracket == std::string_view::npos) return std::nullopt;
  std::string_view number = comment.substr(bracket + 1);
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || !std::isxdigit(static_cast<unsigned char>(number.front()))) return std::nullopt;
  return Parsehex(number);
}

uint32_t Listedcases(uint32_t casecount) {
  const uint32_t listed = casecount <= ASMMENU_CASELIMIT ? casecount : ASMMENU_CASESSHOWN;
  return std::min<uint32_t>(listed, ASMMENU_MAXITEMS);
}

uint32_t Caseoffset(std::string_view casename) { return Parsehex(casename); }

Asmfacts Gatherasmfacts(const Dumpdescriptor& pane) {
  Asmfacts facts;
  facts.block = pane.size != 0;
  facts.selection = pane.selstart < pane.selend;
  facts.backupview = (pane.dumptype & DUMPTYPE_BACKUP) != 0;
  facts.hasbackup = pane.backup != nullptr;
  const uint64_t end = uint64_t{pane.base} + pane.size;
  facts.valid = facts.block && facts.selection && pane.selstart >= pane.base && pane.selend <= end &&
                !facts.backupview;
  if (facts.block && facts.selection) facts.module = Findmodule(pane.selstart);
  if (facts.block && pane.selstart >= pane.base && pane.selstart < end) Decodecommand(pane, facts);
  facts.thread = pane.threadid ? Findthread(pane.threadid) : nullptr;
  facts.threadvalid = facts.thread && facts.thread->registersvalid;
  facts.elsewhere = facts.threadvalid && facts.thread->registers.eip != pane.selstart;
  for (int slot = 0; slot < HARDBP_SLOTS; ++slot) {
    if (gHardbp[slot].kind == HARDBPTYPE_EXEC && gHardbp[slot].address == pane.selstart) facts.hardwareslot = slot;
  }
  if (facts.module) {
    Findswitch(pane, facts);
    facts.sources = Findjumpsources(pane.selstart);
  }
  return facts;
}

Addressrange Referencerange(const Dumpdescriptor& pane, const Module* module, int searchmode) {
  if (module && searchmode == 0) return {module->codebase, module->codesize};
  return {pane.base, pane.size};
}

int Formatconstanttarget(uint32_t value, char* text) {
  const auto negative = static_cast<uint32_t>(0U - value);
  if (negative >= 1 && negative <= kNegativelimit) return std::snprintf(text, TEXTLEN, " to constant -%X", negative);
  return std::snprintf(text, TEXTLEN, " to constant %X", value);
}

std::string_view Helpname(std::string_view name, bool fromkey) {
  if (name.size() <= 2 || (name.back() != 'A' && name.back() != 'W')) return name;
  const auto before = static_cast<unsigned char>(name[name.size() - 2]);
  const bool drop = fromkey ? std::islower(before) != 0 : std::isupper(before) == 0;
  return drop ? name.substr(0, name.size() - 1) : name;
}
