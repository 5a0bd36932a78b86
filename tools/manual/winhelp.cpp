#include "tools/manual/winhelp.h"

#include <algorithm>
#include <map>

#include "base/text.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFilemagic = 0x00035F3F;
constexpr uint16_t kSystemmagic = 0x036C;
constexpr uint16_t kVersionmajor = 1, kVersionminor = 21;  // the 3.1 viewer's format
constexpr uint16_t kSystemuncompressed = 0;                // topics in plain 4 KB blocks
constexpr uint32_t kGendate = 0;                           // kept fixed, so that a build is reproducible
constexpr uint8_t kFileflags = 4;
constexpr uint32_t kNone = 0xFFFFFFFF;

enum Systemrecord : uint16_t { SYSTEM_TITLE = 1, SYSTEM_CONTENTS = 3, SYSTEM_WINDOW = 6 };

// The main window's record: which fields it sets, its type, name and caption in fixed fields, then its place,
// size, state and colours, which the viewer chooses here.
enum Windowfield : uint16_t { WINDOW_NAME = 0x0002, WINDOW_CAPTION = 0x0004 };
constexpr size_t kWindowtype = 10, kWindowname = 9, kWindowcaption = 51, kWindowrest = 18;
constexpr char kMainwindow[] = "main";
constexpr char kBrowsemacro[] = "BrowseButtons()";  // the << and >> buttons, along the topics in their order

// B+ trees: the directory of internal files and the context ids. Each tree here fits in one leaf page.
constexpr uint16_t kBtreemagic = 0x293B;
constexpr uint16_t kBtreealways = 0x0002, kBtreedirectory = 0x0400;
constexpr uint16_t kDirectorypage = 0x0400, kContextpage = 0x0800;
constexpr size_t kBtreestructure = 16;
constexpr size_t kLeafheader = 8;

// Topics. A position (TOPICPOS) is the block number times 0x4000 plus the offset in the block, counted from the
// block's header; a topic offset (TOPICOFFSET) is the block number times 0x8000 plus the characters shown in that
// block before the topic.
constexpr size_t kBlocksize = 0x1000;
constexpr size_t kBlockheader = 12;
constexpr size_t kBlockdata = kBlocksize - kBlockheader;
constexpr uint32_t kPositionblock = 0x4000;
constexpr uint32_t kOffsetblock = 0x8000;
constexpr size_t kLinkheader = 21;
constexpr size_t kTopicheader = 28;
enum Linktype : uint8_t { LINK_TOPICHEADER = 0x02, LINK_DISPLAY = 0x20 };

// Paragraph records: the bits that say which settings follow, and the commands between the texts.
enum Paragraphbits : uint16_t {
  PARA_SPACEABOVE = 0x0002,
  PARA_SPACEBELOW = 0x0004,
  PARA_LEFTINDENT = 0x0010,
  PARA_FIRSTINDENT = 0x0040,
  PARA_TABS = 0x0200,
};
enum Command : uint8_t {
  COMMAND_FONT = 0x80,
  COMMAND_LINEBREAK = 0x81,
  COMMAND_PARAGRAPHEND = 0x82,
  COMMAND_TAB = 0x83,
  COMMAND_HOTSPOTEND = 0x89,
  COMMAND_JUMP = 0xE3,
  COMMAND_END = 0xFF,
};

// Fonts, by their place in |FONT. Sizes are in half points.
enum Fontindex : uint16_t { FONT_TEXT, FONT_BOLD, FONT_CODE, FONT_HEADING, FONT_TITLE };
enum Fontattribute : uint8_t { FONT_PLAIN = 0, FONT_BOLDFACE = 1 };
enum Fontfamily : uint8_t { FAMILY_MODERN = 1, FAMILY_SWISS = 3 };
struct Fontface {
  const char* name;
  Fontfamily family;
};
constexpr Fontface kFaces[] = {{"Arial", FAMILY_SWISS}, {"Courier New", FAMILY_MODERN}};
constexpr size_t kFacewidth = 20;
struct Font {
  uint8_t attributes;
  uint8_t halfpoints;
  uint16_t face;  // index in kFaces
  uint32_t colour;
};
constexpr uint32_t kBlack = 0x000000, kDarkblue = 0x800000;
constexpr Font kFonts[] = {
    {FONT_PLAIN, 20, 0, kBlack},       // FONT_TEXT
    {FONT_BOLDFACE, 20, 0, kBlack},    // FONT_BOLD
    {FONT_PLAIN, 20, 1, kBlack},       // FONT_CODE
    {FONT_BOLDFACE, 24, 0, kDarkblue}, // FONT_HEADING
    {FONT_BOLDFACE, 32, 0, kDarkblue}, // FONT_TITLE
};

// Paragraph layout, in the viewer's units (half points).
constexpr int kSpacing = 6;
constexpr int kHeadingabove = 12;
constexpr int kItemindent = 24;
constexpr int kCodeindent = 24;
// A table's columns are as wide as their longest cell, estimated from average character widths, plus a gap.
constexpr int kTextcharacter = 10, kBoldcharacter = 11, kCodecharacter = 12;
constexpr int kColumngap = 24;
constexpr int kNarrowestcolumn = 60, kWidestcolumn = 480;
constexpr uint8_t kBullet = 0x95;  // in Windows-1252

void Append8(Bytes& out, uint8_t value) { out.push_back(value); }
void Append16(Bytes& out, uint16_t value) { Append8(out, value & 0xFF), Append8(out, value >> 8); }
void Append32(Bytes& out, uint32_t value) { Append16(out, value & 0xFFFF), Append16(out, value >> 16); }
void Appendtext(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  Append8(out, 0);
}

// The compressed numbers of paragraph records: one byte when the value allows, two (or four) with the low bit set.
void Appendcompressedushort(Bytes& out, unsigned value) {
  if (value < 0x80) return Append8(out, static_cast<uint8_t>(value * 2));
  Append16(out, static_cast<uint16_t>(value * 2 + 1));
}
void Appendcompressedshort(Bytes& out, int value) {
  if (value >= -0x40 && value < 0x40) return Append8(out, static_cast<uint8_t>(value * 2 + 0x80));
  Append16(out, static_cast<uint16_t>(value * 2 + 0x8001));
}
void Appendcompressedlong(Bytes& out, int32_t value) {
  if (value >= -0x4000 && value < 0x4000) return Append16(out, static_cast<uint16_t>(value * 2 + 0x8000));
  Append32(out, static_cast<uint32_t>(value) * 2 + 0x80000001u);
}

// An internal file: its header (the space reserved and used, both with the header) and its bytes.
Bytes Internalfile(const Bytes& data) {
  constexpr uint32_t kFileheader = 9;
  Bytes out;
  Append32(out, static_cast<uint32_t>(data.size()) + kFileheader);
  Append32(out, static_cast<uint32_t>(data.size()));
  Append8(out, kFileflags);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A B+ tree of one leaf page, whose entries the caller gives in the tree's order.
std::optional<Bytes> Btree(std::string_view structure, uint16_t flags, uint16_t pagesize, const std::vector<Bytes>& entries) {
  size_t used = kLeafheader;
  for (const Bytes& entry : entries) used += entry.size();
  if (used > pagesize) return std::nullopt;
  Bytes out;
  Append16(out, kBtreemagic);
  Append16(out, flags | kBtreealways);
  Append16(out, pagesize);
  std::string name(structure);
  name.resize(kBtreestructure, '\0');
  out.insert(out.end(), name.begin(), name.end());
  Append16(out, 0);       // must be zero
  Append16(out, 0);       // page splits
  Append16(out, 0);       // root page
  Append16(out, 0xFFFF);  // must be -1
  Append16(out, 1);       // pages
  Append16(out, 1);       // levels
  Append32(out, static_cast<uint32_t>(entries.size()));
  Append16(out, static_cast<uint16_t>(pagesize - used));  // free bytes of the page
  Append16(out, static_cast<uint16_t>(entries.size()));
  Append16(out, 0xFFFF);  // previous page
  Append16(out, 0xFFFF);  // next page
  for (const Bytes& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  out.resize(out.size() + pagesize - used, 0);
  return out;
}

// One paragraph record's formatting (LinkData1 after its sizes) and texts (LinkData2). Each command ends the text
// before it with a NUL; the viewer shows that text, then carries out the command.
struct Paragraph {
  Bytes format;
  std::string texts;
  std::string pending;
  unsigned characters = 0;  // what the paragraph shows: its texts, and one for each break or tab

  void Text(std::string_view text) { pending += text; }
  void Command(std::initializer_list<uint8_t> bytes) {
    characters += static_cast<unsigned>(pending.size());
    texts += pending;
    texts += '\0';
    pending.clear();
    format.insert(format.end(), bytes);
    if (*bytes.begin() == COMMAND_LINEBREAK || *bytes.begin() == COMMAND_PARAGRAPHEND || *bytes.begin() == COMMAND_TAB)
      characters++;
  }
  void Font(Fontindex font) { Command({COMMAND_FONT, static_cast<uint8_t>(font), 0}); }
};

struct Layout {
  int spaceabove = 0;
  int spacebelow = kSpacing;
  int leftindent = 0;
  int firstindent = 0;
  std::vector<int> tabs;
};

struct Record {
  Linktype type;
  Bytes data1;  // after the link header
  Bytes data2;
  size_t topic;            // the topic it belongs to
  unsigned characters = 0;  // what a paragraph shows
  size_t position = 0;      // in the stream of block data
  size_t size() const { return kLinkheader + data1.size() + data2.size(); }
};

class Topicwriter {
 public:
  explicit Topicwriter(const std::map<std::string, int32_t>& hashes) : hashes_(hashes) {}

  void Write(const Document& document) {
    for (size_t index = 0; index < document.topics.size(); index++) Writetopic(document.topics[index], index);
    Place();
  }
  Bytes Topicfile() const;
  uint32_t Topicoffset(size_t topic) const { return offsets_[topic]; }

 private:
  void Writetopic(const Topic& topic, size_t index);
  void Writeblock(const Block& block);
  void Measuretable(const std::vector<Block>& blocks, size_t first);
  static bool Isrow(const Block& block) { return block.kind == Block::ROW || block.kind == Block::HEADERROW; }
  void Writeruns(Paragraph& paragraph, const Runs& runs, Fontindex font);
  void Addparagraph(const Layout& layout, Paragraph& paragraph);
  void Place();
  static uint32_t Position(size_t streamoffset) {
    return static_cast<uint32_t>(streamoffset / kBlockdata * kPositionblock + kBlockheader + streamoffset % kBlockdata);
  }
  static size_t Blockof(size_t streamoffset) { return streamoffset / kBlockdata; }

  const std::map<std::string, int32_t>& hashes_;
  std::vector<Record> records_;
  size_t topic_ = 0;
  std::vector<uint32_t> offsets_;  // each topic's TOPICOFFSET
  std::vector<size_t> headers_;    // each topic's header record
  std::vector<int> tabstops_;      // where the columns of the current table begin, after the first
  size_t streamsize_ = 0;
};

void Topicwriter::Writetopic(const Topic& topic, size_t index) {
  topic_ = index;
  headers_.push_back(records_.size());
  Bytes title;
  Appendtext(title, Windowstext(topic.title));
  Appendtext(title, kBrowsemacro);  // for each topic, since a viewer may rebuild its buttons with every page
  records_.push_back({LINK_TOPICHEADER, Bytes(kTopicheader, 0), std::move(title), index});
  Paragraph heading;
  heading.Font(FONT_TITLE);
  heading.Text(Windowstext(topic.title));
  Layout layout;
  layout.spacebelow = kHeadingabove;
  Addparagraph(layout, heading);
  for (size_t i = 0; i < topic.blocks.size(); i++) {
    if (Isrow(topic.blocks[i]) && (i == 0 || !Isrow(topic.blocks[i - 1]))) Measuretable(topic.blocks, i);
    Writeblock(topic.blocks[i]);
  }
}

// Sets the tab stops of the table whose first row is blocks[first] from the widths of its cells.
void Topicwriter::Measuretable(const std::vector<Block>& blocks, size_t first) {
  std::vector<int> widths;
  for (size_t i = first; i < blocks.size() && Isrow(blocks[i]); i++) {
    const Block& row = blocks[i];
    if (widths.size() < row.cells.size()) widths.resize(row.cells.size(), kNarrowestcolumn);
    for (size_t column = 0; column < row.cells.size(); column++) {
      int width = 0;
      for (const Run& run : row.cells[column]) {
        const int character = run.style == Run::CODE                                         ? kCodecharacter
                              : run.style == Run::BOLD || row.kind == Block::HEADERROW ? kBoldcharacter
                                                                                       : kTextcharacter;
        width += static_cast<int>(Windowstext(run.text).size()) * character;
      }
      widths[column] = std::clamp(width, widths[column], kWidestcolumn);
    }
  }
  tabstops_.clear();
  int stop = 0;
  for (size_t column = 0; column + 1 < widths.size(); column++) tabstops_.push_back(stop += widths[column] + kColumngap);
}

void Topicwriter::Writeblock(const Block& block) {
  Paragraph paragraph;
  Layout layout;
  switch (block.kind) {
    case Block::PARAGRAPH: Writeruns(paragraph, block.runs, FONT_TEXT); break;
    case Block::HEADING:
      layout.spaceabove = kHeadingabove;
      Writeruns(paragraph, block.runs, FONT_HEADING);
      break;
    case Block::ITEM:
      layout.leftindent = kItemindent;
      layout.firstindent = -kItemindent;
      layout.tabs = {kItemindent};
      layout.spacebelow = kSpacing / 2;
      paragraph.Font(FONT_TEXT);
      paragraph.Text(std::string(1, static_cast<char>(kBullet)));
      paragraph.Command({COMMAND_TAB});
      Writeruns(paragraph, block.runs, FONT_TEXT);
      break;
    case Block::CODE:
      layout.leftindent = kCodeindent;
      paragraph.Font(FONT_CODE);
      for (size_t i = 0; i < block.lines.size(); i++) {
        if (i > 0) paragraph.Command({COMMAND_LINEBREAK});
        paragraph.Text(Windowstext(block.lines[i]));
      }
      break;
    case Block::ROW:
    case Block::HEADERROW:
      // Cells after the first begin at tab stops; a long cell wraps under its own column.
      layout.spacebelow = kSpacing / 2;
      layout.tabs.assign(tabstops_.begin(), tabstops_.begin() + std::min(tabstops_.size(), block.cells.size() - 1));
      layout.leftindent = layout.tabs.empty() ? 0 : layout.tabs.back();
      layout.firstindent = -layout.leftindent;
      for (size_t column = 0; column < block.cells.size(); column++) {
        if (column > 0) paragraph.Command({COMMAND_TAB});
        Writeruns(paragraph, block.cells[column], block.kind == Block::HEADERROW ? FONT_BOLD : FONT_TEXT);
      }
      break;
  }
  Addparagraph(layout, paragraph);
}

void Topicwriter::Writeruns(Paragraph& paragraph, const Runs& runs, Fontindex font) {
  const Fontindex strong = font == FONT_TEXT ? FONT_BOLD : font;
  for (const Run& run : runs) {
    switch (run.style) {
      case Run::PLAIN: paragraph.Font(font); break;
      case Run::BOLD: paragraph.Font(strong); break;
      case Run::CODE: paragraph.Font(FONT_CODE); break;
      case Run::LINK: {
        paragraph.Font(font);
        const uint32_t hash = static_cast<uint32_t>(hashes_.at(run.target));
        paragraph.Command({COMMAND_JUMP, static_cast<uint8_t>(hash), static_cast<uint8_t>(hash >> 8),
                           static_cast<uint8_t>(hash >> 16), static_cast<uint8_t>(hash >> 24)});
        break;
      }
    }
    paragraph.Text(Windowstext(run.text));
    if (run.style == Run::LINK) paragraph.Command({COMMAND_HOTSPOTEND});
  }
}

void Topicwriter::Addparagraph(const Layout& layout, Paragraph& paragraph) {
  paragraph.Command({COMMAND_PARAGRAPHEND});
  Bytes format;
  Appendcompressedlong(format, static_cast<int32_t>(paragraph.texts.size()));
  Appendcompressedushort(format, paragraph.characters);
  Append8(format, 0);     // unknown, zero
  Append8(format, 0x80);  // unknown, a biased zero
  Append16(format, 0);    // paragraph id
  uint16_t bits = 0;
  if (layout.spaceabove) bits |= PARA_SPACEABOVE;
  if (layout.spacebelow) bits |= PARA_SPACEBELOW;
  if (layout.leftindent) bits |= PARA_LEFTINDENT;
  if (layout.firstindent) bits |= PARA_FIRSTINDENT;
  if (!layout.tabs.empty()) bits |= PARA_TABS;
  Append16(format, bits);
  if (layout.spaceabove) Appendcompressedshort(format, layout.spaceabove);
  if (layout.spacebelow) Appendcompressedshort(format, layout.spacebelow);
  if (layout.leftindent) Appendcompressedshort(format, layout.leftindent);
  if (layout.firstindent) Appendcompressedshort(format, layout.firstindent);
  if (!layout.tabs.empty()) {
    Appendcompressedshort(format, static_cast<int>(layout.tabs.size()));
    for (int tab : layout.tabs) Appendcompressedushort(format, static_cast<unsigned>(tab));  // left-aligned stops
  }
  format.insert(format.end(), paragraph.format.begin(), paragraph.format.end());
  Append8(format, COMMAND_END);
  records_.push_back({LINK_DISPLAY, std::move(format), Bytes(paragraph.texts.begin(), paragraph.texts.end()), topic_,
                      paragraph.characters});
}

// Lays the records out in blocks (a record that does not fit the rest of a block begins the next one, unless it is
// larger than a block), then fills in what depends on the places: the chain, the topic headers and topic offsets.
void Topicwriter::Place() {
  size_t at = 0;
  size_t characters = 0;  // shown in the current block before `at`
  size_t block = 0;
  for (Record& record : records_) {
    const size_t inblock = at % kBlockdata;
    if (inblock != 0 && inblock + record.size() > kBlockdata && record.size() <= kBlockdata)
      at += kBlockdata - inblock;
    if (Blockof(at) != block) block = Blockof(at), characters = 0;
    record.position = at;
    if (record.type == LINK_TOPICHEADER)
      offsets_.push_back(static_cast<uint32_t>(block * kOffsetblock + characters));
    else
      characters += record.characters;
    at += record.size();
  }
  streamsize_ = at;
  for (size_t topic = 0; topic < headers_.size(); topic++) {
    const size_t first = headers_[topic];
    const size_t end = topic + 1 < headers_.size() ? headers_[topic + 1] : records_.size();
    size_t size = 0;
    for (size_t i = first; i < end; i++) size += records_[i].size();
    Bytes header;
    Append32(header, static_cast<uint32_t>(size));
    Append32(header, topic > 0 ? offsets_[topic - 1] : kNone);                   // browse back
    Append32(header, topic + 1 < headers_.size() ? offsets_[topic + 1] : kNone);  // browse forward
    Append32(header, static_cast<uint32_t>(topic));
    Append32(header, kNone);  // no non-scrolling region
    Append32(header, first + 1 < end ? Position(records_[first + 1].position) : kNone);
    Append32(header, end < records_.size() ? Position(records_[end].position) : kNone);
    records_[first].data1 = std::move(header);
  }
}


// The blocks of |TOPIC: each a header (the last record before the block, the first in it, the last topic header
// before it) and its part of the stream, with the records' chain filled in.
Bytes Topicwriter::Topicfile() const {
  Bytes stream(streamsize_, 0);
  for (size_t i = 0; i < records_.size(); i++) {
    const Record& record = records_[i];
    Bytes link;
    Append32(link, static_cast<uint32_t>(record.size()));
    Append32(link, static_cast<uint32_t>(record.data2.size()));  // shown as stored: no phrase compression
    Append32(link, i > 0 ? Position(records_[i - 1].position) : kNone);
    Append32(link, i + 1 < records_.size() ? Position(records_[i + 1].position) : kNone);
    Append32(link, static_cast<uint32_t>(kLinkheader + record.data1.size()));
    Append8(link, record.type);
    link.insert(link.end(), record.data1.begin(), record.data1.end());
    link.insert(link.end(), record.data2.begin(), record.data2.end());
    std::copy(link.begin(), link.end(), stream.begin() + static_cast<ptrdiff_t>(record.position));
  }
  const size_t blocks = std::max<size_t>(1, (streamsize_ + kBlockdata - 1) / kBlockdata);
  Bytes out;
  for (size_t block = 0; block < blocks; block++) {
    const size_t start = block * kBlockdata;
    uint32_t lastbefore = kNone, firstin = kNone, lastheader = kNone;
    for (const Record& record : records_) {
      if (record.position < start) {
        lastbefore = Position(record.position);
        if (record.type == LINK_TOPICHEADER) lastheader = lastbefore;
      } else if (firstin == kNone && record.position < start + kBlockdata) {
        firstin = Position(record.position);
      }
    }
    Append32(out, lastbefore);
    Append32(out, firstin);
    Append32(out, lastheader);
    const size_t end = std::min(start + kBlockdata, stream.size());
    out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(start), stream.begin() + static_cast<ptrdiff_t>(end));
    out.resize((block + 1) * kBlocksize, 0);
  }
  return out;
}

Bytes Systemfile(const Document& document, uint32_t contents) {
  Bytes out;
  Append16(out, kSystemmagic);
  Append16(out, kVersionminor);
  Append16(out, kVersionmajor);
  Append32(out, kGendate);
  Append16(out, kSystemuncompressed);
  auto record = [&](Systemrecord type, const Bytes& data) {
    Append16(out, type);
    Append16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  };
  Bytes title;
  Appendtext(title, Windowstext(Titleof(document)));
  record(SYSTEM_TITLE, title);
  Bytes start;
  Append32(start, contents);
  record(SYSTEM_CONTENTS, start);
  Bytes window;
  Append16(window, WINDOW_NAME | WINDOW_CAPTION);
  auto field = [&](std::string_view text, size_t width) {
    std::string padded(text.substr(0, width - 1));
    padded.resize(width, '\0');
    window.insert(window.end(), padded.begin(), padded.end());
  };
  field("", kWindowtype);
  field(kMainwindow, kWindowname);
  field(Windowstext(Titleof(document)), kWindowcaption);
  window.resize(window.size() + kWindowrest, 0);
  record(SYSTEM_WINDOW, window);
  return out;
}

Bytes Fontfile() {
  constexpr uint16_t kFontheader = 8;
  constexpr size_t kFacecount = std::size(kFaces);
  Bytes out;
  Append16(out, kFacecount);
  Append16(out, std::size(kFonts));
  Append16(out, kFontheader);
  Append16(out, static_cast<uint16_t>(kFontheader + kFacecount * kFacewidth));
  for (const Fontface& face : kFaces) {
    std::string name(face.name);
    name.resize(kFacewidth, '\0');
    out.insert(out.end(), name.begin(), name.end());
  }
  for (const Font& font : kFonts) {
    Append8(out, font.attributes);
    Append8(out, font.halfpoints);
    Append8(out, kFaces[font.face].family);
    Append16(out, font.face);
    Append8(out, font.colour & 0xFF), Append8(out, (font.colour >> 8) & 0xFF), Append8(out, font.colour >> 16);
    Append8(out, 0xFF), Append8(out, 0xFF), Append8(out, 0xFF);  // on white
  }
  return out;
}

// The whole file: its header, the internal files, and last the directory, whose entries are sorted by name.
Bytes Filesystem(std::map<std::string, Bytes> files) {
  constexpr uint32_t kHeadersize = 16;
  Bytes out(kHeadersize, 0);
  std::vector<Bytes> entries;
  for (const auto& [name, data] : files) {
    Bytes entry;
    Appendtext(entry, name);
    Append32(entry, static_cast<uint32_t>(out.size()));
    entries.push_back(std::move(entry));
    const Bytes file = Internalfile(data);
    out.insert(out.end(), file.begin(), file.end());
  }
  const uint32_t directory = static_cast<uint32_t>(out.size());
  const Bytes tree = Internalfile(*Btree("z4", kBtreedirectory, kDirectorypage, entries));
  out.insert(out.end(), tree.begin(), tree.end());
  Bytes header;
  Append32(header, kFilemagic);
  Append32(header, directory);
  Append32(header, kNone);  // no free block
  Append32(header, static_cast<uint32_t>(out.size()));
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

}  // namespace

int32_t Contexthash(std::string_view id) {
  uint32_t hash = 0;
  for (char c : id) {
    uint32_t value = 0;
    if (Isletter(c)) value = static_cast<uint32_t>(Toupper(c) - 'A') + 17;
    else if (c >= '1' && c <= '9') value = static_cast<uint32_t>(c - '0');
    else if (c == '0') value = 10;
    else if (c == '.') value = 12;
    else if (c == '_') value = 13;
    if (value != 0) hash = hash * 43 + value;
  }
  return static_cast<int32_t>(hash);
}

std::string Windowstext(std::string_view utf8) {
  // The characters of Windows-1252 above 0x7F that differ from Latin-1 and that the manual uses.
  static const std::map<uint32_t, char> kSpecial = {
      {0x2022, '\x95'}, {0x2013, '\x96'}, {0x2014, '\x97'}, {0x2018, '\x91'}, {0x2019, '\x92'},
      {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2026, '\x85'}, {0x2192, '>'},
  };
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t lead = static_cast<uint8_t>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > utf8.size()) length = 1;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; k++) code = code << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
    if (code < 0x80) out += static_cast<char>(code);
    else if (const auto special = kSpecial.find(code); special != kSpecial.end()) out += special->second;
    else if (code >= 0xA0 && code <= 0xFF) out += static_cast<char>(code);
    else out += '?';
  }
  return out;
}

std::optional<std::vector<uint8_t>> Writehelpfile(const Document& document, std::string& error) {
  std::map<std::string, int32_t> hashes;
  std::map<int32_t, std::string> byhash;
  for (const Topic& topic : document.topics) {
    const int32_t hash = Contexthash(topic.id);
    if (const auto other = byhash.find(hash); other != byhash.end()) {
      error = "the topic ids " + other->second + " and " + topic.id + " hash alike";
      return std::nullopt;
    }
    hashes[topic.id] = hash;
    byhash[hash] = topic.id;
  }
  Topicwriter topics(hashes);
  topics.Write(document);
  std::vector<Bytes> contexts;  // in the order of the signed hashes, as the viewer searches them
  for (const auto& [hash, id] : byhash) {
    const size_t index = static_cast<size_t>(
        std::find_if(document.topics.begin(), document.topics.end(), [&](const Topic& t) { return t.id == id; }) -
        document.topics.begin());
    Bytes entry;
    Append32(entry, static_cast<uint32_t>(hash));
    Append32(entry, topics.Topicoffset(index));
    contexts.push_back(std::move(entry));
  }
  const std::optional<Bytes> context = Btree("L4", 0, kContextpage, contexts);
  if (!context) {
    error = "too many topics for one page of ids";
    return std::nullopt;
  }
  return Filesystem({{"|CONTEXT", *context},
                     {"|FONT", Fontfile()},
                     {"|SYSTEM", Systemfile(document, topics.Topicoffset(0))},
                     {"|TOPIC", topics.Topicfile()}});
}
