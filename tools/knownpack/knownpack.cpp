// Packs the text sources of the data tables into the files that become the program's resources, with the compiler
// and the packer that the program's service mode runs.
//
//   knownpack known OUTPUT INPUT.arg...   the known-function database ("known.bin")
//   knownpack names OUTPUT INPUT.dat      one table of code names (".bin")
//   knownpack loader OUTPUT loaddll.exe   the loader program as one packed block ("loaddll.bin")
//
// The log lines of the compile go to the standard error; a faulty line fails the run and writes nothing.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/file.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "karveth/log.h"

namespace {

bool gFaulty = false;

int Usage() {
  std::fprintf(stderr, "usage: knownpack known OUTPUT INPUT.arg... | knownpack names OUTPUT INPUT.dat | "
               "knownpack loader OUTPUT loaddll.exe\n");
  return 2;
}

int Packknown(const char* output, int count, char** inputs) {
  for (int k = 0; k < count; ++k) {
    if (!Compiledescriptionfile(inputs[k])) {
      std::fprintf(stderr, "knownpack: %s does not compile\n", inputs[k]);
      return 1;
    }
  }
  if (gFaulty || !Writeknownfile(output)) return 1;
  std::printf("%s: %i functions, %i types\n", output, gKnownfunctions.count, gKnowntypes.count);
  return 0;
}

int Packnames(const char* output, const char* input) {
  const Bytebuffer text = Readwholefile(input);
  if (!text) {
    std::fprintf(stderr, "knownpack: cannot read %s\n", input);
    return 1;
  }
  const std::optional<Bytebuffer> packed =
      Compilecodenametext({reinterpret_cast<const char*>(text.data()), text.size()});
  if (!packed || !Writewholefile(output, packed->span())) {
    std::fprintf(stderr, "knownpack: %s gives no table\n", input);
    return 1;
  }
  std::printf("%s: %u names\n", output, packed->size() >= 4 ? *reinterpret_cast<const uint32_t*>(packed->data()) : 0);
  return 0;
}

int Packloader(const char* output, const char* input) {
  const Bytebuffer loader = Readwholefile(input);
  if (!loader || loader.empty() || loader.size() >= LOADER_MAXSIZE) {
    std::fprintf(stderr, "knownpack: %s is missing, empty or too large for the loader\n", input);
    return 1;
  }
  std::string packed;
  if (!Writecompressedblock(loader.data(), static_cast<uint32_t>(loader.size()), packed) ||
      !Writewholefile(output, Byteview(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()))) {
    std::fprintf(stderr, "knownpack: cannot pack %s\n", input);
    return 1;
  }
  std::printf("%s: %zu bytes packed into %zu\n", output, loader.size(), packed.size());
  return 0;
}

}  // namespace

// The program's log, here the standard error. A highlighted line reports a fault.
void Addtolist(uint32_t, int highlight, const char* format, ...) {
  if (!format) return;
  if (highlight == LOGHILITE_HIGHLIGHT) gFaulty = true;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

int main(int count, char** arguments) {
  if (count < 4) return Usage();
  const std::string_view what = arguments[1];
  if (what == "known") return Packknown(arguments[2], count - 3, arguments + 3);
  if (what == "names" && count == 4) return Packnames(arguments[2], arguments[3]);
  if (what == "loader" && count == 4) return Packloader(arguments[2], arguments[3]);
  return Usage();
}
