// The ".udd" format: files as the writer builds them, and damaged or hostile files read without harm.
#include "engine/userdata/format.h"

#include <cstring>
#include <string>
#include <vector>

#include "karveth/assemble.h"
#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/names.h"
#include "tests/unit/check.h"

namespace {

Byteview Textbytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

std::vector<uint8_t> Samplefile() {
  Uddwriter file;
  file.add(UDDTAG_MODULE, Textbytes(kUddsignature));
  file.addwords(UDDTAG_VERSION, {1, 10, 0, 0});
  file.add(UDDTAG_FILE, Textbytes(std::string_view("C:\\app\\app.exe", 15)));
  file.addwords(UDDTAG_CODECRC, {0x12345678});
  std::vector<uint8_t> label = {0x10, 0x10, 0, 0, 'L', 'o', 'o', 'p', 0};
  file.add(UDDTAG_NAME | (NAMETYPE_LABEL << 24), label);
  file.add(UDDTAG_END, {});
  return file.bytes();
}

std::vector<Uddrecord> Records(Byteview file, Uddwalkend expected) {
  std::vector<Uddrecord> records;
  const Uddwalkend end = Walkuddrecords(file, [&](const Uddrecord& record) {
    records.push_back(record);
    return true;
  });
  CHECK(end == expected);
  return records;
}

}  // namespace

TEST_CASE("a written file reads back record by record, byte for byte") {
  const std::vector<uint8_t> file = Samplefile();
  // The signature record: tag "Mod\0", 22 bytes of text and its zero.
  CHECK(std::memcmp(file.data(), "Mod\0\x16\0\0\0Module info file v1.1\0", 30) == 0);
  const auto records = Records(file, Uddwalkend::END);
  REQUIRE(records.size() == 4);
  CHECK(records[0].tag == UDDTAG_VERSION);
  CHECK(Readuddpath(records[1]) == "C:\\app\\app.exe");
  CHECK(Readudduint(records[2]) == 0x12345678u);
  const auto name = Readuddname(records[3]);
  REQUIRE(name);
  CHECK(name->address == 0x1010);
  CHECK(name->type == NAMETYPE_LABEL);
  CHECK(name->text == "Loop");
}

TEST_CASE("a truncated or foreign file gives what is sound in it and never reads past its end") {
  const std::vector<uint8_t> file = Samplefile();
  for (size_t length = 0; length < file.size(); ++length) {
    CAPTURE(length);
    const std::vector<uint8_t> cut(file.begin(), file.begin() + length);
    size_t seen = 0;
    const Uddwalkend end = Walkuddrecords(Byteview(cut), [&](const Uddrecord& record) {
      CHECK(record.data.data() + record.data.size() <= cut.data() + cut.size());
      ++seen;
      return true;
    });
    CHECK(end != Uddwalkend::END);
    CHECK(seen <= 4);
  }
  std::vector<uint8_t> foreign = file;
  foreign[0] = 'X';
  Records(foreign, Uddwalkend::FOREIGN);
}

TEST_CASE("a record size beyond the file's end is refused") {
  Uddwriter file;
  file.add(UDDTAG_MODULE, Textbytes(kUddsignature));
  file.addwords(UDDTAG_CODECRC, {7});
  std::vector<uint8_t> bytes = file.bytes();
  const uint8_t hostile[] = {'\n', 'J', 'd', 't', 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  bytes.insert(bytes.end(), std::begin(hostile), std::end(hostile));
  CHECK(Records(bytes, Uddwalkend::TRUNCATED).size() == 1);
}

TEST_CASE("fixed records shorter than their layout are refused and stored values are tamed") {
  const uint8_t shortword[] = {1, 2};
  CHECK_FALSE(Readudduint({UDDTAG_FILESIZE, shortword}));
  CHECK_FALSE(Readudduint64({UDDTAG_TIMESTAMP, shortword}));
  CHECK_FALSE(Readuddname({UDDTAG_NAME | (NAMETYPE_LABEL << 24), shortword}));

  // An unterminated, overlong name is cut; a path likewise.
  std::vector<uint8_t> longname = {0, 0, 0, 0};
  longname.insert(longname.end(), 1000, 'a');
  const auto name = Readuddname({UDDTAG_NAME | (NAMETYPE_COMMENT << 24), longname});
  REQUIRE(name);
  CHECK(name->text.size() == TEXTLEN - 1);
  const std::vector<uint8_t> longpath(1000, 'a');
  CHECK(Readuddpath({UDDTAG_FILE, longpath}).size() == PATHLEN - 1);

  // Only the active and disabled bits of a stored breakpoint type are taken.
  const uint8_t breakpoint[] = {0x20, 0, 0, 0, 0x00, 0x07, 0x01, 0x00, 0x55};
  const auto plain = Readuddbreakpoint({UDDTAG_BREAKPOINT, Byteview(breakpoint, 8)});
  REQUIRE(plain);
  CHECK(plain->type == (BPTYPE_ACTIVE | BPTYPE_DISABLED));
  CHECK_FALSE(plain->originalbyte);
  const auto withbyte = Readuddbreakpoint({UDDTAG_BREAKPOINTCMD, breakpoint});
  REQUIRE(withbyte);
  CHECK(withbyte->originalbyte == 0x55);
  CHECK_FALSE(Readuddbreakpoint({UDDTAG_BREAKPOINTCMD, Byteview(breakpoint, 8)}));

  // A patch's size must be 1..256 and match the record.
  const uint8_t patch[] = {0x10, 0, 0, 0, 2, 0, 0, 0, 0x90, 0x90, 0xEB, 0xFE};
  const auto read = Readuddpatch({UDDTAG_PATCH, patch});
  REQUIRE(read);
  CHECK(read->newbytes[0] == 0xEB);
  CHECK_FALSE(Readuddpatch({UDDTAG_PATCH, Byteview(patch, 11)}));
  uint8_t huge[8 + 2 * 300] = {0x10, 0, 0, 0, 0x2C, 0x01, 0, 0};
  CHECK_FALSE(Readuddpatch({UDDTAG_PATCH, huge}));
}

TEST_CASE("the name-type table keeps 30 types with their flags") {
  CHECK(Uddnametypes().size() == 30);
  CHECK((Uddnameentry(NAMETYPE_LABEL) & UDDNAME_PASS1) != 0);
  CHECK((Uddnameentry(NAMETYPE_CONST) & UDDNAME_WHOLESPACE) != 0);
  CHECK((Uddnameentry(NAMETYPE_LOOPS) & UDDNAME_ANALYSIS) != 0);
  CHECK(Uddnameentry(0x99) == 0);
}

TEST_CASE("saved variables restored from a hostile file are settled before use") {
  // A text filled to its end gets its zero; a binary string's length stays within its bytes.
  std::vector<uint8_t> text(256, 'x');
  Settleuddelement(Uddelement::TEXT, text);
  CHECK(text.back() == 0);
  CHECK(text[254] == 'x');

  Binarystring string{};
  string.length = 100000;
  std::vector<uint8_t> bytes(sizeof string);
  std::memcpy(bytes.data(), &string, sizeof string);
  Settleuddelement(Uddelement::BINARYSTRING, bytes);
  std::memcpy(&string, bytes.data(), sizeof string);
  CHECK(string.length == BINARYSTRING_BYTES);

  // A model's length is cut to its code; a jump that no longer fits in it is dropped, one that fits is kept.
  const struct {
    int32_t length, jumpsize, jumpposition;
    int32_t wantlength, wantjumpsize;
  } models[] = {
      {5, 4, 1, 5, 4},       // a near jump's displacement after its opcode
      {-3, 0, 0, 0, 0},      // a negative length
      {900, 4, 12, 16, 4},   // cut to 16 bytes, the jump still inside
      {900, 4, 14, 16, 0},   // cut to 16 bytes, the jump no longer inside
      {2, 3, 0, 2, 0},       // a jump size that no model has
      {2, 1, -1, 2, 0},      // before the code
  };
  for (const auto& row : models) {
    CAPTURE(row.length);
    CAPTURE(row.jumpposition);
    Sequencemodel model{};
    model.model.length = row.length;
    model.model.jumpsize = row.jumpsize;
    model.model.jumpposition = row.jumpposition;
    model.anycount = 3;
    std::vector<uint8_t> element(sizeof model);
    std::memcpy(element.data(), &model, sizeof model);
    Settleuddelement(Uddelement::SEQUENCEMODEL, element);
    std::memcpy(&model, element.data(), sizeof model);
    CHECK(model.model.length == row.wantlength);
    CHECK(model.model.jumpsize == row.wantjumpsize);
    CHECK(model.anycount == 3);
  }
}
