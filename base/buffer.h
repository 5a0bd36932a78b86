// The owner of an allocation whose size comes from outside, and which therefore may fail.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

template <typename Element>
class Buffer {
  static_assert(std::is_trivially_copyable_v<Element>);

 public:
  Buffer() = default;
  // `count` zeroed elements. The buffer tests false when they could not be had.
  explicit Buffer(uint64_t count) {
    if (count <= kMaxcount) data_ = static_cast<Element*>(std::calloc(count ? count : 1, sizeof(Element)));
    if (data_) size_ = static_cast<size_t>(count);
  }
  Buffer(Buffer&& other) noexcept { swap(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    Buffer(std::move(other)).swap(*this);
    return *this;
  }
  ~Buffer() { std::free(data_); }

  // Keeps the contents and zeroes what is added. On failure the buffer stays as it was.
  [[nodiscard]] bool resize(uint64_t count) {
    if (count > kMaxcount) return false;
    auto* moved = static_cast<Element*>(std::realloc(data_, (count ? count : 1) * sizeof(Element)));
    if (!moved) return false;
    if (count > size_) std::memset(static_cast<void*>(moved + size_), 0, (count - size_) * sizeof(Element));
    data_ = moved;
    size_ = static_cast<size_t>(count);
    return true;
  }

  // Hands the memory to a packed record, whose owner gives it back with Freebuffer.
  [[nodiscard]] Element* release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  explicit operator bool() const { return data_ != nullptr; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Element* data() { return data_; }
  const Element* data() const { return data_; }
  Element* begin() { return data_; }
  const Element* begin() const { return data_; }
  Element* end() { return data_ + size_; }
  const Element* end() const { return data_ + size_; }
  Element& operator[](size_t index) { return data_[index]; }
  const Element& operator[](size_t index) const { return data_[index]; }
  std::span<Element> span() { return {data_, size_}; }
  std::span<const Element> span() const { return {data_, size_}; }

 private:
  // No 32-bit process gets more in one piece, and the native build is to refuse the same requests.
  static constexpr uint64_t kMaxcount = INT32_MAX / sizeof(Element);

  void swap(Buffer& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  Element* data_ = nullptr;
  size_t size_ = 0;
};

using Bytebuffer = Buffer<uint8_t>;

// Frees memory that a Buffer released, and clears the pointer.
template <typename Element>
void Freebuffer(Element*& memory) {
  std::free(memory);
  memory = nullptr;
}
