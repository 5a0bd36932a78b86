// Reads little-endian values from untrusted bytes and cannot leave them.
//
// A read that does not fit yields zero or nothing and leaves the reader failed for good, so a run of reads needs only
// one look at ok() afterwards.
#pragma once

#include <algorithm>
#include <string_view>

#include "base/bytes.h"

class Bytereader {
 public:
  explicit Bytereader(Byteview bytes, uint64_t offset = 0) : bytes_(bytes) { seek(offset); }

  bool ok() const { return ok_; }
  bool atend() const { return remaining() == 0; }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }

  void fail() {
    ok_ = false;
    position_ = bytes_.size();
  }
  void seek(uint64_t offset) {
    if (!ok_ || offset > bytes_.size()) return fail();
    position_ = static_cast<size_t>(offset);
  }
  void skip(uint64_t count) { bytes(count); }

  Byteview bytes(uint64_t count) {
    if (count > remaining()) {
      fail();
      return {};
    }
    position_ += static_cast<size_t>(count);
    return bytes_.subspan(position_ - static_cast<size_t>(count), static_cast<size_t>(count));
  }

  // A number or a packed record.
  template <typename Value>
  Value read() {
    const Byteview raw = bytes(sizeof(Value));
    return raw.empty() ? Value{} : Load<Value>(raw.data());
  }
  uint8_t u8() { return read<uint8_t>(); }
  uint16_t u16() { return read<uint16_t>(); }
  uint32_t u32() { return read<uint32_t>(); }
  int8_t i8() { return read<int8_t>(); }
  int16_t i16() { return read<int16_t>(); }
  int32_t i32() { return read<int32_t>(); }

  // The text in a field of `width` bytes: up to its first NUL, if it has one.
  std::string_view text(uint64_t width) {
    const Byteview field = bytes(width);
    const std::string_view all(reinterpret_cast<const char*>(field.data()), field.size());
    return all.substr(0, all.find('\0'));
  }

  // A NUL-terminated text; the end of the bytes ends it too.
  std::string_view terminatedtext() {
    const Byteview rest = bytes_.subspan(position_);
    const size_t length = std::ranges::find(rest, 0) - rest.begin();
    return text(std::min(length + 1, rest.size()));
  }

 private:
  Byteview bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};
