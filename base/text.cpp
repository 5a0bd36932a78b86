#include "base/text.h"

#include <bit>
#include <charconv>
#include <cstdio>

namespace {

template <char (*Fold)(char)>
int Comparefolded(std::string_view left, std::string_view right) {
  const size_t common = std::min(left.size(), right.size());
  for (size_t i = 0; i < common; ++i) {
    const int difference = static_cast<uint8_t>(Fold(left[i])) - static_cast<uint8_t>(Fold(right[i]));
    if (difference != 0) return difference;
  }
  return (left.size() > common) - (right.size() > common);
}

}  // namespace

int Comparenocase(std::string_view left, std::string_view right) { return Comparefolded<Tolower>(left, right); }

int Compareuppercase(std::string_view left, std::string_view right) { return Comparefolded<Toupper>(left, right); }

bool Equalnocase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && Comparenocase(left, right) == 0;
}

bool Startswithnocase(std::string_view text, std::string_view prefix) {
  return Equalnocase(text.substr(0, prefix.size()), prefix);
}

bool Endswithnocase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && Equalnocase(text.substr(text.size() - suffix.size()), suffix);
}

size_t Findnocase(std::string_view text, std::string_view part, size_t from) {
  for (size_t at = from; at <= text.size() && part.size() <= text.size() - at; ++at) {
    if (Startswithnocase(text.substr(at), part)) return at;
  }
  return std::string_view::npos;
}

std::string_view Trimleft(std::string_view text) {
  while (!text.empty() && Isblank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trimright(std::string_view text) {
  while (!text.empty() && Isblank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Trim(std::string_view text) { return Trimleft(Trimright(text)); }

void Makelower(char* text) {
  for (; *text; ++text) *text = Tolower(*text);
}

int Copytext(std::span<char> buffer, std::string_view text) {
  if (buffer.empty()) return 0;
  const size_t length = std::min(text.size(), buffer.size() - 1);
  std::char_traits<char>::move(buffer.data(), text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int Formattextv(std::span<char> buffer, const char* format, va_list arguments) {
  if (buffer.empty()) return 0;
  const int wanted = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  const size_t length = std::min<size_t>(std::max(wanted, 0), buffer.size() - 1);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

int Formattext(std::span<char> buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = Formattextv(buffer, format, arguments);
  va_end(arguments);
  return length;
}

Text Formatted(const char* format, ...) {
  Text text;
  va_list arguments;
  va_start(arguments, format);
  Formattextv(text.span(), format, arguments);
  va_end(arguments);
  return text;
}

Textbuilder& Textbuilder::repeat(char c, size_t count) {
  std::memset(text_ + length_, c, std::min(count, room()));
  return advance(count);
}

Textbuilder& Textbuilder::hex(uint32_t value, int mindigits) {
  const int needed = (static_cast<int>(std::bit_width(value)) + 3) / 4;
  for (int digit = std::clamp(std::max(needed, mindigits), 1, 8) - 1; digit >= 0; --digit) {
    add(Hexdigit(value >> (digit * 4)));
  }
  return *this;
}

Textbuilder& Textbuilder::decimal(int64_t value) {
  char digits[24];
  return add(std::string_view(digits, std::to_chars(digits, std::end(digits), value).ptr));
}

Textbuilder& Textbuilder::addv(const char* format, va_list arguments) {
  return advance(Formattextv(tail(), format, arguments));
}

Textbuilder& Textbuilder::addf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  addv(format, arguments);
  va_end(arguments);
  return *this;
}
