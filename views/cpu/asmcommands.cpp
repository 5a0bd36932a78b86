#include "views/cpu/asmcommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/calltree/calltree.h"
#include "analysis/namewindow/namewindow.h"
#include "analysis/objects/objects.h"
#include "base/buffer.h"
#include "base/text.h"
#include "codec/commands/names.h"
#include "codec/walk/codebytes.h"
#include "engine/breakpoints/hittrace.h"
#include "engine/calldll/calldll.h"
#include "engine/plugins/plugins.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/frame/frame.h"
#include "framework/schemes/schemes.h"
#include "framework/table/clipboard.h"
#include "karveth/analyser.h"
#include "karveth/breakpoints.h"
#include "karveth/calltree.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dialogs.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/namewindow.h"
#include "karveth/opening.h"
#include "karveth/patches.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/sources.h"
#include "karveth/threads.h"
#include "views/cpu/analysisedit.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/cpu/toexecutable.h"
#include "views/dump/commands.h"
#include "views/dump/copy.h"
#include "views/dump/dumpwindow.h"
#include "views/dump/filedump.h"
#include "views/search/searchstate.h"

int gLastletterkind = LETTERKIND_ASSEMBLE;

const Hintitem kHintitems[] = {
    {151, "Command", HINT_COMMAND, 1},       {152, "Byte", HINT_BYTE, 1},
    {153, "Word", HINT_WORD, 2},             {154, "Doubleword", HINT_DWORD, 4},
    {155, "Commands", HINT_COMMAND, 0},      {156, "Bytes", HINT_BYTE, 0},
    {157, "Words", HINT_WORD, 0},            {158, "Doublewords", HINT_DWORD, 0},
    {159, "ASCII text", HINT_ASCII, 0},      {160, "UNICODE text", HINT_UNICODE, 0},
};

namespace {

enum : int {
  SHIFT_NONE = 0,
  SHIFT_DOWN = 1,
  KEY_NONE = -1,           // Manualbreakpointxy: the window-procedure breakpoint dialog
  RUNTO_STEPMODE = 1,      // Go: run
  HARDWARE_EXECSIZE = 1,
  PROFILE_ALL = -1,
  ADDRMODE_PLAIN = 1,      // Decodeaddress for reference titles
  EDITLIMIT = 256,
  COMMENTS_REQUEST = 3,   // TWM_HEADER on the comment column: 0 cycles, 1 source, 2 profile, others comments
};

enum Askcopyanswer : int { ASKCOPY_COPY = 1, ASKCOPY_COPYALL = 2, ASKCOPY_SKIP = 0, ASKCOPY_CANCEL = -1 };

constexpr uint32_t kReturnaddresssize = 4;  // a call's return address, above which the arguments lie
constexpr int kCommentcolumn = 3;           // where dialogs open on the selected line; its header cycles what it shows
constexpr char kUnlocated[] = "Unable to locate data in executable file";

Dumpdescriptor& Pane() { return gCpu.disasm; }
uint32_t Blockend() { return Pane().base + Pane().size; }
bool Inblock(uint32_t address) { return address >= Pane().base && address < Blockend(); }
bool Hasselection() { return Pane().selstart < Pane().selend; }
bool Selectioninblock() { return Hasselection() && Inblock(Pane().selstart) && Pane().selend <= Blockend(); }

POINT Dialogpoint() {
  POINT point{-1, -1};
  int x = -1, y = -1;
  if (Getdumpselectionxy(&Pane(), kCommentcolumn, &x, &y) == 0) point = {x, y};
  return point;
}

void Goto(uint32_t address) {
  if (address) Setcpu(0, address, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE);
}

Module* Blockmodule() { return Pane().size ? Findmodule(Pane().base) : nullptr; }

// ---- Breakpoints and traces ----------------------------------------------------------------------------------------

// At a window procedure where the thread stands, the window handle argument on the stack names the window.
void Winprocbreakpoint(const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  uint32_t window = 0;
  if (facts.threadvalid && facts.thread->registers.eip == pane.selstart) {
    const uint32_t argument = facts.thread->registers.general[REG_ESP] + kReturnaddresssize;
    if (Readmemory(&window, argument, sizeof window, MEMMODE_USER | MEMMODE_SILENT) != sizeof window) window = 0;
  }
  const POINT at = Dialogpoint();
  Manualbreakpointxy(pane.selstart, KEY_NONE, SHIFT_NONE, static_cast<int>(window), pane.table.font, at.x, at.y);
}

// The run trace must exist before marks are added to it.
bool Ensureruntrace(const Asmfacts& facts) {
  if (Runtracesize() != 0) return true;
  return facts.threadvalid && Startruntrace(&facts.thread->registers) == 0;
}

void Markprocedure(int operation) {
  uint32_t start = 0, end = 0;
  if (Getproclimits(Pane().selstart, &start, &end) == 0) Modifyhittrace(start, end, operation);
}

// ---- Editing -------------------------------------------------------------------------------------------------------

void Binarypaste(HWND window) {
  if (!Openclipboard(window)) return;
  if (const HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
      Pastehexpairs(Pane(), std::string_view(text, strnlen(text, GlobalSize(data))));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
}

struct Modifykind {
  uint32_t size;
  const char* word;  // Getlongxy's title word; NULL for the other dialogs
};

Modifykind Modifyfor(uint8_t type) {
  switch (type) {
    case ANA_BYTE:
    case ANA_INDEXBYTE: return {1, "byte"};
    case ANA_WORD: return {2, "word"};
    case ANA_DWORD: return {4, "dword"};
    case ANA_FLOAT4: return {4, nullptr};
    case ANA_FLOAT8: return {8, nullptr};
    case ANA_FLOAT10: return {10, nullptr};
    case ANA_QWORD:
    case ANA_PACKED8: return {8, nullptr};
    case ANA_PACKED16: return {16, nullptr};
    default: return {0, nullptr};
  }
}

void Modifydataitem(const Asmfacts& facts) {
  Dumpdescriptor& pane = Pane();
  const uint8_t type = facts.analysis & ANA_TYPEMASK;
  const Modifykind kind = Modifyfor(type);
  if (!facts.hasanalysis || kind.size == 0) return;
  uint8_t value[16] = {};
  if (Readmemory(value, pane.selstart, kind.size, MEMMODE_USER) != kind.size) return;
  const POINT at = Dialogpoint();
  char title[TEXTLEN];
  int result = -1;
  if (kind.word) {
    std::snprintf(title, sizeof title, "Modify %s at %08X", kind.word, pane.selstart);
    uint32_t number = 0;
    std::memcpy(&number, value, kind.size);
    result = Getlongxy(title, &number, static_cast<int>(kind.size), 0, 0, at.x, at.y);
    std::memcpy(value, &number, kind.size);
  } else if (type == ANA_FLOAT4 || type == ANA_FLOAT8 || type == ANA_FLOAT10) {
    std::snprintf(title, sizeof title, "Modify float at %08X", pane.selstart);
    result = Getfloatxy(title, value, static_cast<int>(kind.size), 0, 0, at.x, at.y);
  } else if (type == ANA_QWORD) {
    std::snprintf(title, sizeof title, "Modify MMX data at %08X", pane.selstart);
    result = Getmmxxy(title, value, 0, at.x, at.y);
  } else if (type == ANA_PACKED8) {
    std::snprintf(title, sizeof title, "Modify 3DNow! data at %08X", pane.selstart);
    result = Get3dnowxy(title, value, 0, at.x, at.y);
  } else {
    std::snprintf(title, sizeof title, "Modify SSE data at %08X", pane.selstart);
    result = Getssexy(title, value, 0, at.x, at.y);
  }
  if (result != 0) return;
  Ensuredumpbackup(pane);
  Writememory(value, pane.selstart, kind.size, MEMMODE_USER);
}

// ---- Files ---------------------------------------------------------------------------------------------------------

// Viewing the file and copying the selection are the dumps' own commands; copying every change is this pane's.
void Showexecutable() { Viewexecutablefile(Pane()); }
void Copyselectiontoexe() { Copytoexecutablefile(Pane()); }

void Copyalltoexe(Module* module) {
  Dumpdescriptor& pane = Pane();
  const uint32_t size = pane.size;
  Buffer<uint8_t> buffer(size);
  if (!buffer) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(size));
    return;
  }
  if (!pane.backup || Readmemory(buffer.data(), pane.base, size, MEMMODE_USER) != size) return;
  const std::vector<Coderegion> regions =
      Findmodifiedregions({buffer.data(), size}, {pane.backup, size}, pane.base);
  bool copyall = false;
  for (const Coderegion& region : regions) {
    const uint32_t length = region.end - region.start;
    Setdisasm(region.start, length, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_PAINTNOW);
    const Filerange range = Placeinfile(module, region.start, region.end);
    const POINT at = Dialogpoint();
    const int font = pane.table.font;
    int answer = ASKCOPY_COPY;
    if (range.end == 0 || range.end - range.start != length) {
      answer = Askcopytoexecutable(kUnlocated, font, ASKCOPY_NOCOPY, at.x, at.y);
    } else if (!copyall) {
      answer = Askcopytoexecutable("Copy selection to executable file?", font, 0, at.x, at.y);
    }
    if (answer == ASKCOPY_CANCEL) break;
    if (answer == ASKCOPY_SKIP) continue;
    if (answer == ASKCOPY_COPYALL) copyall = true;
    const Showfilequery query = Showinmodulefile(module, range, DUMP_DISASM, nullptr);
    if (!query.filecopy || query.filesize < range.end) {
      if (Askcopytoexecutable(kUnlocated, font, ASKCOPY_NOCOPY, at.x, at.y) == ASKCOPY_CANCEL) break;
      continue;
    }
    const std::span<uint8_t> bytes(buffer.data() + (region.start - pane.base), length);
    const Fixupcheck check =
        Rebasefixups(*module, region.start, bytes, {query.filecopy, query.filesize}, range.start, false);
    if (check.modified && !Confirmfixups(*module)) continue;
    std::memcpy(query.filecopy + range.start, bytes.data(), length);
  }
  if (regions.empty()) Flash("No modifications");
  else Broadcast(TWM_REDRAW, 0, 0);
}

// ---- Navigation and windows ----------------------------------------------------------------------------------------

void Followindump(uint32_t address) { Setcpu(0, 0, address, 0, CPUMODE_PUSHDUMPPLACE | CPUMODE_FOCUSDUMP); }

void Dumpselection() {
  const Dumpdescriptor& pane = Pane();
  Followindump(pane.selstart);
  Dumpdescriptor& dump = gCpu.dump;
  if (pane.selstart >= dump.base && pane.selend <= dump.base + dump.size) {
    dump.selstart = dump.selanchor = pane.selstart;
    dump.selend = pane.selend;
  }
  Redrawcpu(1);
}

void Steprecord(int direction) {
  const int step = Pane().runtraceback + direction;
  Setcpu(0, static_cast<uint32_t>(step), 0, 0, CPUMODE_TRACEBACKSTEP | CPUMODE_CENTRE);
  if (gSynccpuruntrace) Scrollruntracewindow(step);
}

void Searchallcommands() {
  const POINT at = Dialogpoint();
  if (Getasmfindmodelxy(gCpucommandmodel, 0, 1, at.x, at.y) != 0 || gCpucommandmodel[0].length == 0) return;
  Findallcommands(&Pane(), gCpucommandmodel, Pane().selstart, "Found commands");
}

void Searchallsequences() {
  const POINT at = Dialogpoint();
  if (Getsequencexy(gCpusequencetext, gCpusequencemodels, Pane().table.font, at.x, at.y) != 0) return;
  const Sequencemodel& first = gCpusequencemodels[0][0];
  if (first.model.length == 0 && first.anycount == 0) return;
  Findallsequences(&Pane(), gCpusequencemodels, Pane().selstart, "Found sequences");
}

Text Rangetitle(const char* heading, const Addressrange& range) {
  char name[TEXTLEN] = "";
  Decoderange(range.start, range.size, name);
  return Formatted("%s%s", heading, name);
}

// What the searches of the whole code look through: the module's code or the shown block, by the option.
Addressrange Searchrange(const Asmfacts& facts) { return Referencerange(Pane(), facts.module, gReferencesearchmode); }

void Findreferencesto(const Asmfacts& facts, uint32_t start, uint32_t end, const char* ending) {
  const Addressrange range = Searchrange(facts);
  const Text title = Formatted("%s%s", Rangetitle("References in ", range).c_str(), ending);
  Findreferences(range.start, range.size, start, end, Pane().selstart, 0, title.c_str());
}

void Findaddressreferences(const Asmfacts& facts, uint32_t target) {
  char symbol[TEXTLEN] = "";
  std::string ending;
  if (Decodeaddress(target, Pane().base, ADDRMODE_PLAIN, symbol, TEXTLEN, nullptr) > 0) ending = std::string(" to ") + symbol;
  Findreferencesto(facts, target, target + 1, ending.c_str());
}

void Findconstantreferences(const Asmfacts& facts, uint32_t value) {
  char ending[TEXTLEN];
  Formatconstanttarget(value, ending);
  Findreferencesto(facts, value, value + 1, ending);
}

void Searchallconstants(const Asmfacts& facts) {
  const POINT at = Dialogpoint();
  if (Getlongxy("Enter constant to search for", &gCpusearchconstant, 4, 0, 0, at.x, at.y) != 0) return;
  Findconstantreferences(facts, gCpusearchconstant);
}

void Lasttracerecord() {
  const int step = Findprevruntraceip(Pane().selstart, 0);
  if (step < 0) {
    Flash("Not in run trace");
    return;
  }
  Setcpu(0, static_cast<uint32_t>(step), 0, 0, CPUMODE_TRACEBACKSTEP | CPUMODE_CENTRE);
  Scrollruntracewindow(step);
}

void Notifynames(Module* module) {
  if (module && module->nameswindow.window) SendMessageA(module->nameswindow.window, TWM_BPCHANGED, 0, 0);
  if (gAllnames.nameswindow.window) SendMessageA(gAllnames.nameswindow.window, TWM_BPCHANGED, 0, 0);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Addhint(UINT id) {
  const Dumpdescriptor& pane = Pane();
  const Hintitem& item = kHintitems[id - ASMCMD_FIRSTHINT];
  Addanalysishint(pane.selstart, item.size ? item.size : pane.selend - pane.selstart, item.type);
  Removeselectionanalysis();
}

void Setrelative(uint32_t base) {
  Dumpdescriptor& pane = Pane();
  pane.relbase = base;
  std::memset(pane.relname, 0, sizeof pane.relname);
  if (base) pane.relname[0] = '$';
}

void Selectrange(uint32_t start, uint32_t end) {
  Dumpdescriptor& pane = Pane();
  pane.selstart = pane.selanchor = start;
  pane.selend = end;
}

bool Runcasecommand(UINT id, const Asmfacts& facts) {
  if (!facts.module || !facts.switchfound) return false;
  char name[TEXTLEN] = "";
  const uint32_t slot = facts.module->base + facts.switchdata.firstcase + (id - ASMCMD_FIRSTCASE);
  if (Findname(slot, NAMETYPE_CASEVALUE, name) <= 0) return false;
  Goto(facts.module->base + Caseoffset(name));
  return true;
}

bool Runsourcecommand(UINT id, const Asmfacts& facts) {
  const size_t index = id - ASMCMD_FIRSTSOURCE;
  if (index >= facts.sources.references.size()) return false;
  Setcpu(0, facts.sources.Source(index), 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_CENTRE | CPUMODE_FOCUSCODE);
  return true;
}

bool Runlistcommand(UINT id, const Asmfacts& facts) {
  const int threads = gThreads.count;
  const int index = static_cast<int>(id) - ASMCMD_FIRSTTHREAD;
  if (index >= 0 && index < threads) {
    if (const auto* thread = static_cast<const Thread*>(Getsortedbyselection(&gThreads, index))) {
      Setcpu(thread->threadid, 0, 0, 0, CPUMODE_PUSHCODEPLACE);
    }
    return true;
  }
  if (index >= threads && index < threads + gModules.count) {
    const auto* module = reinterpret_cast<const Module*>(static_cast<const uint8_t*>(gModules.items) +
                                                         static_cast<size_t>(index - threads) * gModules.itemsize);
    Setcpu(0, module->codebase, 0, 0, CPUMODE_PUSHCODEPLACE | CPUMODE_FOCUSCODE);
    return true;
  }
  if (id >= ASMCMD_FIRSTCASE && id < uint32_t{ASMCMD_FIRSTCASE} + ASMMENU_MAXITEMS) return Runcasecommand(id, facts);
  if (id >= ASMCMD_FIRSTSOURCE && id < uint32_t{ASMCMD_FIRSTSOURCE} + ASMMENU_MAXITEMS) return Runsourcecommand(id, facts);
  return false;
}

}  // namespace

// ---- Commands that keys start too ----------------------------------------------------------------------------------

void Togglebreakpoint(int shift) {
  const POINT at = Dialogpoint();
  Manualbreakpointxy(Pane().selstart, VK_F2, shift, 0, Pane().table.font, at.x, at.y);
}

void Conditionallogbreakpoint() {
  const POINT at = Dialogpoint();
  Manualbreakpointxy(Pane().selstart, VK_F4, SHIFT_DOWN, 0, Pane().table.font, at.x, at.y);
}

void Runtoselection() { Go(0, Pane().selstart, RUNTO_STEPMODE, 0, 1); }

void Undoselection(bool compare) {
  Dumpdescriptor& pane = Pane();
  if (!pane.backup || pane.size == 0 || !Selectioninblock()) return;
  const uint32_t length = pane.selend - pane.selstart;
  bool write = true;
  if (compare) {
    // Bytes that cannot be read are restored too.
    std::vector<uint8_t> actual(length);
    write = !Readdumpbytes(pane, pane.selstart, actual.data(), length) ||
            std::memcmp(actual.data(), pane.backup + (pane.selstart - pane.base), length) != 0;
  }
  if (write) Restoreselection(pane);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Editselectedbytes() {
  Dumpdescriptor& pane = Pane();
  if (!Selectioninblock()) return;
  Binarystring string{};
  const uint32_t length = std::min<uint32_t>(pane.selend - pane.selstart, EDITLIMIT);
  if (Readmemory(string.data, pane.selstart, length, MEMMODE_USER) != length) return;
  string.length = static_cast<int32_t>(length);
  std::memset(string.mask, 0xFF, length);
  uint32_t left = 0;
  const uint8_t* decode = Finddecode(pane.selstart, &left);
  int mode = 0;
  if (decode && (left >= length || left >= MEMORY_COMMANDSIZE)) {
    if ((*decode & ANA_TYPEMASK) == ANA_ASCII) mode = HEXSTRING_ASCII;
    if ((*decode & ANA_TYPEMASK) == ANA_UNICODE) mode = HEXSTRING_UNICODE;
  }
  char title[TEXTLEN];
  std::snprintf(title, sizeof title, "Edit code at %08X", pane.selstart);
  const POINT at = Dialogpoint();
  if (Gethexstringxy(title, &string, mode, pane.table.font, 0, at.x, at.y) != 0) return;
  const auto edited = static_cast<uint32_t>(std::clamp<int32_t>(string.length, 0, EDITLIMIT));
  if (edited == 0) return;
  Writeeditedbytes(pane, {string.data, edited});
  pane.selend = Disassembleforward(nullptr, pane.base, pane.size, pane.selstart, 1, 1);
}

void Neworigin() {
  Dumpdescriptor& pane = Pane();
  Thread* thread = Cputhread();
  if (Getstatus() == RUNSTATUS_TERMINATED || !thread || !thread->registersvalid ||
      thread->registers.eip == pane.selstart || !Inblock(pane.selstart)) {
    return;
  }
  const UINT flags = MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL;
  const uint8_t* decode = Finddecode(pane.selstart, nullptr);
  if (decode && *decode != 0 && !Iscommandstart(*decode) &&
      MessageBoxA(gMainwindow,
                  "Analysis assumes that byte you are pointing at is not the first byte of valid command. Invalid EIP "
                  "may have disastrous effects on the debugged program. Do you still want to change origin?",
                  "Please confirm suspicious EIP", flags) != IDYES) {
    return;
  }
  if (!Isincodesection(pane.selstart) &&
      MessageBoxA(gMainwindow,
                  "The byte you are pointing at lies outside the executable code of any known module. Invalid EIP may "
                  "have disastrous effects on the debugged program. Do you still want to change origin?",
                  "Please confirm suspicious EIP", flags) != IDYES) {
    return;
  }
  Registers& registers = thread->registers;
  if (!registers.userchanged) {
    thread->previous = registers;
    thread->previousvalid = 1;
    registers.userchanged = 1;
  }
  registers.eip = pane.selstart;
  registers.changed = 1;
  Broadcast(TWM_CPUCHANGED, 0, 0);
}

void Gotoprocedure(bool next) {
  const uint32_t selstart = Pane().selstart;
  Goto(next ? Findnextproc(selstart) : Findprevproc(selstart));
}

void Removeselectionanalysis() {
  const Dumpdescriptor& pane = Pane();
  Removerangeanalysis(pane.selstart, pane.selend);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Helponname(const Asmfacts& facts, bool fromkey) {
  if (gApihelpfile[0] == '\0') return;
  const Disasmresult& command = facts.command;
  const uint32_t selstart = Pane().selstart;
  const uint32_t menuorder[] = {selstart, command.jumpconstant, command.destination, command.addressconstant};
  const uint32_t keyorder[] = {command.jumpconstant, command.destination, command.addressconstant, selstart};
  char name[TEXTLEN] = "";
  int length = 0;
  for (const uint32_t address : fromkey ? keyorder : menuorder) {
    if (address && (length = Findsymbolicname(address, name)) > 0) break;
  }
  if (length <= 0) return;
  const std::string topic(Helpname(std::string_view(name, static_cast<size_t>(length)), fromkey));
  WinHelpA(gMainwindow, gApihelpfile, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(topic.c_str()));
}

void Analyseblockmodule(bool fromkey) {
  Module* module = Blockmodule();
  if (!module) return;
  if (fromkey) {
    if (!Isincodesection(Pane().base)) return;
    Analysecode(module);
    Redrawcpu(0);
    return;
  }
  Analysecode(module);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Choosejumpsource() {
  const POINT at = Dialogpoint();
  Goto(Selectjumpsourcexy(Pane().selstart, Pane().table.font, at.x, at.y));
}

void Showcalltree(const Asmfacts& facts) {
  if (!facts.hasanalysis) return;
  const uint32_t selstart = Pane().selstart;
  if ((facts.analysis & ANA_TYPEMASK) == ANA_CALLDEST) {
    Createcalltreewindow(Followcall(selstart));
  } else if (const uint32_t start = Findprocbegin(selstart)) {
    Createcalltreewindow(start);
  }
}

void Namesofblock() {
  if (Module* module = Blockmodule()) Createnamewindow(module);
}

void Scanobjectsforblock(bool fromkey) {
  Scanobjectfiles(Pane().base, Pane().table.font);
  if (fromkey) {
    Redrawcpu(0);
    return;
  }
  Notifynames(Blockmodule());
}

void Findcommandreferences(const Asmfacts& facts) { Findaddressreferences(facts, Pane().selstart); }

void Walkreferences(int direction) {
  const Sorteddata& table = gReferences;
  const int row = table.selectedrow;
  uint32_t size = 0;
  uint32_t address = 0;
  const bool atend = direction < 0 ? row == 0 : row == table.count - 1;
  if (table.count > 0 && atend) {
    const auto* entry = static_cast<const Reference*>(Getsortedbyselection(&gReferences, row));
    if (entry && entry->address != Pane().selstart) address = Walkreferenceex(0, &size);
  }
  if (address == 0) address = Walkreferenceex(direction, &size);
  if (address == 0) {
    Flash(table.count == 0 ? "No references" : direction < 0 ? "First reference" : "Last reference");
    return;
  }
  Setcpu(0, address, 0, 0, CPUMODE_CENTRE);
  if (size > 1 && Inblock(address)) Selectrange(address, address + size);
  Redrawdisassembler();
}

int Editnameatselection(int type, int character, int x, int y) {
  const Dumpdescriptor& pane = Pane();
  if (!Hasselection()) return -1;
  char text[TEXTLEN] = "";
  const bool exists = Findname(pane.selstart, type, text) > 0;
  if (!exists) text[0] = '\0';
  const char* what = type == NAMETYPE_BPCONDITION ? "condition"
                     : type == NAMETYPE_LABEL     ? "label"
                     : type == NAMETYPE_COMMENT   ? "comment"
                                                  : "text";
  char title[TEXTLEN];
  std::snprintf(title, sizeof title, "%s %s at %08X", exists ? "Change" : "Add", what, pane.selstart);
  if (character) {
    text[0] = static_cast<char>(character);
    text[1] = '\0';
  }
  const int result = Gettextxy(title, text, character, type + NAMETYPE_HISTORYOFFSET, pane.table.font, x, y);
  if (result < 0) return result;
  Insertname(pane.selstart, type, text);
  if (type == NAMETYPE_BPCONDITION) {
    Redrawcpu(0);
  } else {
    Broadcast(TWM_REDRAW, 0, 0);
    if (type == NAMETYPE_LABEL) Broadcast(TWM_BPCHANGED, 0, 0);
  }
  return result;
}

void Assembleatselection(int character, int x, int y) {
  Dumpdescriptor& pane = Pane();
  if (!Hasselection() || !Findmemory(pane.selstart)) return;
  Ensuredumpbackup(pane);
  Assembleselectionxy(&pane, character, x, y);
}

void Openletterdialog(int kind, int character) {
  const POINT at = Dialogpoint();
  if (kind == LETTERKIND_ASSEMBLE) Assembleatselection(character, at.x, at.y);
  else Editnameatselection(kind == LETTERKIND_LABEL ? NAMETYPE_LABEL : NAMETYPE_COMMENT, character, at.x, at.y);
}

// ---- The menu's commands -------------------------------------------------------------------------------------------

namespace {

// What a command leaves for the menu to do once it has run.
enum class Outcome { repaint, keep, notmine };

constexpr int kBackward = -1;    // in the history of places and among the references
constexpr int kForward = 1;
constexpr int kOlderrecord = 1;  // run-trace records count back from the newest
constexpr int kNewerrecord = -1;
constexpr int kShowsource = 1;  // Showsourcefromaddress: bring the source window up
constexpr uint32_t kNorelativebase = 0;

// A search that can no longer run is not repeated by search next.
void Forgetrepeatedsearch(int kind) {
  if (gCpusearchkind == kind) gCpusearchkind = SEARCHKIND_NEXT;
}

void Selectprocedure() {
  uint32_t start = 0, end = 0;
  if (Getproclimits(Pane().selstart, &start, &end) == 0) Selectrange(start, end);
}

Outcome Runbackupcommand(UINT id, const Asmfacts&) {
  Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_VIEWBACKUP: Dumpbackup(&pane, DUMPBACKUP_VIEWBACKUP); break;
    case ASMCMD_VIEWDATA: Dumpbackup(&pane, DUMPBACKUP_VIEWDATA); break;
    case ASMCMD_UPDATEBACKUP: Dumpbackup(&pane, DUMPBACKUP_CREATE); break;
    case ASMCMD_DELETEBACKUP:
      Dumpbackup(&pane, DUMPBACKUP_DELETE);
      Forgetrepeatedsearch(SEARCHKIND_MODIFIED);
      break;
    case ASMCMD_LOADBACKUP: Dumpbackup(&pane, DUMPBACKUP_LOADFILE); break;
    case ASMCMD_SAVEBACKUP: Dumpbackup(&pane, DUMPBACKUP_SAVEBACKUP); break;
    case ASMCMD_SAVEDATA: Dumpbackup(&pane, DUMPBACKUP_SAVEDATA); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

Outcome Runcopycommand(UINT id, const Asmfacts&) {
  Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_COPYCLIPBOARD: Copydumpselection(pane.table.window, &pane, pane.selstart, pane.selend); break;
    case ASMCMD_COPYFILE: Savedumpselection(&pane, pane.selstart, pane.selend); break;
    case ASMCMD_SELECTALL: Selectrange(pane.base, Blockend()); break;
    case ASMCMD_SELECTPROCEDURE: Selectprocedure(); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

// The label and comment dialogs leave the pane as it was when they are cancelled.
Outcome Editname(int kind, int type) {
  gLastletterkind = kind;
  const POINT at = Dialogpoint();
  return Editnameatselection(type, FIRSTCHAR_NONE, at.x, at.y) < 0 ? Outcome::keep : Outcome::repaint;
}

Outcome Runeditcommand(UINT id, const Asmfacts& facts) {
  Dumpdescriptor& pane = Pane();
  const HWND window = pane.table.window;
  switch (id) {
    case ASMCMD_EDIT: Editselectedbytes(); break;
    case ASMCMD_FILL00: Fillselection(pane, 0x00); break;
    case ASMCMD_FILLNOP: Fillselection(pane, kNop); break;
    case ASMCMD_BINARYCOPY: Binarycopyselection(window, pane, false); break;
    case ASMCMD_BINARYPASTE: Binarypaste(window); break;
    case ASMCMD_COPYMASKED: Binarycopyselection(window, pane, true); break;
    case ASMCMD_MODIFY: Modifydataitem(facts); break;
    case ASMCMD_UNDOSELECTION: Undoselection(false); break;
    case ASMCMD_ASSEMBLE: {
      gLastletterkind = LETTERKIND_ASSEMBLE;
      const POINT at = Dialogpoint();
      Assembleatselection(FIRSTCHAR_NONE, at.x, at.y);
      break;
    }
    case ASMCMD_LABEL: return Editname(LETTERKIND_LABEL, NAMETYPE_LABEL);
    case ASMCMD_COMMENT: return Editname(LETTERKIND_COMMENT, NAMETYPE_COMMENT);
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

Outcome Runbreakpointcommand(UINT id, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  const uint32_t length = pane.selend - pane.selstart;
  switch (id) {
    case ASMCMD_TOGGLEBREAKPOINT: Togglebreakpoint(SHIFT_NONE); break;
    case ASMCMD_CONDITIONAL: Togglebreakpoint(SHIFT_DOWN); break;
    case ASMCMD_CONDITIONALLOG: Conditionallogbreakpoint(); break;
    case ASMCMD_WINPROCBREAKPOINT: Winprocbreakpoint(facts); break;
    case ASMCMD_RUNTOSELECTION: Runtoselection(); break;
    case ASMCMD_MEMORYACCESS: Setmembreakpoint(MEMBP_ACCESS | MEMBP_WRITE, pane.selstart, length); break;
    case ASMCMD_MEMORYWRITE: Setmembreakpoint(MEMBP_WRITE, pane.selstart, length); break;
    case ASMCMD_MEMORYREMOVE: Setmembreakpoint(MEMBP_REMOVE, 0, 0); break;
    case ASMCMD_HARDWAREEXEC: Sethardwarebreakpoint(pane.selstart, HARDWARE_EXECSIZE, HARDBPTYPE_EXEC); break;
    case ASMCMD_HARDWAREREMOVE:
      if (facts.hardwareslot >= 0) Deletehardwarebreakpoint(facts.hardwareslot);
      break;
    case ASMCMD_SFXENTRY:
      if (facts.module) facts.module->realsfxentry = pane.selstart;
      break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Modifymodulehittrace(const Module* module, int operation) {
  if (module) Modifyhittrace(module->codebase, module->codebase + module->codesize, operation);
}

Outcome Runhittracecommand(UINT id, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_HITADDSELECTION: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_ADDCOMMANDS); break;
    case ASMCMD_HITADDPROCEDURE: Markprocedure(HITTRACE_ADDCOMMANDS); break;
    case ASMCMD_HITADDALL: Modifymodulehittrace(facts.module, HITTRACE_ADDANALYSED); break;
    case ASMCMD_HITREMOVESELECTION: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_REMOVE); break;
    case ASMCMD_HITREMOVEMODULE:
      if (facts.module) Freehittrace(facts.module);
      Forgetrepeatedsearch(SEARCHKIND_HITTRACE);
      break;
    case ASMCMD_HITRESETSELECTION: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_REARM); break;
    case ASMCMD_HITRESETMODULE: Modifymodulehittrace(facts.module, HITTRACE_REARM); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

// Marks that the run trace records: they need the trace itself, which is started here when it is not yet.
Outcome Addruntracemarks(UINT id, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  if (!Ensureruntrace(facts)) return Outcome::keep;
  switch (id) {
    case ASMCMD_TRACEADDSELECTION: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_MARKCOMMANDS); break;
    case ASMCMD_TRACEADDPROCEDURE: Markprocedure(HITTRACE_MARKCOMMANDS); break;
    case ASMCMD_TRACEADDBRANCHES: Markprocedure(HITTRACE_MARKBRANCHES); break;
    case ASMCMD_TRACEADDENTRIES: Modifyhittrace(pane.base, Blockend(), HITTRACE_MARKENTRIES); break;
    default: break;
  }
  return Outcome::repaint;
}

Outcome Runruntracecommand(UINT id, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_TRACEADDSELECTION:
    case ASMCMD_TRACEADDPROCEDURE:
    case ASMCMD_TRACEADDBRANCHES:
    case ASMCMD_TRACEADDENTRIES: return Addruntracemarks(id, facts);
    case ASMCMD_TRACESKIP: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_SKIPRANGE); break;
    case ASMCMD_TRACECONDITION: Edittracecondition(pane.table.font); break;
    case ASMCMD_PROFILEMODULE:
      if (facts.module) Createprofilewindow(facts.module->base, facts.module->size);
      break;
    case ASMCMD_PROFILEGLOBAL: Createprofilewindow(0, static_cast<uint32_t>(PROFILE_ALL)); break;
    case ASMCMD_TRACEREMOVESELECTION: Modifyhittrace(pane.selstart, pane.selend, HITTRACE_CLEARMARKS); break;
    case ASMCMD_TRACEREMOVEMODULE: Modifyhittrace(pane.base, Blockend(), HITTRACE_CLEARMARKS); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Gotoorigin() {
  if (const Registers* registers = Cpuregisters()) Goto(registers->eip);
}

// Go to an expression; a cancelled dialog leaves the pane as it was.
Outcome Gotoexpression() {
  const Dumpdescriptor& pane = Pane();
  const POINT at = Dialogpoint();
  uint32_t address = 0;
  if (Getexpressionxy("Enter expression to follow", &address, 0, NAMETYPE_HISTFOLLOW, pane.threadid, pane.table.font,
                      at.x, at.y) != 0) {
    return Outcome::keep;
  }
  Goto(address);
  return Outcome::repaint;
}

void Choosecase(const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  const POINT at = Dialogpoint();
  Goto(Selectswitchcasexy(pane.selstart, facts.switchaddress, pane.table.font, at.x, at.y));
}

Outcome Rungotocommand(UINT id, const Asmfacts& facts) {
  const Disasmresult& command = facts.command;
  switch (id) {
    case ASMCMD_FOLLOW: Goto(command.destination); break;
    case ASMCMD_FOLLOWIMMEDIATE:
    case ASMCMD_FOLLOWSEHANDLER: Goto(command.immediate); break;
    case ASMCMD_NEWORIGIN: Neworigin(); break;
    case ASMCMD_GOTOORIGIN: Gotoorigin(); break;
    case ASMCMD_PREVIOUSRECORD: Steprecord(kOlderrecord); break;
    case ASMCMD_NEXTRECORD: Steprecord(kNewerrecord); break;
    case ASMCMD_PREVIOUS: Stepcpuhistory(kBackward); break;
    case ASMCMD_NEXT: Stepcpuhistory(kForward); break;
    case ASMCMD_EXPRESSION: return Gotoexpression();
    case ASMCMD_PREVIOUSPROCEDURE: Gotoprocedure(false); break;
    case ASMCMD_NEXTPROCEDURE: Gotoprocedure(true); break;
    case ASMCMD_PREVIOUSREFERENCE: Walkreferences(kBackward); break;
    case ASMCMD_NEXTREFERENCE: Walkreferences(kForward); break;
    case ASMCMD_SOURCEFILE:
    case ASMCMD_VIEWSOURCE: Showsourcefromaddress(Pane().selstart, kShowsource); break;
    case ASMCMD_SWITCHBASE: Goto(facts.switchaddress); break;
    case ASMCMD_DEFAULTCASE: Goto(facts.switchdata.defaultcase); break;
    case ASMCMD_MORECASES: Choosecase(facts); break;
    case ASMCMD_MOREJUMPS: Choosejumpsource(); break;
    case ASMCMD_CALLDLLEXPORT: Opencalldlldialog(Pane().selstart); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Dumpmemoryoperand(UINT id, const Asmfacts& facts) {
  const int slot = id == ASMCMD_DUMPFIRSTOPERAND ? 0 : 1;
  if (slot < facts.memoryoperands) Followindump(facts.operands[slot].address);
}

Outcome Runwindowcommand(UINT id, const Asmfacts& facts) {
  switch (id) {
    // Dumpselection repaints the whole CPU window itself.
    case ASMCMD_DUMPSELECTION: Dumpselection(); return Outcome::keep;
    case ASMCMD_DUMPADDRESSCONSTANT: Followindump(facts.command.addressconstant); break;
    case ASMCMD_DUMPIMMEDIATE: Followindump(facts.command.immediate); break;
    case ASMCMD_DUMPFIRSTOPERAND:
    case ASMCMD_DUMPSECONDOPERAND: Dumpmemoryoperand(id, facts); break;
    case ASMCMD_CALLTREE: Showcalltree(facts); break;
    case ASMCMD_NAMESMODULE:
      if (facts.module) Createnamewindow(facts.module);
      break;
    case ASMCMD_NAMESALL: Createnamewindow(nullptr); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Searchallswitches(const Asmfacts& facts) {
  const Addressrange range = Searchrange(facts);
  const Text title = Rangetitle("Switches recognized in ", range);
  Findallswitches(range.start, range.start + range.size, Pane().selstart, title.c_str());
}

void Searchallstrings(const Asmfacts& facts) {
  const Addressrange range = Searchrange(facts);
  const Text title = Rangetitle("Text strings referenced in ", range);
  Findstrings(range.start, range.size, Pane().selstart, title.c_str());
}

Outcome Runsearchcommand(UINT id, const Asmfacts& facts) {
  Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_SEARCHCOMMAND: Searchdisassembler(SEARCHKIND_COMMAND, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHSEQUENCE: Searchdisassembler(SEARCHKIND_SEQUENCE, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHCONSTANT: Searchdisassembler(SEARCHKIND_CODECONSTANT, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHBINARY: Searchdisassembler(SEARCHKIND_BINARY, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHMODIFIED: Searchdisassembler(SEARCHKIND_MODIFIED, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHHIT: Searchdisassembler(SEARCHKIND_HITTRACE, FIRSTCHAR_NONE); break;
    case ASMCMD_SEARCHNEXT: Searchdisassembler(SEARCHKIND_NEXT, FIRSTCHAR_NONE); break;
    case ASMCMD_ALLCALLS: Findalldllcalls(&pane, pane.selstart, "Found intermodular calls"); break;
    case ASMCMD_ALLCOMMANDS: Searchallcommands(); break;
    case ASMCMD_ALLSEQUENCES: Searchallsequences(); break;
    case ASMCMD_ALLCONSTANTS: Searchallconstants(facts); break;
    case ASMCMD_ALLSWITCHES: Searchallswitches(facts); break;
    case ASMCMD_ALLSTRINGS: Searchallstrings(facts); break;
    case ASMCMD_USERLABELS: Findallnames(&pane, NAMETYPE_LABEL, pane.selstart, "User-defined labels"); break;
    case ASMCMD_USERCOMMENTS: Findallnames(&pane, NAMETYPE_COMMENT, pane.selstart, "User-defined comments"); break;
    case ASMCMD_LASTTRACERECORD: Lasttracerecord(); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Findblockreferences(const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  char ending[TEXTLEN];
  std::snprintf(ending, sizeof ending, " to block %08X..%08X", pane.selstart, pane.selend - 1);
  Findreferencesto(facts, pane.selstart, pane.selend, ending);
}

Outcome Runreferencecommand(UINT id, const Asmfacts& facts) {
  const Disasmresult& command = facts.command;
  switch (id) {
    case ASMCMD_REFSELECTED: Findcommandreferences(facts); break;
    case ASMCMD_REFBLOCK: Findblockreferences(facts); break;
    case ASMCMD_REFIMMEDIATE: Findconstantreferences(facts, command.immediate); break;
    case ASMCMD_REFADDRESSCONSTANT: Findaddressreferences(facts, command.addressconstant); break;
    case ASMCMD_REFDESTINATION: Findaddressreferences(facts, command.destination); break;
    case ASMCMD_REFJUMPCONSTANT: Findaddressreferences(facts, command.jumpconstant); break;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Showcomments(int request) { Dumpwindowproc(Pane().table.window, TWM_HEADER, kCommentcolumn, request); }

// The executable file's commands open a window or a dialog of their own: the pane is not repainted.
Outcome Runviewcommand(UINT id, const Asmfacts& facts) {
  switch (id) {
    case ASMCMD_STOPRUNMODE: Animate(RUNMODE_NONE); break;
    case ASMCMD_ORIGINALCOMMENTS: Showcomments(COMMENTS_REQUEST); break;
    case ASMCMD_SOURCECOMMENTS: Showcomments(DUMPCOMMENT_SOURCE); break;
    case ASMCMD_PROFILECOMMENTS: Showcomments(DUMPCOMMENT_PROFILE); break;
    case ASMCMD_ABSOLUTEADDRESS: Setrelative(kNorelativebase); break;
    case ASMCMD_RELATIVEADDRESS: Setrelative(Pane().selstart); break;
    case ASMCMD_EXECUTABLEFILE:
      if (facts.module) Showexecutable();
      return Outcome::keep;
    case ASMCMD_COPYSELECTIONTOEXE:
      if (facts.module) Copyselectiontoexe();
      return Outcome::keep;
    case ASMCMD_COPYALLTOEXE:
      if (facts.module) Copyalltoexe(facts.module);
      return Outcome::keep;
    default: return Outcome::notmine;
  }
  return Outcome::repaint;
}

void Removeanalysis(Module* module) {
  if (module) Removemoduleanalysis(*module);
  Broadcast(TWM_REDRAW, 0, 0);
}

void Removeobjects(Module* module) {
  if (module) Removeobjectscan(*module);
  Notifynames(module);
}

void Assumearguments() {
  const POINT at = Dialogpoint();
  Assumeargumentsxy(Pane().selstart, at.x, at.y);
}

bool Ishint(UINT id) { return id >= ASMCMD_FIRSTHINT && id <= ASMCMD_LASTHINT; }

Outcome Runanalysiscommand(UINT id, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  switch (id) {
    case ASMCMD_ANALYSE: Analyseblockmodule(false); break;
    case ASMCMD_REMOVEANALYSIS: Removeanalysis(facts.module); break;
    case ASMCMD_REMOVESELECTIONANALYSIS: Removeselectionanalysis(); break;
    case ASMCMD_SCANOBJECTS: Scanobjectsforblock(false); break;
    case ASMCMD_REMOVEOBJECTSCAN: Removeobjects(facts.module); break;
    case ASMCMD_ASSUMEARGUMENTS: Assumearguments(); break;
    case ASMCMD_DEFAULTHINTS: Deleteanalysishints(pane.selstart, pane.selend); break;
    case ASMCMD_REMOVEALLHINTS: Deleteanalysishints(pane.base, Blockend()); break;
    case ASMCMD_HELP: Helponname(facts, false); return Outcome::keep;
    default:
      if (!Ishint(id)) return Outcome::notmine;
      Addhint(id);
      break;
  }
  return Outcome::repaint;
}

// The menu's sections, each with the commands of its items.
constexpr Outcome (*kSections[])(UINT, const Asmfacts&) = {
    Runbackupcommand, Runcopycommand,   Runeditcommand,   Runbreakpointcommand, Runhittracecommand, Runruntracecommand,
    Rungotocommand,   Runwindowcommand, Runsearchcommand, Runreferencecommand,  Runviewcommand,     Runanalysiscommand,
};

}  // namespace

bool Runasmcommand(UINT id, const Asmfacts& facts) {
  for (const auto section : kSections) {
    const Outcome outcome = section(id, facts);
    if (outcome != Outcome::notmine) return outcome == Outcome::repaint;
  }
  if (Runlistcommand(id, facts)) return true;
  return Pluginmenucommand(ORIGIN_CPUASM, id, &Pane()) != 0;
}
