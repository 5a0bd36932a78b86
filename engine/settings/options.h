// Every option of the program: an integer global kept under its key in [Settings] of the settings file. Start-up
// reads them all (Readoptions), the final shutdown writes them all back (Writeoptions), and the options dialogs edit
// the same variables. Each global holds its default until the file is read.
//
// KARVETH_OPTIONS is the one list, in the order of the file. Each row is
//   OPTION(variable, key, default)  or  RANGED(variable, key, default, lowest, highest, outside)
// where a ranged value read outside lowest..highest becomes `outside`.
#pragma once

#include <climits>
#include <span>

// clang-format off
#define KARVETH_OPTIONS(OPTION, RANGED)                                                        \
  OPTION(gShowtoolbar, "Show toolbar", 1)                                                      \
  OPTION(gStatusintoolbar, "Status in toolbar", 0)                                             \
  OPTION(gHardwarestep, "Use hardware breakpoints to step", 0)                                 \
  OPTION(gRestorewindows, "Restore windows", 0)  /* Restorebit values */                       \
  OPTION(gScrollmdi, "Scroll MDI", 0)                                                          \
  OPTION(gHorizontalscroll, "Horizontal scroll", 0)                                            \
  OPTION(gTopmostwindow, "Topmost window", 0)                                                  \
  RANGED(gDefaultfont, "Index of default font", 1, 0, 7, 0)                                    \
  RANGED(gDefaultcolours, "Index of default colours", 0, 0, 7, 0)                              \
  RANGED(gDefaulthighlighting, "Index of default syntax highlighting", 0, 0, 4, 0)             \
  RANGED(gLogbuffersizeindex, "Log buffer size index", 0, 0, 7, 0)                             \
  RANGED(gRuntracebuffersizeindex, "Run trace buffer size index", 1, 0, 7, 1)                  \
  OPTION(gGroupprofile, "Group adjacent commands in profile", 1)                               \
  OPTION(gHighlightedtraceregister, "Highlighted trace register", -1)                          \
  OPTION(gDisasmsyntax, "IDEAL disassembling mode", 0)                                         \
  OPTION(gLowercase, "Disassemble in lowercase", 0)                                            \
  OPTION(gTabarguments, "Separate arguments with TAB", 0)                                      \
  OPTION(gExtraspace, "Extra space between arguments", 0)                                      \
  OPTION(gShowdefaultsegments, "Show default segments", 1)                                     \
  OPTION(gNearjumps, "NEAR jump modifiers", 0)                                                 \
  OPTION(gShortstringcommands, "Use short form of string commands", 0)                         \
  OPTION(gUseret, "Use RET instead of RETN", 0)                                                \
  OPTION(gSizesensitive, "Size sensitive mnemonics", 1)                                        \
  OPTION(gSsesizemode, "SSE size decoding mode", 0)                                            \
  OPTION(gFputop, "Top of FPU stack", 1)                                                       \
  OPTION(gShowmemorysize, "Always show memory size", 1)                                        \
  OPTION(gDecodeanyip, "Decode registers for any IP", 0)                                       \
  OPTION(gSymbolicaddresses, "Show symbolic addresses", 1)                                     \
  OPTION(gLocalmodulenames, "Show local module names", 1)                                      \
  OPTION(gGrayfilling, "Gray data used as filling", 1)                                         \
  OPTION(gShowjumpdirection, "Show jump direction", 1)                                         \
  OPTION(gShowjumppath, "Show jump path", 0)                                                   \
  OPTION(gShowjumpfrompath, "Show jumpfrom path", 0)                                           \
  OPTION(gShowpathnottaken, "Show path if jump is not taken", 0)                               \
  OPTION(gUnderlinefixups, "Underline fixups", 1)                                              \
  OPTION(gCenterfollowed, "Center FOLLOWed command", 0)                                        \
  OPTION(gShowstackframes, "Show stack frames", 1)                                             \
  OPTION(gShowlocalnamesinstack, "Show local names in stack", 1)                               \
  OPTION(gExtendedstacktrace, "Extended stack trace", 0)                                       \
  OPTION(gSyncsource, "Synchronize source with CPU", 0)                                        \
  OPTION(gSfxincludeextractor, "Include SFX extractor in code", 0)                             \
  OPTION(gSfxtracemode, "SFX trace mode", 0)                                                   \
  OPTION(gSfxuserealentry, "Use real SFX entry from previous run", 1)                          \
  OPTION(gSfxignoreexceptions, "Ignore SFX exceptions", 0)                                     \
  OPTION(gFirstpause, "First pause", 2)                                                        \
  OPTION(gStoponnewdll, "Stop on new DLL", 0)                                                  \
  OPTION(gStopondllunload, "Stop on DLL unload", 0)                                            \
  OPTION(gStoponnewthread, "Stop on new thread", 0)                                            \
  OPTION(gStoponthreadend, "Stop on thread end", 0)                                            \
  OPTION(gStopondebugstring, "Stop on debug string", 0)                                        \
  OPTION(gDecodesse, "Decode SSE registers", 0)  /* only read when the processor has SSE */    \
  OPTION(gEnablelasterror, "Enable last error", 1)                                             \
  OPTION(gIgnorekernel32access, "Ignore access violations in KERNEL32", 1)                     \
  OPTION(gIgnoreint3, "Ignore INT3", 0)                                                        \
  OPTION(gIgnoretrap, "Ignore TRAP", 0)                                                        \
  OPTION(gIgnoreaccess, "Ignore access violations", 0)                                         \
  OPTION(gStepinunknown, "Step in unknown commands", 0)                                        \
  OPTION(gIgnoredivision, "Ignore division by 0", 0)                                           \
  OPTION(gIgnoreillegal, "Ignore illegal instructions", 0)                                     \
  OPTION(gIgnorefpu, "Ignore all FPU exceptions", 0)                                           \
  OPTION(gWarnfrequentbreaks, "Warn when frequent breaks", 0)                                  \
  OPTION(gWarnbreaknotincode, "Warn when break not in code", 1)                                \
  OPTION(gAutoreturn, "Autoreturn", 0)                                                         \
  OPTION(gLogtracecommands, "Save original command in trace", 0)                               \
  OPTION(gShowtracedesp, "Show traced ESP", 0)                                                 \
  OPTION(gShowtracedflags, "Show traced flags", 0)                                             \
  OPTION(gAnimateoversystem, "Animate over system DLLs", 0)                                    \
  OPTION(gTraceoverstrings, "Trace over string commands", 0)                                   \
  OPTION(gSynccpuruntrace, "Synchronize CPU and Run trace", 0)                                 \
  OPTION(gIgnorecustom, "Ignore custom exceptions", 0)                                         \
  OPTION(gSmartupdate, "Smart update", 1)                                                      \
  OPTION(gHighpriority, "Set high priority", 1)                                                \
  OPTION(gAppendarguments, "Append arguments", 1)                                              \
  OPTION(gUseexitprocess, "Use ExitProcess", 1)                                                \
  OPTION(gAllowinjection, "Allow injection to get WinProc", 0)                                 \
  OPTION(gSortmessagesbyname, "Sort WM_XXX by name", 0)                                        \
  OPTION(gWinprocbreaktype, "Type of last WinProc breakpoint", 0)                              \
  OPTION(gSnowfree, "Snow-free drawing", 0)                                                    \
  OPTION(gDemangle, "Demangle symbolic names", 0)                                              \
  OPTION(gKeepordinal, "Keep ordinal in name", 1)                                              \
  OPTION(gAsciionlyprintable, "Only ASCII printable in dump", 0)                               \
  OPTION(gAllowdiacritics, "Allow diacritical symbols", 0)                                     \
  OPTION(gStringdecoding, "String decoding", 0)  /* Stringdecoding */                          \
  OPTION(gWarnnotadministrator, "Warn if not administrator", 1)                                \
  OPTION(gWarnterminate, "Warn when terminating process", 1)                                   \
  OPTION(gAligndialogs, "Align dialogs", 1)                                                    \
  OPTION(gDialogfontmode, "Use font of calling window", 0)                                     \
  RANGED(gDialogfont, "Specified dialog font", 0, 0, 7, 0)  /* outside: gDefaultfont */        \
  RANGED(gLinesaftereip, "Number of lines that follow EIP", 0, 0, 10, 0)                       \
  OPTION(gRestorepositions, "Restore window positions", 1)                                     \
  OPTION(gRestorecolumnwidths, "Restore width of columns", 0)                                  \
  OPTION(gHighlightsortedcolumn, "Highlight sorted column", 0)                                 \
  OPTION(gCompressanalysis, "Compress analysis data", 1)                                       \
  OPTION(gBackupuddfiles, "Backup UDD files", 1)                                               \
  OPTION(gFillwithnops, "Fill rest of command with NOPs", 1)                                   \
  OPTION(gReferencesearchmode, "Reference search mode", 0)                                     \
  OPTION(gGlobalsearch, "Global search", 1)                                                    \
  OPTION(gAlignedsearch, "Aligned search", 0)                                                  \
  OPTION(gErrormargin, "Allow error margin", 0)                                                \
  OPTION(gKeepsize, "Keep size of hex edit selection", 1)                                      \
  OPTION(gModifyfputag, "Modify tag of FPU register", 1)                                       \
  OPTION(gHexinspectorlimits, "Hex inspector limits", 1)                                       \
  OPTION(gMmxmode, "MMX display mode", 0)                                                      \
  OPTION(gLastoptionscard, "Last selected options card", 0)                                    \
  OPTION(gLastappearancecard, "Last selected appearance card", 0)                              \
  OPTION(gIgnorecase, "Ignore case in text search", 1)                                         \
  OPTION(gLetterkey, "Letter key in Disassembler", 1)                                          \
  OPTION(gAnalysislooseness, "Looseness of code analysis", 1)                                  \
  OPTION(gPascalstrings, "Decode pascal strings", 1)                                           \
  OPTION(gGuessarguments, "Guess number of arguments", 1)                                      \
  OPTION(gAcceptfarcalls, "Accept far calls and returns", 0)                                   \
  OPTION(gAcceptsegmentchanges, "Accept direct segment modifications", 0)                      \
  OPTION(gDecodevxd, "Decode VxD calls", 0)  /* its default is 1 on the 9x platform */         \
  OPTION(gAcceptprivileged, "Accept privileged commands", 0)                                   \
  OPTION(gAcceptio, "Accept I/O commands", 0)                                                  \
  OPTION(gAcceptnops, "Accept NOPs", 1)                                                        \
  OPTION(gAcceptlargeshifts, "Accept shifts out of range", 0)                                  \
  OPTION(gAcceptsuperfluousprefixes, "Accept superfluous prefixes", 0)                         \
  OPTION(gAcceptlockprefixes, "Accept LOCK prefixes", 0)                                       \
  OPTION(gAcceptunalignedstack, "Accept unaligned stack operations", 1)                        \
  OPTION(gAcceptnonstandard, "Accept non-standard command forms", 1)                           \
  OPTION(gShowarglocal, "Show ARG and LOCAL in procedures", 0)                                 \
  OPTION(gSaveanalysis, "Save analysis to file", 1)                                            \
  OPTION(gAutoanalyse, "Analyse main module automatically", 1)                                 \
  OPTION(gAnalysestructure, "Analyse code structure", 1)                                       \
  OPTION(gIfsasswitches, "Decode ifs as switches", 0)                                          \
  OPTION(gSavetrace, "Save trace to file", 0)                                                  \
  OPTION(gTraceregisters, "Trace contents of registers", 1)                                    \
  OPTION(gPreserveregisters, "Functions preserve registers", 0)                                \
  OPTION(gDecodetricks, "Decode tricks", 0)                                                    \
  OPTION(gAutoregistertype, "Automatically select register type", 0)                           \
  OPTION(gShowdecodedarguments, "Show decoded arguments", 1)                                   \
  OPTION(gShowdecodedargsinstack, "Show decoded arguments in stack", 1)                        \
  OPTION(gShowargsincallstack, "Show arguments in call stack", 1)                              \
  OPTION(gShowinducedcalls, "Show induced calls", 1)                                           \
  OPTION(gLabeldisplaymode, "Label display mode", 0)                                           \
  OPTION(gLabelwithmodule, "Label includes module name", 0)                                    \
  OPTION(gHighlightsymboliclabels, "Highlight symbolic labels", 0)                             \
  OPTION(gHighlightreturns, "Highlight RETURNs in stack", 1)                                   \
  OPTION(gUddignorepath, "Ignore path in user data file", 0)                                   \
  OPTION(gUddignoretimestamp, "Ignore timestamp in user data file", 1)                         \
  OPTION(gUddignorecrc, "Ignore CRC in user data file", 0)                                     \
  OPTION(gNamessortmode, "Default sort mode in Names", 1)                                      \
  OPTION(gSaveoutofmodule, "Save out-of-module user data", 0)                                  \
  OPTION(gTabulatelog, "Tabulate columns in log file", 0)                                      \
  OPTION(gAppendlog, "Append data to existing log file", 0)                                    \
  OPTION(gFlushlog, "Flush gathered data to log file", 0)                                      \
  OPTION(gSkipcommentspaces, "Skip spaces in source comments", 1)                              \
  OPTION(gHidemissingsources, "Hide non-existing source files", 0)                             \
  OPTION(gTabstops, "Tab stops", 8)                                                            \
  OPTION(gFilegraphmode, "File graph mode", 2)                                                 \
  OPTION(gShowinternalhandles, "Show internal handle names", 0)                                \
  OPTION(gHideirrelevanthandles, "Hide irrelevant handles", 0)
// clang-format on

#define KARVETH_DECLAREOPTION(variable, ...) extern int variable;
KARVETH_OPTIONS(KARVETH_DECLAREOPTION, KARVETH_DECLAREOPTION)
#undef KARVETH_DECLAREOPTION

// One row of the option table.
struct Option {
  const char* key;
  int* variable;
  int defaultvalue;
  int lowest = INT_MIN;
  int highest = INT_MAX;
  int outside = 0;  // what a value outside lowest..highest becomes
};

#define KARVETH_OPTIONROW(variable, key, value) {key, &variable, value},
#define KARVETH_RANGEDROW(variable, key, value, lowest, highest, outside) \
  {key, &variable, value, lowest, highest, outside},
inline constexpr Option kOptions[] = {KARVETH_OPTIONS(KARVETH_OPTIONROW, KARVETH_RANGEDROW)};
#undef KARVETH_OPTIONROW
#undef KARVETH_RANGEDROW

// Styles of "String decoding".
enum Stringdecoding {
  STRINGS_PLAIN = 0,
  STRINGS_ASSEMBLER = 1,  // quoted pieces joined by commas, control characters by name
  STRINGS_BACKSLASH = 2,  // C escapes
};

// What the defaults of some options depend on.
struct Optionsystem {
  bool hassse = false;  // the processor that runs the debugger has SSE
  bool windows9x = false;
};

// Reads every option from [Settings] in the order of the table, applying the ranges; a missing key gives its
// default.
void Readoptions(const Optionsystem& system);
// Writes every option to [Settings] in the order of the table.
void Writeoptions();
// Gives every option its default, as a missing file would.
void Resetoptions(const Optionsystem& system);
