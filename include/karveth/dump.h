// Dumps: every view of raw memory or of a file's bytes. A dump stores no rows; a Dumpdescriptor says which block it
// shows, from which address, in which display type, what is selected and whether a backup copy exists, and the one
// draw callback Drawdumpline computes each visible line from it. The stand-alone dump windows and the CPU window's
// disassembler, dump and stack panes are all dumps.
#pragma once

#include "karveth/disasm.h"
#include "karveth/platform.h"
#include "karveth/table.h"

KARVETH_BEGIN

// ---- The display type word ------------------------------------------------------------------------------------------

typedef enum Dumptype {
  DUMPTYPE_SIZEMASK = 0x0000F,   // item size in bytes: 1, 2, 4, 8 or 10
  DUMPTYPE_COUNTMASK = 0x00FF0,  // items per line
  DUMPTYPE_KINDMASK = 0x0F000,   // kind of display, one of the kinds below
  DUMPTYPE_BACKUP = 0x10000,     // show the backup copy instead of the actual data
  DUMPTYPE_ESCCLOSES = 0x20000,  // Esc closes the window

  DUMPTYPE_COUNTSHIFT = 4,

  DUMPTYPE_HEXASCII = 0x1000,     // hex bytes and their ASCII characters
  DUMPTYPE_ASCII = 0x2000,        // ASCII text
  DUMPTYPE_UNICODE = 0x3000,      // UTF-16 text
  DUMPTYPE_SIGNED = 0x4000,       // signed decimal integers
  DUMPTYPE_UNSIGNED = 0x5000,     // unsigned decimal integers
  DUMPTYPE_HEX = 0x6000,          // hexadecimal integers
  DUMPTYPE_FLOAT = 0x7000,        // floats of 4, 8 or 10 bytes
  DUMPTYPE_ADDRESS = 0x8000,      // one dword a line with its comment
  DUMPTYPE_DISASM = 0x9000,       // one command a line
  DUMPTYPE_HEXUNICODE = 0xA000,   // hex bytes and their UTF-16 characters
  DUMPTYPE_ADDRASCII = 0xB000,    // one dword a line, its four ASCII characters and a comment
  DUMPTYPE_ADDRUNICODE = 0xC000,  // one dword a line, its two UTF-16 characters and a comment
  DUMPTYPE_SPECIAL = 0xD000,      // one structure item a line, decoded by the Dumpdecoder
  // Kind 0 and the kinds from 0xE000 show the address column only.
} Dumptype;

// The display types that the menus offer; each code is also its menu command id ("PE header" excepted).
typedef enum Dumpdisplay {
  DUMP_HEXASCII16 = 0x1101,    // "Hex/ASCII (16 bytes)"
  DUMP_HEXASCII8 = 0x1081,     // "Hex/ASCII (8 bytes)"
  DUMP_HEXUNICODE16 = 0xA101,  // "Hex/UNICODE (16 bytes)"
  DUMP_HEXUNICODE8 = 0xA081,   // "Hex/UNICODE (8 bytes)"
  DUMP_ASCII64 = 0x2401,       // "ASCII (64 chars)"
  DUMP_ASCII32 = 0x2201,       // "ASCII (32 chars)"
  DUMP_UNICODE64 = 0x3402,     // "UNICODE (64 chars)"
  DUMP_UNICODE32 = 0x3202,     // "UNICODE (32 chars)"
  DUMP_SHORTSIGNED = 0x4082,
  DUMP_SHORTUNSIGNED = 0x5082,
  DUMP_SHORTHEX = 0x6082,
  DUMP_LONGSIGNED = 0x4044,
  DUMP_LONGUNSIGNED = 0x5044,
  DUMP_LONGHEX = 0x6044,
  DUMP_ADDRESS = 0x8014,          // "Address"
  DUMP_ADDRASCII = 0xB041,        // "Address with ASCII dump"
  DUMP_ADDRUNICODE = 0xC041,      // "Address with UNICODE dump"
  DUMP_FLOAT4 = 0x7044,           // "32-bit float"
  DUMP_FLOAT8 = 0x7028,           // "64-bit double"
  DUMP_FLOAT10 = 0x701A,          // "80-bit long double"
  DUMP_DISASM = 0x9011,           // "Disassemble"
  DUMP_PEHEADER = 0xD011,         // "PE header"
  DUMP_PEHEADERCOMMAND = 0xD001,  // the menu command id of "PE header"
} Dumpdisplay;

// Bits of Dumpdescriptor.menu: which parts of the popup menu and which keys a dump offers.
typedef enum Dumpmenu {
  DUMPMENU_BACKUP = 0x0001,     // Backup submenu and the undo of a selection
  DUMPMENU_COPY = 0x0002,       // Copy submenu
  DUMPMENU_BINARY = 0x0004,     // Binary submenu, modify, assemble, label and breakpoint items
  DUMPMENU_SEARCH = 0x0008,     // Search for submenu
  DUMPMENU_HISTORY = 0x0010,    // navigation history: Previous and Next, keys Plus and Minus, places recorded
  DUMPMENU_NOGOTO = 0x0020,     // no Go to command
  DUMPMENU_STACKPANE = 0x8000,  // the CPU stack pane: column 0 is "Locked" or "Address" and its title click toggles
                                // the stack lock
  DUMPMENU_WINDOW = 0x000F,     // what a stand-alone dump window offers
} Dumpmenu;

// Dumpdescriptor.commentmode: what the disassembly's comment column shows.
typedef enum Dumpcomment {
  DUMPCOMMENT_COMMENTS = 0,
  DUMPCOMMENT_SOURCE = 1,
  DUMPCOMMENT_PROFILE = 2,
} Dumpcomment;

// Modes of a Dumpdecoder.
typedef enum Dumpdecodemode {
  DUMPDECODE_BOUNDS = 0,  // only the item's start, length and kind
  DUMPDECODE_TEXTS = 5,   // also its hex dump, data and comment texts
} Dumpdecodemode;

// Decodes the item of a structure dump that contains `address`. `copy` is the whole block or NULL (then the decoder
// reads debuggee memory). It stores the item's start in result->address and its data kind in the low 5 bits of
// result->commandtype (1 byte, 2 word, 4 dword, 5 float, other values for texts and structures); in
// DUMPDECODE_TEXTS it also fills result->dump, result->text and result->comment. Returns the length of the item, or
// for an address inside an item 1 (result->address then holds the item's start). Called with every argument zero it
// returns the size of the largest item it produces.
typedef uint32_t Dumpdecoder(const uint8_t* copy, uint32_t base, uint32_t size, uint32_t address, Disasmresult* result,
                             int mode);

// ---- The record ----------------------------------------------------------------------------------------------------

enum {
  DUMP_RELNAMELEN = 8,  // characters of Dumpdescriptor.relname, not necessarily terminated
};

typedef struct Dumpdescriptor {
  // The table part. The dump runs in TABLEMODE_NODATA: rows.items points back at this record, rows.selectedrow is
  // -1, and rows.count is the number of visible rows during a paint. A file dump keeps its path in rows.name.
  Tablewindow table;
  int32_t inactive;      // nonzero: every column grey (a CPU pane without the focus)
  uint32_t threadid;     // thread whose registers the dump shows; 0 for a stand-alone dump
  uint32_t dumptype;     // Dumptype word
  Dumpdecoder* decoder;  // of DUMPTYPE_SPECIAL dumps, else NULL
  uint32_t menu;         // Dumpmenu bits
  int32_t itemwidth;     // characters an item of the integer and float kinds: 7, 12, 15, 25 or 31
  int32_t showframes;    // nonzero: the address kinds show a stack-frame glyph before the value
  int32_t reserved1;
  int32_t commentmode;     // Dumpcomment
  char filename[PATHLEN];  // file dump: the file's path; memory dump: the last backup file loaded
  uint32_t base;           // first address of the block; 0 for a file dump, whose addresses are file offsets
  uint32_t size;           // bytes of the block (the file length); 0 means no data
  uint32_t firstaddr;      // address of the first line shown
  uint32_t lastaddr;       // address of the line formatted last
  uint32_t selstart;       // first selected address
  uint32_t selend;         // end of the selection, exclusive; equal to selstart when empty
  uint32_t selanchor;      // end of the selection that stays put: keys move it, Shift-click extends from it
  uint32_t reserved2;
  uint32_t relbase;               // origin of relative addresses in the address column, 0 none
  char relname[DUMP_RELNAMELEN];  // name shown for the origin ("$")
  uint8_t* filecopy;              // file dump: the whole file, owned by the window; NULL for memory dumps
  uint8_t* backup;                // backup copy of the block (size bytes) or NULL; a CPU pane shares its block's backup
  int32_t runtraceback;           // run-trace step shown by the CPU window, 0 the live state
  uint8_t reserved3[32];
} Dumpdescriptor;
KARVETH_ASSERT_SIZE(Dumpdescriptor, 973);

// wParam of TWM_SHOWFILE, whose lParam is the file name: the window that shows the file answers TWM_CLAIMED and
// hands back its copy.
typedef struct Showfilequery {
  uint32_t dumptype;  // display type to use
  uint32_t address;   // file offset to show
  uint32_t selstart;
  uint32_t selend;    // exclusive
  uint8_t* filecopy;  // out: the claiming window's file copy
  uint32_t filesize;  // out: its size
} Showfilequery;
KARVETH_ASSERT_SIZE(Showfilequery, 24);

// Line-glyph codes: a character whose mask byte is CHARATTR_GLYPH is drawn as a line piece filling its cell.
typedef enum Glyphcode {
  GLYPH_SEPARATOR = ' ',  // thin vertical line at the right edge (hex columns)
  GLYPH_BEGIN = 'B',      // first line of a bracket
  GLYPH_INSIDE = 'I',     // line inside a bracket
  GLYPH_END = 'E',        // last line of a bracket
  GLYPH_JOIN = 'T',       // last line of one stack frame and first of the next
  GLYPH_SINGLE = 'S',     // bracket of one line
  GLYPH_NONE = 'N',       // nothing
  GLYPH_OWNFRAME = '.',   // line of the current procedure's own frame below EBP
  GLYPH_JUMPOUT = '<',    // jump out of the block or to itself
  GLYPH_JUMPUP = 'U',
  GLYPH_JUMPDOWN = 'D',
  GLYPH_DOWNSOURCE = 'd',  // jump path; the letter after each is its not-taken form
  GLYPH_DOWNTARGET = 'f',
  GLYPH_UPSOURCE = 'u',
  GLYPH_UPTARGET = 'r',
  GLYPH_PATH = 'i',
  GLYPH_SELECTEDTARGET = 'z',  // the selected destination, with sources above and below
  GLYPH_SOURCEBELOW = 'a',     // another source jumping up to the selected command
  GLYPH_SOURCEABOVE = 'h',     // another source jumping down to it
} Glyphcode;

// ---- Services ------------------------------------------------------------------------------------------------------

// Opens a dump window: of memory [base, base+size) when size is nonzero, else of the whole file named by `name`
// (base ignored). The address to select is kept when it lies in the block, else the block's first address is shown.
// Returns the new MDI child, or NULL; only a file that cannot be opened or a file copy that cannot be allocated is
// reported.
KARVETH_API HWND Createdumpwindow(const char* name, uint32_t base, uint32_t size, uint32_t address, uint32_t type,
                                  Dumpdecoder* decoder);
// Sets the display type and lays out the columns for it. The address, disassembly and structure kinds store their
// canonical word (dropping DUMPTYPE_BACKUP and DUMPTYPE_ESCCLOSES); other kinds keep the word as given. A type whose
// line would not fit a cell becomes DUMP_HEXASCII8. NULL is ignored.
KARVETH_API void Setdumptype(Dumpdescriptor* dump, uint32_t type);

// Actions of Dumpbackup.
typedef enum Dumpbackupaction {
  DUMPBACKUP_CREATE = 1,  // create or update the backup from the data
  DUMPBACKUP_VIEWDATA = 2,
  DUMPBACKUP_VIEWBACKUP = 3,
  DUMPBACKUP_LOADFILE = 4,    // load the backup from a file
  DUMPBACKUP_SAVEDATA = 5,    // save the data to a file
  DUMPBACKUP_SAVEBACKUP = 6,  // save the backup to a file
  DUMPBACKUP_DELETE = 7,
} Dumpbackupaction;

// Creates, shows, loads, saves or deletes the backup copy of a dump's block. 0, or -1 on failure or cancel.
KARVETH_API int Dumpbackup(Dumpdescriptor* dump, int action);

// The address of the CALL command that ends exactly at `value`, or 0: a return address. `destination` (or NULL)
// receives the call's destination when the disassembler knows it, else 0.
KARVETH_API uint32_t Isretaddr(uint32_t value, uint32_t* destination);

// Flags of Scrolldumptoaddress.
typedef enum Dumpscroll {
  DUMPSCROLL_EXACT = 0x1,   // take the address as it is, without aligning it to a command, item or line
  DUMPSCROLL_CENTRE = 0x2,  // centre the line when the view had to move and "Center FOLLOWed command" is on
} Dumpscroll;

KARVETH_END
