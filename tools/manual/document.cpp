#include "tools/manual/document.h"

#include <set>
#include <utility>

#include "base/text.h"

namespace {

constexpr std::string_view kCodeindent = "    ";
constexpr std::string_view kItemindent = "  ";

struct Reader {
  Document document;
  std::string error;
  int line = 0;
  std::vector<std::string> pending;  // lines of the paragraph or item being gathered
  Block::Kind pendingkind = Block::PARAGRAPH;

  bool Fail(const std::string& why) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
};

bool Startswith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Splits inline text into runs. Marks that are not closed are taken as they stand.
Runs Readruns(std::string_view text) {
  Runs runs;
  auto add = [&](Run::Style style, std::string part, std::string target = {}) {
    if (part.empty()) return;
    if (style == Run::PLAIN && !runs.empty() && runs.back().style == Run::PLAIN) {
      runs.back().text += part;
      return;
    }
    runs.push_back({style, std::move(part), std::move(target)});
  };
  std::string plain;
  auto flush = [&] { add(Run::PLAIN, std::exchange(plain, {})); };
  for (size_t i = 0; i < text.size(); i++) {
    const std::string_view rest = text.substr(i);
    if (rest[0] == '\\' && rest.size() > 1) {
      plain += rest[1];
      i++;
    } else if (Startswith(rest, "**") && rest.find("**", 2) != std::string_view::npos) {
      const size_t end = rest.find("**", 2);
      flush();
      add(Run::BOLD, std::string(rest.substr(2, end - 2)));
      i += end + 1;
    } else if (rest[0] == '`' && rest.find('`', 1) != std::string_view::npos) {
      const size_t end = rest.find('`', 1);
      flush();
      add(Run::CODE, std::string(rest.substr(1, end - 1)));
      i += end;
    } else if (rest[0] == '[' && rest.find("](#") != std::string_view::npos &&
               rest.find(')', rest.find("](#")) != std::string_view::npos) {
      const size_t middle = rest.find("](#");
      const size_t end = rest.find(')', middle);
      flush();
      add(Run::LINK, std::string(rest.substr(1, middle - 1)), std::string(rest.substr(middle + 3, end - middle - 3)));
      i += end;
    } else {
      plain += rest[0];
    }
  }
  flush();
  return runs;
}

std::vector<Runs> Readcells(std::string_view row) {
  std::vector<Runs> cells;
  row = Trim(row);
  row.remove_prefix(1);
  if (!row.empty() && row.back() == '|') row.remove_suffix(1);
  std::string cell;
  for (size_t i = 0; i <= row.size(); i++) {
    if (i == row.size() || row[i] == '|') {
      cells.push_back(Readruns(Trim(cell)));
      cell.clear();
    } else if (row[i] == '\\' && i + 1 < row.size()) {
      cell += row[i];
      cell += row[++i];
    } else {
      cell += row[i];
    }
  }
  return cells;
}

bool Isseparatorrow(std::string_view row) {
  return row.find('-') != std::string_view::npos && row.find_first_not_of("|-: ") == std::string_view::npos;
}

Block& Addblock(Reader& reader, Block::Kind kind) {
  Block& block = reader.document.topics.back().blocks.emplace_back();
  block.kind = kind;
  return block;
}

void Flushpending(Reader& reader) {
  if (reader.pending.empty()) return;
  std::string joined;
  for (const std::string& part : reader.pending) joined += (joined.empty() ? "" : " ") + part;
  Addblock(reader, reader.pendingkind).runs = Readruns(joined);
  reader.pending.clear();
}

bool Starttopic(Reader& reader, std::string_view heading) {
  Topic& topic = reader.document.topics.emplace_back();
  const size_t brace = heading.rfind("{#");
  if (brace != std::string_view::npos && heading.back() == '}') {
    topic.id = std::string(heading.substr(brace + 2, heading.size() - brace - 3));
    heading = Trim(heading.substr(0, brace));
  } else {
    topic.id = Idoftitle(heading);
  }
  topic.title = std::string(heading);
  if (topic.title.empty()) return reader.Fail("a topic without a title");
  return true;
}

bool Readline(Reader& reader, std::string_view line) {
  const bool intopic = !reader.document.topics.empty();
  if (Trim(line).empty()) return Flushpending(reader), true;
  if (Startswith(line, "# ")) {
    Flushpending(reader);
    return Starttopic(reader, Trim(line.substr(2)));
  }
  if (!intopic) return reader.Fail("text before the first topic");
  if (Startswith(line, kCodeindent) && reader.pending.empty()) {
    std::vector<Block>& blocks = reader.document.topics.back().blocks;
    Block& code = !blocks.empty() && blocks.back().kind == Block::CODE ? blocks.back() : Addblock(reader, Block::CODE);
    code.lines.emplace_back(line.substr(kCodeindent.size()));
    return true;
  }
  if (Startswith(line, kItemindent) && !reader.pending.empty() && reader.pendingkind == Block::ITEM) {
    reader.pending.emplace_back(Trim(line));
    return true;
  }
  line = Trim(line);
  if (Startswith(line, "## ")) {
    Flushpending(reader);
    Addblock(reader, Block::HEADING).runs = Readruns(Trim(line.substr(3)));
  } else if (Startswith(line, "- ")) {
    Flushpending(reader);
    reader.pendingkind = Block::ITEM;
    reader.pending.emplace_back(Trim(line.substr(2)));
  } else if (Startswith(line, "|")) {
    Flushpending(reader);
    std::vector<Block>& blocks = reader.document.topics.back().blocks;
    if (Isseparatorrow(line)) {
      if (blocks.empty() || blocks.back().kind != Block::ROW) return reader.Fail("a table rule without a row above");
      blocks.back().kind = Block::HEADERROW;
    } else {
      Addblock(reader, Block::ROW).cells = Readcells(line);
    }
  } else {
    if (reader.pending.empty()) reader.pendingkind = Block::PARAGRAPH;
    reader.pending.emplace_back(line);
  }
  return true;
}

bool Checklinks(Reader& reader) {
  std::set<std::string> ids;
  for (const Topic& topic : reader.document.topics)
    if (!ids.insert(topic.id).second) return reader.Fail("two topics are named " + topic.id);
  auto check = [&](const Runs& runs) {
    for (const Run& run : runs)
      if (run.style == Run::LINK && !ids.contains(run.target))
        return reader.Fail("a link to " + run.target + ", which no topic is named");
    return true;
  };
  for (const Topic& topic : reader.document.topics)
    for (const Block& block : topic.blocks) {
      if (!check(block.runs)) return false;
      for (const Runs& cell : block.cells)
        if (!check(cell)) return false;
    }
  return true;
}

}  // namespace

std::string Idoftitle(std::string_view title) {
  std::string id;
  for (char c : title) id += Isletter(c) || Isdigit(c) ? Tolower(c) : '_';
  return id;
}

std::string_view Titleof(const Document& document) {
  return document.title.empty() ? document.topics.front().title : document.title;
}

std::optional<Document> Readdocument(std::string_view source, std::string& error) {
  Reader reader;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.line++;
    if (reader.line == 1 && Startswith(line, "% ")) {
      reader.document.title = std::string(Trim(line.substr(2)));
    } else if (!Readline(reader, line)) {
      error = reader.error;
      return std::nullopt;
    }
    start = end + 1;
  }
  Flushpending(reader);
  if (reader.document.topics.empty()) reader.Fail("no topic");
  if (reader.error.empty()) Checklinks(reader);
  if (!reader.error.empty()) {
    error = reader.error;
    return std::nullopt;
  }
  return std::move(reader.document);
}
