// Makes the manual's help file and its HTML copy from one source.
//
//   manual SOURCE HELPFILE HTMLFILE
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/manual/document.h"
#include "tools/manual/html.h"
#include "tools/manual/winhelp.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "manual: %s\n", what.c_str());
  return 1;
}

bool Writefile(const char* path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: manual SOURCE HELPFILE HTMLFILE");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);
  std::stringstream source;
  source << in.rdbuf();
  std::string error;
  const std::optional<Document> document = Readdocument(source.str(), error);
  if (!document) return Fail(std::string(argv[1]) + ", " + error);
  const std::optional<std::vector<uint8_t>> help = Writehelpfile(*document, error);
  if (!help) return Fail(error);
  if (!Writefile(argv[2], {reinterpret_cast<const char*>(help->data()), help->size()}))
    return Fail(std::string("cannot write ") + argv[2]);
  if (!Writefile(argv[3], Writehtml(*document))) return Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
