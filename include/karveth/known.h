// The known-function database: descriptions of the arguments of known functions and of named argument types, and the
// decoding of the arguments of a call.
//
// Descriptions are written in a small text language (".arg" files) and compiled into two tables, functions and
// types. Both hold their entries back to back in one text buffer, reached through a sorted index of offsets.
//
// A function entry (Knownfunction) is: its name and a NUL; its module (upper case, at most 8 characters, empty for
// any module) and a NUL; a kind byte (KNOWN_FUNCTION, KNOWN_STDFUNC or KNOWN_STRUCT); its argument items separated by
// commas, and a NUL. A name that begins with '+' also matches the name with a leading underscore. An argument item is
//   - a base-type letter, '=' and the argument's name ("A=FileName"),
//   - a type name, ':' and the argument's name, which may be empty ("MB_X:Style"),
//   - "..." for further arguments described by the format string, or
//   - in a structure, a data-type byte (0x40 + KNOWNELEMENT_...), one hexadecimal size digit, '@' and one of the
//     first two forms ("D4@H=TimeDateStamp").
// A description pointer, as the lookups return it, points at the kind byte; the argument items follow it.
//
// A type entry (Knowntype) is its name in upper case and a NUL, then a list of keys (KNOWNKEY_...), each a key byte
// followed by its operands (a u32, little-endian, and/or a NUL-terminated text), ended by a zero byte.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

typedef char Knownfunction;  // the first byte of a function entry: its name
typedef char Knowntype;      // the first byte of a type entry: its name

// An entry table of the database.
typedef struct Knowntable {
  char* text;              // all entries back to back
  int32_t textlength;      // bytes used
  int32_t textcapacity;    // bytes allocated
  uint32_t* index;         // offsets of the entries into text, sorted
  int32_t count;           // entries in index
  int32_t indexcapacity;   // index slots allocated
} Knowntable;
KARVETH_ASSERT_SIZE(Knowntable, 24);

// Kind bytes of function entries.
enum {
  KNOWN_KINDBASE = 0x40,
  KNOWN_FUNCTION = 0x40,  // arguments on the stack, removed by the caller
  KNOWN_STDFUNC = 0x41,   // arguments on the stack, removed by the callee
  KNOWN_STRUCT = 0x48,    // a record: its elements in order
};

// Data types of structure elements, stored as 0x40 plus the type.
enum {
  KNOWNELEMENT_BYTE = 1,
  KNOWNELEMENT_WORD = 2,
  KNOWNELEMENT_DWORD = 4,
  KNOWNELEMENT_FLOAT = 5,
  KNOWNELEMENT_ASCII = 11,
  KNOWNELEMENT_UNICODE = 12,
};

// The keys of a type and what they do to the argument value v being decoded. "Matched" is a flag that the first
// match of IF, TRYASCII, TRYUNICODE, ELSE..., TRYORDINAL sets; MASK, FIELD and SIGFIELD clear it.
enum {
  KNOWNKEY_END = 0,
  KNOWNKEY_TEXT = 1,        // text: append it
  KNOWNKEY_MASK = 2,        // u32: current value = v AND mask
  KNOWNKEY_FIELD = 3,       // u32: current value = v AND mask, shifted down to the mask's lowest bit
  KNOWNKEY_HEX = 4,         // append the current value in hexadecimal
  KNOWNKEY_INT = 5,         // ... as signed decimal
  KNOWNKEY_UINT = 6,        // ... as unsigned decimal
  KNOWNKEY_IF = 7,          // u32, name: when the value equals the number, append the name
  KNOWNKEY_TRYASCII = 8,    // when the value looks like a pointer, append the ASCII string there
  KNOWNKEY_TRYUNICODE = 9,  // ... the UNICODE string
  KNOWNKEY_ELSE = 10,       // text: when nothing matched, append the text
  KNOWNKEY_ELSEHEX = 11,    // when nothing matched, append hexadecimal
  KNOWNKEY_ELSEINT = 12,    // ... signed decimal
  KNOWNKEY_ELSECHAR = 13,   // ... as a character
  KNOWNKEY_ELSEWCHAR = 14,  // ... as a wide character
  KNOWNKEY_BIT = 15,        // u32, name: append the name when any of the bits is set
  KNOWNKEY_BITZ = 16,       // u32, name: append the name when none of the bits is set
  KNOWNKEY_BITHEX = 17,     // u32: append the set bits of the mask in hexadecimal
  KNOWNKEY_PURGE = 18,      // remove trailing ',', '|' and ':'
  KNOWNKEY_OTHERWISE = 19,  // stop when something matched
  KNOWNKEY_TRYORDINAL = 20, // when the value is below 0x10000, append it as an ordinal
  KNOWNKEY_SET = 23,        // substitution name, '@', item: after a matching IF, describe that argument by the item
  KNOWNKEY_SETDUMMY = 24,   // after a matching IF: an empty description
  KNOWNKEY_SIGFIELD = 25,   // u32: as FIELD, then sign-extended from the field's top bit
  KNOWNKEY_CHAR = 26,       // append the low byte as a character
  KNOWNKEY_LAST = 26,
};

enum {
  KNOWN_MAXARGUMENTS = 32,     // argument items of one entry, "..." included
  KNOWN_MAXARGTEXT = 16383,    // bytes of the argument items of one entry
  KNOWN_MAXKEYTEXT = 16384,    // bytes of the key list of one type, its closing zero included
  KNOWN_MAXTYPENAME = 31,
  CALLDECODE_MAXWORDS = 33,    // stack words that a call decode reads
  CALLDECODE_MAXMESSAGEITEMS = 31,
};

// Modes of Findknownfunction.
enum {
  FINDKNOWN_SLOT = 0,    // the address is an import slot (or any dword that holds a function's address)
  FINDKNOWN_CODE = 1,    // the address is code
  FINDKNOWN_NAME = 2,    // the function named in the name buffer
  FINDKNOWN_STRUCT = 3,  // the structure named in the name buffer
};

// Modes of Decodeascii.
enum {
  DECODEASCII_TEXTORADDRESS = 0,  // the text if the bytes look like a string, else the address
  DECODEASCII_ONLYSTRING = 1,     // only a real string, with the prefix "ASCII "
  DECODEASCII_ALWAYS = 2,         // the bytes as text
  DECODEASCII_COUNTED = 3,        // a string that begins with its length
};

// Text attributes that Decodeknownargument and Decodecallargument put in their mask, one byte per character.
enum {
  KNOWNMASK_NAME = 1,     // the "name = " prefix
  KNOWNMASK_CALLTO = 2,   // the callee of a function reached by a jump
};

// The arguments of one call, read from the stack and ready to be rendered one by one.
typedef struct Calldecode {
  char name[TEXTLEN];          // display name of the callee
  uint32_t calladdress;        // the CALL or JMP, or the function itself
  const char* arguments;       // the callee's argument items (behind the kind byte); NULL when unknown
  int32_t byjump;              // 1 when the arguments begin at stack word 1 (word 0 is a return address)
  uint32_t words[CALLDECODE_MAXWORDS];  // dwords read from the stack
  int32_t wordsread;           // how many of them are valid
  const char* messageitems[CALLDECODE_MAXMESSAGEITEMS + 1];  // "wParam@..." or "lParam@..." descriptions; NULL ends
  char format[TEXTLEN];        // the format string argument, in the ANSI code page
  int32_t formatunicode;       // the format argument was WFORMAT or WSCAN
  int32_t formatscan;          // the format argument was SCAN or WSCAN
  uint32_t message;            // window-message number found among the arguments
  int32_t badformat;           // a conversion of the format cannot be described
  int32_t continues;           // the argument last rendered takes the next stack word too (a double)
} Calldecode;
KARVETH_ASSERT_SIZE(Calldecode, 808);

// -- Lookups --------------------------------------------------------------------------------------------------------

// Findstdfunction with no callee given: the exported form of that guess.
KARVETH_API const char* Findunknownfunction(uint32_t calladdress, const uint8_t* command, const uint8_t* analysis,
                                            uint32_t size, char* name);
// The bare function name in the symbolic form of an address ("KERNEL32.GetVersion" gives "GetVersion"); its length.
KARVETH_API int Findsymbolicname(uint32_t address, char* name);
// A short comment for a string pointer in the debuggee (DECODEASCII_...); its length.
KARVETH_API int Decodeascii(uint32_t address, char* text, int length, int mode);
KARVETH_API int Decodeunicode(uint32_t address, char* text, int length);

// -- Call arguments -------------------------------------------------------------------------------------------------

// Renders `value` by one argument item. The item is only read. `messageitems`, when given, receives up to 31 SET
// descriptions chosen by a message value, NULL-ended. The length of the text.
KARVETH_API int Decodeknownargument(uint32_t calladdress, const char* item, uint32_t value, int valueknown,
                                    char* text, char* mask, const char** messageitems);

KARVETH_END
