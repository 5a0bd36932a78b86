#include <span>
#include <string_view>

#include "base/text.h"
#include "engine/settings/options.h"
#include "framework/texthelpers/charclass.h"

namespace {

// Room kept at the end of the text for what closes it: a quote, "..." and the terminator, after the longest form of
// one byte.
constexpr int kClosingroom = 12;

enum : uint8_t { TAB = 0x09, LF = 0x0A, CR = 0x0D };

constexpr std::string_view Controlword(uint8_t byte) {
  switch (byte) {
    case TAB: return "TAB";
    case LF: return "LF";
    case CR: return "CR";
    default: return {};
  }
}

// The backslash form of a byte that has one.
constexpr std::string_view Escape(uint8_t byte) {
  switch (byte) {
    case TAB: return "\\t";
    case LF: return "\\n";
    case CR: return "\\r";
    case '\\': return "\\\\";
    case '"': return "\\\"";
    default: return {};
  }
}

class Quotedtext {
 public:
  Quotedtext(std::span<char> buffer, int style) : text_(buffer), style_(style) {}

  bool full(int limit) const { return int(text_.length()) >= limit; }
  int length() const { return int(text_.length()); }

  // Renders one byte; false when it ends the data.
  bool add(uint8_t byte, bool first) {
    if (style_ == STRINGS_ASSEMBLER && !Controlword(byte).empty()) {
      close();
      if (!first) text_.add(',');
      text_.add(Controlword(byte));
      return true;
    }
    if (!open_) {
      if (!first) text_.add(',');
      text_.add('"');
      open_ = true;
    }
    if (byte == 0) return false;
    if (style_ == STRINGS_BACKSLASH && !Escape(byte).empty()) {
      text_.add(Escape(byte));
    } else if (style_ == STRINGS_ASSEMBLER && byte == '"') {
      text_.add("\"\"");
    } else if (IstextA(byte)) {
      text_.add(char(byte));
    } else if (gAsciionlyprintable) {
      text_.add('.');
    } else if (style_ == STRINGS_ASSEMBLER) {
      close();
      text_.addf(",%02X", byte);
    } else if (style_ == STRINGS_BACKSLASH) {
      text_.addf("\\x%02X", byte);
    } else {
      text_.add(char(byte));
    }
    return true;
  }

  void finish(bool cut) {
    close();
    if (cut) text_.add("...");
  }

 private:
  void close() {
    if (open_) text_.add('"');
    open_ = false;
  }

  Textbuilder text_;
  int style_;
  bool open_ = false;
};

}  // namespace

int Stringtotext(const char* data, int length, char* text, int textlength) {
  if (!data || !text || length <= 0 || textlength < kClosingroom) return 0;
  Quotedtext quoted(std::span(text, size_t(textlength)), gStringdecoding);
  int index = 0;
  bool ended = false;
  while (index < length && !quoted.full(textlength - kClosingroom)) {
    if (!quoted.add(uint8_t(data[index]), index == 0)) {
      ended = true;
      break;
    }
    ++index;
  }
  quoted.finish(!ended && index < length);
  return quoted.length();
}
