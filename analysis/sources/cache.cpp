#include "analysis/sources/cache.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "analysis/analyser/host.h"  // Busycursor
#include "analysis/sources/host.h"
#include "base/buffer.h"
#include "base/file.h"
#include "base/text.h"
#include "karveth/messages.h"

Sourcetext gSourcecache[SOURCECACHE_FILES];
uint32_t gSourcecacheversion;

namespace {

constexpr uint32_t kWaitcursorsize = 0x80001;  // files from this size on show the wait cursor while they load
constexpr int kCommenttab = 8;

bool Islineend(char c) { return c == '\n' || c == '\r'; }

// Line ends up to the first zero; CR LF and LF CR count once.
uint32_t Countlineends(const char* text) {
  uint32_t count = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!Islineend(*c)) continue;
    ++count;
    if (Islineend(c[1]) && c[1] != c[0]) ++c;
  }
  return count;
}

bool Samepath(const char* left, const char* right) {
  return Equalnocase(std::string_view(left).substr(0, PATHLEN), std::string_view(right).substr(0, PATHLEN));
}

}  // namespace

int Freesourcetext(Sourcetext* text) {
  if (!text) return -1;
  Freebuffer(text->text);
  Freebuffer(text->offsets);
  text->linecount = 0;
  text->path[0] = '\0';
  return 0;
}

int Loadsourcetext(const char* path, Sourcetext* text) {
  if (!path || path[0] == '\0' || !text) return -1;
  if (text->path[0] != '\0' && Samepath(text->path, path)) return 0;
  Freesourcetext(text);
  File file(path, "rb");
  if (!file) return -1;
  const std::optional<uint32_t> size = file.size();
  if (!size) return -1;
  if (*size == 0) {
    Copytext(text->path, path);
    return 0;
  }
  if (*size > SOURCEFILE_MAXSIZE) {
    Message(0, "Size of source file exceeds 16 M: '%s'", path);
    return -1;
  }
  std::optional<Busycursor> busy;
  if (*size >= kWaitcursorsize) busy.emplace();
  Buffer<char> contents(uint64_t{*size} + 1);
  if (!contents) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(*size + 1));
    return -1;
  }
  if (!file.readat(0, {reinterpret_cast<uint8_t*>(contents.data()), *size})) {
    Error("Error reading source file '%s'", path);
    return -1;
  }
  contents[*size] = '\0';
  const uint32_t lineends = Countlineends(contents.data());
  Buffer<uint32_t> offsets(uint64_t{lineends} + 2);
  if (!offsets) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>((lineends + 2) * sizeof(uint32_t)));
    return -1;
  }
  uint32_t count = 0;
  char* const start = contents.data();
  for (char* c = start;;) {
    offsets[count++] = static_cast<uint32_t>(c - start);
    while (*c != '\0' && !Islineend(*c)) ++c;
    if (*c == '\0') break;
    const char end = *c;
    *c++ = '\0';
    if (Islineend(*c) && *c != end) ++c;
  }
  offsets[count] = *size;
  Copytext(text->path, path);
  text->linecount = count;
  text->text = contents.release();
  text->offsets = offsets.release();
  return 0;
}

void Clearsourcecache() {
  for (Sourcetext& entry : gSourcecache) Freesourcetext(&entry);
  ++gSourcecacheversion;
  Sourcecachecleared();
}

Sourcetext* Cachesourcefile(const char* path) {
  if (!path || path[0] == '\0') return nullptr;
  for (int k = 0; k < SOURCECACHE_FILES; ++k) {
    if (gSourcecache[k].path[0] == '\0' || !Samepath(gSourcecache[k].path, path)) continue;
    if (k > 0) {
      std::rotate(gSourcecache, gSourcecache + k, gSourcecache + k + 1);
      ++gSourcecacheversion;
    }
    return &gSourcecache[0];
  }
  Sourcetext& oldest = gSourcecache[SOURCECACHE_FILES - 1];
  Freesourcetext(&oldest);
  ++gSourcecacheversion;
  Sourcetext loaded{};
  if (Loadsourcetext(path, &loaded) != 0) return nullptr;
  std::copy_backward(gSourcecache, gSourcecache + SOURCECACHE_FILES - 1, gSourcecache + SOURCECACHE_FILES);
  gSourcecache[0] = loaded;
  return &gSourcecache[0];
}

const Sourcetext* Findcachedtext(const char* path, const char* text) {
  for (const Sourcetext& entry : gSourcecache)
    if (entry.path[0] != '\0' && entry.text == text && Samepath(entry.path, path)) return &entry;
  return nullptr;
}

std::string_view Sourcelinetext(const Sourcetext& text, uint32_t line) {
  if (!text.text || !text.offsets || line >= text.linecount) return {};
  const char* start = text.text + text.offsets[line];
  const uint32_t room = text.offsets[line + 1] - text.offsets[line];
  return std::string_view(start, strnlen(start, room));
}

int Copysourceline(const Sourcetext& text, uint32_t line, bool skipblanks, char* buffer) {
  Textbuilder out({buffer, TEXTLEN});
  std::string_view characters = Sourcelinetext(text, line);
  if (skipblanks) characters = Trimleft(characters);
  for (const char c : characters) {
    if (out.room() == 0) break;
    if (c == '\r' || c == '\n') break;
    if (c == '\t') {
      out.repeat(' ', kCommenttab - out.length() % kCommenttab);
    } else {
      out.add(c);
    }
  }
  return out.length();
}
