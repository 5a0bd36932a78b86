#include "framework/dialogs/binaryedit.h"

#include <algorithm>
#include <cstring>

namespace {

int Rounddown(int value, int step) { return value - value % step; }
int Roundup(int value, int step) { return Rounddown(value + step - 1, step); }

bool Hasselection(const Binaryeditor& editor) { return editor.selstart != editor.selend; }

bool Sizeisfixed(const Binaryeditor& editor) { return editor.keepsize && !editor.search; }

int Clampcaret(const Binaryeditor& editor, int step, int position) {
  return std::clamp(Rounddown(std::max(position, 0), step), 0, Rounddown(editor.count, step));
}

void Removeselection(Binaryeditor& editor) {
  const int start = std::min(editor.selstart, editor.selend);
  const int end = std::max(editor.selstart, editor.selend);
  std::copy(editor.nibbles.begin() + end, editor.nibbles.begin() + editor.count, editor.nibbles.begin() + start);
  editor.count -= end - start;
  editor.caret = editor.selstart = editor.selend = start;
}

int Hexvalue(unsigned code) {
  if (code >= '0' && code <= '9') return static_cast<int>(code - '0');
  if (code >= 'a' && code <= 'f') return static_cast<int>(code - 'a' + 10);
  if (code >= 'A' && code <= 'F') return static_cast<int>(code - 'A' + 10);
  if (code == '?') return NIBBLE_UNDEFINED;
  return -1;
}

// The nibbles that a character puts into a field of the step; UNICODE keeps its low byte first.
int Characternibbles(int step, unsigned code, uint8_t out[4]) {
  switch (step) {
    case STEP_ASCII:
      out[0] = (code >> 4) & 0xF;
      out[1] = code & 0xF;
      return 2;
    case STEP_UNICODE:
      out[0] = (code >> 4) & 0xF;
      out[1] = code & 0xF;
      out[2] = (code >> 12) & 0xF;
      out[3] = (code >> 8) & 0xF;
      return 4;
    default: {
      const int value = Hexvalue(code);
      if (value < 0) return 0;
      out[0] = static_cast<uint8_t>(value);
      return 1;
    }
  }
}

}  // namespace

int Binarystringlength(const Binarystring& string) { return std::clamp<int32_t>(string.length, 0, BINARYSTRING_BYTES); }

bool Samebinarystring(const Binarystring& a, const Binarystring& b) {
  const int length = Binarystringlength(a);
  return length == Binarystringlength(b) && std::memcmp(a.data, b.data, length) == 0 &&
         std::memcmp(a.mask, b.mask, length) == 0;
}

int Usedhistoryentries(const Binarystring* history) {
  int used = 0;
  while (used < BINARYSTRING_HISTORY && Binarystringlength(history[used]) != 0) used++;
  return used;
}

void Loadbinarystring(Binaryeditor& editor, const Binarystring& string, bool search) {
  const int length = Binarystringlength(string);
  for (int i = 0; i < length; i++) {
    const bool high = (string.mask[i] & BINARYMASK_HIGH) == BINARYMASK_HIGH;
    const bool low = (string.mask[i] & BINARYMASK_LOW) == BINARYMASK_LOW;
    editor.nibbles[2 * i] = high ? string.data[i] >> 4 : NIBBLE_UNDEFINED;
    editor.nibbles[2 * i + 1] = low ? string.data[i] & 0xF : NIBBLE_UNDEFINED;
  }
  editor.count = 2 * length;
  while (editor.count > 0 && editor.nibbles[editor.count - 1] == NIBBLE_UNDEFINED) editor.count--;
  editor.first = 0;
  editor.selstart = 0;
  editor.selend = editor.caret = search ? editor.count : 0;
  editor.anchor = -1;
  editor.insert = search;
  editor.search = search;
}

Binarystring Packbinarystring(const Binaryeditor& editor) {
  Binarystring string{};
  const auto put = [&](int nibble, int byte, int shift, uint8_t maskbits) {
    if (nibble >= editor.count || editor.nibbles[nibble] == NIBBLE_UNDEFINED) return;
    string.data[byte] |= static_cast<uint8_t>(editor.nibbles[nibble] << shift);
    string.mask[byte] |= maskbits;
  };
  const int bytes = (editor.count + 1) / 2;
  for (int i = 0; i < bytes; i++) {
    put(2 * i, i, 4, BINARYMASK_HIGH);
    put(2 * i + 1, i, 0, BINARYMASK_LOW);
  }
  string.length = bytes;
  while (string.length > 0 && string.mask[string.length - 1] == 0) string.length--;
  return string;
}

void Addbinaryhistory(Binarystring* history, const Binarystring& string) {
  int hole = BINARYSTRING_HISTORY - 1;  // the entry that makes room: an equal one, else the oldest
  for (int i = 0; i < BINARYSTRING_HISTORY; i++) {
    if (Samebinarystring(history[i], string)) {
      hole = i;
      break;
    }
  }
  std::memmove(history + 1, history, hole * sizeof(Binarystring));
  history[0] = string;
  history[0].length = Binarystringlength(string);
}

void Alignforfield(Binaryeditor& editor, int step) {
  if (Hasselection(editor)) {
    editor.selend = Roundup(editor.selend, step);
    while (editor.selend > editor.count && editor.selend > 0) editor.selend -= step;
    editor.selend = std::max(editor.selend, 0);
    editor.selstart = std::min(Rounddown(editor.selstart, step), editor.selend);
  } else {
    editor.selstart = Rounddown(editor.selstart, step);
    while (editor.selstart > editor.count && editor.selstart > 0) editor.selstart -= step;
    editor.selstart = std::max(editor.selstart, 0);
    editor.selend = editor.selstart;
  }
  editor.caret = Rounddown(editor.caret, step);
  while (editor.caret > editor.count && editor.caret > 0) editor.caret -= step;
  editor.caret = std::max(editor.caret, 0);
  editor.anchor = -1;
}

void Pointcaret(Binaryeditor& editor, int step, int position, bool extend) {
  if (editor.anchor < 0) editor.anchor = editor.caret;
  editor.caret = Clampcaret(editor, step, position);
  if (!extend) editor.anchor = editor.caret;
  editor.selstart = std::min(editor.anchor, editor.caret);
  editor.selend = std::max(editor.anchor, editor.caret);
}

void Movecaret(Binaryeditor& editor, int step, int delta, bool extend) {
  Pointcaret(editor, step, editor.caret + delta, extend);
}

void Deletekey(Binaryeditor& editor, int step, bool backspace) {
  if (Sizeisfixed(editor)) {
    if (backspace) editor.caret = std::max(editor.caret - step, 0);
    editor.selstart = editor.selend = editor.caret;
    editor.anchor = editor.caret;
    return;
  }
  if (!Hasselection(editor)) {
    if (backspace) {
      editor.selstart = std::max(editor.caret - step, 0);
      editor.selend = editor.caret;
    } else {
      editor.selstart = editor.caret;
      editor.selend = std::min(editor.caret + step, editor.count);
    }
  }
  Removeselection(editor);
  editor.anchor = editor.caret;
}

bool Typecharacter(Binaryeditor& editor, int step, unsigned code) {
  uint8_t nibbles[4];
  if (Characternibbles(step, code, nibbles) == 0) return false;
  if (Sizeisfixed(editor)) {
    // The character must replace nibbles that exist: growing the string would write past the edited memory.
    if (editor.caret + step > editor.count) return false;
    editor.selend = editor.selstart = std::min(editor.selstart, editor.selend);
    editor.caret = editor.selstart;
  }
  if (!Hasselection(editor) && !editor.insert) {
    editor.selstart = editor.caret;
    editor.selend = std::min(editor.caret + step, editor.count);
  }
  Removeselection(editor);
  if (editor.count + step > BINARYEDIT_NIBBLES) return false;
  std::copy_backward(editor.nibbles.begin() + editor.caret, editor.nibbles.begin() + editor.count,
                     editor.nibbles.begin() + editor.count + step);
  std::copy(nibbles, nibbles + step, editor.nibbles.begin() + editor.caret);
  editor.count += step;
  editor.caret += step;
  editor.selstart = editor.selend = editor.anchor = editor.caret;
  return true;
}

bool Maytoggleinsert(const Binaryeditor& editor) { return editor.search || !editor.keepsize; }
