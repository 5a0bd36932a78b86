// The pages of both options dialogs, row by row. Each row is one control bound to an option of engine/settings, a
// path of [History] or an editing index of the scheme editors.
#include <array>
#include <cstdio>

#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "framework/options/options.h"
#include "framework/schemes/editing.h"

namespace {

constexpr int kLeft = 13;    // a row's column
constexpr int kIndent = 33;  // a row under a heading
constexpr int kWide = 220;

constexpr Optionrow Page(const char* text) { return {OPTION_PAGE, 0, 0, text, nullptr, nullptr}; }
constexpr Optionrow Gap(int distance) { return {OPTION_GAP, 0, distance, nullptr, nullptr, nullptr}; }
constexpr Optionrow Label(const char* text, int x = kLeft, int width = kWide + 40) {
  return {OPTION_LABEL, x, width, text, nullptr, nullptr};
}
constexpr Optionrow Heading(const char* text, int x = kLeft, int width = 87) {
  return {OPTION_HEADING, x, width, text, nullptr, nullptr};
}
constexpr Optionrow Check(const char* text, int* variable, int x = kLeft, int width = kWide, int type = OPTION_CHECK) {
  return {type, x, width, text, variable, nullptr};
}
constexpr Optionrow Radio(int value, const char* text, int* variable, int x = kIndent, int width = kWide) {
  return {OPTION_RADIO + value, x, width, text, variable, nullptr};
}
constexpr Optionrow List(int type, int* variable, int x, int width) {
  return {type, x, width, nullptr, variable, nullptr};
}
constexpr Optionrow Button(int type, const char* text, int x, int width) {
  return {type, x, width, text, nullptr, nullptr};
}
constexpr Optionrow Pathedit(char* path, int width) { return {OPTION_PATH, kIndent, width, nullptr, nullptr, path}; }

const Optionrow kDebugging[] = {
    Page("Security"),
    Gap(3),
    Label("When loading module-related information:"),
    Check("Ignore path and extention", &gUddignorepath, kIndent),
    Check("Ignore timestamp", &gUddignoretimestamp, kIndent),
    Check("Ignore CRC of code section", &gUddignorecrc, kIndent),
    Gap(4),
    Check("Save user data outside any module to main .udd file", &gSaveoutofmodule),
    Check("Allow stepping into unknown commands", &gStepinunknown),
    Check("Allow code injection to get address of WinProc", &gAllowinjection, kLeft, kWide, OPTION_NTONLY),
    Check("Warn when breakpoint is outside the code section", &gWarnbreaknotincode),
    Check("Warn when terminating active process", &gWarnterminate),
    Check("Warn if not administrator", &gWarnnotadministrator),

    Page("Debug"),
    Gap(3),
    Check("Set high priority when tracing debugged process", &gHighpriority),
    Check("Warn about frequent conditional breaks", &gWarnfrequentbreaks),
    Check("Smart update of memory map", &gSmartupdate),
    Check("Compress analysis data", &gCompressanalysis),
    Gap(4),
    Label("Search for references in:"),
    Radio(0, "Executable code of corresponding module", &gReferencesearchmode),
    Radio(1, "Memory block currently selected in Disassembler", &gReferencesearchmode),
    Gap(4),
    Check("Use hardware breakpoints to step or trace code", &gHardwarestep, kLeft, kWide, OPTION_HARDBP),
    Check("Hide non-existing source files", &gHidemissingsources),

    Page("Events"),
    Gap(3),
    Label("Make first pause at:"),
    Radio(0, "System breakpoint", &gFirstpause),
    Radio(1, "Entry point of main module", &gFirstpause),
    Radio(2, "WinMain (if location is known)", &gFirstpause),
    Gap(4),
    Check("Break on new module (DLL)", &gStoponnewdll),
    Check("Break on module (DLL) unloading", &gStopondllunload),
    Check("Break on new thread", &gStoponnewthread),
    Check("Break on thread end", &gStoponthreadend),
    Check("Break on debug string", &gStopondebugstring),

    Page("Exceptions"),
    Gap(3),
    Check("Ignore memory access violations in KERNEL32", &gIgnorekernel32access),
    Gap(2),
    Label("Ignore (pass to program) following exceptions:"),
    Check("INT3 breaks", &gIgnoreint3, kIndent),
    Check("Single-step break", &gIgnoretrap, kIndent),
    Check("Memory access violation", &gIgnoreaccess, kIndent),
    Check("Integer division by 0", &gIgnoredivision, kIndent),
    Check("Invalid or privileged instruction", &gIgnoreillegal, kIndent),
    Check("All FPU exceptions", &gIgnorefpu, kIndent),
    Gap(2),
    Check("Ignore also following custom exceptions or ranges:", &gIgnorecustom),
    {OPTION_EXCEPTIONS, kIndent, 45, nullptr, nullptr, nullptr},
    Button(OPTION_ADDLAST, "Add last exception", 194, 80),
    Button(OPTION_ADDRANGE, "Add range", 194, 80),
    Button(OPTION_DELETERANGE, "Delete selection", 194, 80),

    Page("Trace"),
    Gap(3),
    Label("Size of run trace buffer (bytes/records)"),
    List(OPTION_TRACESIZE, &gRuntracebuffersizeindex, 147, 80),
    Gap(4),
    Check("Log commands", &gLogtracecommands, kLeft, kWide, OPTION_REBUILD),
    Check("Show ESP", &gShowtracedesp),
    Check("Show flags", &gShowtracedflags),
    Gap(4),
    Check("Always trace over system DLLs", &gAnimateoversystem),
    Check("Always trace over string commands", &gTraceoverstrings),
    Check("Synchronize CPU and Run trace", &gSynccpuruntrace),
    Check("After Executing till RET, step over RET", &gAutoreturn),
    Check("Group adjacent commands in profile", &gGroupprofile),

    Page("SFX"),
    Gap(3),
    Label("When main module is self-extractable:"),
    Check("Extend code section to include extractor", &gSfxincludeextractor, kIndent),
    Gap(2),
    Radio(0, "Stop at entry of self-extractor", &gSfxtracemode),
    Radio(1, "Trace real entry blockwise (inaccurate)", &gSfxtracemode),
    Radio(2, "Trace real entry bytewise (very slow!)", &gSfxtracemode),
    Gap(4),
    Check("Use real entry from previous run", &gSfxuserealentry),
    Check("Pass exceptions to SFX extractor", &gSfxignoreexceptions),

    Page("Strings"),
    Gap(3),
    Check("Decode Pascal-style string constants", &gPascalstrings),
    Check("Dump non-printable ASCII chars as dots", &gAsciionlyprintable),
    Check("Allow diacritical symbols (\xE0,\xF1,\xF8...) in strings", &gAllowdiacritics),
    Gap(4),
    Label("Mode of string decoding:"),
    Radio(0,
          "Plain (\"abc\x7F"
          "def\")",
          &gStringdecoding),
    Radio(1, "Assembler (\"abc\",LF,\"def\")", &gStringdecoding),
    Radio(2, "C (\"abc\\ndef\")", &gStringdecoding),

    Page("Addresses"),
    Gap(3),
    Check("Demangle symbolic names", &gDemangle),
    Check("Prepend ordinals to IMPLIB names", &gKeepordinal),
    Gap(4),
    Label("Display address in form of:"),
    Radio(0, "HEX, Symbol", &gLabeldisplaymode),
    Radio(1, "Symbol, HEX", &gLabeldisplaymode),
    Radio(2, "Either HEX or Symbol", &gLabeldisplaymode),
    Gap(4),
    Check("Show name of local module", &gLabelwithmodule),
    Check("Highlight symbolic names", &gHighlightsymboliclabels),
    Gap(4),
    Label("By default, sort contents of Names window by:"),
    Radio(0, "Address", &gNamessortmode),
    Radio(1, "Name", &gNamessortmode),

    Page("Commands"),
    Gap(3),
    Check("Use short form of string commands", &gShortstringcommands),
    Check("Use RET instead of RETN", &gUseret),
    Gap(4),
    Label("Specify size of 16-byte SSE operands as:"),
    Radio(0, "DQWORD (Double Quadword)", &gSsesizemode),
    Radio(1, "XMMWORD (eXtended MMX operand)", &gSsesizemode),
    Gap(4),
    Label("Decode size-sensitive 16/32-bit mnemonics like:"),
    Radio(0, "PUSHA/PUSHAD", &gSizesensitive),
    Radio(1, "PUSHAW/PUSHAD", &gSizesensitive),
    Radio(2, "PUSHAW/PUSHA", &gSizesensitive),
    Gap(4),
    Label("Decode top of FPU stack as:"),
    Radio(0, "ST(0)", &gFputop),
    Radio(1, "ST", &gFputop),

    Page("Disasm"),
    Gap(3),
    Label("Disassembling syntax:"),
    Radio(0, "MASM (Microsoft)", &gDisasmsyntax),
    Radio(1, "IDEAL (Borland)", &gDisasmsyntax),
    Radio(2, "HLA", &gDisasmsyntax),
    Gap(4),
    Check("Disassemble in lowercase", &gLowercase),
    Check("Tab between mnemonics and arguments", &gTabarguments),
    Check("Extra space between arguments", &gExtraspace),
    Check("Show default segments", &gShowdefaultsegments),
    Check("Always show size of memory operands", &gShowmemorysize),
    Check("Show NEAR jump modifiers", &gNearjumps),
    Check("Show local module name", &gLocalmodulenames),
    Check("Show symbolic addresses", &gSymbolicaddresses),

    Page("CPU"),
    Gap(3),
    Check("Synchronize source with CPU", &gSyncsource),
    Check("Underline fixups", &gUnderlinefixups),
    Check("Show direction of jumps", &gShowjumpdirection),
    Check("Show jump path", &gShowjumppath),
    Check("Show grayed path if jump is not taken", &gShowpathnottaken, kIndent),
    Check("Show jumps to selected command", &gShowjumpfrompath, kIndent),
    Check("Center 'Follow'-ed command", &gCenterfollowed),
    Gap(4),
    Label("Number of visible lines after stepped command"),
    List(OPTION_LINESAFTER, &gLinesaftereip, 172, 44),
    Gap(4),
    Label("Letter key in Disassembler starts:"),
    Radio(0, "New label", &gLetterkey),
    Radio(1, "Assembler", &gLetterkey),
    Radio(2, "New comment", &gLetterkey),
    Radio(3, "Object of last selected type", &gLetterkey),

    Page("Registers"),
    Gap(3),
    Check("Decode registers for any IP", &gDecodeanyip),
    Check("Automatical FPU/MMX/3DNow! registers", &gAutoregistertype),
    Check("Decode SSE registers", &gDecodesse, kLeft, kWide, OPTION_SSE),
    Check("Show last error", &gEnablelasterror),

    Page("Stack"),
    Gap(3),
    Check("Trace stack frames", &gShowstackframes),
    Check("Use stack frame scopes in procedures", &gExtendedstacktrace),
    Check("Highlight RETURNs", &gHighlightreturns),
    Check("Show arguments of known functions", &gShowdecodedargsinstack),
    Check("Show names of local variables", &gShowlocalnamesinstack),

    Page("Analysis 1"),
    Gap(3),
    Label("Procedure recognition:"),
    Radio(0, "Strict", &gAnalysislooseness),
    Radio(1, "Heuristical", &gAnalysislooseness),
    Radio(2, "Fuzzy (not recommended for tracing)", &gAnalysislooseness),
    Gap(4),
    Check("Show ARGs and LOCALs in procedures", &gShowarglocal),
    Check("Auto start analysis of main module", &gAutoanalyse),
    Check("Recognize loops and switches", &gAnalysestructure),
    Check("Decode cascaded IFs as switches", &gIfsasswitches, kIndent),
    Check("Decode tricky code sequences", &gDecodetricks),
    Check("Gray commands that fill gaps between procedures", &gGrayfilling),
    Check("Keep analysis between sessions", &gSaveanalysis),

    Page("Analysis 2"),
    Gap(3),
    Check("Show arguments of known functions", &gShowdecodedarguments),
    Check("Guess number of arguments of unknown functions", &gGuessarguments),
    Gap(4),
    Label("Trace contents of registers:"),
    Radio(0, "Off", &gTraceregisters),
    Radio(1, "In linear sequences", &gTraceregisters),
    Radio(2, "In recognized procedures", &gTraceregisters),
    Gap(4),
    Label("Use this tracing option at your own risk:"),
    Check("Unknown functions preserve EBX, ESI and EDI", &gPreserveregisters, kIndent),

    Page("Analysis 3"),
    Gap(3),
    Label("Accept following potentially invalid commands:"),
    Check("Far calls and returns", &gAcceptfarcalls, kIndent),
    Check("Modifications of segment registers", &gAcceptsegmentchanges, kIndent),
    Check("Privileged commands", &gAcceptprivileged, kIndent),
    Check("I/O commands", &gAcceptio, kIndent),
    Check("Commands that are equivalent to NOP", &gAcceptnops, kIndent),
    Check("Shifts out of range 1..31", &gAcceptlargeshifts, kIndent),
    Check("Superfluous prefixes", &gAcceptsuperfluousprefixes, kIndent),
    Check("LOCK prefixes", &gAcceptlockprefixes, kIndent),
    Check("Unaligned stack operations", &gAcceptunalignedstack, kIndent),
    Check("Non-standard command forms", &gAcceptnonstandard, kIndent),
    Check("VxD calls", &gDecodevxd, kIndent),
};

const Optionrow kAppearance[] = {
    Page("General"),
    Gap(3),
    Check("Scroll workarea (startup option!)", &gScrollmdi),
    Check("Snow-free (slower) drawing", &gSnowfree),
    Check("Append arguments to file names in history", &gAppendarguments),
    Check("Restore window positions and appearance", &gRestorepositions),
    Check("Restore width of columns", &gRestorecolumnwidths, kIndent),
    Check("Highlight sorted column", &gHighlightsortedcolumn),
    Check("Show toolbar", &gShowtoolbar, kLeft, kWide, OPTION_TOOLBAR),
    Check("Show status in toolbar", &gStatusintoolbar, kIndent, kWide, OPTION_TOOLBAR),
    Gap(6),
    Label("Startup size of log buffer"),
    List(OPTION_LOGSIZE, &gLogbuffersizeindex, 110, 80),

    Page("Defaults"),
    Gap(3),
    Check("Horizontal scroll bar in tables", &gHorizontalscroll),
    Gap(6),
    Label("Default font"),
    List(OPTION_FONTLIST, &gDefaultfont, 110, 80),
    Gap(6),
    Label("Default color scheme"),
    List(OPTION_SCHEMELIST, &gDefaultcolours, 110, 80),
    Gap(6),
    Label("Default syntax highlighting"),
    List(OPTION_HILITELIST, &gDefaulthighlighting, 110, 80),
    Gap(10),
    Label("Note that default settings have no influence on existing windows, or on windows"),
    Label("which appearance is saved to the initialization file!"),

    Page("Dialogs"),
    Gap(3),
    Check("Align dialogs on selection", &gAligndialogs),
    Gap(4),
    Label("Font used in dialogs:"),
    Radio(0, "System default", &gDialogfontmode, kIndent, 70),
    Radio(1, "Same as in parent window", &gDialogfontmode, kIndent, 150),
    Radio(2, "Specified here:", &gDialogfontmode, kIndent, 70),
    List(OPTION_FONTLIST, &gDialogfont, 110, 80),

    Page("Directories"),
    Gap(3),
    Label("UDD path:"),
    Pathedit(gUddpath, 207),
    Button(OPTION_BROWSE, "Select path where .udd files will be stored", 245, 30),
    Check("Backup old .udd files", &gBackupuddfiles, kIndent),
    Gap(6),
    Label("Plugin path:"),
    Pathedit(gPluginpath, 207),
    Button(OPTION_BROWSE, "Select path to Karveth plugins", 245, 30),

    Page("Fonts"),
    Gap(3),
    Heading("Font"),
    List(OPTION_FONTLIST, &gEditfont, 70, 80),
    Button(OPTION_RENAMEFONT, "Rename", 165, 50),
    Gap(6),
    {OPTION_FONTDESCRIPTION, 70, 145, nullptr, nullptr, nullptr},
    Gap(3),
    Heading("Height adjust"),
    List(OPTION_HEIGHTLIST, nullptr, 70, 80),
    Gap(12),
    Button(OPTION_FONTCHANGE, "Change", 25, 80),
    Button(OPTION_FONTDEFAULTS, "Restore defaults", 25, 80),

    Page("Colours"),
    Gap(3),
    Heading("Colour scheme"),
    List(OPTION_SCHEMELIST, &gEditscheme, 70, 80),
    Button(OPTION_RENAMESCHEME, "Rename", 165, 50),
    Gap(8),
    Radio(0, "Plain text", &gEditschemecolour, kLeft, 100),
    Radio(1, "Highlighted text", &gEditschemecolour, kLeft, 100),
    Radio(2, "Grayed text", &gEditschemecolour, kLeft, 100),
    Radio(3, "Normal background", &gEditschemecolour, kLeft, 100),
    Radio(4, "Selected background", &gEditschemecolour, kLeft, 100),
    Radio(5, "Separating line", &gEditschemecolour, kLeft, 100),
    Radio(6, "Auxiliary object", &gEditschemecolour, kLeft, 100),
    Radio(7, "Conditional breakpoint", &gEditschemecolour, kLeft, 100),
    Gap(-96),
    {OPTION_SCHEMEGRID, 140, 100, nullptr, nullptr, nullptr},
    Gap(13),
    Button(OPTION_SCHEMEDEFAULTS, "Restore defaults", 25, 80),

    Page("Code highlighting"),
    Gap(3),
    Heading("Highlighting"),
    List(OPTION_HILITEEDITLIST, &gEdithighlight, 70, 80),
    Button(OPTION_RENAMEHILITE, "Rename", 165, 50),
    Gap(8),
    Radio(0, "Plain code", &gEditelement, kLeft, 60),
    Radio(1, "FPU/MMX/SSE", &gEditelement, kLeft, 70),
    Radio(2, "Cond jumps", &gEditelement, kLeft, 70),
    Radio(3, "Jumps", &gEditelement, kLeft, 70),
    Radio(4, "PUSH/POP", &gEditelement, kLeft, 70),
    Radio(5, "Calls", &gEditelement, kLeft, 70),
    Radio(6, "Returns", &gEditelement, kLeft, 70),
    Radio(7, "Privileged", &gEditelement, kLeft, 70),
    Radio(8, "Bad commands", &gEditelement, kLeft, 70),
    Gap(4),
    Radio(9, "Filling", &gEditelement, kLeft, 70),
    Radio(10, "Modified code", &gEditelement, kLeft, 70),
    Gap(-136),
    {OPTION_OPERANDS, 90, 80, "Highlight operands:", nullptr, nullptr},
    Gap(4),
    Radio(15, "General registers", &gEditelement, 95, 80),
    Radio(16, "FPU/SSE registers", &gEditelement, 95, 80),
    Radio(17, "Seg/sys registers", &gEditelement, 95, 80),
    Gap(4),
    Radio(18, "Stack memory", &gEditelement, 95, 80),
    Radio(19, "Other memory", &gEditelement, 95, 80),
    Gap(4),
    Radio(20, "Address constants", &gEditelement, 95, 80),
    Radio(21, "Other constants", &gEditelement, 95, 80),
    Gap(-117),
    Label("Text colour:", 180, 100),
    {OPTION_TEXTGRID, 180, 100, nullptr, nullptr, nullptr},
    Gap(2),
    Label("Background colour:", 180, 100),
    {OPTION_BACKGRID, 180, 100, nullptr, nullptr, nullptr},
    Gap(-18),
    Button(OPTION_HILITEDEFAULTS, "Restore defaults", 85, 80),
};

constexpr std::array kLogsizes = {"64 K", "128 K", "256 K", "512 K", "1 M", "2 M", "4 M", "8 M"};
constexpr std::array kTracesizeswithcommands = {"512 K / 20 K", "1 M / 45 K",   "2 M / 90 K",   "4 M / 180 K",
                                                "8 M / 350 K",  "16 M / 750 K", "32 M / 1.5 M", "64 M / 3 M"};
constexpr std::array kTracesizes = {"512 K / 30 K", "1 M / 60 K", "2 M / 120 K", "4 M / 250 K",
                                    "8 M / 500 K",  "16 M / 1 M", "32 M / 2 M",  "64 M / 4 M"};
constexpr std::array kLinesafter = {"Default", "1 line",  "2 lines", "3 lines", "4 lines", "5 lines",
                                    "6 lines", "7 lines", "8 lines", "9 lines", "10 lines"};

constexpr uint64_t kMegabyte = 1u << 20;
constexpr uint64_t kSmallbuffer = 2 * kMegabyte;  // below it no check is made
constexpr uint64_t kReserve = 4 * kMegabyte;      // free memory that the check leaves to the system
constexpr int kRangenamelength = 244;

}  // namespace

std::span<const Optionrow> Optionstable(int kind) {
  if (kind == OPTIONS_APPEARANCE) return kAppearance;
  return kDebugging;
}

int Radiovalue(const Optionrow& row) {
  if (row.type >= OPTION_RADIO && row.type <= OPTION_RADIOLAST) return row.type - OPTION_RADIO;
  return -1;
}

std::span<const char* const> Logsizetexts() { return kLogsizes; }
std::span<const char* const> Tracesizetexts(bool logcommands) {
  if (logcommands) return kTracesizeswithcommands;
  return kTracesizes;
}
std::span<const char* const> Linesaftertexts() { return kLinesafter; }

std::string Exceptionrangetext(const Exceptionrange& range) {
  char text[TEXTLEN];
  if (range.first != range.last) {
    std::snprintf(text, sizeof(text), "%08X .. %08X", range.first, range.last);
  } else if (const char* name = Findcodename(CODESLOT_EXCEPTIONS, range.first)) {
    std::snprintf(text, sizeof(text), "%08X (%.*s)", range.first, kRangenamelength, name);
  } else {
    std::snprintf(text, sizeof(text), "%08X", range.first);
  }
  return text;
}

int Proposedsizeindex(uint32_t unit, int index, uint64_t freebytes) {
  const uint64_t size = uint64_t(unit) << index;
  if (index <= 0 || size < kSmallbuffer) return index;
  if (freebytes >= size + kReserve) return index;
  const uint64_t limit = freebytes > kReserve + kSmallbuffer ? freebytes - kReserve : kSmallbuffer;
  for (int i = 0; i < index; i++) {
    if ((uint64_t(unit) << (i + 1)) >= limit) return i;
  }
  return index;
}
