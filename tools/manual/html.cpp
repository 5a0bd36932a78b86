#include "tools/manual/html.h"

namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:52em;margin:2em auto;padding:0 1em;line-height:1.4}"
    "code,pre{font-family:monospace}pre{background:#f4f4f4;padding:.5em 1em}"
    "table{border-collapse:collapse}td,th{text-align:left;vertical-align:top;padding:.15em 1.5em .15em 0}"
    "h1{color:#000080;border-top:1px solid #ccc;padding-top:1em}h2{color:#000080}";

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Runs(const ::Runs& runs) {
  std::string out;
  for (const Run& run : runs) {
    switch (run.style) {
      case Run::PLAIN: out += Escape(run.text); break;
      case Run::BOLD: out += "<b>" + Escape(run.text) + "</b>"; break;
      case Run::CODE: out += "<code>" + Escape(run.text) + "</code>"; break;
      case Run::LINK: out += "<a href=\"#" + Escape(run.target) + "\">" + Escape(run.text) + "</a>"; break;
    }
  }
  return out;
}

void Writeblocks(std::string& out, const std::vector<Block>& blocks) {
  for (size_t i = 0; i < blocks.size(); i++) {
    const Block& block = blocks[i];
    const Block::Kind previous = i > 0 ? blocks[i - 1].kind : Block::PARAGRAPH;
    const Block::Kind next = i + 1 < blocks.size() ? blocks[i + 1].kind : Block::PARAGRAPH;
    const bool previousrow = i > 0 && (previous == Block::ROW || previous == Block::HEADERROW);
    const bool nextrow = next == Block::ROW || next == Block::HEADERROW;
    switch (block.kind) {
      case Block::PARAGRAPH: out += "<p>" + Runs(block.runs) + "</p>\n"; break;
      case Block::HEADING: out += "<h2>" + Runs(block.runs) + "</h2>\n"; break;
      case Block::ITEM:
        if (i == 0 || previous != Block::ITEM) out += "<ul>\n";
        out += "<li>" + Runs(block.runs) + "</li>\n";
        if (next != Block::ITEM) out += "</ul>\n";
        break;
      case Block::CODE:
        out += "<pre>";
        for (const std::string& line : block.lines) out += Escape(line) + "\n";
        out += "</pre>\n";
        break;
      case Block::ROW:
      case Block::HEADERROW: {
        if (!previousrow) out += "<table>\n";
        const char* cell = block.kind == Block::HEADERROW ? "th" : "td";
        out += "<tr>";
        for (const ::Runs& runs : block.cells) out += std::string("<") + cell + ">" + Runs(runs) + "</" + cell + ">";
        out += "</tr>\n";
        if (!nextrow) out += "</table>\n";
        break;
      }
    }
  }
}

}  // namespace

std::string Writehtml(const Document& document) {
  const std::string title = Escape(Titleof(document));
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
                    "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  for (const Topic& topic : document.topics) {
    out += "<h1 id=\"" + Escape(topic.id) + "\">" + Escape(topic.title) + "</h1>\n";
    Writeblocks(out, topic.blocks);
  }
  out += "</body>\n</html>\n";
  return out;
}
