#include <string>
#include <vector>

#include "analysis/sources/cache.h"
#include "analysis/sources/sources.h"
#include "base/file.h"
#include "framework/dialogs/textsearch.h"
#include "karveth/sources.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "tests/unit/scratchfolder.h"

namespace {

std::string Write(const Scratchfolder& folder, const std::string& name, const std::string& contents) {
  const std::string path = folder / name;
  REQUIRE(Writewholefile(path.c_str(), {reinterpret_cast<const uint8_t*>(contents.data()), contents.size()}));
  return path;
}

std::vector<std::string> Lines(const Sourcetext& text) {
  std::vector<std::string> lines;
  for (uint32_t i = 0; i < text.linecount; ++i) lines.emplace_back(Sourcelinetext(text, i));
  return lines;
}

std::string Commentline(const Sourcetext& text, uint32_t line, bool skipblanks) {
  char buffer[TEXTLEN];
  Copysourceline(text, line, skipblanks, buffer);
  return buffer;
}

}  // namespace

TEST_CASE("A source file is split at every kind of line end, and text after the last forms a line") {
  Scratchfolder folder;
  struct Case {
    std::string contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a\nb\n", {"a", "b", ""}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb\r\rc", {"a", "b", "", "c"}},
      {"", {}},
  };
  for (const Case& item : cases) {
    CAPTURE(item.contents);
    Sourcetext text{};
    REQUIRE(Loadsourcetext(Write(folder, "file.c", item.contents).c_str(), &text) == 0);
    CHECK(Lines(text) == item.lines);
    const bool endsatsize = text.offsets ? text.offsets[text.linecount] == item.contents.size() : item.contents.empty();
    CHECK(endsatsize);
    Freesourcetext(&text);
  }
  Sourcetext text{};
  CHECK(Loadsourcetext((folder / "absent.c").c_str(), &text) == -1);
  CHECK(text.path[0] == '\0');
}

TEST_CASE("A file of 16 MB loads and one byte more is refused on the status line") {
  Scratchfolder folder;
  std::string contents(SOURCEFILE_MAXSIZE, 'x');
  const std::string exact = Write(folder, "exact.c", contents);
  contents += 'x';
  const std::string over = Write(folder, "over.c", contents);
  Resetfakeui();
  Sourcetext text{};
  CHECK(Loadsourcetext(exact.c_str(), &text) == 0);
  CHECK(text.linecount == 1);
  Freesourcetext(&text);
  CHECK(Loadsourcetext(over.c_str(), &text) == -1);
  CHECK(gFakeui.status.starts_with("Size of source file exceeds 16 M: '"));
}

TEST_CASE("The cache keeps the 24 files used last and releases the oldest") {
  Scratchfolder folder;
  std::vector<std::string> paths;
  for (int i = 0; i < SOURCECACHE_FILES + 1; ++i)
    paths.push_back(Write(folder, "f" + std::to_string(i) + ".c", "line of " + std::to_string(i)));
  Clearsourcecache();
  const Sourcetext* first = Cachesourcefile(paths[0].c_str());
  REQUIRE(first != nullptr);
  const char* firsttext = first->text;
  for (int i = 1; i < SOURCECACHE_FILES; ++i) REQUIRE(Cachesourcefile(paths[i].c_str()) != nullptr);
  CHECK(Findcachedtext(paths[0].c_str(), firsttext) != nullptr);
  // Found again in another case, a cached file moves to the front without being read again.
  std::string upper = paths[5];
  for (char& c : upper) c = Toupper(c);
  const uint32_t version = gSourcecacheversion;
  Sourcetext* moved = Cachesourcefile(paths[5].c_str());
  CHECK(moved == &gSourcecache[0]);
  CHECK(gSourcecacheversion == version + 1);
  CHECK(Cachesourcefile(paths[24].c_str()) != nullptr);
  CHECK(Findcachedtext(paths[0].c_str(), firsttext) == nullptr);  // a holder of the old text must reload
  CHECK(Cachesourcefile(paths[0].c_str()) != nullptr);
  CHECK(Lines(gSourcecache[0]) == std::vector<std::string>{"line of 0"});
  CHECK(Cachesourcefile((folder / "absent.c").c_str()) == nullptr);
  Clearsourcecache();
  CHECK(gSourcecache[0].text == nullptr);
}

TEST_CASE("A source line as a comment shows it: tabs expanded, optionally without leading blanks, at most 255") {
  Scratchfolder folder;
  Sourcetext text{};
  REQUIRE(Loadsourcetext(Write(folder, "tabs.c", "\t\tx = 1;\r\n" + std::string(300, 'y') + "\nab\tc").c_str(),
                         &text) == 0);
  CHECK(Commentline(text, 0, false) == std::string(16, ' ') + "x = 1;");
  CHECK(Commentline(text, 0, true) == "x = 1;");
  CHECK(Commentline(text, 1, false) == std::string(255, 'y'));
  CHECK(Commentline(text, 2, false) == "ab      c");
  CHECK(Commentline(text, 3, false).empty());
  Freesourcetext(&text);
}

TEST_CASE("The text search finds whole words, cases, and a match that ends a last line without a line end") {
  Scratchfolder folder;
  Sourcetext text{};
  REQUIRE(Loadsourcetext(Write(folder, "find.c", "int count;\nCount = counter;\nreturn count").c_str(), &text) == 0);
  struct Case {
    const char* wanted;
    bool ignorecase, wholewords;
    uint32_t fromline;
    int fromcolumn;
    uint32_t limit;
    int result;
    uint32_t line;
    int column;
  };
  const Case cases[] = {
      {"count", true, false, 0, 0, 99, 0, 0, 4},
      {"count", true, false, 0, 5, 99, 0, 1, 0},   // from beyond the first match
      {"count", false, false, 1, 0, 99, 0, 1, 8},  // case sensitive skips "Count"
      {"count", true, true, 1, 1, 99, 0, 2, 7},    // "counter" is no whole word; the match ends the file
      {"count", true, false, 1, 9, 2, 1, 1, 9},    // the limit stops before line 2
      {"", true, false, 0, 0, 99, 1, 0, 0},
  };
  for (const Case& item : cases) {
    CAPTURE(item.wanted);
    CAPTURE(item.fromcolumn);
    Copytext(gSourcesearchtext, item.wanted);
    gSrcsearchignorecase = item.ignorecase;
    gSrcsearchwholewords = item.wholewords;
    uint32_t line = item.fromline;
    int column = item.fromcolumn;
    CHECK(Searchsourcetext(&text, &line, &column, item.limit) == item.result);
    if (item.result == 0) {
      CHECK(line == item.line);
      CHECK(column == item.column);
    }
  }
  CHECK(Searchsourcetext(nullptr, nullptr, nullptr, 0) == -1);
  gSrcsearchignorecase = 1;
  gSrcsearchwholewords = 0;
  Freesourcetext(&text);
}
