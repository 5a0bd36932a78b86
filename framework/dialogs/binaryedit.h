// The binary string editor's contents: up to 512 nibbles, each defined (0..15) or not, with one caret and one
// selection shared by its ASCII, UNICODE and HEX fields. A field moves and types in steps of its own width in
// nibbles. Only the window side of the editor paints; everything it does to the contents is here.
#pragma once

#include <array>
#include <cstdint>

#include "karveth/dialogs.h"

enum {
  BINARYEDIT_NIBBLES = 2 * BINARYSTRING_BYTES,
  NIBBLE_UNDEFINED = 255,
};
// Nibbles per character of each field.
enum Binarystep {
  STEP_HEX = 1,
  STEP_ASCII = 2,
  STEP_UNICODE = 4,
};

struct Binaryeditor {
  std::array<uint8_t, BINARYEDIT_NIBBLES> nibbles{};
  int count = 0;
  int first = 0;  // first nibble shown
  int selstart = 0, selend = 0;  // end exclusive; equal when nothing is selected
  int caret = 0;
  int anchor = -1;  // the fixed end of a selection made with Shift or the mouse, -1 for none
  bool insert = false;
  bool search = false;   // a search string: may change its size whatever "Keep size" says
  bool keepsize = false;  // "Keep size", which holds only when editing memory
};

// The length of a record as the editor trusts it: limited to 0..256 whatever the record says.
int Binarystringlength(const Binarystring& string);
// Equal length, data and mask over the length.
bool Samebinarystring(const Binarystring& a, const Binarystring& b);
// The number of leading entries of a history with a non-zero length.
int Usedhistoryentries(const Binarystring* history);

// Loads a record: a search selects the whole string and starts in insert mode.
void Loadbinarystring(Binaryeditor& editor, const Binarystring& string, bool search);
// The contents as a record; undefined nibbles are 0 in data and mask, and trailing undefined bytes are dropped.
Binarystring Packbinarystring(const Binaryeditor& editor);
// Puts a result at the top of a history of BINARYSTRING_HISTORY entries: an equal entry moves up, else the oldest
// falls out.
void Addbinaryhistory(Binarystring* history, const Binarystring& string);

// Aligns the caret and the selection to a field's step when that field takes the focus.
void Alignforfield(Binaryeditor& editor, int step);
// Moves the caret by `delta` nibbles in a field; with `extend` the selection spans from the anchor to the caret.
void Movecaret(Binaryeditor& editor, int step, int delta, bool extend);
// Places the caret at a nibble, as a mouse click or a drag with the button held does.
void Pointcaret(Binaryeditor& editor, int step, int position, bool extend);
// Delete (or Backspace) in a field.
void Deletekey(Binaryeditor& editor, int step, bool backspace);
// Types a character in a field: an ASCII byte, a UNICODE code, or a HEX digit or '?'. False when it was refused.
bool Typecharacter(Binaryeditor& editor, int step, unsigned code);
// Whether Insert may toggle insert mode.
bool Maytoggleinsert(const Binaryeditor& editor);
