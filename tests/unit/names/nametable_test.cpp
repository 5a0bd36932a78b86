#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/names/names.h"
#include "analysis/names/nametable.h"
#include "karveth/names.h"
#include "tests/unit/check.h"

namespace {

// A fresh table for each test, destroyed after it.
struct Freshtable {
  Freshtable() { REQUIRE(Createnametable() == 0); }
  ~Freshtable() { Destroynametable(); }
};

std::string Name(uint32_t address, int type) {
  char text[TEXTLEN];
  Findname(address, type, text);
  return text;
}

std::string Quickname(uint32_t address, int type) {
  char text[TEXTLEN];
  Findquickname(address, type, text);
  return text;
}

// Every (address, text) of a walk over `type` from `address`.
std::vector<std::pair<uint32_t, std::string>> Walk(uint32_t address, int type) {
  std::vector<std::pair<uint32_t, std::string>> found;
  char text[TEXTLEN];
  if (Findname(address, type, text)) found.emplace_back(address, text);
  while (const uint32_t next = Findnextname(text)) found.emplace_back(next, text);
  return found;
}

bool Tableissorted() {
  const auto entries = Nameentries();
  for (size_t index = 1; index < entries.size(); ++index) {
    if (Comparenameentries(&entries[index - 1], &entries[index]) >= 0) return false;
  }
  return true;
}

}  // namespace

TEST_CASE("names: inserting adds, replaces and with an empty text deletes") {
  const Freshtable table;
  CHECK(Insertname(0x401000, NAMETYPE_LABEL, "first") == 0);
  CHECK(Insertname(0x401000, NAMETYPE_LABEL, "second") == 0);
  CHECK(Name(0x401000, NAMETYPE_LABEL) == "second");
  CHECK(Findname(0x401000, NAMETYPE_LABEL, nullptr) == 6);
  CHECK(Insertname(0x401000, NAMETYPE_LABEL, "") == 0);
  CHECK(Findname(0x401000, NAMETYPE_LABEL, nullptr) == 0);
  CHECK(Insertname(0x402000, NAMETYPE_COMMENT, "") == 0);
  CHECK(Nameentries().empty());

  // A text longer than a text is cut, never stored past its 255 characters.
  CHECK(Insertname(0x403000, NAMETYPE_COMMENT, std::string(400, 'x').c_str()) == 0);
  CHECK(Name(0x403000, NAMETYPE_COMMENT) == std::string(255, 'x'));
}

TEST_CASE("names: bad arguments are refused, and so is everything before the table exists") {
  {
    const Freshtable table;
    REQUIRE(Insertname(0x1000, NAMETYPE_LABEL, "kept") == 0);
    for (const auto& [address, type] :
         {std::pair(0u, int{NAMETYPE_LABEL}), std::pair(0x1000u, 0), std::pair(0x1000u, int{NAMETYPE_ANY})}) {
      CAPTURE(address);
      CAPTURE(type);
      CHECK(Insertname(address, type, "x") == -1);
      CHECK(Quickinsertname(address, type, "x") == -1);
      char text[TEXTLEN] = "left over";
      CHECK(Findname(address, type, text) == 0);
      CHECK(text[0] == '\0');
      CHECK(Findquickname(address, type, nullptr) == 0);
    }
    CHECK(Insertname(0x1000, NAMETYPE_LABEL, nullptr) == -1);
    CHECK(Quickinsertname(0x1000, NAMETYPE_LABEL, nullptr) == -1);
    CHECK(Quickinsertname(0x1000, NAMETYPE_LABEL, "") == 0);
    CHECK(Name(0x1000, NAMETYPE_LABEL) == "kept");
  }
  CHECK(Insertname(0x1000, NAMETYPE_LABEL, "x") == -1);
  CHECK(Quickinsertname(0x1000, NAMETYPE_LABEL, "x") == -1);
  CHECK(Findname(0x1000, NAMETYPE_LABEL, nullptr) == 0);
  CHECK(Findlabel(0x1000, nullptr) == 0);
  CHECK(Findimportbyname("x", 0, 0xFFFFFFFF) == 0);
  CHECK(Deletenamerange(0, 0xFFFFFFFF, NAMETYPE_ANY) == 0);
  Mergequicknames();
}

TEST_CASE("names: the label of an address is its first label-class name") {
  const Freshtable table;
  Insertname(0x401000, NAMETYPE_COMMENT, "comment");
  Insertname(0x401000, NAMETYPE_LIBRARY, "library");
  Insertname(0x401000, NAMETYPE_BPCOMMANDS, "commands");
  char text[TEXTLEN];
  CHECK(Findlabel(0x401000, text) == NAMETYPE_LIBRARY);
  CHECK(text == "library"s);
  Insertname(0x401000, NAMETYPE_LABEL, "label");
  CHECK(Findlabel(0x401000, text) == NAMETYPE_LABEL);
  CHECK(text == "label"s);
  CHECK(Findlabel(0x401001, text) == 0);
  CHECK(text[0] == '\0');
  CHECK(Findlabel(0, nullptr) == 0);
}

TEST_CASE("names: a walk visits every name of its type upwards and ends at any change") {
  const Freshtable table;
  for (uint32_t address = 0x1000; address < 0x1000 + 3000; ++address) {
    Insertname(address, NAMETYPE_COMMENT, "filler");
    if (address % 1000 == 7) Insertname(address, NAMETYPE_BPCONDITION, ("EAX==" + std::to_string(address)).c_str());
  }
  std::vector<std::pair<uint32_t, std::string>> expected;
  for (uint32_t address = 0x1000; address < 0x1000 + 3000; ++address) {
    if (address % 1000 == 7) expected.emplace_back(address, "EAX==" + std::to_string(address));
  }
  REQUIRE(expected.size() == 3);

  // From below the first, from the first itself, and from a name of another type at the same address.
  CHECK(Walk(0x1000, NAMETYPE_BPCONDITION) == expected);
  CHECK(Walk(expected[0].first, NAMETYPE_BPCONDITION) == expected);
  CHECK(Walk(expected[1].first, NAMETYPE_BPCONDITION) == std::vector(expected.begin() + 1, expected.end()));
  CHECK(Walk(0x1000, NAMETYPE_LABEL).empty());

  // An index for the type, once built, follows single changes.
  Insertname(0x1001, NAMETYPE_BPCONDITION, "early");
  expected.insert(expected.begin(), {0x1001, "early"});
  Insertname(expected[2].first, NAMETYPE_BPCONDITION, "");
  expected.erase(expected.begin() + 2);
  CHECK(Walk(0x1000, NAMETYPE_BPCONDITION) == expected);
  CHECK(Deletenamerange(0x1000, 0x1002, NAMETYPE_ANY) == 3);
  expected.erase(expected.begin());
  CHECK(Walk(0x1000, NAMETYPE_BPCONDITION) == expected);

  // Any change in between ends the walk; a failed Findname leaves none either.
  char text[TEXTLEN] = "kept";
  CHECK(Findname(0x1000, NAMETYPE_BPCONDITION, text) == 0);
  Insertname(0x5000, NAMETYPE_LABEL, "change");
  CHECK(Findnextname(text) == 0);
  Findname(0x1000, NAMETYPE_BPCONDITION, nullptr);
  Deletenamerange(0x9000, 0x9001, NAMETYPE_LABEL);
  CHECK(Findnextname(nullptr) == 0);
  Findname(0, NAMETYPE_BPCONDITION, nullptr);
  CHECK(Findnextname(nullptr) == 0);
}

TEST_CASE("names: deleting a range removes what it covers and counts it") {
  const Freshtable table;
  for (const uint32_t address : {0x0FFFu, 0x1000u, 0x1001u}) {
    Insertname(address, NAMETYPE_LABEL, "label");
    Insertname(address, NAMETYPE_COMMENT, "comment");
  }
  Insertname(0xFFFFFFFF, NAMETYPE_COMMENT, "top");
  CHECK(Deletenamerange(0x1000, 0x1001, NAMETYPE_ANY) == 2);
  CHECK(Nameentries().size() == 5);
  CHECK(Deletenamerange(0x0FFF, 0x1002, NAMETYPE_COMMENT) == 2);
  CHECK(Name(0x0FFF, NAMETYPE_LABEL) == "label");
  CHECK(Name(0x1001, NAMETYPE_LABEL) == "label");
  CHECK(Deletenamerange(0x1001, 0x1000, NAMETYPE_ANY) == 0);
  CHECK(Deletenamerange(0x1000, 0xFFFFFFFF, NAMETYPE_ANY) == 1);
  CHECK(Name(0xFFFFFFFF, NAMETYPE_COMMENT) == "top");
}

TEST_CASE("names: quick names are found before the merge and replace stored names in it") {
  const Freshtable table;
  Insertname(0x2000, NAMETYPE_EXPORT, "stored");
  Quickinsertname(0x2000, NAMETYPE_EXPORT, "quick");
  Quickinsertname(0x3000, NAMETYPE_EXPORT, "older");
  Quickinsertname(0x3000, NAMETYPE_EXPORT, "newer");
  CHECK(Name(0x2000, NAMETYPE_EXPORT) == "stored");
  CHECK(Quickname(0x2000, NAMETYPE_EXPORT) == "quick");
  CHECK(Quickname(0x3000, NAMETYPE_EXPORT) == "newer");
  CHECK(Quickname(0x3000, NAMETYPE_LABEL).empty());
  Mergequicknamesex(NAMEMERGE_PLAIN);
  CHECK(Name(0x2000, NAMETYPE_EXPORT) == "quick");
  CHECK(Name(0x3000, NAMETYPE_EXPORT) == "newer");
  CHECK(Nameentries().size() == 2);

  Quickinsertname(0x4000, NAMETYPE_EXPORT, "dropped");
  Discardquicknames();
  Mergequicknames();
  CHECK(Quickname(0x4000, NAMETYPE_EXPORT).empty());
  CHECK(Nameentries().size() == 2);
}

TEST_CASE("names: Findquickname merges once more than 2048 quick names wait below the address") {
  const Freshtable table;
  for (uint32_t index = 0; index < 2049; ++index) Quickinsertname(0x10000 + index, NAMETYPE_LIBRARY, "lib");
  CHECK(Quickname(0x20000, NAMETYPE_LIBRARY).empty());  // above every quick name: no merge
  CHECK(Nameentries().empty());
  CHECK(Quickname(0x10000, NAMETYPE_LIBRARY) == "lib");
  CHECK(Nameentries().size() == 2049);
}

TEST_CASE("names: the merge settles equal names by run, then by the mode") {
  struct Case {
    std::vector<std::pair<uint32_t, const char*>> quick;  // in insertion order, all of one type
    int mode;
    uint32_t address;
    const char* expected;
  };
  const Case cases[] = {
      // One ascending run: within it the later text wins in mode 0, a name not beginning with '#' in mode 1.
      {{{0x10, "#5"}, {0x10, "Name"}}, NAMEMERGE_PLAIN, 0x10, "Name"},
      {{{0x10, "Name"}, {0x10, "#5"}}, NAMEMERGE_PLAIN, 0x10, "#5"},
      {{{0x10, "#5"}, {0x10, "Name"}}, NAMEMERGE_PREFERNAMED, 0x10, "Name"},
      {{{0x10, "Name"}, {0x10, "#5"}}, NAMEMERGE_PREFERNAMED, 0x10, "Name"},
      {{{0x10, "#4"}, {0x10, "#5"}}, NAMEMERGE_PREFERNAMED, 0x10, "#5"},
      // Two runs (the second starts below the first): the later run wins whatever the mode.
      {{{0x20, "x"}, {0x10, "Name"}, {0x10, "#5"}}, NAMEMERGE_PREFERNAMED, 0x10, "Name"},
      {{{0x10, "Name"}, {0x20, "x"}, {0x10, "#5"}}, NAMEMERGE_PREFERNAMED, 0x10, "#5"},
  };
  for (const Case& test : cases) {
    const Freshtable table;
    for (const auto& [address, text] : test.quick) Quickinsertname(address, NAMETYPE_EXPORT, text);
    Mergequicknamesex(test.mode);
    CAPTURE(test.expected);
    CHECK(Name(test.address, NAMETYPE_EXPORT) == test.expected);
    CHECK(Tableissorted());
  }
}

TEST_CASE("names: scattered quick names merge into a sorted table with each key once") {
  const Freshtable table;
  for (uint32_t address = 0x1000; address < 0x1100; address += 2) Insertname(address, NAMETYPE_LIBRARY, "old");
  // Descending order makes one run per name, far more than are merged without sorting.
  for (uint32_t address = 0x10FF; address >= 0x1000; --address) {
    Quickinsertname(address, NAMETYPE_LIBRARY, ("new" + std::to_string(address)).c_str());
  }
  Quickinsertname(0x1010, NAMETYPE_LIBRARY, "newest");
  Mergequicknames();
  CHECK(Tableissorted());
  CHECK(Nameentries().size() == 0x100);
  CHECK(Name(0x1000, NAMETYPE_LIBRARY) == "new4096");
  CHECK(Name(0x1010, NAMETYPE_LIBRARY) == "newest");
  CHECK(Name(0x10FF, NAMETYPE_LIBRARY) == "new4351");
}

TEST_CASE("names: texts survive the rebuilding of the pool, quick names included") {
  const Freshtable table;
  // Replacing one name over and over fills the pool with dead texts until it must be rebuilt, several times.
  const std::string long40(40, 'q');
  for (uint32_t index = 0; index < 1000; ++index) {
    Quickinsertname(0x100000 + index, NAMETYPE_LIBRARY, (long40 + std::to_string(index)).c_str());
  }
  const std::string text200(200, 'r');
  for (int round = 0; round < 40000; ++round) REQUIRE(Insertname(0x5000, NAMETYPE_COMMENT, text200.c_str()) == 0);
  CHECK(Name(0x5000, NAMETYPE_COMMENT) == text200);
  for (uint32_t index = 0; index < 1000; index += 111) {
    CHECK(Quickname(0x100000 + index, NAMETYPE_LIBRARY) == long40 + std::to_string(index));
  }
  Mergequicknames();
  CHECK(Name(0x100000 + 999, NAMETYPE_LIBRARY) == long40 + "999");
  CHECK(Nameentries().size() == 1001);
}

TEST_CASE("names: labels and imports are found by their text at the lowest address in range") {
  const Freshtable table;
  Insertname(0x7C801000, NAMETYPE_IMPORT, "KERNEL32.GetProcAddress");
  Insertname(0x00402000, NAMETYPE_IMPORT, "KERNEL32.GetProcAddress");
  Insertname(0x00403000, NAMETYPE_IMPORT, "ABCDEFGHIJK.Read");  // the first '.' is the twelfth character
  Insertname(0x00404000, NAMETYPE_IMPORT, "NoModulePart");
  Insertname(0x00401000, NAMETYPE_EXPORT, "Start");
  Insertname(0x00401000, NAMETYPE_LABEL, "Start");
  Insertname(0x00405000, NAMETYPE_COMMENT, "Start");

  struct Case {
    const char* name;
    uint32_t start, end, expected;
  };
  const Case imports[] = {
      {"GetProcAddress", 0, 0xFFFFFFFF, 0x00402000},
      {"KERNEL32.GetProcAddress", 0, 0xFFFFFFFF, 0x00402000},
      {"GetProcAddress", 0x00403000, 0xFFFFFFFF, 0x7C801000},
      {"GetProcAddress", 0x00400000, 0x00402000, 0},
      {"kernel32.GetProcAddress", 0, 0xFFFFFFFF, 0},
      {"Read", 0, 0xFFFFFFFF, 0x00403000},
      {"ABCDEFGHIJK.Read", 0, 0xFFFFFFFF, 0},  // no module part: compared with the function names
      {"NoModulePart", 0, 0xFFFFFFFF, 0},
      {"Start", 0, 0xFFFFFFFF, 0},
      {"", 0, 0xFFFFFFFF, 0},
      {"GetProcAddress", 0x00500000, 0x00400000, 0},
  };
  for (const Case& test : imports) {
    CAPTURE(test.name);
    CAPTURE(test.start);
    CHECK(Findimportbyname(test.name, test.start, test.end) == test.expected);
  }
  CHECK(Findimportbyname(nullptr, 0, 0xFFFFFFFF) == 0);

  uint32_t address = 1;
  CHECK(Findlabelbyname("Start", &address, 0, 0xFFFFFFFF) == NAMETYPE_LABEL);
  CHECK(address == 0x00401000);
  CHECK(Findlabelbyname("KERNEL32.GetProcAddress", &address, 0x00403000, 0x7C801001) == NAMETYPE_IMPORT);
  CHECK(address == 0x7C801000);
  CHECK(Findlabelbyname("GetProcAddress", &address, 0, 0xFFFFFFFF) == 0);
  CHECK(address == 0);
  CHECK(Findlabelbyname("", &address, 0, 0xFFFFFFFF) == 0);
  CHECK(Findlabelbyname(nullptr, nullptr, 0, 0xFFFFFFFF) == 0);

  // The index follows the changes of labels.
  Insertname(0x00401000, NAMETYPE_LABEL, "Renamed");
  CHECK(Findlabelbyname("Start", &address, 0, 0xFFFFFFFF) == NAMETYPE_EXPORT);
  Quickinsertname(0x00400800, NAMETYPE_LIBRARY, "Start");
  Mergequicknames();
  CHECK(Findlabelbyname("Start", &address, 0, 0xFFFFFFFF) == NAMETYPE_LIBRARY);
  CHECK(address == 0x00400800);
  Deletenamerange(0x00400000, 0x00403000, NAMETYPE_ANY);
  CHECK(Findimportbyname("GetProcAddress", 0, 0xFFFFFFFF) == 0x7C801000);
  CHECK(Findlabelbyname("Start", &address, 0, 0xFFFFFFFF) == 0);
}

// Random work against a plain model: in mode 0 the newest quick name of a key wins, and a quick name is seen only
// by Findquickname until a merge (which Findquickname itself makes when many wait below the address).
TEST_CASE("names: random work agrees with a plain model") {
  const Freshtable table;
  using Key = std::pair<uint32_t, int>;
  std::map<Key, std::string> stored;
  std::vector<std::pair<Key, std::string>> waiting;
  uint32_t highestwaiting = 0;
  const auto merge = [&] {
    for (const auto& [key, text] : waiting) stored[key] = text;
    waiting.clear();
    highestwaiting = 0;
  };

  std::mt19937 random(2024);
  const int types[] = {NAMETYPE_LABEL, NAMETYPE_EXPORT, NAMETYPE_IMPORT, NAMETYPE_COMMENT, NAMETYPE_BPCONDITION};
  const auto pick = [&](int count) { return static_cast<int>(random() % count); };
  for (int step = 0; step < 30000; ++step) {
    const uint32_t address = 0x1000 + pick(1500) * 4;
    const int type = types[pick(5)];
    std::string text = pick(8) == 0 ? "" : "n" + std::to_string(pick(500));
    if (type == NAMETYPE_IMPORT && !text.empty()) text = (pick(2) ? "K." : "L.") + text;
    switch (pick(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 6:
        REQUIRE(Insertname(address, type, text.c_str()) == 0);
        if (text.empty())
          stored.erase({address, type});
        else
          stored[{address, type}] = text;
        break;
      case 7:
      case 8:
      case 9:
      case 10:
      case 11:
        REQUIRE(Quickinsertname(address, type, text.c_str()) == 0);
        if (!text.empty()) {
          waiting.emplace_back(Key{address, type}, text);
          highestwaiting = std::max(highestwaiting, address);
        }
        break;
      case 12:
        if (pick(20) == 0) {
          Mergequicknames();
          merge();
        }
        break;
      case 13: {
        const uint32_t end = address + pick(64);
        const int deleted = type == NAMETYPE_BPCONDITION ? NAMETYPE_ANY : type;
        int expected = 0;
        for (auto entry = stored.lower_bound({address, INT32_MIN});
             entry != stored.end() && entry->first.first < end;) {
          if (deleted == NAMETYPE_ANY || entry->first.second == deleted) {
            entry = stored.erase(entry);
            ++expected;
          } else {
            ++entry;
          }
        }
        REQUIRE(Deletenamerange(address, end, deleted) == expected);
        break;
      }
      case 14: {
        if (address <= highestwaiting && waiting.size() > 2048) merge();
        std::string expected;
        if (const auto found = stored.find({address, type}); found != stored.end()) expected = found->second;
        if (address <= highestwaiting) {
          for (auto entry = waiting.rbegin(); entry != waiting.rend(); ++entry) {
            if (entry->first == Key{address, type}) {
              expected = entry->second;
              break;
            }
          }
        }
        REQUIRE(Quickname(address, type) == expected);
        break;
      }
      case 15: {
        std::vector<std::pair<uint32_t, std::string>> expected;
        for (const auto& [key, value] : stored) {
          if (key.second == type && key.first >= address && expected.size() < 20)
            expected.emplace_back(key.first, value);
        }
        std::vector<std::pair<uint32_t, std::string>> walked;
        char found[TEXTLEN];
        if (Findname(address, type, found)) walked.emplace_back(address, found);
        while (walked.size() < 20) {
          const uint32_t next = Findnextname(found);
          if (!next) break;
          walked.emplace_back(next, found);
        }
        REQUIRE(walked == expected);
        break;
      }
      case 16: {
        const std::string query = pick(2) ? "K.n" + std::to_string(pick(500)) : "n" + std::to_string(pick(500));
        const bool wholename = query.find('.') != std::string::npos;
        uint32_t expected = 0;
        for (const auto& [key, value] : stored) {
          const std::string function = value.substr(value.find('.') + 1);
          if (key.first >= address && key.second == NAMETYPE_IMPORT && (wholename ? value : function) == query) {
            expected = key.first;
            break;
          }
        }
        REQUIRE(Findimportbyname(query.c_str(), address, 0xFFFFFFFF) == expected);
        break;
      }
      default: {
        std::optional<Key> expected;
        for (const auto& [key, value] : stored) {
          if (key.first >= address && key.second >= NAMETYPE_LABEL && key.second <= NAMETYPE_CONST && value == text) {
            expected = key;
            break;
          }
        }
        uint32_t found = 1;
        const int type_found = Findlabelbyname(text.c_str(), &found, address, 0xFFFFFFFF);
        REQUIRE(type_found == (expected && !text.empty() ? expected->second : 0));
        REQUIRE(found == (expected && !text.empty() ? expected->first : 0));
      }
    }
  }
  Mergequicknames();
  merge();
  REQUIRE(Nameentries().size() == stored.size());
  CHECK(Tableissorted());
  for (const auto& [key, value] : stored) REQUIRE(Name(key.first, key.second) == value);
}
