// Bounded 8-bit text. Whatever is written here is cut to fit its buffer and always terminated.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <span>
#include <string_view>

#include "karveth/platform.h"

// Character classes and case are those of ASCII, whatever the locale.
constexpr bool Isdigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool Isupper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool Islower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool Isletter(char c) { return Isupper(c) || Islower(c); }
constexpr bool Isblank(char c) { return c == ' ' || c == '\t'; }
constexpr char Toupper(char c) { return Islower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char Tolower(char c) { return Isupper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The upper-case digit for the low four bits of `value`.
constexpr char Hexdigit(uint32_t value) { return "0123456789ABCDEF"[value & 0xF]; }
// The value of a hexadecimal digit, or -1.
constexpr int Hexvalue(char c) {
  if (Isdigit(c)) return c - '0';
  return Toupper(c) >= 'A' && Toupper(c) <= 'F' ? Toupper(c) - 'A' + 10 : -1;
}

// Orders as strcmp would order the lower-case forms.
int Comparenocase(std::string_view left, std::string_view right);
// Orders as strcmp would order the upper-case forms. This differs from Comparenocase for the characters that lie
// between the two cases, [\]^_` : the Names window sorts so, as the text typed to find a name is kept in upper case.
int Compareuppercase(std::string_view left, std::string_view right);
bool Equalnocase(std::string_view left, std::string_view right);
bool Startswithnocase(std::string_view text, std::string_view prefix);
bool Endswithnocase(std::string_view text, std::string_view suffix);
// The position of the first occurrence of `part` at or after `from`, or npos.
size_t Findnocase(std::string_view text, std::string_view part, size_t from = 0);

// `text` without blanks and tabs at its start, its end, or both.
std::string_view Trimleft(std::string_view text);
std::string_view Trimright(std::string_view text);
std::string_view Trim(std::string_view text);

// Lowers the case of the terminated text in `text`.
void Makelower(char* text);

// The text in a fixed field that need not hold a terminator.
constexpr std::string_view Fieldtext(std::span<const char> field) {
  const std::string_view all(field.data(), field.size());
  return all.substr(0, all.find('\0'));
}

// The text behind a pointer that may be NULL.
constexpr std::string_view Textorempty(const char* text) { return text ? text : std::string_view(); }

// A caller's buffer of the standard text size.
inline std::span<char> Textspan(char* buffer) { return {buffer, TEXTLEN}; }

// These return the length of the text that they leave in `buffer`.
int Copytext(std::span<char> buffer, std::string_view text);
int Formattext(std::span<char> buffer, const char* format, ...) KARVETH_PRINTF(2, 3);
int Formattextv(std::span<char> buffer, const char* format, va_list arguments) KARVETH_PRINTF(2, 0);

// Builds a text piece by piece in a buffer of at least one character, which it empties first. Only addf and addv go
// through printf.
class Textbuilder {
 public:
  explicit Textbuilder(std::span<char> buffer) : text_(buffer.data()), limit_(buffer.size() - 1) { text_[0] = '\0'; }
  Textbuilder(const Textbuilder&) = delete;
  Textbuilder& operator=(const Textbuilder&) = delete;

  Textbuilder& add(char c) {
    if (length_ < limit_) text_[length_++] = c;
    text_[length_] = '\0';
    return *this;
  }
  Textbuilder& add(std::string_view part) {
    const size_t count = std::min(part.size(), room());
    std::char_traits<char>::move(text_ + length_, part.data(), count);
    return advance(count);
  }
  Textbuilder& repeat(char c, size_t count);
  // Adds blanks until the text is `column` characters long.
  Textbuilder& padto(size_t column) { return repeat(' ', column > length_ ? column - length_ : 0); }
  // Upper-case hexadecimal with leading zeros up to `mindigits` (at most 8).
  Textbuilder& hex(uint32_t value, int mindigits = 1);
  Textbuilder& decimal(int64_t value);
  Textbuilder& addf(const char* format, ...) KARVETH_PRINTF(2, 3);
  Textbuilder& addv(const char* format, va_list arguments) KARVETH_PRINTF(2, 0);

  // For functions that fill a buffer themselves: they write to tail(), and advance() takes in what they wrote.
  std::span<char> tail() { return {text_ + length_, room() + 1}; }
  Textbuilder& advance(size_t count) {
    length_ += std::min(count, room());
    text_[length_] = '\0';
    return *this;
  }

  void truncate(size_t length) {
    length_ = std::min(length_, length);
    text_[length_] = '\0';
  }
  void clear() { truncate(0); }

  int length() const { return static_cast<int>(length_); }
  bool empty() const { return length_ == 0; }
  size_t room() const { return limit_ - length_; }
  const char* c_str() const { return text_; }
  std::string_view view() const { return {text_, length_}; }

 private:
  char* text_;
  size_t limit_;
  size_t length_ = 0;
};

// A text of at most Size - 1 characters that can be returned and copied without allocating.
template <size_t Size>
class Fixedtext {
 public:
  Fixedtext() { text_[0] = '\0'; }
  Fixedtext(std::string_view text) { Copytext(text_, text); }
  Fixedtext(const char* text) : Fixedtext(Textorempty(text)) {}

  char* data() { return text_; }
  std::span<char> span() { return text_; }
  const char* c_str() const { return text_; }
  std::string_view view() const { return text_; }
  operator std::string_view() const { return view(); }
  bool empty() const { return text_[0] == '\0'; }
  int length() const { return static_cast<int>(std::strlen(text_)); }

 private:
  char text_[Size];
};

using Text = Fixedtext<TEXTLEN>;

Text Formatted(const char* format, ...) KARVETH_PRINTF(1, 2);
