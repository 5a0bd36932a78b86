// The manual tool: reading its source, and the help file and HTML it writes. The help file is read back here the
// way a viewer reads it: the directory, |SYSTEM, the chain of topic records, and |CONTEXT for links.
#include <map>
#include <string>
#include <vector>

#include "base/bytereader.h"
#include "tests/unit/check.h"
#include "tools/manual/document.h"
#include "tools/manual/html.h"
#include "tools/manual/winhelp.h"

namespace {

Document Read(std::string_view source) {
  std::string error;
  std::optional<Document> document = Readdocument(source, error);
  INFO(error);
  REQUIRE(document);
  return *document;
}

// What a viewer finds in a help file.
struct Seentopic {
  std::string title;
  uint32_t offset;  // its topic offset: block * 0x8000 plus the characters shown before it in that block
  std::vector<int32_t> jumps;
  std::string text;  // what its paragraphs show
};
struct Seenfile {
  std::string title;
  uint32_t contents = 0;
  std::vector<Seentopic> topics;
  std::map<int32_t, uint32_t> contexts;
  size_t topicsize = 0;
};

constexpr size_t kBlocksize = 0x1000, kBlockdata = 0x1000 - 12;

std::optional<Byteview> Internalfile(Byteview file, std::string_view name) {
  Bytereader header(file);
  REQUIRE(header.u32() == 0x00035F3F);
  const uint32_t directory = header.u32();
  header.skip(4);
  REQUIRE(header.u32() == file.size());
  Bytereader tree(file, directory + 9);
  REQUIRE(tree.u16() == 0x293B);
  tree.seek(directory + 9 + 34);
  const uint32_t entries = tree.u32();
  tree.skip(8);  // the leaf page's header
  for (uint32_t i = 0; i < entries; i++) {
    const std::string_view entry = tree.terminatedtext();
    const uint32_t at = tree.u32();
    if (entry == name) {
      Bytereader inner(file, at);
      inner.skip(4);
      const uint32_t used = inner.u32();
      inner.skip(1);
      return inner.bytes(used);
    }
  }
  return std::nullopt;
}

Seenfile View(const std::vector<uint8_t>& bytes) {
  Seenfile seen;
  const Byteview file(bytes);
  const auto system = Internalfile(file, "|SYSTEM");
  const auto topic = Internalfile(file, "|TOPIC");
  const auto context = Internalfile(file, "|CONTEXT");
  REQUIRE(system);
  REQUIRE(topic);
  REQUIRE(context);
  REQUIRE(Internalfile(file, "|FONT"));

  Bytereader header(*system);
  REQUIRE(header.u16() == 0x036C);
  header.skip(10);
  while (header.remaining() >= 4) {
    const uint16_t type = header.u16();
    Bytereader record(header.bytes(header.u16()));
    if (type == 1) seen.title = record.terminatedtext();
    if (type == 3) seen.contents = record.u32();
  }

  // Blocks lose their headers; positions count 0x4000 a block, from the block's header.
  seen.topicsize = topic->size();
  std::vector<uint8_t> data;
  for (size_t block = 0; block * kBlocksize < topic->size(); block++) {
    const Byteview part = topic->subspan(block * kBlocksize + 12, kBlockdata);
    data.insert(data.end(), part.begin(), part.end());
  }
  uint32_t position = 0x0C;
  size_t lastblock = SIZE_MAX, characters = 0;
  while (position != 0xFFFFFFFF) {
    const size_t block = (position - 0x0C) >> 14;
    const size_t at = block * kBlockdata + ((position - 0x0C) & 0x3FFF);
    Bytereader link(data, at);
    const uint32_t size = link.u32();
    const uint32_t shown = link.u32();
    link.skip(4);
    position = link.u32();
    const uint32_t data1 = link.u32();
    const uint8_t type = link.u8();
    REQUIRE(link.ok());
    CHECK(shown == size - data1);  // stored as shown
    CHECK((at % kBlockdata) + size <= kBlockdata);  // no record runs into the next block
    if (block != lastblock) lastblock = block, characters = 0;
    Bytereader texts(data, at + data1);
    if (type == 0x02) {
      seen.topics.push_back({std::string(texts.terminatedtext()), static_cast<uint32_t>(block * 0x8000 + characters)});
      continue;
    }
    REQUIRE(type == 0x20);
    // A paragraph: its sizes, four fixed bytes, the bits of what follows, then commands that each take one text.
    const uint8_t* format = &data[at + 21];
    auto compressed = [&](bool twice) {
      const bool wide = *format & 1;
      const uint32_t value = wide ? (twice ? Load<uint32_t>(format) : Load<uint16_t>(format)) : (twice ? Load<uint16_t>(format) : *format);
      format += (wide ? 2 : 1) * (twice ? 2 : 1);
      return value >> 1;
    };
    compressed(true);
    characters += compressed(false);
    format += 4;
    const uint16_t bits = Load<uint16_t>(format);
    format += 2;
    for (uint16_t bit : {0x0002, 0x0004, 0x0010, 0x0040})
      if (bits & bit) compressed(false);
    if (bits & 0x0200)
      for (uint32_t stops = compressed(false) - 0x40; stops > 0; stops--) compressed(false);
    while (*format != 0xFF) {
      seen.topics.back().text += texts.terminatedtext();
      switch (*format) {
        case 0x80: format += 3; break;
        case 0xE3:
          seen.topics.back().jumps.push_back(Load<int32_t>(format + 1));
          format += 5;
          break;
        case 0x83: seen.topics.back().text += '\t', format++; break;
        default: seen.topics.back().text += ' ', format++; break;
      }
    }
  }

  Bytereader tree(*context);
  REQUIRE(tree.u16() == 0x293B);
  tree.seek(34);
  const uint32_t entries = tree.u32();
  tree.skip(8);
  for (uint32_t i = 0; i < entries; i++) {
    const int32_t hash = tree.i32();
    seen.contexts[hash] = tree.u32();
  }
  return seen;
}

}  // namespace

TEST_CASE("The manual's source reads into topics, blocks and runs") {
  const Document document = Read(
      "% The book\n"
      "# Start {#start}\n"
      "Some **bold** and `code`\n"
      "joined, and [a link](#keys_and_more) with a \\*star\\*.\n"
      "\n"
      "- an item\n"
      "  that goes on\n"
      "## Below\n"
      "    literal **text**\n"
      "# Keys and more\n"
      "| Key | Does |\n"
      "|-----|------|\n"
      "| F2 | toggles \\| flips |\n");
  CHECK(document.title == "The book");
  REQUIRE(document.topics.size() == 2);
  CHECK(document.topics[1].id == "keys_and_more");
  const std::vector<Block>& blocks = document.topics[0].blocks;
  REQUIRE(blocks.size() == 4);
  const Runs& runs = blocks[0].runs;
  REQUIRE(runs.size() == 7);
  CHECK(runs[1].style == Run::BOLD);
  CHECK(runs[3].style == Run::CODE);
  CHECK(runs[4].text == " joined, and ");
  CHECK(runs[5].style == Run::LINK);
  CHECK(runs[5].target == "keys_and_more");
  CHECK(runs[6].text == " with a *star*.");
  CHECK(blocks[1].kind == Block::ITEM);
  CHECK(blocks[1].runs[0].text == "an item that goes on");
  CHECK(blocks[2].kind == Block::HEADING);
  CHECK(blocks[3].lines == std::vector<std::string>{"literal **text**"});
  const std::vector<Block>& table = document.topics[1].blocks;
  REQUIRE(table.size() == 2);
  CHECK(table[0].kind == Block::HEADERROW);
  CHECK(table[1].cells.size() == 2);
  CHECK(table[1].cells[1][0].text == "toggles | flips");
}

TEST_CASE("A wrong source says which line is wrong") {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"text first\n# Topic\n", "line 1: text before the first topic"},
      {"# A {#x}\n# B {#x}\n", "two topics are named x"},
      {"# A\nsee [there](#nowhere)\n", "a link to nowhere, which no topic is named"},
      {"# A\n|---|\n", "line 2: a table rule without a row above"},
      {"", "no topic"},
  };
  for (const auto& test : cases) {
    std::string error;
    CAPTURE(test.source);
    CHECK_FALSE(Readdocument(test.source, error));
    CHECK(error.find(test.error) != std::string::npos);
  }
}

TEST_CASE("The help file holds every topic, and its links and contents reach the right ones") {
  std::string source = "% Manual\n# Contents {#contents}\nGo to [the keys](#keys.list) or [the end](#end_0).\n";
  // Enough paragraphs to fill several blocks, so that topics begin in later blocks.
  source += "# Keys {#keys.list}\n";
  for (int i = 0; i < 150; i++) source += "| F" + std::to_string(i) + " | a key's long explanation, number " + std::to_string(i) + " |\n\n";
  source += "# The end {#end_0}\nBack to [the start](#contents).\n";
  std::string error;
  const auto help = Writehelpfile(Read(source), error);
  REQUIRE(help);

  const Seenfile seen = View(*help);
  CHECK(seen.title == "Manual");
  CHECK(seen.topicsize % kBlocksize == 0);
  CHECK(seen.topicsize / kBlocksize > 2);
  REQUIRE(seen.topics.size() == 3);
  CHECK(seen.topics[0].title == "Contents");
  CHECK(seen.topics[2].title == "The end");
  CHECK(seen.topics[2].offset / 0x8000 > 0);
  CHECK(seen.contents == seen.topics[0].offset);
  CHECK(seen.topics[1].text.find("F149\ta key's long explanation, number 149") != std::string::npos);

  auto reached = [&](int32_t hash) {
    const uint32_t offset = seen.contexts.at(hash);
    for (const Seentopic& topic : seen.topics)
      if (topic.offset == offset) return topic.title;
    return std::string("nothing");
  };
  REQUIRE(seen.topics[0].jumps.size() == 2);
  CHECK(reached(seen.topics[0].jumps[0]) == "Keys");
  CHECK(reached(seen.topics[0].jumps[1]) == "The end");
  CHECK(reached(seen.topics[2].jumps.at(0)) == "Contents");
  CHECK(Contexthash("Keys.List") == Contexthash("keys.list"));
}

TEST_CASE("Text reaches the help file in its character set and the HTML copy escaped") {
  CHECK(Windowstext("a \xE2\x80\xA2 b \xE2\x80\x94 \xC3\xA9 \xE4\xB8\xAD") == "a \x95 b \x97 \xE9 ?");
  const std::string html = Writehtml(Read("# A <b> {#a}\nx < y & [back](#a)\n- one\n- two\n"));
  CHECK(html.find("<h1 id=\"a\">A &lt;b&gt;</h1>") != std::string::npos);
  CHECK(html.find("<p>x &lt; y &amp; <a href=\"#a\">back</a></p>") != std::string::npos);
  CHECK(html.find("<ul>\n<li>one</li>\n<li>two</li>\n</ul>") != std::string::npos);
}
