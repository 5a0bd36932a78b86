#include "analysis/demangle/demangle.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "karveth/names.h"

Undecoratefunction gUndecoratesymbolname = nullptr;

namespace {

// The Borland codes of overloaded operators, as they follow "@$b" in a decorated name.
struct Operatorcode {
  std::string_view code;
  std::string_view text;
};

constexpr Operatorcode kOperators[] = {
    {"add", "+"},        {"adr", "&"},   {"and", "&"},   {"asg", "="},   {"land", "&&"},     {"lor", "||"},
    {"call", "()"},      {"cmp", "~"},   {"fnc", "()"},  {"dec", "--"},  {"dele", "delete"}, {"div", "/"},
    {"eql", "=="},       {"geq", ">="},  {"gtr", ">"},   {"inc", "++"},  {"ind", "*"},       {"leq", "<="},
    {"lsh", "<<"},       {"lss", "<"},   {"mod", "%"},   {"mul", "*"},   {"neq", "!="},      {"new", "new"},
    {"not", "!"},        {"or", "|"},    {"rand", "&="}, {"rdiv", "/="}, {"rlsh", "<<="},    {"rmin", "-="},
    {"rmod", "%="},      {"rmul", "*="}, {"ror", "|="},  {"rplu", "+="}, {"rrsh", ">>="},    {"rsh", ">>"},
    {"rxor", "^="},      {"sub", "-"},   {"subs", "[]"}, {"xor", "^"},   {"arow", "->"},     {"nwa", "new[]"},
    {"dla", "delete[]"},
};
static_assert(std::size(kOperators) == 43);

// The operator whose code is the longest one that `text` begins with, so that "subs" is [] and "sub" is -.
std::optional<std::string_view> Findoperator(std::string_view text) {
  const Operatorcode* best = nullptr;
  for (const Operatorcode& entry : kOperators) {
    if (text.starts_with(entry.code) && (!best || entry.code.size() > best->code.size())) best = &entry;
  }
  if (!best) return std::nullopt;
  return best->text;
}

// Where the readable name goes: the caller's TEXTLEN buffer. A name that would not fit is not a result at all, so
// the caller keeps the decorated one rather than a cut one that reads as another name.
class Demangledname {
 public:
  explicit Demangledname(char* buffer) : text_(buffer) { text_[0] = '\0'; }

  void add(std::string_view part) {
    if (part.size() > kLimit - length_) {
      overflow_ = true;
      return;
    }
    std::memcpy(text_ + length_, part.data(), part.size());
    length_ += part.size();
    text_[length_] = '\0';
  }
  void add(char c) { add(std::string_view(&c, 1)); }

  bool overflow() const { return overflow_; }
  size_t length() const { return length_; }
  char* tail() { return text_ + length_; }
  size_t room() const { return kLimit - length_; }
  // Takes in what a helper wrote at tail() and terminated.
  void advance(size_t count) {
    length_ += count;
    text_[length_] = '\0';
  }

 private:
  static constexpr size_t kLimit = TEXTLEN - 1;
  char* text_;
  size_t length_ = 0;
  bool overflow_ = false;
};

// Decorations nest only through template arguments, each of which takes at least one character; this keeps a
// crafted name from exhausting the stack.
constexpr int kMaxnesting = 32;

bool Beginsidentifier(std::string_view text) {
  if (text.empty()) return false;
  if (Isletter(text[0])) return true;
  return text[0] == '_' && (text.size() < 2 || text[1] != '$');
}

size_t Skipdigits(std::string_view text, size_t position) {
  while (position < text.size() && Isdigit(text[position])) ++position;
  return position;
}

// Decodes a Borland name (or, for a template argument, the text up to its closing '%') into `output`. Returns false
// when the text is not such a name.
bool Decodeborland(std::string_view text, bool templateargument, Demangledname& output, int nesting) {
  if (nesting > kMaxnesting) return false;
  size_t at = 0;
  while (at < text.size() && text[at] == '@') ++at;
  int pointerlevels = 0;
  const auto rest = [&] { return text.substr(at); };

  for (;;) {
    if (rest().starts_with("$xp$") || rest().starts_with("$xt$")) {
      at += 4;
      while (at < text.size() && text[at] == 'p') {
        ++pointerlevels;
        ++at;
      }
      at = Skipdigits(text, at);
    }
    const bool istemplate = at < text.size() && text[at] == '%';
    if (istemplate) ++at;
    if (!Beginsidentifier(rest())) return false;

    const size_t namelength = std::min(rest().find_first_of("@$%"), rest().size());
    const std::string_view component = rest().substr(0, namelength);
    output.add(component);
    at += namelength;

    if (templateargument && at < text.size() && text[at] == '%') break;

    if (istemplate) {
      output.add('<');
      if (rest().starts_with("$t") && rest().size() > 2 && Isdigit(rest()[2])) at = Skipdigits(text, at + 2);
      if (!Decodeborland(rest(), true, output, nesting + 1)) return false;
      const size_t close = text.find('%', at);
      if (close == std::string_view::npos) return false;
      at = close + 1;
      output.add('>');
    }

    if (rest().starts_with("@$b")) {
      output.add("::");
      at += 3;
      if (rest().starts_with("ctr")) {
        output.add(component);
      } else if (rest().starts_with("dtr")) {
        output.add('~');
        output.add(component);
      } else if (const auto symbol = Findoperator(rest())) {
        output.add("operator ");
        output.add(*symbol);
      } else {
        return false;
      }
      break;
    }
    if (at < text.size() && text[at] == '@') {
      output.add("::");
      ++at;
      if (at < text.size() && text[at] == '@') ++at;
      if (at >= text.size()) break;
      continue;
    }
    if (at >= text.size() || text[at] == '$') break;
    return false;
  }

  if (pointerlevels > 0) {
    output.add(' ');
    for (int level = 0; level < pointerlevels; ++level) output.add('*');
  }
  return true;
}

// '_', a name, '@' and the decimal byte count of the arguments, as the stdcall convention decorates C names.
std::optional<std::string_view> Stdcallname(std::string_view text) {
  if (text.size() < 2 || text[0] != '_' || !Isdigit(text.back())) return std::nullopt;
  size_t at = text.size();
  while (at > 0 && Isdigit(text[at - 1])) --at;
  if (at < 3 || text[at - 1] != '@') return std::nullopt;
  return text.substr(1, at - 2);
}

// The part of a name that is kept as it stands before the decorated rest: the module of an import, the ordinal of
// an import library's ordinal name.
size_t Keptprefix(std::string_view name, int type) {
  size_t separator = std::string_view::npos;
  if (type == NAMETYPE_IMPORT) separator = name.find('.');
  if (type == NAMETYPE_IMPLIBORDINAL && name.starts_with('#')) {
    separator = name.find('_');
    if (separator == std::string_view::npos) return name.size();
  }
  return separator == std::string_view::npos ? 0 : separator + 1;
}

int Undecoratemicrosoft(std::string_view decorated, Demangledname& output) {
  if (!gUndecoratesymbolname) return 0;
  // The system function wants a terminated name; a decorated name longer than a text is not worth its trouble.
  char name[TEXTLEN];
  if (decorated.size() >= sizeof(name)) return 0;
  Copytext(name, decorated);
  const size_t room = output.room() + 1;
  const uint32_t written = gUndecoratesymbolname(name, output.tail(), static_cast<uint32_t>(room),
                                                 UNDNAME_NAME_ONLY | UNDNAME_32_BIT_DECODE);
  if (written == 0) return 0;
  output.tail()[room - 1] = '\0';
  output.advance(std::strlen(output.tail()));
  return static_cast<int>(output.length());
}

}  // namespace

int Demanglename(const char* name, int type, char* undecorated) {
  if (!name || !undecorated) return 0;
  Demangledname output(undecorated);
  const std::string_view whole(name);
  const size_t prefix = Keptprefix(whole, type);
  if (prefix > 0 && prefix >= whole.size()) return 0;
  output.add(whole.substr(0, prefix));
  if (output.overflow()) return 0;
  const std::string_view decorated = whole.substr(prefix);

  if (decorated.starts_with('?')) return Undecoratemicrosoft(decorated, output);
  if (!decorated.starts_with('@') && type != NAMETYPE_NONE) {
    const auto plain = Stdcallname(decorated);
    if (!plain) return 0;
    output.add(*plain);
  } else if (!Decodeborland(decorated, type == NAMETYPE_NONE, output, 0)) {
    return 0;
  }
  return output.overflow() ? 0 : static_cast<int>(output.length());
}
