// The commands of the CPU disassembler pane: what each item of its popup menu and each of its command keys does.
// The menu (asmmenu.cpp) and the keys (asmpane.cpp) only choose; everything here acts on the pane's selection, the
// module that holds it or the shown block.
#pragma once

#include <cstdint>

#include "karveth/platform.h"
#include "views/cpu/asmfacts.h"

// Command ids of the popup menu; ids not listed are the framework's or the plug-ins'.
enum Asmcommand : UINT {
  ASMCMD_VIEWBACKUP = 2,
  ASMCMD_VIEWDATA = 3,
  ASMCMD_UPDATEBACKUP = 4,
  ASMCMD_DELETEBACKUP = 5,
  ASMCMD_LOADBACKUP = 6,
  ASMCMD_SAVEBACKUP = 7,
  ASMCMD_SAVEDATA = 8,
  ASMCMD_COPYCLIPBOARD = 10,
  ASMCMD_COPYFILE = 11,
  ASMCMD_SELECTALL = 12,
  ASMCMD_SELECTPROCEDURE = 13,
  ASMCMD_EDIT = 16,
  ASMCMD_FILL00 = 17,
  ASMCMD_FILLNOP = 18,
  ASMCMD_BINARYCOPY = 19,
  ASMCMD_BINARYPASTE = 20,
  ASMCMD_COPYMASKED = 21,
  ASMCMD_MODIFY = 24,
  ASMCMD_UNDOSELECTION = 25,
  ASMCMD_ASSEMBLE = 26,
  ASMCMD_LABEL = 27,
  ASMCMD_COMMENT = 28,
  ASMCMD_TOGGLEBREAKPOINT = 30,
  ASMCMD_CONDITIONAL = 31,
  ASMCMD_CONDITIONALLOG = 32,
  ASMCMD_WINPROCBREAKPOINT = 33,
  ASMCMD_RUNTOSELECTION = 34,
  ASMCMD_MEMORYACCESS = 35,
  ASMCMD_MEMORYWRITE = 36,
  ASMCMD_MEMORYREMOVE = 37,
  ASMCMD_HARDWAREEXEC = 38,
  ASMCMD_HARDWAREREMOVE = 39,
  ASMCMD_SFXENTRY = 40,
  ASMCMD_HITADDSELECTION = 41,
  ASMCMD_HITADDPROCEDURE = 42,
  ASMCMD_HITADDALL = 43,
  ASMCMD_HITREMOVESELECTION = 44,
  ASMCMD_HITREMOVEMODULE = 45,
  ASMCMD_HITRESETSELECTION = 46,
  ASMCMD_HITRESETMODULE = 47,
  ASMCMD_TRACEADDSELECTION = 51,
  ASMCMD_TRACEADDPROCEDURE = 52,
  ASMCMD_TRACEADDBRANCHES = 53,
  ASMCMD_TRACEADDENTRIES = 54,
  ASMCMD_TRACESKIP = 55,
  ASMCMD_TRACECONDITION = 56,
  ASMCMD_PROFILEMODULE = 57,
  ASMCMD_PROFILEGLOBAL = 58,
  ASMCMD_TRACEREMOVESELECTION = 59,
  ASMCMD_TRACEREMOVEMODULE = 60,
  ASMCMD_FOLLOW = 71,
  ASMCMD_FOLLOWIMMEDIATE = 72,
  ASMCMD_FOLLOWSEHANDLER = 73,
  ASMCMD_NEWORIGIN = 74,
  ASMCMD_GOTOORIGIN = 75,
  ASMCMD_PREVIOUSRECORD = 76,
  ASMCMD_NEXTRECORD = 77,
  ASMCMD_PREVIOUS = 78,
  ASMCMD_NEXT = 79,
  ASMCMD_EXPRESSION = 81,
  ASMCMD_PREVIOUSPROCEDURE = 82,
  ASMCMD_NEXTPROCEDURE = 83,
  ASMCMD_PREVIOUSREFERENCE = 84,
  ASMCMD_NEXTREFERENCE = 85,
  ASMCMD_SOURCEFILE = 86,
  ASMCMD_SWITCHBASE = 87,
  ASMCMD_DEFAULTCASE = 88,
  ASMCMD_MORECASES = 89,
  ASMCMD_MOREJUMPS = 90,
  ASMCMD_CALLDLLEXPORT = 91,
  ASMCMD_DUMPSELECTION = 92,
  ASMCMD_DUMPADDRESSCONSTANT = 93,
  ASMCMD_DUMPIMMEDIATE = 94,
  ASMCMD_DUMPFIRSTOPERAND = 95,
  ASMCMD_DUMPSECONDOPERAND = 96,
  ASMCMD_CALLTREE = 97,
  ASMCMD_NAMESMODULE = 101,
  ASMCMD_NAMESALL = 102,
  ASMCMD_SEARCHCOMMAND = 103,
  ASMCMD_SEARCHSEQUENCE = 104,
  ASMCMD_SEARCHCONSTANT = 105,
  ASMCMD_SEARCHBINARY = 106,
  ASMCMD_SEARCHMODIFIED = 107,
  ASMCMD_SEARCHHIT = 108,
  ASMCMD_SEARCHNEXT = 109,
  ASMCMD_ALLCALLS = 110,
  ASMCMD_ALLCOMMANDS = 111,
  ASMCMD_ALLSEQUENCES = 112,
  ASMCMD_ALLCONSTANTS = 113,
  ASMCMD_ALLSWITCHES = 114,
  ASMCMD_ALLSTRINGS = 115,
  ASMCMD_USERLABELS = 116,
  ASMCMD_USERCOMMENTS = 117,
  ASMCMD_LASTTRACERECORD = 118,
  ASMCMD_REFSELECTED = 122,
  ASMCMD_REFBLOCK = 123,
  ASMCMD_REFIMMEDIATE = 124,
  ASMCMD_REFADDRESSCONSTANT = 125,
  ASMCMD_REFDESTINATION = 126,
  ASMCMD_REFJUMPCONSTANT = 127,
  ASMCMD_STOPRUNMODE = 131,
  ASMCMD_VIEWSOURCE = 132,
  ASMCMD_ORIGINALCOMMENTS = 133,
  ASMCMD_SOURCECOMMENTS = 134,
  ASMCMD_PROFILECOMMENTS = 135,
  ASMCMD_EXECUTABLEFILE = 136,
  ASMCMD_ABSOLUTEADDRESS = 137,
  ASMCMD_RELATIVEADDRESS = 138,
  ASMCMD_COPYSELECTIONTOEXE = 140,
  ASMCMD_COPYALLTOEXE = 141,
  ASMCMD_ANALYSE = 142,
  ASMCMD_REMOVEANALYSIS = 143,
  ASMCMD_REMOVESELECTIONANALYSIS = 144,
  ASMCMD_SCANOBJECTS = 145,
  ASMCMD_REMOVEOBJECTSCAN = 146,
  ASMCMD_ASSUMEARGUMENTS = 147,
  ASMCMD_FIRSTHINT = 151,
  ASMCMD_LASTHINT = 160,
  ASMCMD_DEFAULTHINTS = 161,
  ASMCMD_REMOVEALLHINTS = 162,
  ASMCMD_HELP = 171,
  ASMCMD_FIRSTTHREAD = 768,   // thread k, then module k after the threads
  ASMCMD_FIRSTCASE = 0xD000,  // case j of the switch
  ASMCMD_FIRSTSOURCE = 0xD080,  // source i of the jumps and calls to the selection
};

// What the last explicit key opened at the selection: 0 label, 1 assembler, 2 comment.
enum Letterkind : int { LETTERKIND_LABEL = 0, LETTERKIND_ASSEMBLE = 1, LETTERKIND_COMMENT = 2 };
extern int gLastletterkind;

// An analysis hint that a menu item adds: the item's text, the hint's type and its size (0: the whole selection).
struct Hintitem {
  UINT id;
  const char* text;
  uint32_t type;
  uint32_t size;
};
extern const Hintitem kHintitems[ASMCMD_LASTHINT - ASMCMD_FIRSTHINT + 1];

// Carries out a menu command with the facts gathered for the menu. Returns true when the pane is to be repainted.
bool Runasmcommand(UINT id, const Asmfacts& facts);

// Commands that keys start too.
void Runtoselection();
void Conditionallogbreakpoint();
void Togglebreakpoint(int shift);
void Undoselection(bool compare);
void Editselectedbytes();
void Neworigin();
void Gotoprocedure(bool next);
void Removeselectionanalysis();
void Helponname(const Asmfacts& facts, bool fromkey);
void Analyseblockmodule(bool fromkey);
void Choosejumpsource();
void Showcalltree(const Asmfacts& facts);
void Namesofblock();
void Scanobjectsforblock(bool fromkey);
void Findcommandreferences(const Asmfacts& facts);
void Walkreferences(int direction);
// The label, assembler and comment dialogs at the selection; `character` is typed into them first (0 none).
int Editnameatselection(int type, int character, int x, int y);
void Assembleatselection(int character, int x, int y);
void Openletterdialog(int kind, int character);
