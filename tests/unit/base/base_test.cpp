#include "base/bytereader.h"
#include "base/file.h"
#include "base/range.h"
#include "tests/unit/check.h"
#include "tests/unit/scratchfolder.h"

namespace {

std::string Contentsof(const std::string& path) {
  const Bytebuffer contents = Readwholefile(path.c_str());
  return {contents.begin(), contents.end()};
}

}  // namespace

TEST_CASE("base: text is cut to its buffer and stays terminated") {
  char buffer[12];
  Textbuilder text(buffer);
  CHECK(text.hex(0xA, 2).add(' ').decimal(-12).padto(7).hex(0).view() == "0A -12 0");
  CHECK(text.addf("%s", "overflow").view() == "0A -12 0ove");
  CHECK(text.add("more").add('x').repeat('y', 5).length() == 11);
  CHECK(Formattext(buffer, "%08X%08X", 1, 2) == 11);
  CHECK(Copytext(std::span(buffer, 1), "text") == 0);
}

TEST_CASE("base: a reader that runs off its bytes fails for good") {
  const uint8_t bytes[] = {1, 2, 'a', 0, 'b', 'c'};
  Bytereader reader(bytes);
  CHECK(reader.u16() == 0x201);
  CHECK(reader.terminatedtext() == "a");
  CHECK(reader.terminatedtext() == "bc");
  CHECK(reader.ok());
  CHECK(reader.u8() == 0);
  reader.seek(0);
  CHECK(!reader.ok());
  CHECK(!Bytereader(bytes, 0xFFFFFFFF).ok());
}

TEST_CASE("base: ranges do not wrap at the top of memory") {
  const Range top{0xFFFFF000, 0x1000};
  CHECK(top.contains(0xFFFFFFFF));
  CHECK(!top.contains(Range{0xFFFFFFFE, 4}));
  CHECK(!Range{0, 0x1000}.overlaps({0xFFFFFFFE, 4}));
  CHECK(!Buffer<uint32_t>(0x40000001));
}

TEST_CASE("base: paths") {
  CHECK(Folderof("C:\\a.b\\c") == "C:\\a.b\\");
  CHECK(Extensionof("C:\\a.b\\c") == "");
  CHECK(Stemof("C:x.y.dll") == "x.y");
  CHECK(Withextension("C:\\a.b\\c", ".udd").view() == "C:\\a.b\\c.udd");
  CHECK(Joinpath(std::string(255, 'x'), "name").empty());
}

TEST_CASE("base: a file is replaced only by a save that is completed") {
  const Scratchfolder folder;
  const std::string path = folder / "notes.udd";
  const std::string backup = folder / "notes.bak";
  REQUIRE(Writewholefile(path.c_str(), Bytesof('1'), backup.c_str()));

  Replacementfile(path.c_str()).file().write("abandoned");
  CHECK(Contentsof(path) == "1");

  REQUIRE(Writewholefile(path.c_str(), Bytesof('2'), backup.c_str()));
  CHECK(Contentsof(path) == "2");
  CHECK(Contentsof(backup) == "1");
  CHECK(std::distance(std::filesystem::directory_iterator(folder.path()), {}) == 2);
  // Saving over the ".bak" itself replaces it and leaves no stray copy.
  REQUIRE(Writewholefile(backup.c_str(), Bytesof('3'), backup.c_str()));
  CHECK(Contentsof(backup) == "3");
  CHECK(Contentsof(path) == "2");
  CHECK(std::distance(std::filesystem::directory_iterator(folder.path()), {}) == 2);
  CHECK(!Writewholefile((folder / "missing/notes.udd").c_str(), Bytesof('3')));
}
