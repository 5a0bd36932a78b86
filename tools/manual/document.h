// The manual's source, read into topics of blocks of styled runs, from which both the help file and the HTML copy
// are written.
//
// The source is plain text in a small subset of Markdown:
//
//   % Title of the whole manual         the first line
//   # Title of a topic {#id}            starts a topic; the id names it in links (made from the title without one)
//   ## Heading                          a heading inside a topic
//   - item                              an item of a list; lines indented by two spaces continue it
//   | key | what it does |              a row of a table; a row of dashes under the first makes that one a header
//       code                            lines indented by four spaces are shown as they stand, in a fixed font
//   anything else                       a paragraph; a blank line ends it
//
// Inside a paragraph, item, heading or cell: **bold**, `code` and [text](#id), a link to the topic of that id.
// A backslash takes the next character as it stands. The first topic is the contents.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Run {
  enum Style { PLAIN, BOLD, CODE, LINK };
  Style style = PLAIN;
  std::string text;
  std::string target;  // the id of the topic a link goes to
};
using Runs = std::vector<Run>;

struct Block {
  enum Kind { PARAGRAPH, HEADING, ITEM, CODE, ROW, HEADERROW };
  Kind kind = PARAGRAPH;
  Runs runs;                     // PARAGRAPH, HEADING, ITEM
  std::vector<Runs> cells;       // ROW, HEADERROW
  std::vector<std::string> lines;  // CODE
};

struct Topic {
  std::string id;
  std::string title;
  std::vector<Block> blocks;
};

struct Document {
  std::string title;
  std::vector<Topic> topics;
};

// The document, or nothing with `error` saying which line is wrong and why. Every link must name a topic, and no
// two topics may share an id.
std::optional<Document> Readdocument(std::string_view source, std::string& error);

// The title of the whole manual: its own, or else its first topic's.
std::string_view Titleof(const Document& document);

// The id made from a title: its letters and digits in lower case, other characters as '_'.
std::string Idoftitle(std::string_view title);
