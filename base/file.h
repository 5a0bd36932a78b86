// Reading and writing files so that no failure goes unnoticed.
#pragma once

#include <cstdio>
#include <optional>
#include <utility>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/path.h"

// An open stream. A failed write is remembered, so a run of writes needs only one look at close().
class File {
 public:
  File() = default;
  // `mode` is that of fopen. The file tests false when it could not be opened.
  File(const char* path, const char* mode) : stream_(std::fopen(path, mode)) {}
  File(File&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  File& operator=(File&& other) noexcept {
    close();
    stream_ = std::exchange(other.stream_, nullptr);
    return *this;
  }
  ~File() { close(); }

  explicit operator bool() const { return stream_ != nullptr; }
  std::FILE* get() const { return stream_; }

  std::optional<uint32_t> size();
  // Fills all of `destination` from `offset`, or fails.
  [[nodiscard]] bool readat(uint64_t offset, std::span<uint8_t> destination);
  bool write(Byteview bytes);
  bool write(std::string_view text);
  // True when the file was open and everything written has reached it.
  bool close();

 private:
  std::FILE* stream_ = nullptr;
};

bool Fileexists(const char* path);

// The contents of a file. The buffer tests false when the file cannot be opened, read or held.
Bytebuffer Readwholefile(const char* path);

// Writes a file under a temporary name, so that a save that fails or is interrupted leaves the old file whole.
class Replacementfile {
 public:
  explicit Replacementfile(const char* path, const char* mode = "wb");
  ~Replacementfile();

  explicit operator bool() const { return static_cast<bool>(file_); }
  File& file() { return file_; }

  // Puts the new file in place. With a `backuppath`, the old file stays under that name.
  [[nodiscard]] bool commit(const char* backuppath = nullptr);

 private:
  Path path_;
  Path temporary_;
  File file_;
};

// Replaces the file at `path` with `contents`, or fails and leaves it as it was.
[[nodiscard]] bool Writewholefile(const char* path, Byteview contents, const char* backuppath = nullptr);
