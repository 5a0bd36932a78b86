// The program's modal dialogs: value and text entry, the binary string editor, the assembler and command search,
// breakpoint editors, navigation and selection lists, and the options dialogs.
//
// Every opener ending in xy takes a screen point: the dialog opens next to it when "Align dialogs" is on, and where
// its template puts it for (-1, -1). Unless a service says otherwise a dialog returns 0 after OK and -1 after Cancel
// or the close box, and a value that it edits is left untouched on Cancel. A non-zero first character is a key that
// the user typed to open the dialog; it replaces the contents of the dialog's first field as if typed there.
#pragma once

#include "karveth/assemble.h"
#include "karveth/dump.h"
#include "karveth/platform.h"
#include "karveth/threads.h"

KARVETH_BEGIN

// The first character of a dialog opened by a command rather than by a key.
enum { FIRSTCHAR_NONE = 0 };

// A byte string whose single nibbles may be undefined, for binary searches and edits.
enum {
  BINARYSTRING_BYTES = 256,
  BINARYSTRING_HISTORY = 10,  // entries of a search history, newest first
  BINARYMASK_HIGH = 0xF0,     // in mask[i]: the high nibble of data[i] is defined
  BINARYMASK_LOW = 0x0F,      // the low nibble is defined
};
typedef struct Binarystring {
  int32_t length;                      // 0 .. 256; records from outside are read as if limited to it
  uint8_t data[BINARYSTRING_BYTES];
  uint8_t mask[BINARYSTRING_BYTES];    // BINARYMASK_HIGH | BINARYMASK_LOW per defined byte
} Binarystring;
KARVETH_ASSERT_SIZE(Binarystring, 516);

// Mode bits of Getlongxy.
enum {
  GETLONG_ENTIREBLOCK = 0x1,  // offer "Entire block"
  GETLONG_HEXONLY = 0x2,      // only the hexadecimal field
  GETLONG_ALIGNED = 0x4,      // offer "Aligned search"
};
// Mode bits of Getfloatxy and Getfloat10xy.
enum {
  GETFLOAT_ENTIREBLOCK = 0x1,
  GETFLOAT_ALIGNED = 0x4,  // offer "Aligned search" and the error margin
};
// Mode bits of Gethexstringxy.
enum {
  HEXSTRING_SEARCH = 0x1,     // a search: insert mode, whole string selected, "Entire block" and "Case sensitive"
  HEXSTRING_ASCII = 0x10,     // start in the ASCII field
  HEXSTRING_UNICODE = 0x20,   // start in the UNICODE field (wins over HEXSTRING_ASCII)
  HEXSTRING_HISTORY = 0x100,  // the record is a history of BINARYSTRING_HISTORY entries
};

// Value dialogs. Sizes are in bytes.
KARVETH_API int Getlongxy(const char* title, uint32_t* value, int size, int firstchar, int mode, int x, int y);
KARVETH_API int Getregxy(const char* title, uint32_t* value, int firstchar, int x, int y);
KARVETH_API int Getlinexy(const char* title, uint32_t* line, int x, int y);
// `tag` receives the FPUTAG_* of the value entered.
KARVETH_API int Getfloat10xy(const char* title, Float80* value, uint8_t* tag, int firstchar, int mode, int x, int y);
KARVETH_API int Getfloatxy(const char* title, void* value, int size, int firstchar, int mode, int x, int y);
KARVETH_API int Getmmxxy(const char* title, uint8_t* value, int mode, int x, int y);
KARVETH_API int Get3dnowxy(const char* title, uint8_t* value, int mode, int x, int y);
KARVETH_API int Getssexy(const char* title, uint8_t* value, int mode, int x, int y);

// The binary string editor; `string` is one record, or BINARYSTRING_HISTORY of them with HEXSTRING_HISTORY.
KARVETH_API int Gethexstringxy(const char* title, Binarystring* string, int mode, int font, int firstchar, int x,
                               int y);

// Text entry into a buffer of TEXTLEN characters that holds the initial text, with the history of the name type.
// Returns the length entered (0 for an empty text), -1 after Cancel, 0 for a NULL buffer.
KARVETH_API int Gettextxy(const char* title, char* text, int firstchar, int nametype, int font, int x, int y);
KARVETH_API int Getsourcetextxy(char* text, int firstchar, int font, int x, int y);
KARVETH_API int Getreftextxy(const char* title, char* text, int firstchar, int font, int x, int y);

// Assembles commands at the dump's selection; the dialog stays open and moves on after each command.
KARVETH_API int Assembleselectionxy(Dumpdescriptor* dump, int firstchar, int x, int y);
// Asks for a command to search for; the first model's length is 0 when nothing was entered.
KARVETH_API int Getasmfindmodelxy(Asmmodel* models, int firstchar, int searchall, int x, int y);

// Evaluates an address expression; 0 after OK with the address in *address, -1 after Cancel or an empty text.
KARVETH_API int Getexpressionxy(const char* title, uint32_t* address, int firstchar, int nametype, uint32_t threadid,
                                int font, int x, int y);
// A sequence of commands to search for, in a text of 4096 characters and SEQUENCE_SLOTS x SEQUENCE_ALTERNATIVES
// models. After Cancel the first model's length is 0.
enum {
  SEQUENCE_SLOTS = 8,
  SEQUENCE_ALTERNATIVES = 8,
  SEQUENCE_TEXTLEN = 4096,
};
KARVETH_API int Getsequencexy(char* text, Sequencemodel (*models)[SEQUENCE_ALTERNATIVES], int font, int x, int y);

// Breakpoint editors. They write the breakpoint's names; 1 asks the caller to delete the breakpoint, 0 to set or
// keep it with the pass count written back, -1 after Cancel.
KARVETH_API int Editcondbreakxy(uint32_t address, uint32_t* passcount, uint32_t namingflags, int font, int x, int y);
KARVETH_API int Editwinprocbreakxy(HWND window, uint32_t address, uint32_t* passcount, int font, int x, int y);

// Selection lists: the destination of a switch case, or the source of a jump to the address; 0 after Cancel.
KARVETH_API uint32_t Selectswitchcasexy(uint32_t returnaddress, uint32_t switchaddress, int font, int x, int y);
KARVETH_API uint32_t Selectjumpsourcexy(uint32_t address, int font, int x, int y);

// Asks whether to copy a change to the executable: 1 "Copy", 2 "Copy all", 0 "Skip", -1 Cancel.
enum { ASKCOPY_NOCOPY = 0x80 };  // "Copy" and "Copy all" are disabled
KARVETH_API int Askcopytoexecutable(const char* message, int font, int flags, int x, int y);
// "Assume arguments": the user chooses the kind of function assumed at a procedure's address, kept as its
// NAMETYPE_ASSUMED name. 0 after OK, -1 after Cancel, for address 0 or when no entry is chosen.
KARVETH_API int Assumeargumentsxy(uint32_t address, int x, int y);

KARVETH_END
