// Appends Borland debug data to painter.exe (or damaged data, to damaged.exe), which declares its procedure Paint with
// its arguments and locals, the global Area, the source module and its lines. Offsets count from the program's entry
// point, as painter.asm lays its code out.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "tests/fake/borlandprogram.h"
#include "tests/fake/borlandwriter.h"

namespace {

uint32_t Dword(const std::vector<uint8_t>& file, size_t at) {
  return at + 4 <= file.size() ? uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                                     uint32_t(file[at + 3]) << 24
                               : 0;
}

// Where a PE image keeps what the fixture needs.
constexpr size_t kPeheaderpointer = 0x3C;
constexpr uint32_t kPesignature = 0x00004550;  // "PE\0\0"
constexpr size_t kOptionalheader = 24;         // after the signature and the file header
constexpr size_t kOptionalheadersize = 20;     // a word in the file header
constexpr size_t kEntrypoint = 16;             // in the optional header
constexpr size_t kSectionaddress = 12;         // in a section header

// With `damaged`, Paint's scope is never closed, which makes the whole data damaged.
borland::Bytes Painterdata(uint32_t start, bool damaged) {
  using namespace borland;
  const uint32_t paint = start + 0x100;
  Debugdata data;
  data.add(0x0120, Moduleinfo(1, start, 0x190, NAME_MODULE));
  data.add(0x0125, Symbols({Procedure(0x0205, paint, 1, 0x17, kPainttype, NAME_PAINT), Bprel(8, 0x75, NAME_HWND),
                            Bprel(12, kPointer, NAME_PRC), Bprel(16, 0x74, NAME_COUNT), Bprel(-16, kRect, NAME_RC),
                            Bprel(-32, kIntarray, NAME_BUF), damaged ? Bytes() : End()}));
  data.add(0x0127, Sourcemodule(NAME_FILE, 1,
                                {{start, 7},
                                 {start + 0x14, 12},
                                 {start + 0x1C, 13},
                                 {paint, 16},
                                 {paint + 3, 18},
                                 {paint + 0x15, 24},
                                 {paint + 0x17, 25}}));
  data.add(0x0129, Globalsymbols({Data(0x0202, start + 0x180, 1, kRect, NAME_GLOBAL),
                                  Record(0x0210, 10, {{4, start}}, {{8, 1}})}));
  data.add(0x012B, Programtypes());
  data.add(0x0130, Programnames("painter.asm", "Area", "painter"));
  return Withtrailer(data.build());
}

}  // namespace

int main(int argc, char** argv) {
  const bool damaged = argc == 3 && std::string_view(argv[1]) == "--damaged";
  if (argc != 2 && !damaged) {
    std::fprintf(stderr, "usage: borlandfixture [--damaged] PROGRAM.exe\n");
    return 2;
  }
  const char* program = argv[argc - 1];
  std::vector<uint8_t> file;
  {
    std::ifstream in(program, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  const uint32_t pe = Dword(file, kPeheaderpointer);
  if (Dword(file, pe) != kPesignature) {
    std::fprintf(stderr, "%s is not a PE image\n", program);
    return 1;
  }
  const size_t optional = pe + kOptionalheader;
  const size_t sections = optional + (Dword(file, pe + kOptionalheadersize) & 0xFFFF);
  const uint32_t entry = Dword(file, optional + kEntrypoint);
  const uint32_t firstsection = Dword(file, sections + kSectionaddress);  // its virtual address
  const borland::Bytes data = Painterdata(entry - firstsection, damaged);
  std::ofstream out(program, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(data.data.data()), std::streamsize(data.size()));
  return out ? 0 : 1;
}
