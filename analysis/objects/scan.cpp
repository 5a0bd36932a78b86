// The two scans: an object file or library against a module's code, and an import library for ordinal names.
#include <optional>

#include "analysis/analyser/host.h"  // Busycursor
#include "analysis/names/names.h"
#include "analysis/objects/host.h"
#include "analysis/objects/matching.h"
#include "analysis/objects/objects.h"
#include "analysis/objects/readers.h"
#include "base/file.h"
#include "base/text.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/names.h"

namespace {

constexpr uint32_t kMinfilesize = 16;

struct Filetexts {
  const char* open;
  const char* read;
};
constexpr Filetexts kObjecttexts{"Unable to open object file", "Unable to read object file"};
constexpr Filetexts kImplibtexts{"Unable to open import library", "Unable to read import library"};

// Copies the text to the caller's buffer, logs it grey and returns the result.
int Finish(char* message, const char* text, int result) {
  if (message) Copytext({message, TEXTLEN}, text);
  if (text[0] != '\0') Addtolist(0, LOGHILITE_GREY, "  %s", text);
  return result;
}

// The whole file, or the text of why it cannot be had.
std::optional<Bytebuffer> Readscanfile(const char* path, const Filetexts& texts, const char*& failure) {
  File file(path, "rb");
  if (!file) {
    failure = texts.open;
    return std::nullopt;
  }
  const std::optional<uint32_t> size = file.size();
  if (!size || *size < kMinfilesize) {
    failure = texts.read;
    return std::nullopt;
  }
  Bytebuffer image(*size);
  if (!image) {
    failure = "Unable to allocate temporary buffers";
    return std::nullopt;
  }
  if (!file.readat(0, image.span())) {
    failure = texts.read;
    return std::nullopt;
  }
  return image;
}

// Merges what the reader named, removes the progress bar and tells the windows.
void Endscan() {
  Mergequicknamesex(NAMEMERGE_PLAIN);
  Progress(0, "%s", "");
  Announcescannednames();
}

}  // namespace

int Scanobjectfile(const char* path, Module* module, char* message) {
  char text[TEXTLEN] = "";
  if (!path || !module || module->codebase == 0 || module->codesize == 0)
    return Finish(message, "Internal error: bad parameters", -1);
  Addtolist(0, LOGHILITE_NORMAL, "Scanning object file '%.*s'", 232, path);
  Bytebuffer code(module->codesize);
  if (!code) return Finish(message, "Unable to allocate temporary buffers", -1);
  if (Readmemory(code.data(), module->codebase, module->codesize, MEMMODE_USER | MEMMODE_SILENT) != module->codesize)
    return Finish(message, "Unable to read memory of debugged process", -1);
  const char* failure = "";
  const std::optional<Bytebuffer> image = Readscanfile(path, kObjecttexts, failure);
  if (!image) return Finish(message, failure, -1);

  Resetscan(Formatted("Scanning object file '%.*s'", 192, path).view(), false);
  int result = 0;
  {
    const Busycursor busy;
    const Scancode scancode{code.data(), module->codebase, module->codesize};
    result = Scanimage(scancode, image->span(), text);
    Endscan();
  }
  if (result != SCAN_OK) return Finish(message, text, -1);
  const std::span<char> out(text);
  if (gScan.matched > 0 && gScan.ordinals > 0) {
    Formattext(out, "Found %i segment%s, %i IMPLIB ordinal%s", gScan.matched, Plural(gScan.matched), gScan.ordinals,
               Plural(gScan.ordinals));
  } else if (gScan.matched > 0) {
    Formattext(out, "Found %i matching segment%s", gScan.matched, Plural(gScan.matched));
  } else if (gScan.ordinals > 0) {
    Copytext(out, "Import library");
  } else {
    return Finish(message, "No matches", 1);
  }
  return Finish(message, text, 0);
}

int Scanimportlibrary(const char* path, char* message, int show) {
  char text[TEXTLEN] = "";
  if (!path) return Finish(message, "Internal error: bad parameters", -1);
  const Text progress = Formatted("Scanning import library '%.*s'", 188, path);
  if (show) {
    Addtolist(0, LOGHILITE_NORMAL, "Scanning import library '%.*s'", 228, path);
  } else {
    Message(0, "%s$press SPACE to interrupt", progress.c_str());
  }
  const char* failure = "";
  const std::optional<Bytebuffer> image = Readscanfile(path, kImplibtexts, failure);
  if (!image) return Finish(message, failure, -1);

  Resetscan(progress.view(), !show);
  int result = 0;
  {
    const Busycursor busy;
    result = Scanimage(Scancode{}, image->span(), text);
    Endscan();
  }
  if (result != SCAN_OK) return Finish(message, text, -1);
  if (gScan.ordinals == 0) return Finish(message, "No ordinals", 1);
  Formattext(text, "Resolved %i ordinal%s", gScan.ordinals, Plural(gScan.ordinals));
  return Finish(message, text, 0);
}
