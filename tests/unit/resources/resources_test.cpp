// The resource walker, string tables, language names, summaries and the orders of the resource tables, over
// resource directories laid out in the fake debuggee.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/scope.h"
#include "karveth/modules.h"
#include "karveth/resources.h"
#include "karveth/sorteddata.h"
#include "tests/fake/debuggee.h"
#include "tests/fake/ui.h"
#include "tests/unit/check.h"
#include "views/resources/summary.h"
#include "views/resources/walker.h"

namespace {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kRsrc = 0x404000;

// A resource tree as the builder lays it out.
struct Node {
  uint32_t id = 0;             // numbered entry
  std::u16string name;         // named entry when not empty
  std::vector<Node> children;  // a subdirectory when not empty
  std::vector<uint8_t> data;   // a leaf otherwise
};

Node Leaf(uint32_t language, std::vector<uint8_t> data) { return {language, {}, {}, std::move(data)}; }
Node Branch(uint32_t id, std::vector<Node> children) { return {id, {}, std::move(children), {}}; }
Node Named(std::u16string name, std::vector<Node> children) { return {0, std::move(name), std::move(children), {}}; }

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// Directories first, then name records, data entries and data, as a linker lays them out.
struct Layout {
  std::vector<uint8_t> bytes;
  struct Pending {
    size_t entry;
    const Node* node;
  };
  std::vector<Pending> names, leaves;

  size_t directory(const Node& node) {
    const size_t at = bytes.size();
    bytes.resize(at + 16 + node.children.size() * 8);
    uint32_t named = 0;
    for (const Node& child : node.children) named += !child.name.empty();
    Put16(bytes, at + 12, named);
    Put16(bytes, at + 14, static_cast<uint32_t>(node.children.size()) - named);
    for (size_t i = 0; i < node.children.size(); ++i) {
      const Node& child = node.children[i];
      const size_t entry = at + 16 + i * 8;
      if (child.name.empty()) Put32(bytes, entry, child.id);
      else names.push_back({entry, &child});
      if (child.children.empty()) leaves.push_back({entry, &child});
    }
    for (size_t i = 0; i < node.children.size(); ++i) {
      const Node& child = node.children[i];
      if (!child.children.empty()) Put32(bytes, at + 16 + i * 8 + 4, 0x80000000 | static_cast<uint32_t>(directory(child)));
    }
    return at;
  }
  std::vector<uint8_t> build(const Node& root) {
    directory(root);
    for (const Pending& p : names) {
      const size_t at = bytes.size();
      Put32(bytes, p.entry, 0x80000000 | static_cast<uint32_t>(at));
      Put16(bytes, at, static_cast<uint32_t>(p.node->name.size()));
      for (size_t i = 0; i < p.node->name.size(); ++i) Put16(bytes, at + 2 + 2 * i, p.node->name[i]);
    }
    std::vector<size_t> entries;
    for (const Pending& p : leaves) {
      bytes.resize((bytes.size() + 3) & ~size_t{3});
      entries.push_back(bytes.size());
      Put32(bytes, p.entry + 4, static_cast<uint32_t>(bytes.size()));
      bytes.resize(bytes.size() + 16);
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
      bytes.resize((bytes.size() + 3) & ~size_t{3});
      Put32(bytes, entries[i], static_cast<uint32_t>(kRsrc - kBase + bytes.size()));
      Put32(bytes, entries[i] + 4, static_cast<uint32_t>(leaves[i].node->data.size()));
      bytes.insert(bytes.end(), leaves[i].node->data.begin(), leaves[i].node->data.end());
    }
    return bytes;
  }
};

std::vector<uint8_t> Wide(std::u16string_view text, bool terminate = true) {
  std::vector<uint8_t> b;
  for (const char16_t c : text) Put16(b, b.size(), c);
  if (terminate) Put16(b, b.size(), 0);
  return b;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

// A string-table block of sixteen counted strings.
std::vector<uint8_t> Stringtable(std::vector<std::u16string> strings) {
  strings.resize(16);
  std::vector<uint8_t> b;
  for (const std::u16string& s : strings) {
    Put16(b, b.size(), static_cast<uint32_t>(s.size()));
    Append(b, Wide(s, false));
  }
  return b;
}

// A menu bar of "&File" (whose last item is a popup) and "&Help".
std::vector<uint8_t> Menu() {
  std::vector<uint8_t> b(4, 0);
  auto item = [&](uint16_t flags, std::u16string_view text, bool popup) {
    Put16(b, b.size(), flags);
    if (!popup) Put16(b, b.size(), 100);
    Append(b, Wide(text));
  };
  item(0x10, u"&File", true);
  item(0, u"&Open", false);
  item(0x10 | 0x80, u"&Recent", true);
  item(0x80, u"None", false);
  item(0x10 | 0x80, u"&Help", true);
  item(0x80, u"&About", false);
  return b;
}

std::vector<uint8_t> Dialog(std::u16string_view title) {
  std::vector<uint8_t> b(18, 0);
  Put16(b, b.size(), 0);       // no menu
  Put16(b, b.size(), 0);       // standard class
  Append(b, Wide(title));
  return b;
}

std::vector<uint8_t> Version(std::u16string_view description) {
  std::vector<uint8_t> b(6, 0);  // something before the key, at an even offset
  Append(b, Wide(u"FileDescription"));
  b.resize((b.size() + 3) & ~size_t{3});
  Append(b, Wide(description));
  return b;
}

std::vector<uint8_t> Groupicon(std::vector<uint16_t> ids) {
  std::vector<uint8_t> b(6, 0);
  Put16(b, 4, static_cast<uint32_t>(ids.size()));
  for (const uint16_t id : ids) {
    const size_t at = b.size();
    b.resize(at + 14);
    Put16(b, at + 12, id);
  }
  return b;
}

std::u16string Longstring(size_t length) { return std::u16string(length, u'x'); }

Node Sampletree() {
  return Branch(0, {
      Branch(4, {Branch(1, {Leaf(0x409, Menu())})}),
      Branch(5, {Branch(0x65, {Leaf(0x409, Dialog(u"Settings"))})}),
      Branch(6, {Branch(0x13, {Leaf(0x409, Stringtable({u"zero", u"", u"", u"three"}))}),
                 Branch(0x14, {Leaf(0x407, Stringtable({u"", u"", u"", u"", u"", u"sixth", Longstring(300)}))})}),
      Named(u"STRINGS", {Branch(1, {Leaf(0, {1, 2})})}),
      Branch(14, {Branch(1, {Leaf(0x409, Groupicon({1, 2, 0x1F}))})}),
      Branch(16, {Branch(1, {Leaf(0x409, Version(u"Sample program"))})}),
  });
}

Module* Layresources(const std::vector<uint8_t>& directory) {
  Fakereset();
  Resetfakeui();
  Fakememory(kRsrc, Byteview(directory.data(), directory.size()));
  Module module{};
  module.base = kBase;
  module.size = 0x10000;
  module.resourcebase = kRsrc;
  module.resourcesize = static_cast<uint32_t>(directory.size());
  std::memcpy(module.shortname, "sample", 6);
  return Fakemodule(module);
}

struct Table {
  Sorteddata data{};
  Table(int itemsize, Sortcallback* sort) { REQUIRE(Createsorteddata(&data, "rows", itemsize, 16, sort, nullptr) == 0); }
  ~Table() { Destroysorteddata(&data); }
  template <typename Row>
  std::vector<Row> rows() {
    const auto* items = static_cast<const Row*>(data.items);
    return {items, items + data.count};
  }
};

std::string Narrow(std::u16string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST_CASE("resources: the walker lists every leaf, and the string scan only numbered string blocks") {
  const Scopeexit forget([] { Fakereset(); });  // with the module go the string blocks that the scan gives it
  Module* module = Layresources(Layout().build(Sampletree()));
  Table table(sizeof(Resource), Compareresources);
  Resourcedircopy* copy = Listresources(&table.data, module);
  REQUIRE(copy);
  const Scopeexit release([&] { std::free(copy); });
  const std::vector<Resource> rows = table.rows<Resource>();
  REQUIRE(rows.size() == 7);
  int named = 0;
  for (const Resource& row : rows) {
    CHECK(row.directory == copy);
    named += (static_cast<uint32_t>(row.restype) & 0x80000000) != 0;
    if (static_cast<uint32_t>(row.restype) & 0x80000000) {
      std::u16string name;
      CHECK(Directoryname(*copy, row.restype, name));
      CHECK(name == u"STRINGS");
    }
  }
  CHECK(named == 1);

  CHECK(Scanresourcestrings(module) == 2);
  CHECK((module->type & MODULETYPE_RESSTRINGS) != 0);
  CHECK(module->stringblocks[0].blockid == 0x13);
  CHECK(module->stringblocks[1].language == 0x407);

  char text[TEXTLEN];
  CHECK(Getresourcestring(module, 0x123, text) == 5);
  CHECK(std::string(text) == "three");
  CHECK(Getresourcestring(module, 0x135, text) == 5);
  CHECK(std::string(text) == "sixth");
  CHECK(Getresourcestring(module, 0x136, text) == 255);  // 300 characters, cut to 255
  CHECK(Getresourcestring(module, 0x121, text) == 0);
  CHECK(Getresourcestring(module, 0x500, text) == 0);
  CHECK(text[0] == '\0');

  Table strings(sizeof(Resourcestring), Compareresourcestrings);
  REQUIRE(Listresourcestrings(&strings.data, module) == 0);
  std::vector<int> ids;
  for (const Resourcestring& row : strings.rows<Resourcestring>()) ids.push_back(row.stringid);
  CHECK(ids == std::vector<int>{0x120, 0x123, 0x135, 0x136});
  std::u16string string;
  CHECK(Readresourcestring(strings.rows<Resourcestring>()[1], string));
  CHECK(string == u"three");
  Destroysorteddata(&strings.data);
  CHECK(Listresourcestrings(&strings.data, module) == -1);  // a table that was not created
}

TEST_CASE("resources: modules without resources and damaged trees") {
  Module* module = Layresources({});
  module->resourcesize = 0;
  Table table(sizeof(Resource), Compareresources);
  char text[TEXTLEN] = "old";
  CHECK(Listresources(&table.data, module) == nullptr);
  CHECK(Getresourcestring(module, 1, text) == 0);
  CHECK(text[0] == '\0');
  CHECK((module->type & MODULETYPE_RESSTRINGS) != 0);
  CHECK(Listresourcestrings(&table.data, module) == -1);
  CHECK(gFakeui.flash == "No strings");

  // One directory whose 200 entries all lead back to itself: without a bound on the entries visited this is
  // 200^16 steps. It must fail at once, for the listing and for the string scan alike.
  std::vector<uint8_t> loop(16 + 200 * 8);
  Put16(loop, 14, 200);
  for (int i = 0; i < 200; ++i) {
    Put32(loop, 16 + i * 8, 6);
    Put32(loop, 16 + i * 8 + 4, 0x80000000);
  }
  module = Layresources(loop);
  const auto began = std::chrono::steady_clock::now();
  CHECK(Listresources(&table.data, module) == nullptr);
  CHECK(table.data.count == 0);  // rows added before the failure are gone with the copy
  CHECK(Scanresourcestrings(module) == 0);
  CHECK(module->stringblocks == nullptr);
  CHECK(std::chrono::steady_clock::now() - began < std::chrono::seconds(1));
  CHECK(gFakeui.errors.back() == "Unable to walk resource tree");

  // Entries, data entries and offsets that lie outside the directory, also where 32 bits would wrap.
  const std::vector<uint32_t> targets = {0x7FFFFFF0, 0xFFFFFFF8, 0x400};
  for (const uint32_t target : targets) {
    std::vector<uint8_t> bad(32);
    Put16(bad, 14, 1);
    Put32(bad, 16, 6);
    Put32(bad, 20, target);
    module = Layresources(bad);
    CAPTURE(target);
    CHECK(Listresources(&table.data, module) == nullptr);
  }
  // A string block of an odd size: its last byte is read with the rest and lies past the last whole character.
  std::vector<uint8_t> odd = Stringtable({u"", u"A", u"B"});
  odd.resize(7);
  module = Layresources(Layout().build(Branch(0, {Branch(6, {Branch(1, {Leaf(0x409, odd)})})})));
  CHECK(Getresourcestring(module, 1, text) == 1);
  CHECK(std::string(text) == "A");

  // 254 characters and a surrogate pair: the cut at 255 units leaves no half character.
  std::u16string pair(254, u'a');
  pair += u"\U0001F600";
  module = Layresources(Layout().build(Branch(0, {Branch(6, {Branch(1, {Leaf(0x409, Stringtable({pair}))})})})));
  CHECK(Getresourcestring(module, 0, text) == 254);

  std::vector<uint8_t> toomany(32);
  Put16(toomany, 12, 0xFFFF);
  module = Layresources(toomany);
  CHECK(Listresources(&table.data, module) == nullptr);
}

TEST_CASE("resources: summaries of menus, dialogs, strings, icons and versions") {
  CHECK(Narrow(Summarizedata(4, Menu()).wide) == "&File,&Help");
  CHECK(Narrow(Summarizedata(5, Dialog(u"Settings")).wide) == "Settings");
  CHECK(Narrow(Summarizedata(6, Stringtable({u"", u"", u"", u"", u"", u"sixth"})).wide) == "sixth");
  const Summary icons = Summarizedata(14, Groupicon({1, 2, 0x1F}));
  CHECK(!icons.unicode);
  CHECK(icons.ansi == "ICON 1,2,1F");
  CHECK(Summarizedata(12, Groupicon({5})).ansi == "CURSOR 5");
  CHECK(Narrow(Summarizedata(16, Version(u"Sample program")).wide) == "Sample program");
  // Malformed data only shortens or empties the summary.
  std::vector<uint8_t> menu = Menu();
  menu.resize(menu.size() - 28);  // into the text of "&Help"
  CHECK(Narrow(Summarizedata(4, menu).wide) == "&File");
  CHECK(Summarizedata(4, std::vector<uint8_t>{0, 0, 0, 0, 0}).wide.empty());
  CHECK(Summarizedata(5, std::vector<uint8_t>{1, 2, 3}).wide.empty());
  CHECK(Summarizedata(14, std::vector<uint8_t>{1, 2, 3}).ansi.empty());
  std::vector<uint8_t> dialog = Dialog(u"Settings");
  dialog.resize(dialog.size() - 2);  // the title's terminator is missing
  CHECK(Summarizedata(5, dialog).wide.empty());

  // A numbered title, and an extended template's larger fixed part.
  std::vector<uint8_t> numbered(18, 0);
  Append(numbered, {0, 0, 0, 0, 0xFF, 0xFF, 0x34, 0x12});
  CHECK(Narrow(Summarizedata(5, numbered).wide) == "Id 1234");
  std::vector<uint8_t> extended(26, 0);
  Put16(extended, 2, 0xFFFF);
  const std::vector<uint8_t> fields = Dialog(u"Wide");
  extended.insert(extended.end(), fields.begin() + 18, fields.end());
  CHECK(Narrow(Summarizedata(5, extended).wide) == "Wide");
}

TEST_CASE("resources: language names and the orders of the tables") {
  const struct {
    uint32_t language;
    const char* system;  // what the system answers
    const char* name;
  } rows[] = {
      {0, "", "Language Neutral"},
      {0x409, "", "English (US)"},
      {0x007, "Deutsch", "German"},  // from the table, without asking
      {0x407, "Deutsch (Deutschland)", "Deutsch (Deutschland)"},
      {0x407, "", "German (Unknown sublanguage)"},
      {0x407, "Language Neutral", "German (Unknown sublanguage)"},
      {0x7FF, "", ""},
  };
  const Scopedvalue restored(gResourceplatform, gResourceplatform);  // given back on every way out
  static const char* answer = "";
  gResourceplatform.languagename = [](uint32_t, char* text, int size) {
    return static_cast<int>(std::strlen(std::strncpy(text, answer, static_cast<size_t>(size))));
  };
  for (const auto& row : rows) {
    CAPTURE(row.language);
    answer = row.system;
    char text[TEXTLEN];
    CHECK(Getlanguagename(row.language, text, TEXTLEN) == static_cast<int>(std::strlen(row.name)));
    CHECK(std::string(text) == row.name);
  }
  char small[4];
  CHECK(Getlanguagename(0x409, small, 4) == 3);
  CHECK(std::string(small) == "Eng");
  CHECK(Getlanguagename(0x409, nullptr, 4) == 0);

  // Numbered names before named ones; the largest first by size, ties by address.
  Module* module = Layresources(Layout().build(Sampletree()));
  Table table(sizeof(Resource), Compareresources);
  Resourcedircopy* copy = Listresources(&table.data, module);
  REQUIRE(copy);
  const Scopeexit release([&] { std::free(copy); });
  Sortsorteddata(&table.data, 2);
  const auto* last = static_cast<const Resource*>(Getsortedbyselection(&table.data, table.data.count - 1));
  CHECK((static_cast<uint32_t>(last->resname) & 0x80000000) == 0);  // the named entry is a type, not a name
  Sortsorteddata(&table.data, 1);
  last = static_cast<const Resource*>(Getsortedbyselection(&table.data, table.data.count - 1));
  CHECK((static_cast<uint32_t>(last->restype) & 0x80000000) != 0);
  Sortsorteddata(&table.data, 4);
  uint32_t previous = 0xFFFFFFFF;
  for (int row = 0; row < table.data.count; ++row) {
    const auto* item = static_cast<const Resource*>(Getsortedbyselection(&table.data, row));
    CHECK(item->size <= previous);
    previous = item->size;
  }
  Summary crossing = Summarizeresource({kRsrc + copy->size - 2, 8, 0, copy, 4, 1, 0});
  CHECK(crossing.crosses);
}
