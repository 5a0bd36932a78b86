// The disassembler pane's popup menu: built afresh from the selection at every right click, with the plug-ins' items
// and the framework's after its own; the chosen id goes to the pane's commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/debuginfo/debuginfo.h"
#include "base/range.h"
#include "engine/breakpoints/memory.h"
#include "engine/calldll/calldll.h"
#include "engine/opening/opening.h"
#include "engine/plugins/plugins.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/debuginfo.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/names.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/plugin.h"
#include "karveth/run.h"
#include "karveth/runtrace.h"
#include "karveth/search.h"
#include "karveth/session.h"
#include "karveth/threads.h"
#include "views/cpu/analysisedit.h"
#include "views/cpu/asmcommands.h"
#include "views/cpu/cpu.h"
#include "views/cpu/panes.h"
#include "views/cpu/state.h"
#include "views/dump/commands.h"
#include "views/search/searchstate.h"

namespace {

constexpr int kCasetextskip = 9;  // a case value's name shows from its tenth character

// The menus made for one popup. The first is the popup itself; destroying it destroys the submenus attached to it,
// and the ones left unattached (having no items) are destroyed on their own.
class Menus {
 public:
  Menus() = default;
  Menus(const Menus&) = delete;
  Menus& operator=(const Menus&) = delete;
  HMENU New() {
    HMENU menu = CreatePopupMenu();
    if (menu) unattached_.push_back(menu);
    return menu;
  }
  void Attach(HMENU parent, HMENU submenu, const char* text) {
    if (!submenu || GetMenuItemCount(submenu) <= 0) return;
    if (AppendMenuA(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text)) std::erase(unattached_, submenu);
  }
  ~Menus() {
    for (HMENU menu : unattached_) DestroyMenu(menu);
  }

 private:
  std::vector<HMENU> unattached_;
};

void Add(HMENU menu, UINT id, const char* text, bool checked = false) {
  AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
}
void Separator(HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }

Dumpdescriptor& Pane() { return gCpu.disasm; }
uint32_t Selectionlength() { return Pane().selend - Pane().selstart; }
bool Inmemory(uint32_t address) { return address != 0 && Findmemory(address) != nullptr; }
bool Hasmap(const Module* module) { return module && module->hittracemap; }

bool Analysiscoversselection() {
  uint32_t left = 0;
  return Finddecode(Pane().selstart, &left) && left >= Selectionlength();
}

bool Procedurecoversselection() {
  uint32_t start = 0, end = 0;
  return Getproclimits(Pane().selstart, &start, &end) == 0 && end >= Pane().selend;
}

bool Analyserhandler(const Dumpdescriptor& pane) {
  char comment[TEXTLEN] = "";
  return Findname(pane.selstart, NAMETYPE_ANALYSERCOMMENT, comment) > 0 &&
         std::string_view(comment).starts_with("SE handler");
}

bool Hasfixupinselection(Module* module) {
  if (!module) return false;
  const Fixup* fixup = Findfixup(module, Pane().selstart);
  return fixup && fixup->size != 0 && fixup->address < Pane().selend;
}

void Addbackupmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  HMENU backup = menus.New();
  const bool b = facts.backupview;
  if (facts.hasbackup && !b) Add(backup, ASMCMD_VIEWBACKUP, "&View backup");
  if (facts.hasbackup && b) Add(backup, ASMCMD_VIEWDATA, "View actual da&ta");
  if (!b) {
    Add(backup, ASMCMD_UPDATEBACKUP, facts.hasbackup ? "Update &backup" : "Create &backup");
    if (facts.hasbackup) Add(backup, ASMCMD_DELETEBACKUP, "&Delete backup");
    Add(backup, ASMCMD_LOADBACKUP, "&Load backup from file");
    if (facts.hasbackup) Add(backup, ASMCMD_SAVEBACKUP, "&Save backup to file");
    Add(backup, ASMCMD_SAVEDATA, "S&ave data to file");
  }
  menus.Attach(menu, backup, "&Backup");
}

const char* Modifytext(const Asmfacts& facts) {
  if (!facts.hasanalysis) return nullptr;
  switch (facts.analysis & ANA_TYPEMASK) {
    case ANA_BYTE:
    case ANA_INDEXBYTE: return "Modify byte";
    case ANA_WORD:
    case ANA_DWORD: return "Modify integer";
    case ANA_FLOAT4:
    case ANA_FLOAT8:
    case ANA_FLOAT10: return "Modify float";
    case ANA_QWORD: return "Modify MMX";
    case ANA_PACKED8: return "Modify 3DNow!";
    case ANA_PACKED16: return "Modify SSE";
    default: return nullptr;
  }
}

void Addcopymenus(Menus& menus, HMENU menu, const Asmfacts& facts) {
  HMENU copy = menus.New();
  Add(copy, ASMCMD_COPYCLIPBOARD, "To &clipboard\tCtrl+C");
  Add(copy, ASMCMD_COPYFILE, "To &file");
  Separator(copy);
  Add(copy, ASMCMD_SELECTALL, "Select &all");
  if (Procedurecoversselection()) Add(copy, ASMCMD_SELECTPROCEDURE, "Select &procedure");
  menus.Attach(menu, copy, "Copy");

  HMENU binary = menus.New();
  Add(binary, ASMCMD_EDIT, "&Edit\tCtrl+E");
  Add(binary, ASMCMD_FILL00, "Fill with &00's");
  Add(binary, ASMCMD_FILLNOP, "Fill with &NOPs");
  Separator(binary);
  Add(binary, ASMCMD_BINARYCOPY, "Binary &copy");
  if (IsClipboardFormatAvailable(CF_TEXT)) Add(binary, ASMCMD_BINARYPASTE, "Binary &paste");
  if (Hasfixupinselection(facts.module)) {
    Separator(binary);
    Add(binary, ASMCMD_COPYMASKED, "Copy with masked &fixups");
  }
  menus.Attach(menu, binary, "B&inary");
}

void Addeditems(HMENU menu, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  if (const char* modify = Modifytext(facts)) Add(menu, ASMCMD_MODIFY, modify);
  if (facts.hasbackup && Selectiondiffers(pane)) Add(menu, ASMCMD_UNDOSELECTION, "&Undo selection\tAlt+BkSp");
  Add(menu, ASMCMD_ASSEMBLE, "&Assemble\tSpace");
  char name[TEXTLEN];
  Add(menu, ASMCMD_LABEL, Findname(pane.selstart, NAMETYPE_LABEL, name) > 0 ? "Edit &label\t:" : "&Label\t:");
  Add(menu, ASMCMD_COMMENT, Findname(pane.selstart, NAMETYPE_COMMENT, name) > 0 ? "Edit &comment\t;" : "&Comment\t;");
}

bool Winprocbreakpointoffered(uint32_t address) {
  char text[TEXTLEN] = "";
  if (Findname(address, NAMETYPE_BPEXPLANATION, text) > 0) return std::string_view(text) == "<WinProc>";
  return Findname(address, NAMETYPE_ASSUMED, text) > 0 && std::string_view(text) == "<WinProc>";
}

bool Sfxentryoffered(const Module* module) {
  if (!module) return false;
  const uint32_t realend = module->codebase + module->headercodesize;
  const uint32_t selstart = Pane().selstart;
  return module->entry < module->codebase ||
         (module->entry >= realend && selstart >= module->codebase && selstart < realend);
}

void Addbreakpointmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const uint32_t selstart = Pane().selstart;
  HMENU breakpoint = menus.New();
  Add(breakpoint, ASMCMD_TOGGLEBREAKPOINT, "&Toggle\tF2");
  Add(breakpoint, ASMCMD_CONDITIONAL, "&Conditional\tShift+F2");
  Add(breakpoint, ASMCMD_CONDITIONALLOG, "Conditional &log\tShift+F4");
  if (Winprocbreakpointoffered(selstart)) Add(breakpoint, ASMCMD_WINPROCBREAKPOINT, "Message breakpoint on WinProc");
  if (!(facts.threadvalid && !facts.elsewhere)) Add(breakpoint, ASMCMD_RUNTOSELECTION, "&Run to selection\tF4");
  Separator(breakpoint);
  Add(breakpoint, ASMCMD_MEMORYACCESS, "Memory, on &access");
  Add(breakpoint, ASMCMD_MEMORYWRITE, "Memory, on &write");
  const Membreakpointstate memory = Getmembreakpoint();
  if (memory.size != 0) {
    Add(breakpoint, ASMCMD_MEMORYREMOVE, memory.internal ? "Remove SFX &memory breakpoint" : "Remove &memory breakpoint");
  }
  if (gHardbpsupported) {
    Separator(breakpoint);
    Add(breakpoint, ASMCMD_HARDWAREEXEC, "&Hardware, on execution");
    if (facts.hardwareslot >= 0) Add(breakpoint, ASMCMD_HARDWAREREMOVE, "Remove hardware breakpoint");
  }
  if (Sfxentryoffered(facts.module)) {
    Separator(breakpoint);
    Add(breakpoint, ASMCMD_SFXENTRY, "Set real SFX entry here");
  }
  menus.Attach(menu, breakpoint, "Break&point");
}

void Addtracemenus(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Module* module = facts.module;
  if (!module) return;
  const bool covered = Analysiscoversselection();
  const bool procedure = Procedurecoversselection();
  const bool map = Hasmap(module);
  if (covered) {
    HMENU hit = menus.New();
    Add(hit, ASMCMD_HITADDSELECTION, "Add &selection");
    if (procedure) Add(hit, ASMCMD_HITADDPROCEDURE, "Add &procedure");
    Add(hit, ASMCMD_HITADDALL, "Add &all recognized procedures");
    if (map) {
      Separator(hit);
      Add(hit, ASMCMD_HITREMOVESELECTION, "&Remove from selection");
      Add(hit, ASMCMD_HITREMOVEMODULE, "Remove from &module");
      Add(hit, ASMCMD_HITRESETSELECTION, "Mark selection as &not traced");
      Add(hit, ASMCMD_HITRESETMODULE, "Mark module as not &traced");
    }
    menus.Attach(menu, hit, "Hit trace");
  }
  HMENU trace = menus.New();
  if (covered) {
    Add(trace, ASMCMD_TRACEADDSELECTION, "Add &selection");
    if (procedure) {
      Add(trace, ASMCMD_TRACEADDPROCEDURE, "Add &procedure");
      Add(trace, ASMCMD_TRACEADDBRANCHES, "Add &branches in procedure");
    }
    Add(trace, ASMCMD_TRACEADDENTRIES, "Add &entries of all procedures");
    Separator(trace);
  }
  const Dumpdescriptor& pane = Pane();
  if (pane.selstart >= module->codebase && pane.selend <= module->codebase + module->codesize) {
    Add(trace, ASMCMD_TRACESKIP, "S&kip selection when tracing");
  }
  Add(trace, ASMCMD_TRACECONDITION, "Set &condition\tCtrl+T");
  if (Runtracesize() > 1) {
    Add(trace, ASMCMD_PROFILEMODULE, "&Profile current module");
    Add(trace, ASMCMD_PROFILEGLOBAL, "&Global profile");
  }
  if (map) {
    Separator(trace);
    Add(trace, ASMCMD_TRACEREMOVESELECTION, "&Remove from selection");
    Add(trace, ASMCMD_TRACEREMOVEMODULE, "Remove from &module");
  }
  menus.Attach(menu, trace, "Run trace");
}

void Addfollowitems(HMENU menu, const Asmfacts& facts) {
  const Disasmresult& command = facts.command;
  const Module* module = facts.module;
  if (Inmemory(command.destination)) Add(menu, ASMCMD_FOLLOW, "&Follow\tEnter");
  if (module && command.immediate >= module->codebase && command.immediate - module->codebase < module->codesize) {
    const uint8_t* decode = Finddecode(command.immediate, nullptr);
    if (!decode || Iscommandstart(*decode)) Add(menu, ASMCMD_FOLLOWIMMEDIATE, "Follow immediate constant");
  }
  if (Analyserhandler(Pane()) && Inmemory(command.immediate)) {
    Add(menu, ASMCMD_FOLLOWSEHANDLER, "&Follow SE handler\tEnter");
  }
  if (Getstatus() != RUNSTATUS_TERMINATED && facts.elsewhere) Add(menu, ASMCMD_NEWORIGIN, "New origin here\tCtrl+Gray *");
}

void Addswitchitems(HMENU menu, const Asmfacts& facts) {
  const Module* module = facts.module;
  if (!module || !facts.switchfound) return;
  const uint32_t selstart = Pane().selstart;
  const Switchdata& data = facts.switchdata;
  Separator(menu);
  if (facts.switchaddress != selstart) Add(menu, ASMCMD_SWITCHBASE, "Switch base");
  if (data.defaultcase && data.defaultcase != selstart) Add(menu, ASMCMD_DEFAULTCASE, "Default case");
  const uint32_t listed = Listedcases(data.casecount);
  for (uint32_t j = 0; j < listed; ++j) {
    char name[TEXTLEN] = "";
    const int length = Findname(module->base + data.firstcase + j, NAMETYPE_CASEVALUE, name);
    if (length <= 0) continue;
    const std::string text = "Case " + std::string(length > kCasetextskip ? name + kCasetextskip : "");
    Add(menu, ASMCMD_FIRSTCASE + j, text.c_str());
  }
  if (listed < data.casecount) Add(menu, ASMCMD_MORECASES, "&More cases...");
}

void Addsourceitems(HMENU menu, const Asmfacts& facts) {
  const Jumpsources& sources = facts.sources;
  if (sources.references.empty()) return;
  Separator(menu);
  const size_t shown = std::min<size_t>(sources.references.size(), ASMMENU_SOURCESSHOWN);
  for (size_t i = 0; i < shown; ++i) {
    char text[TEXTLEN];
    Formatsourceitem(sources, i, "Jump", text);
    Add(menu, ASMCMD_FIRSTSOURCE + static_cast<UINT>(i), text);
  }
  if (sources.references.size() > shown) Add(menu, ASMCMD_MOREJUMPS, "More &jumps and calls...\tCtrl+J");
}

void Addreferencewalk(HMENU menu) {
  const Sorteddata& table = gReferences;
  if (table.count <= 0) return;
  const auto* first = static_cast<const Reference*>(Getsortedbyselection(&gReferences, 0));
  const bool previous = table.selectedrow > 0 || (first && first->address != Pane().selstart);
  const bool next = table.selectedrow < table.count - 1;
  if (!previous && !next) return;
  Separator(menu);
  if (previous) Add(menu, ASMCMD_PREVIOUSREFERENCE, "Previous reference\tAlt+F7");
  if (next) Add(menu, ASMCMD_NEXTREFERENCE, "Next reference\tAlt+F8");
}

void Addgotomenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  HMENU go = menus.New();
  if (facts.elsewhere) Add(go, ASMCMD_GOTOORIGIN, "&Origin\t*");
  const int records = Runtracesize();
  if (records < 2) {
    if (Cancpuhistoryback()) Add(go, ASMCMD_PREVIOUS, "&Previous\tMinus");
    if (Cancpuhistoryforward()) Add(go, ASMCMD_NEXT, "&Next\tPlus");
  } else {
    if (pane.runtraceback < records - 1) Add(go, ASMCMD_PREVIOUSRECORD, "&Previous run trace record\tMinus");
    if (pane.runtraceback > 0) Add(go, ASMCMD_NEXTRECORD, "&Next run trace record\tPlus");
  }
  Add(go, ASMCMD_EXPRESSION, "&Expression\tCtrl+G");
  if (facts.hasanalysis) {
    Separator(go);
    Add(go, ASMCMD_PREVIOUSPROCEDURE, "Previous procedure\tCtrl+Minus");
    Add(go, ASMCMD_NEXTPROCEDURE, "Next procedure\tCtrl+Plus");
  }
  Addreferencewalk(go);
  if (Getlinefromaddress(pane.selstart)) Add(go, ASMCMD_SOURCEFILE, "Source &file\tCtrl+F5");
  Addswitchitems(go, facts);
  Addsourceitems(go, facts);
  menus.Attach(menu, go, "Go to");
}

bool Calldllexportoffered(const Asmfacts& facts) {
  if (!gDebuggingdll || !facts.module || !facts.hasanalysis || !Iscommandstart(facts.analysis)) return false;
  if (Getstatus() == RUNSTATUS_TERMINATED || facts.module->base != gLoadeddll) return false;
  char name[TEXTLEN];
  if (Findname(Pane().selstart, NAMETYPE_EXPORT, name) <= 0) return false;
  // A call still pending in the loader's control block would be overwritten by a new one.
  Loaderblock loader;
  return Readloaderblockdata(&loader) && loader.function == 0;
}

void Addthreadmenu(Menus& menus, HMENU menu) {
  if (gThreads.count <= 1) return;
  HMENU threads = menus.New();
  for (int k = 0; k < gThreads.count; ++k) {
    const auto* thread = static_cast<const Thread*>(Getsortedbyselection(&gThreads, k));
    if (!thread) continue;
    char name[TEXTLEN] = "";
    Decodethreadname(name, thread->threadid, THREADNAME_CAPITAL);
    Add(threads, ASMCMD_FIRSTTHREAD + static_cast<UINT>(k), name, thread->threadid == Pane().threadid);
  }
  menus.Attach(menu, threads, "Thread");
}

void Adddumpmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Disasmresult& command = facts.command;
  const uint32_t ad = command.addressconstant;
  const uint32_t im = command.immediate;
  const uint32_t o1 = facts.memoryoperands > 0 ? facts.operands[0].address : 0;
  const uint32_t o2 = facts.memoryoperands > 1 ? facts.operands[1].address : 0;
  const bool stack1 = facts.memoryoperands > 0 && facts.operands[0].stack;
  const bool stack2 = facts.memoryoperands > 1 && facts.operands[1].stack;
  HMENU dump = menus.New();
  Add(dump, ASMCMD_DUMPSELECTION, "&Selection");
  if (ad != o1 && ad != o2 && Inmemory(ad)) Add(dump, ASMCMD_DUMPADDRESSCONSTANT, im == ad ? "&Constant" : "Address &constant");
  if (im != ad && Inmemory(im)) Add(dump, ASMCMD_DUMPIMMEDIATE, "&Immediate constant");
  const bool first = Inmemory(o1);
  const bool second = Inmemory(o2);
  if (first && !second) {
    Add(dump, ASMCMD_DUMPFIRSTOPERAND, stack1 ? "Implicit stack &address" : "Memory &address");
  } else if (second && !first) {
    Add(dump, ASMCMD_DUMPSECONDOPERAND, stack2 ? "Implicit stack &address" : "Memory &address");
  } else if (first && second && (stack1 || stack2)) {
    Add(dump, ASMCMD_DUMPFIRSTOPERAND, stack1 ? "Implicit stack address" : "Memory address");
    Add(dump, ASMCMD_DUMPSECONDOPERAND, stack2 ? "Implicit stack address" : "Memory &address");
  } else if (first && second) {
    Add(dump, ASMCMD_DUMPFIRSTOPERAND, "&First address");
    Add(dump, ASMCMD_DUMPSECONDOPERAND, "&Second address");
  }
  menus.Attach(menu, dump, "Follow in Dump");
}

void Addsearchmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  HMENU search = menus.New();
  if (facts.module) Add(search, ASMCMD_NAMESMODULE, "Name (label) in current module\tCtrl+N");
  Add(search, ASMCMD_NAMESALL, "Name in all modules");
  Separator(search);
  Add(search, ASMCMD_SEARCHCOMMAND, "&Command\tCtrl+F");
  Add(search, ASMCMD_SEARCHSEQUENCE, "&Sequence of commands\tCtrl+S");
  Add(search, ASMCMD_SEARCHCONSTANT, "Cons&tant");
  Add(search, ASMCMD_SEARCHBINARY, "&Binary string\tCtrl+B");
  if (facts.hasbackup) Add(search, ASMCMD_SEARCHMODIFIED, "&Modified command");
  if (Hasmap(facts.module)) Add(search, ASMCMD_SEARCHHIT, "Trace &hit");
  if (gCpusearchkind != 0) Add(search, ASMCMD_SEARCHNEXT, "&Next\tCtrl+L");
  Separator(search);
  Add(search, ASMCMD_ALLCALLS, "All intermodular calls");
  Add(search, ASMCMD_ALLCOMMANDS, "All commands");
  Add(search, ASMCMD_ALLSEQUENCES, "All sequences");
  Add(search, ASMCMD_ALLCONSTANTS, "All constants");
  Add(search, ASMCMD_ALLSWITCHES, "All switches");
  Add(search, ASMCMD_ALLSTRINGS, "All referenced text strings");
  Separator(search);
  Add(search, ASMCMD_USERLABELS, "User-defined label");
  Add(search, ASMCMD_USERCOMMENTS, "User-defined comment");
  if (Runtracesize() > 1) {
    Separator(search);
    Add(search, ASMCMD_LASTTRACERECORD, "Last record in run trace");
  }
  menus.Attach(menu, search, "&Search for");
}

bool Iscall(const Disasmresult& command) { return (command.commandtype & CMDCLASS_MASK) == CMDCLASS_CALL; }

void Addreferencemenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  const Disasmresult& command = facts.command;
  HMENU references = menus.New();
  if (facts.length != 0 && pane.selend - pane.selstart == facts.length) {
    const bool address = facts.hasanalysis && !Iscommandstart(facts.analysis);
    Add(references, ASMCMD_REFSELECTED, address ? "Sele&cted address\tCtrl+R" : "Selected &command\tCtrl+R");
  } else {
    Add(references, ASMCMD_REFBLOCK, "Selected blo&ck");
  }
  if (command.immediate) Add(references, ASMCMD_REFIMMEDIATE, "&Immediate constant");
  if (command.addressconstant && command.addressconstant != command.immediate) {
    Add(references, ASMCMD_REFADDRESSCONSTANT, "&Address constant");
  }
  if (command.destination) {
    Add(references, ASMCMD_REFDESTINATION, Iscall(command) ? "Call &destination" : "Jump &destination");
  }
  if (command.jumpconstant && command.jumpconstant != command.destination) {
    Add(references, ASMCMD_REFJUMPCONSTANT, Iscall(command) ? "Call constant" : "Jump constant");
  }
  menus.Attach(menu, references, "Find &references to");
}

void Addselectionmenus(Menus& menus, HMENU menu, const Asmfacts& facts) {
  Addcopymenus(menus, menu, facts);
  Addeditems(menu, facts);
  Addbreakpointmenu(menus, menu, facts);
  Addtracemenus(menus, menu, facts);
  Separator(menu);
  Addfollowitems(menu, facts);
  Addgotomenu(menus, menu, facts);
  if (Calldllexportoffered(facts)) Add(menu, ASMCMD_CALLDLLEXPORT, "Call DLL export");
  Addthreadmenu(menus, menu);
  Adddumpmenu(menus, menu, facts);
  if (facts.hasanalysis &&
      ((facts.analysis & ANA_TYPEMASK) == ANA_CALLDEST || (facts.analysis & ANA_PROCMASK) != 0)) {
    Add(menu, ASMCMD_CALLTREE, "View call tree\tCtrl+K");
  }
  Separator(menu);
  Addsearchmenu(menus, menu, facts);
  Addreferencemenu(menus, menu, facts);
}

void Addstopitem(HMENU menu) {
  if (gRunmode == RUNMODE_NONE) return;
  const char* text = gRunmode == RUNMODE_TILLRETURN                              ? "Stop till return\tEsc"
                     : gRunmode == RUNMODE_TRACEINTO || gRunmode == RUNMODE_TRACEOVER ? "Stop tracing\tEsc"
                                                                                    : "Stop animation\tEsc";
  Add(menu, ASMCMD_STOPRUNMODE, text);
}

void Addviewmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  HMENU view = menus.New();
  const bool source = Getlinefromaddress(pane.selstart) != nullptr;
  if (facts.selection && pane.selstart >= pane.base && pane.selstart < pane.base + pane.size && source) {
    Add(view, ASMCMD_VIEWSOURCE, "Source file\tCtrl+F5");
  }
  if (pane.commentmode != DUMPCOMMENT_COMMENTS) Add(view, ASMCMD_ORIGINALCOMMENTS, "Original comments");
  if (pane.commentmode != DUMPCOMMENT_SOURCE && Havelineinfo()) Add(view, ASMCMD_SOURCECOMMENTS, "Source as comments");
  if (pane.commentmode != DUMPCOMMENT_PROFILE && Runtracesize() > 1) {
    Add(view, ASMCMD_PROFILECOMMENTS, "Profile as comments");
  }
  Add(view, ASMCMD_EXECUTABLEFILE, "E&xecutable file");
  Separator(view);
  if (pane.relbase) Add(view, ASMCMD_ABSOLUTEADDRESS, "Absolute address");
  if (pane.relbase != pane.selstart) Add(view, ASMCMD_RELATIVEADDRESS, "Relative address");
  Separator(view);
  const auto* modules = static_cast<const uint8_t*>(gModules.items);
  for (int k = 0; k < gModules.count; ++k) {
    const auto* module = reinterpret_cast<const Module*>(modules + static_cast<size_t>(k) * gModules.itemsize);
    if (module == facts.module) continue;
    char text[TEXTLEN];
    std::snprintf(text, sizeof text, "Module '%.*s'", MODULE_SHORTNAMELEN, module->shortname);
    Add(view, ASMCMD_FIRSTTHREAD + static_cast<UINT>(gThreads.count + k), text);
  }
  menus.Attach(menu, view, "View");

  HMENU executable = menus.New();
  Add(executable, ASMCMD_COPYSELECTIONTOEXE, "Selection");
  if (facts.hasbackup && pane.base == facts.module->codebase && pane.size == facts.module->codesize) {
    Add(executable, ASMCMD_COPYALLTOEXE, "All modifications");
  }
  menus.Attach(menu, executable, "Copy to executable");
}

void Addhintmenu(Menus& menus, HMENU menu) {
  const Dumpdescriptor& pane = Pane();
  HMENU hints = menus.New();
  for (const Hintitem& item : kHintitems) {
    if (item.id == ASMCMD_FIRSTHINT + 4) Separator(hints);
    Add(hints, item.id, item.text);
  }
  if (Hashint(pane.base, pane.base + pane.size)) {
    Separator(hints);
    if (Hashint(pane.selstart, pane.selend)) Add(hints, ASMCMD_DEFAULTHINTS, "Default (remove hints)");
    Add(hints, ASMCMD_REMOVEALLHINTS, "Remove all hints");
  }
  menus.Attach(menu, hints, "During next analysis, treat selection as");
}

void Addanalysismenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  const Dumpdescriptor& pane = Pane();
  const Module* module = facts.module;
  HMENU analysis = menus.New();
  if (module && pane.base >= module->codebase && pane.base - module->codebase < module->codesize) {
    Add(analysis, ASMCMD_ANALYSE, "&Analyse code\tCtrl+A");
  }
  if (module && facts.hasanalysis) Add(analysis, ASMCMD_REMOVEANALYSIS, "Remove analysis from module");
  Add(analysis, ASMCMD_SCANOBJECTS, "&Scan object files\tCtrl+O");
  if (module) Add(analysis, ASMCMD_REMOVEOBJECTSCAN, "Remove object scan from module");
  bool separated = false;
  if (facts.readlength != 0 && facts.hasanalysis && Iscommandstart(facts.analysis)) {
    Separator(analysis);
    Add(analysis, ASMCMD_ASSUMEARGUMENTS, "Assume arguments");
    separated = true;
  }
  const bool positioned = facts.valid;
  if (module && facts.hasanalysis && positioned) {
    if (!separated) Separator(analysis);
    Add(analysis, ASMCMD_REMOVESELECTIONANALYSIS, "Remove analysis from selection\tBkSpc");
    separated = true;
  }
  if (module && positioned) {
    if (!separated) Separator(analysis);
    Addhintmenu(menus, analysis);
  }
  menus.Attach(menu, analysis, "Analysis");
}

bool Helpoffered(const Asmfacts& facts) {
  if (facts.readlength == 0 || gApihelpfile[0] == '\0' || !facts.valid) return false;
  const Disasmresult& command = facts.command;
  char name[TEXTLEN];
  for (const uint32_t address : {Pane().selstart, command.jumpconstant, command.destination, command.addressconstant}) {
    if (address && Findsymbolicname(address, name) > 0) return true;
  }
  return false;
}

void Buildmenu(Menus& menus, HMENU menu, const Asmfacts& facts) {
  if (facts.block) Addbackupmenu(menus, menu, facts);
  if (facts.valid) Addselectionmenus(menus, menu, facts);
  Addstopitem(menu);
  if (facts.module && !facts.backupview) Addviewmenu(menus, menu, facts);
  if (facts.block && !facts.backupview) Addanalysismenu(menus, menu, facts);
  if (Helpoffered(facts)) Add(menu, ASMCMD_HELP, "Help on symbolic name\tCtrl+F1");
}

}  // namespace

LRESULT Trackasmmenu(HWND window) {
  Dumpdescriptor& pane = Pane();
  const Asmfacts facts = Gatherasmfacts(pane);
  UINT id = 0;
  {
    Menus menus;  // the popup itself is first: destroyed last, with every submenu attached to it
    HMENU menu = menus.New();
    if (!menu) return 0;
    Buildmenu(menus, menu, facts);
    Addpluginmenuitems(menu, ORIGIN_CPUASM, &pane);
    id = static_cast<UINT>(Tablefunction(&pane.table, window, TWM_MENU, 0, reinterpret_cast<LPARAM>(menu)));
    Destroypluginpopupmenus();
  }
  if (id == 0) return 0;
  if (id >= TABLEMENU_FONTALL && id <= TABLEMENU_LAST) {
    Setcpuappearance(static_cast<int>(id));
    return 0;
  }
  UpdateWindow(window);
  if (Runasmcommand(id, facts) && pane.table.window) InvalidateRect(pane.table.window, nullptr, FALSE);
  return 0;
}
