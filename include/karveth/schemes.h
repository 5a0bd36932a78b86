// Display schemes and fonts: the shared drawing objects, all chosen by index. A palette of 20 colours with one brush
// and one pen each; 8 colour schemes naming the palette colour of each purpose; 11 fonts (8 that the user can
// redefine and 3 fixed ones) with their measured sizes; 5 syntax-highlighting schemes that colour disassembled
// commands and operands.
#pragma once

#include "karveth/platform.h"

KARVETH_BEGIN

enum {
  PALETTE_COLOURS = 20,
  COLOURSCHEMES = 8,
  SYNTAXSCHEMES = 5,
  FONTS = 11,
  USERFONTS = 8,        // fonts 0 .. USERFONTS-1 can be redefined
  SCHEMESLOTS = 8,
  SYNTAXWORDS = 14,     // command words, and as many operand words
  BACKGROUNDSLOTS = 8,
  SCHEMENAMELEN = 256,  // a scheme or font name with its terminator
};

// Indexes of the palette.
typedef enum Palettecolour {
  PALETTE_BLACK = 0,
  PALETTE_DARKBLUE = 1,
  PALETTE_DARKGREEN = 2,
  PALETTE_DARKCYAN = 3,
  PALETTE_DARKRED = 4,
  PALETTE_DARKMAGENTA = 5,
  PALETTE_DARKYELLOW = 6,
  PALETTE_LIGHTGREY = 7,
  PALETTE_DARKGREY = 8,
  PALETTE_BLUE = 9,
  PALETTE_GREEN = 10,
  PALETTE_CYAN = 11,
  PALETTE_RED = 12,
  PALETTE_MAGENTA = 13,
  PALETTE_YELLOW = 14,
  PALETTE_WHITE = 15,
  PALETTE_PALEGREEN = 16,
  PALETTE_PALEBLUE = 17,
  PALETTE_CREAM = 18,
  PALETTE_MEDIUMGREY = 19,
} Palettecolour;

// The purposes of a colour scheme's palette indexes, in the order of Colourscheme.colour.
typedef enum Schemeslot {
  SLOT_TEXT = 0,          // "Plain text"
  SLOT_HILITE = 1,        // "Highlighted text"
  SLOT_GREY = 2,          // "Grayed text"
  SLOT_BACKGROUND = 3,    // "Normal background"
  SLOT_SELECTED = 4,      // "Selected background"
  SLOT_LINE = 5,          // "Separating line"
  SLOT_AUXILIARY = 6,     // "Auxiliary object"
  SLOT_CONDBREAK = 7,     // "Conditional breakpoint"
} Schemeslot;

typedef struct Colourscheme {
  char* name;                       // points into the scheme names
  int32_t colour[SCHEMESLOTS];      // palette indexes by Schemeslot
} Colourscheme;
KARVETH_ASSERT_SIZE(Colourscheme, 36);

// A colour word of a syntax scheme, and a Charattr byte with CHARATTR_COLOUR: the text colour is a palette index in
// bits 0-3, and bits 4-6 pick a background slot, which maps to a palette index through the backgrounds table (slot 0
// keeps the colour scheme's background).
enum {
  COLOURWORD_TEXT = 0x0F,
  COLOURWORD_BACKSLOT = 0x70,
  COLOURWORD_MASK = 0x7F,
  COLOURWORD_BACKSHIFT = 4,
  BACKGROUND_KEEP = -1,  // a background slot that keeps the cell's own background
};

// Command words of a syntax scheme.
typedef enum Syntaxcommand {
  SYNTAX_PLAIN = 0,       // "Plain code"
  SYNTAX_FPU = 1,         // "FPU/MMX/SSE"
  SYNTAX_CONDJUMP = 2,    // "Cond jumps"
  SYNTAX_JUMP = 3,        // "Jumps"
  SYNTAX_PUSHPOP = 4,     // "PUSH/POP"
  SYNTAX_CALL = 5,        // "Calls"
  SYNTAX_RETURN = 6,      // "Returns"
  SYNTAX_PRIVILEGED = 7,  // "Privileged"
  SYNTAX_BAD = 8,         // "Bad commands"
  SYNTAX_FILLING = 9,     // "Filling"
  SYNTAX_MODIFIED = 10,   // "Modified code"
} Syntaxcommand;

// Operand words of a syntax scheme.
typedef enum Syntaxoperand {
  OPERANDS_HIGHLIGHT = 0,   // nonzero: operands are highlighted at all
  OPERAND_GENERAL = 1,      // "General registers"
  OPERAND_FPUSSE = 2,       // "FPU/SSE registers"
  OPERAND_SEGSYS = 3,       // "Seg/sys registers"
  OPERAND_STACK = 4,        // "Stack memory"
  OPERAND_MEMORY = 5,       // "Other memory"
  OPERAND_ADDRESS = 6,      // "Address constants"
  OPERAND_CONSTANT = 7,     // "Other constants"
} Syntaxoperand;

typedef struct Syntaxscheme {
  char* name;                         // points into the syntax scheme names
  int32_t commands[SYNTAXWORDS];      // colour words by Syntaxcommand
  int32_t operands[SYNTAXWORDS];      // colour words by Syntaxoperand
} Syntaxscheme;
KARVETH_ASSERT_SIZE(Syntaxscheme, 116);

// Font indexes with a fixed meaning. 0 .. USERFONTS-1 are the user's fonts under their default definitions.
typedef enum Fontindex {
  FONT_OEMFIXED = 0,
  FONT_TERMINAL = 1,
  FONT_SYSTEMFIXED = 2,
  FONT_COURIER = 3,
  FONT_LUCIDA = 4,
  FONT_MAIN = 8,            // the stock system font
  FONT_SYSTEMVARIABLE = 9,  // the 13-pixel sans serif of the status line and dialogs
  FONT_ITALIC = 10,
} Fontindex;

KARVETH_END
