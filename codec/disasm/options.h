// The options that shape disassembly, as the settings file and the options dialogs set them. The values here are the
// defaults of a new installation.
#pragma once

#include <cstdint>

enum Disasmsyntax { SYNTAX_MASM = 0, SYNTAX_IDEAL = 1, SYNTAX_HLA = 2 };

extern int gDisasmsyntax;          // "IDEAL disassembling mode": Disasmsyntax
extern int gLowercase;             // "Disassemble in lowercase"
extern int gTabarguments;          // "Separate arguments with TAB"
extern int gExtraspace;            // "Extra space between arguments"
extern int gShowdefaultsegments;   // "Show default segments"
extern int gShowmemorysize;        // "Always show memory size"
extern int gNearjumps;             // "NEAR jump modifiers"
extern int gShortstringcommands;   // "Use short form of string commands"
extern int gUseret;                // "Use RET instead of RETN"
extern int gSsesizemode;           // "SSE size decoding mode"
extern int gSizesensitive;         // "Size sensitive mnemonics": 0 PUSHA/PUSHAD, 1 PUSHAW/PUSHAD, 2 PUSHAW/PUSHA
extern int gFputop;                // "Top of FPU stack": 1 writes ST(0) as ST
extern int gDecodeanyip;           // "Decode registers for any IP"
extern int gSymbolicaddresses;     // "Show symbolic addresses"
extern int gLocalmodulenames;      // "Show local module names"
extern int gShowarglocal;          // "Show ARG and LOCAL in procedures"
extern int gDecodevxd;             // "Decode VxD calls"
extern int gDecodesse;             // "Decode SSE registers"
extern int gDecodepascal;          // "Decode pascal strings"
extern int gAsciionlyprintable;    // "Only ASCII printable in dump"
extern int gAcceptfar;             // "Accept far calls and returns"
extern int gAcceptsegment;         // "Accept direct segment modifications"
extern int gAcceptprivileged;      // "Accept privileged commands"
extern int gAcceptio;              // "Accept I/O commands"
extern int gAcceptshifts;          // "Accept shifts out of range"
extern int gAcceptprefixes;        // "Accept superfluous prefixes"
extern int gAcceptlock;            // "Accept LOCK prefixes"
extern int gAcceptunaligned;       // "Accept unaligned stack operations"
extern int gAcceptnonstandard;     // "Accept non-standard command forms"

// True on the Windows NT family, where the 9x dangers and thunks do not arise. Natively it is the NT family.
extern int gWindowsnt;
