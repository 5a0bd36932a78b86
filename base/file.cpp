#include "base/file.h"

#include <sys/stat.h>

namespace {

// A name beside `path` that no file has, or an empty one.
Path Unusedname(const char* path) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const Path name = Withextension(path, Formatted(".~%02i", attempt));
    if (!Fileexists(name.c_str())) return name;
  }
  return {};
}

bool Iswritable(const char* path) { return static_cast<bool>(File(path, "r+b")); }

}  // namespace

std::optional<uint32_t> File::size() {
  if (!stream_ || std::fseek(stream_, 0, SEEK_END) != 0) return std::nullopt;
  const int64_t end = std::ftell(stream_);
  if (end < 0 || end > INT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(end);
}

bool File::readat(uint64_t offset, std::span<uint8_t> destination) {
  if (!stream_ || offset > INT32_MAX || std::fseek(stream_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return destination.empty() || std::fread(destination.data(), destination.size(), 1, stream_) == 1;
}

bool File::write(Byteview bytes) {
  return stream_ && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size());
}

bool File::write(std::string_view text) {
  return write(Byteview(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool File::close() {
  if (!stream_) return false;
  const bool sound = std::ferror(stream_) == 0;
  return std::fclose(std::exchange(stream_, nullptr)) == 0 && sound;
}

bool Fileexists(const char* path) {
  struct stat status;
  return stat(path, &status) == 0;
}

Bytebuffer Readwholefile(const char* path) {
  File file(path, "rb");
  const std::optional<uint32_t> size = file.size();
  if (!size) return {};
  Bytebuffer contents(*size);
  if (!contents || !file.readat(0, contents.span())) return {};
  return contents;
}

Replacementfile::Replacementfile(const char* path, const char* mode) : path_(path) {
  // Renaming would get round the protection of a file that is read-only or in use.
  if (path_.empty() || (Fileexists(path) && !Iswritable(path))) return;
  temporary_ = Unusedname(path);
  if (!temporary_.empty()) file_ = File(temporary_.c_str(), mode);
}

Replacementfile::~Replacementfile() {
  file_.close();
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

bool Replacementfile::commit(const char* backuppath) {
  if (!file_.close()) return false;

  // Windows renames onto no existing file, so the old one steps aside until the new one has arrived.
  const bool replacing = Fileexists(path_.c_str());
  const Path aside = Unusedname(path_.c_str());
  if (replacing && std::rename(path_.c_str(), aside.c_str()) != 0) return false;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    if (replacing) std::rename(aside.c_str(), path_.c_str());
    return false;
  }
  temporary_ = {};
  if (!replacing) return true;

  if (backuppath && !Equalnocase(backuppath, path_)) {
    // Should this fail, the old contents stay under the name that they stepped aside to.
    std::remove(backuppath);
    std::rename(aside.c_str(), backuppath);
  } else {
    std::remove(aside.c_str());
  }
  return true;
}

bool Writewholefile(const char* path, Byteview contents, const char* backuppath) {
  Replacementfile replacement(path);
  return replacement.file().write(contents) && replacement.commit(backuppath);
}
