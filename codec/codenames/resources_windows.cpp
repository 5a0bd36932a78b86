// The code-name tables and the loader program in the program's resources, and their service-mode compilers.
#include <cstring>
#include <optional>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/known/database.h"
#include "codec/known/resource.h"
#include "engine/startup/startup.h"
#include "karveth/compress.h"
#include "karveth/log.h"

namespace {

constexpr const char* kLoadername = "loaddll.exe";

}  // namespace

int Loadcodenames(const char* resourcename, int slot) {
  if (!resourcename || !*resourcename || slot < 0 || slot >= CODESLOT_COUNT) return -1;
  const std::optional<Byteview> bytes = Findknownresource(resourcename);
  if (!bytes) return -1;
  return Loadcodenamebytes(slot, *bytes) ? 0 : -1;
}

void Compilestringdata(const char* basename) {
  const Path source = Joinpath(gProgramdir, Formatted("%s.dat", basename).view());
  const Bytebuffer text = Readwholefile(source.c_str());
  if (!text) return;
  Addtolist(0, LOGHILITE_NORMAL, "Processing string data from '%.221s.dat'", basename);
  const std::optional<Bytebuffer> packed =
      Compilecodenametext({reinterpret_cast<const char*>(text.data()), text.size()});
  if (!packed) return;
  const Path target = Joinpath(gProgramdir, Formatted("%s.bin", basename).view());
  if (!Writewholefile(target.c_str(), packed->span()))
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to create output file '%.200s.bin'", basename);
}

void Compileloader() {
  const Path source = Joinpath(gProgramdir, kLoadername);
  Addtolist(0, LOGHILITE_HIGHLIGHT, "Processing DLL Loader from '%.200s'", source.c_str());
  const Bytebuffer loader = Readwholefile(source.c_str());
  if (!loader || loader.empty() || loader.size() >= LOADER_MAXSIZE) {
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to read Loader");
    return;
  }
  std::string packed;
  const Path target = Joinpath(gProgramdir, "loaddll.bin");
  if (!Writecompressedblock(loader.data(), static_cast<uint32_t>(loader.size()), packed) ||
      !Writewholefile(target.c_str(), Byteview(reinterpret_cast<const uint8_t*>(packed.data()), packed.size())))
    Addtolist(0, LOGHILITE_HIGHLIGHT, "  Unable to create output file 'loaddll.bin'");
}

int Extractloader() {
  const Path target = Joinpath(gProgramdir, kLoadername);
  if (Fileexists(target.c_str())) return 0;
  const std::optional<Byteview> block = Findknownresource("RES_LOADDLL");
  if (!block || block->size() < 4) return -1;
  const uint32_t packedsize = Load<uint32_t>(block->data());
  if (packedsize > block->size() - 4) return -1;
  Bytebuffer loader(LOADER_MAXSIZE);
  const unsigned long size = loader ? Decompress(block->data() + 4, packedsize, loader.data(), loader.size()) : 0;
  if (size == 0) return -1;
  return Writewholefile(target.c_str(), loader.span().first(size)) ? 0 : -1;
}
