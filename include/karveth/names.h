// The name table: every text that belongs to an address. Labels, comments, exported and imported names, names from
// object files and debug information, analyser comments, breakpoint conditions, watches and the input histories of
// the dialogs all live here, keyed by a 32-bit address and a name type, with at most one text for each pair.
//
// Texts are at most 255 characters; a longer one is cut on insertion. Every reader copies into a caller's buffer of
// TEXTLEN characters, or copies nothing when the buffer is NULL. Until the table is created it behaves as an empty
// table that refuses every insertion.
//
// Bulk writers (module readers, the analyser, user-data and debug-information readers, object scans) insert with
// Quickinsertname and merge once with Mergequicknamesex, or discard when they fail half-way; single edits use
// Insertname.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

// The type of a name. 0 and NAMETYPE_ANY are never stored.
typedef enum Nametype {
  NAMETYPE_NONE = 0x00,
  NAMETYPE_BPCOMMANDS = 0x30,       // at a breakpoint: command lines for the plug-ins when it stops the debuggee
  NAMETYPE_LABEL = 0x31,            // user label
  NAMETYPE_EXPORT = 0x32,           // exported name; "<ModuleEntryPoint>" at a module's entry
  NAMETYPE_IMPORT = 0x33,           // at an import slot: the module name, a dot and the function name
  NAMETYPE_LIBRARY = 0x34,          // name from an object file, import library or debug information
  NAMETYPE_CONST = 0x35,            // symbolic name of a constant or address
  NAMETYPE_COMMENT = 0x36,          // user comment
  NAMETYPE_LIBCOMMENT = 0x37,       // comment of the object-file scanner at a recognised module
  NAMETYPE_BPCONDITION = 0x38,      // condition of the breakpoint there
  NAMETYPE_ARGCOMMENT = 0x39,       // analyser comment on a decoded call argument (first character: bracket code)
  NAMETYPE_ANALYSERCOMMENT = 0x3A,  // analyser comment; "<+hex>" stands for module base + hex (see Decodename)
  NAMETYPE_BPLOG = 0x3B,            // logging breakpoint: a mode byte, then the logged expression
  NAMETYPE_BPEXPLANATION = 0x3C,    // explanation shown with the logged expression
  NAMETYPE_ASSUMED = 0x3D,          // at a procedure: its assumed function type and arguments
  NAMETYPE_LOOPS = 0x3E,            // loop nesting string of the analyser
  NAMETYPE_CASEVALUE = 0x3F,        // at module base + running case number: text of one case value
  NAMETYPE_HISTINSPECT = 0x40,      // history of inspector expressions
  NAMETYPE_WATCH = 0x41,            // at n = 1..4096: watch expression n
  NAMETYPE_HISTASSEMBLE = 0x42,
  NAMETYPE_HISTFINDCOMMAND = 0x43,
  NAMETYPE_HISTWATCH = 0x48,
  NAMETYPE_HISTSRCTEXT = 0x49,     // text searched in source windows
  NAMETYPE_HISTREFTEXT = 0x4A,     // text searched in references
  NAMETYPE_HISTFOLLOW = 0x4B,      // expressions followed in the disassembler
  NAMETYPE_HISTDUMPFOLLOW = 0x4C,  // expressions followed in a dump
  NAMETYPE_HISTTRACECOND = 0x4D,   // run-trace pause conditions
  NAMETYPE_CALLDLL = 0x50,         // at DLL base + offset: saved state of the Call DLL dialog
  NAMETYPE_HISTLABEL = 0x71,
  NAMETYPE_HISTCOMMENT = 0x76,
  NAMETYPE_HISTCONDITION = 0x78,
  NAMETYPE_HISTLOGEXPR = 0x7B,
  NAMETYPE_HISTEXPLANATION = 0x7C,
  NAMETYPE_DEBUGSTRING = 0x80,    // at module base + string index: a string of the module's debug information
  NAMETYPE_IMPLIBDLL = 0x81,      // at 0x10000 x k: file name of the DLL that import library k describes
  NAMETYPE_IMPLIBORDINAL = 0x82,  // at 0x10000 x k + n: name of ordinal n of that DLL
  NAMETYPE_HISTFONTNAME = 0x83,
  NAMETYPE_HISTSCHEMENAME = 0x84,
  NAMETYPE_HISTSTACKFOLLOW = 0x85,
  NAMETYPE_HISTHILITENAME = 0x86,
  NAMETYPE_ANY = 0xFF,  // every type; only for Deletenamerange
} Nametype;

enum {
  // The label class: the first of these at an address is its label, in this order of preference.
  NAMETYPE_FIRSTLABEL = NAMETYPE_LABEL,
  NAMETYPE_LASTLABEL = NAMETYPE_CONST,
  // The history of the entry dialog for a name of type t is type t + NAMETYPE_HISTORYOFFSET.
  NAMETYPE_HISTORYOFFSET = 0x40,
  // A history holds its lines at the pseudo-addresses 1 .. NAMEHISTORY_LINES, 1 being the newest.
  NAMEHISTORY_LINES = 24,
  NAMEWATCH_COUNT = 4096,       // watch expressions at 1 .. NAMEWATCH_COUNT
  NAMEIMPLIB_STRIDE = 0x10000,  // pseudo-addresses of one import library's DLL name and ordinals
};

// Modes of Mergequicknamesex. Quick names are merged as the ascending runs in which they were inserted (or, with
// more than 16 runs, as one sorted run); of two names with one address and type, one from a later run wins.
enum {
  NAMEMERGE_PLAIN = 0,        // within a run too, the name stored later wins
  NAMEMERGE_PREFERNAMED = 1,  // within a run, a name not beginning with '#' beats one that does
};

// One entry of the table.
typedef struct Nameentry {
  uint32_t address;     // never 0
  uint32_t textoffset;  // of the terminated text in the text pool
  int32_t type;         // Nametype
} Nameentry;
KARVETH_ASSERT_SIZE(Nameentry, 12);

// Adds, replaces or, for an empty text, deletes the name (address, type). Exports, imports, library and debug names
// and import-library ordinals are demangled first while the option asks for it. 0, or -1 for address 0, type 0 or
// NAMETYPE_ANY, a NULL text, or a full table (reported once per table; nothing stored is lost).
KARVETH_API int Insertname(uint32_t address, int type, const char* text);
// Appends a name to the unsorted quick-name buffer, to be merged later; an empty text does nothing. 0 or -1 as
// Insertname. Readers see a quick name only through Findquickname until it is merged.
KARVETH_API int Quickinsertname(uint32_t address, int type, const char* text);
// The plug-ins' form: Mergequicknamesex(NAMEMERGE_PLAIN).
KARVETH_API void Mergequicknames(void);
// Drops the quick names without merging them.
KARVETH_API void Discardquicknames(void);

// The length of the name (address, type), copied into `name`; 0 when there is none (`name` is then empty). Starts a
// walk over the type for Findnextname.
KARVETH_API int Findname(uint32_t address, int type, char* name);
// The address of the next name of the type that the last Findname walked, above the last one found, with its text
// copied; 0 at the end. Any change of names ends the walk.
KARVETH_API uint32_t Findnextname(char* name);
// As Findname, without the walk, but each "<+hex>" in the text becomes the label of module base + hex, or that
// address in eight hexadecimal digits; the text is cut with "..." to fit. 0 for a NULL `name`, which is left as it
// was when there is no such name.
KARVETH_API int Decodename(uint32_t address, int type, char* name);
// The type of the address's label (NAMETYPE_LABEL .. NAMETYPE_CONST, the first in that order), with its text
// copied; 0 and an empty text when it has none.
KARVETH_API int Findlabel(uint32_t address, char* name);
// The type of a label whose whole text equals `name` (case-sensitive) in [start, end), with its address stored
// through `address`; of several, the one at the lowest address. 0 with 0 stored when there is none.
KARVETH_API int Findlabelbyname(const char* name, uint32_t* address, uint32_t start, uint32_t end);
// The lowest address in [start, end) of an import whose name matches: a `name` with a '.' among its first ten
// characters is compared with the whole import name (module, dot, function), any other with the function part.
// 0 when none.
KARVETH_API uint32_t Findimportbyname(const char* name, uint32_t start, uint32_t end);
// Deletes every name of the type (every name for NAMETYPE_ANY) in [start, end) and returns how many went.
KARVETH_API int Deletenamerange(uint32_t start, uint32_t end, int type);

// The readable form of a decorated name, written into a buffer of TEXTLEN characters: C++ names of two compilers and
// stdcall C names. For NAMETYPE_IMPORT the module part before the first '.' is kept; for NAMETYPE_IMPLIBORDINAL a
// name that begins with '#' keeps its part up to the first '_'. Type 0 decodes a template argument of a Borland
// name. The length written, or 0 when the name carries no decoration that is understood (the caller keeps the name
// as it was and ignores the buffer).
KARVETH_API int Demanglename(const char* name, int type, char* undecorated);

KARVETH_END
