// The structure script and the PE-header decoder over a small header laid out in a block copy.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/scope.h"
#include "codec/disasm/options.h"
#include "codec/known/database.h"
#include "karveth/dump.h"
#include "karveth/known.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "views/dump/navigation.h"
#include "views/structures/structure.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kPe = 0x80;                  // the PE signature
constexpr uint32_t kSections = kPe + 0x18 + 0xE0;  // the first section header

void Put16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A PE32 header with two sections and sixteen data directories.
std::vector<uint8_t> Header(uint16_t sections = 2, uint32_t directories = 16) {
  std::vector<uint8_t> b(0x1000);
  Put16(b, 0, 0x5A4D);
  Put32(b, 0x3C, kPe);
  Put32(b, kPe, 0x4550);
  Put16(b, kPe + 4, 0x14C);
  Put16(b, kPe + 6, sections);
  Put16(b, kPe + 0x14, 0xE0);
  Put16(b, kPe + 0x18, 0x10B);
  Put32(b, kPe + 0x34, kBase);
  Put32(b, kPe + 0x74, directories);
  std::memcpy(&b[kSections], ".text", 5);
  Put32(b, kSections + 8, 0x1234);
  std::memcpy(&b[kSections + 0x28], ".data", 5);
  return b;
}

void Loadshipped() {
  static bool loaded = false;
  if (loaded && gKnownloaded) return;
  Discardknowndata();
  const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(folder / "resources/known")) {
    if (entry.path().extension() == ".arg") REQUIRE(Compiledescriptionfile(entry.path().c_str()));
  }
  loaded = true;
}

struct Line {
  int length;
  uint32_t start;
  std::string dump, text, comment;
  int kind;
};

Line Decode(const std::vector<uint8_t>& block, uint32_t offset, int mode = DUMPDECODE_TEXTS) {
  Disasmresult result{};
  const int length = static_cast<int>(
      Decodepeheader(block.data(), kBase, static_cast<uint32_t>(block.size()), kBase + offset, &result, mode));
  return {length, result.address - kBase, result.dump, result.text, result.comment, result.commandtype & 0x1F};
}

}  // namespace

TEST_CASE("structures: a PE header is decoded field by field") {
  Loadshipped();
  const std::vector<uint8_t> block = Header();
  const struct {
    uint32_t offset;
    int length;
    uint32_t start;
    const char* text;     // beginning of the command text
    const char* comment;  // part of the comment
  } rows[] = {
      {0, 2, 0, "ASCII ", "DOS EXE Signature"},
      {0x3C, 4, 0x3C, "DD 00000080", "Offset to PE signature"},
      {0x3D, 1, 0x3C, "DB 00", ""},  // inside the dword: the item's start is reported
      {0x20, 1, 0, "DB 00", ""},      // the DOS header's tail is claimed but shown as bytes
      {kPe, 4, kPe, "ASCII \"PE", "PE signature (PE)"},
      {kPe + 4, 2, kPe + 4, "DW 014C", "Machine"},
      {kPe + 6, 2, kPe + 6, "DW 0002", "NumberOfSections"},
      {kPe + 0x18, 2, kPe + 0x18, "DW 010B", "MagicNumber"},
      {kPe + 0x34, 4, kPe + 0x34, "DD 00400000", "ImageBase"},
      {kSections, 8, kSections, "ASCII \".text", ""},
      {kSections + 2, 1, kSections, "DB 65", ""},  // inside the name: the name's start
      {kSections + 8, 4, kSections + 8, "DD 00001234", "VirtualSize"},
      {kSections + 0x28, 8, kSections + 0x28, "ASCII \".data", ""},
      {kSections + 0x50, 1, kSections + 0x50, "DB 00", ""},  // after the last section
  };
  for (const auto& row : rows) {
    CAPTURE(row.offset);
    const Line line = Decode(block, row.offset);
    CHECK(line.length == row.length);
    CHECK(line.start == row.start);
    CHECK(line.text.starts_with(row.text));
    CHECK(line.comment.find(row.comment) != std::string::npos);
    // The item walkers' mode gives the same bounds without texts.
    const Line bounds = Decode(block, row.offset, DUMPDECODE_BOUNDS);
    CHECK(bounds.length == row.length);
    CHECK(bounds.start == row.start);
  }
  CHECK(Decode(block, 0x3C).dump == "80000000");
  CHECK(Decode(block, kSections).dump.starts_with("2E 74 65 78 74 "));
  Disasmresult result{};
  CHECK(Decodepeheader(nullptr, 0, 0, 0, nullptr, 0) == 1024);
  CHECK(Decodepeheader(block.data(), kBase, 0x1000, kBase + 0x1000, &result, DUMPDECODE_TEXTS) == 0);
  CHECK(Decodestructure(block.data(), kBase, 0x1000, kBase, nullptr, 5, kPeheaderscript) == 0);
}

TEST_CASE("structures: what does not match decodes as single bytes") {
  Loadshipped();
  std::vector<uint8_t> block = Header();
  block[0] = 'X';
  for (const uint32_t offset : {0u, 1u, 0x3Cu, kPe}) {
    const Line line = Decode(block, offset);
    CHECK(line.length == 1);
    CHECK(line.start == offset);
    CHECK(line.kind == 1);
    CHECK(line.text == "DB " + std::string(line.dump));
  }
  // A wrong PE signature keeps the DOS header but ends the decoding after it.
  block = Header();
  block[kPe] = 'N';
  CHECK(Decode(block, 0x3C).length == 4);
  CHECK(Decode(block, kPe + 4).length == 1);
  // An unreadable byte outside any copy.
  Fakereset();
  Disasmresult result{};
  CHECK(Decodestructure(nullptr, 0x10000, 0x1000, 0x10000, &result, 5, "END\n") == 1);
  CHECK(std::string(result.dump) == "??");
  CHECK(std::string(result.text) == "???");
}

TEST_CASE("structures: HLA names and oversized counts") {
  Loadshipped();
  {
    const Scopedvalue syntax(gDisasmsyntax, SYNTAX_HLA);
    CHECK(Decode(Header(), 0x3C).text == "dword 00000080");
    CHECK(Decode(Header(), kPe + 4).text == "word 014C");
  }
  // 0x1000 directories are cut to 1024 bytes of directory, which then claims the section headers' place too.
  const std::vector<uint8_t> many = Header(2, 0x1000);
  CHECK(Decode(many, kPe + 0x78 + 0x3FF).start == kPe + 0x78);
  CHECK(Decode(many, kPe + 0x78 + 0x400).start == kPe + 0x78 + 0x400);
  // A section count of 0xFFFF is resolved without decoding every repetition, and the header that runs past the
  // block's end is cut there.
  std::vector<uint8_t> sections = Header(0xFFFF);
  sections.resize(0xFF0);
  const auto began = std::chrono::steady_clock::now();
  for (uint32_t at = 0xE00; at < 0xFF0; ++at) Decode(sections, at, DUMPDECODE_BOUNDS);
  CHECK(std::chrono::steady_clock::now() - began < std::chrono::seconds(2));
  const uint32_t lastheader = kSections + (0xFF0 - kSections - 1) / 0x28 * 0x28;
  CHECK(Decode(sections, lastheader).length == 8);
  CHECK(Decode(sections, lastheader + 0x14).length == 4);  // the last field that fits before the cut
  CHECK(Decode(sections, lastheader + 0x17).start == lastheader + 0x14);
}

TEST_CASE("structures: script statements and their failures") {
  Loadshipped();
  std::vector<uint8_t> block(0x100);
  block[0x10] = 7;
  const auto decode = [&](const char* script, uint32_t offset, std::string* text = nullptr) {
    Disasmresult result{};
    const int length = Decodestructure(block.data(), kBase, 0x100, kBase + offset, &result, 5, script);
    if (text) *text = result.text;
    return std::pair{length, result.address - kBase};
  };
  std::string text;
  // A remark, a broken AT line and a type that does not fit do not stop later lines.
  CHECK(decode("just a remark\nAT 1,\nAT %A,4,WORD\n  at %a , 4 , dword first\n", 0, &text) == std::pair{4, 0u});
  CHECK(text == "DD 00000000");
  // REP counts %B; the address may depend on it and the last repetition wins nothing over an earlier one.
  CHECK(decode("REP 4,%A+%B*2,2,WORD\n", 6) == std::pair{2, 6u});
  CHECK(decode("REP 4,%A+%B*2,2,WORD\n", 8) == std::pair{1, 8u});
  CHECK(decode("REP 0,%A,4,DWORD\n", 0) == std::pair{1, 0u});
  // A bad count ends decoding; so do a failing ASSERT and a bad LET.
  CHECK(decode("REP nothing,%A,4,DWORD\nAT %A,4,DWORD\n", 0) == std::pair{1, 0u});
  CHECK(decode("ASSERT BYTE[%A+10]==8\nAT %A,4,DWORD\n", 0) == std::pair{1, 0u});
  CHECK(decode("ASSERT BYTE[%A+10]==7\nLET %A=%A+10\nAT %A,1,BYTE\n", 0x10, &text) == std::pair{1, 0x10u});
  CHECK(text == "DB 07");
  CHECK(decode("LET %A=\"text\"\nAT %A,4,DWORD\n", 0) == std::pair{1, 0u});
  CHECK(decode("END\nAT %A,4,DWORD\n", 0) == std::pair{1, 0u});
  // An unknown structure or type skips the line; reads outside the copy are errors, not debuggee reads.
  CHECK(decode("AT %A,4,STRUCT Nosuchthing\nAT %A,4,NOSUCHTYPE\n", 0) == std::pair{1, 0u});
  CHECK(decode("AT [%A+1000],4,DWORD\nAT %A,4,DWORD\n", 0) == std::pair{4, 0u});
}

TEST_CASE("structures: the dump's item walkers step over the header field by field, both ways") {
  Loadshipped();
  const std::vector<uint8_t> block = Header();
  const uint32_t end = kBase + static_cast<uint32_t>(block.size());
  std::vector<uint32_t> starts;
  for (uint32_t at = kBase; at < end;) {
    starts.push_back(at);
    const uint32_t next = Dumpitemforward(block.data(), kBase, 0x1000, at, 1, Decodepeheader);
    REQUIRE(next > at);
    at = next;
  }
  CHECK(starts[1] == kBase + 2);  // the signature, then DOS_PartPag
  CHECK(std::find(starts.begin(), starts.end(), kBase + kSections + 8) != starts.end());
  // Back from the middle of an item lands on its start, and each step back on the previous start.
  CHECK(Dumpitemback(block.data(), kBase, 0x1000, kBase + 0x3E, 0, Decodepeheader) == kBase + 0x3C);
  for (size_t i = starts.size() - 1; i > 0 && i > starts.size() - 200; --i)
    CHECK(Dumpitemback(block.data(), kBase, 0x1000, starts[i], 1, Decodepeheader) == starts[i - 1]);
}
