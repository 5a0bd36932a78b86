#include <cstring>
#include <string_view>
#include <vector>

#include "framework/dialogs/binaryedit.h"
#include "tests/unit/check.h"

namespace {

Binaryeditor Emptyeditor(bool search = true) {
  Binaryeditor editor;
  Loadbinarystring(editor, Binarystring{}, search);
  return editor;
}

void Type(Binaryeditor& editor, int step, std::string_view text) {
  for (const char c : text) Typecharacter(editor, step, static_cast<unsigned char>(c));
}

Binarystring Bytes(std::vector<uint8_t> data) {
  Binarystring string{};
  string.length = static_cast<int32_t>(data.size());
  for (size_t i = 0; i < data.size(); i++) {
    string.data[i] = data[i];
    string.mask[i] = 0xFF;
  }
  return string;
}

}  // namespace

TEST_CASE("dialogs: what is typed in each field becomes the record") {
  Binaryeditor editor = Emptyeditor();
  Type(editor, STEP_ASCII, "ab");
  Binarystring result = Packbinarystring(editor);
  CHECK(result.length == 2);
  CHECK(result.data[0] == 0x61);
  CHECK(result.data[1] == 0x62);
  CHECK(result.mask[0] == 0xFF);
  CHECK(result.mask[1] == 0xFF);

  editor = Emptyeditor();
  Type(editor, STEP_HEX, "4?2");
  result = Packbinarystring(editor);
  CHECK(result.length == 2);
  CHECK(result.data[0] == 0x40);
  CHECK(result.mask[0] == 0xF0);
  CHECK(result.data[1] == 0x20);
  CHECK(result.mask[1] == 0xF0);  // the low nibble is missing

  editor = Emptyeditor();
  Type(editor, STEP_HEX, "12x??");  // not a digit: refused; a trailing undefined byte is dropped
  CHECK(editor.count == 4);
  CHECK(Packbinarystring(editor).length == 1);

  editor = Emptyeditor();
  Typecharacter(editor, STEP_UNICODE, 0x1234);  // low byte first
  result = Packbinarystring(editor);
  CHECK(result.length == 2);
  CHECK(result.data[0] == 0x34);
  CHECK(result.data[1] == 0x12);
}

TEST_CASE("dialogs: loading a record, and records that claim too much") {
  Binarystring string = Bytes({0xAB, 0xCD});
  string.mask[1] = 0xF0;  // low nibble of the second byte undefined: dropped as trailing
  Binaryeditor editor;
  Loadbinarystring(editor, string, true);
  CHECK(editor.count == 3);
  CHECK(editor.selend == 3);
  CHECK(editor.insert);

  std::memset(string.mask, 0xFF, sizeof(string.mask));
  string.length = 100000;  // from a stored file or a plug-in
  Loadbinarystring(editor, string, false);
  CHECK(editor.count == 512);
  CHECK(editor.caret == 0);
  string.length = -5;
  Loadbinarystring(editor, string, false);
  CHECK(editor.count == 0);
}

TEST_CASE("dialogs: overwrite, insert, selection and delete") {
  Binaryeditor editor;
  Loadbinarystring(editor, Bytes({0x11, 0x22, 0x33}), false);
  editor.keepsize = false;
  Type(editor, STEP_HEX, "A");  // overwrite at the caret
  CHECK(Packbinarystring(editor).data[0] == 0xA1);
  Movecaret(editor, STEP_ASCII, 2, false);  // to byte 1 in the ASCII field
  CHECK(editor.caret == 2);
  Movecaret(editor, STEP_ASCII, 2, true);  // Shift+Right selects byte 1
  CHECK(editor.selstart == 2);
  CHECK(editor.selend == 4);
  Deletekey(editor, STEP_ASCII, false);
  CHECK(editor.count == 4);
  CHECK(Packbinarystring(editor).data[1] == 0x33);
  Deletekey(editor, STEP_HEX, true);  // Backspace removes the nibble before the caret
  CHECK(editor.count == 3);
  CHECK(editor.caret == 1);

  editor.insert = true;
  Type(editor, STEP_HEX, "F");
  CHECK(editor.count == 4);
  CHECK(Packbinarystring(editor).data[0] == 0xAF);

  Movecaret(editor, STEP_HEX, -100, false);  // never before the start, nor past the end
  CHECK(editor.caret == 0);
  Movecaret(editor, STEP_HEX, 100, false);
  CHECK(editor.caret == 4);

  Alignforfield(editor, STEP_UNICODE);  // the UNICODE field sees whole characters
  CHECK(editor.caret == 4);
  editor.caret = 3;
  Alignforfield(editor, STEP_UNICODE);
  CHECK(editor.caret == 0);
}

TEST_CASE("dialogs: keep size never grows or shrinks the edited memory") {
  Binaryeditor editor;
  Loadbinarystring(editor, Bytes({0x11, 0x22, 0x33}), false);
  editor.keepsize = true;
  CHECK_FALSE(Maytoggleinsert(editor));
  Movecaret(editor, STEP_HEX, 6, false);
  CHECK_FALSE(Typecharacter(editor, STEP_HEX, 'A'));  // at the end
  Deletekey(editor, STEP_HEX, false);
  CHECK(editor.count == 6);
  Deletekey(editor, STEP_HEX, true);  // only moves back
  CHECK(editor.count == 6);
  CHECK(editor.caret == 5);

  // A UNICODE character on the last byte of an odd-length string would need a byte past the selection.
  Movecaret(editor, STEP_UNICODE, -100, false);
  Movecaret(editor, STEP_ASCII, 4, false);
  CHECK(editor.caret == 4);
  CHECK_FALSE(Typecharacter(editor, STEP_UNICODE, 'x'));
  CHECK(editor.count == 6);
  Movecaret(editor, STEP_UNICODE, -100, false);
  CHECK(Typecharacter(editor, STEP_UNICODE, 'x'));
  const Binarystring result = Packbinarystring(editor);
  CHECK(result.length == 3);
  CHECK(result.data[0] == 'x');
  CHECK(result.data[1] == 0);
  CHECK(result.data[2] == 0x33);

  // A full editor drops what does not fit.
  Binaryeditor full = Emptyeditor();
  for (int i = 0; i < 600; i++) Typecharacter(full, STEP_HEX, '1');
  CHECK(full.count == 512);
}

TEST_CASE("dialogs: a history of search strings") {
  Binarystring history[BINARYSTRING_HISTORY]{};
  for (uint8_t i = 1; i <= 10; i++) Addbinaryhistory(history, Bytes({i}));
  CHECK(Usedhistoryentries(history) == 10);
  CHECK(history[0].data[0] == 10);
  CHECK(history[9].data[0] == 1);

  Addbinaryhistory(history, Bytes({11}));  // the oldest is gone
  CHECK(history[0].data[0] == 11);
  CHECK(history[9].data[0] == 2);

  Addbinaryhistory(history, Bytes({6}));  // entry 5 moves to the top
  CHECK(Usedhistoryentries(history) == 10);
  CHECK(history[0].data[0] == 6);
  CHECK(history[1].data[0] == 11);
  CHECK(history[6].data[0] == 5);
  CHECK(history[9].data[0] == 2);

  Binarystring liar = Bytes({6});
  liar.length = 4000;  // compared as if limited to 256 bytes
  CHECK_FALSE(Samebinarystring(liar, history[0]));
  CHECK(Binarystringlength(liar) == 256);
}
