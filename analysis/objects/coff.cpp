// The COFF reader: i386 objects and short import records, alone or as members of "!<arch>" archives.
#include <optional>
#include <string>
#include <string_view>

#include "analysis/names/names.h"
#include "analysis/objects/matching.h"
#include "analysis/objects/readers.h"
#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

constexpr size_t kFileheadersize = 20;
constexpr size_t kSectionheadersize = 40;
constexpr size_t kSymbolsize = 18;
constexpr size_t kRelocationsize = 10;
constexpr uint16_t kMachinei386 = 0x14C;
constexpr uint16_t kImportsignature = 0xFFFF;
constexpr uint16_t kImportcodebyordinal = 0;
constexpr uint16_t kImportdatabyordinal = 1;
constexpr int kImportprogressstep = 64;

constexpr uint32_t kScncode = 0x20;
constexpr uint32_t kScnremove = 0x800;
constexpr uint32_t kScnrelocoverflow = 0x01000000;
constexpr int kAlignshift = 20;

constexpr uint8_t kClassexternal = 2;
constexpr uint8_t kClassstatic = 3;
constexpr uint8_t kClasslabel = 6;
constexpr uint8_t kClassfile = 103;
constexpr uint16_t kTypefunction = 0x20;
constexpr uint16_t kRelocabsolute = 0;
constexpr uint16_t kRelocdir32 = 6;
constexpr uint16_t kRelocrel32 = 20;
constexpr uint32_t kLowestaddress = 0x10000;  // a DIR32 value below this is no address
constexpr size_t kMaxname = 255;
constexpr size_t kMaxfunctionname = 128;

struct Symbol {
  std::string name;
  uint32_t value = 0;
  int16_t section = 0;
  uint16_t type = 0;
  uint8_t storageclass = 0;
  uint8_t auxcount = 0;
  size_t offset = 0;  // of the record in the image
};

struct Section {
  int number = 0;  // from 1
  uint32_t address = 0;
  uint32_t size = 0;
  uint32_t rawdata = 0;
  uint32_t relocations = 0;
  uint16_t relocationcount = 0;
  uint32_t characteristics = 0;
};

class Coffobject {
 public:
  Coffobject(const Scancode& code, Byteview image, char* message) : code_(code), image_(image), message_(message) {}

  int run();

 private:
  int section(const Section& section);
  int namesection(const Section& section, Byteview data, uint32_t address);
  std::string ambiguousheader(const Section& section);
  std::optional<Symbol> symbol(size_t index) const;
  std::string sourcefile() const;
  int fail(int result) { return Scanfailure(message_, result); }

  const Scancode& code_;
  Byteview image_;
  char* message_;
  uint32_t symboltable_ = 0;
  uint32_t symbolcount_ = 0;
  Byteview strings_;
};

// The name of a symbol: its short name, or its entry in the string table.
std::string Symbolname(Bytereader record, Byteview strings) {
  const Byteview shortname = record.bytes(8);
  if (shortname.size() != 8) return {};
  if (Load<uint32_t>(shortname.data()) != 0) {
    const std::string_view text(reinterpret_cast<const char*>(shortname.data()), 8);
    return std::string(text.substr(0, text.find('\0')));
  }
  const uint32_t offset = Load<uint32_t>(shortname.data() + 4);
  if (offset < 4 || offset >= strings.size()) return {};
  Bytereader table(strings, offset);
  return std::string(table.terminatedtext().substr(0, kMaxname));
}

std::optional<Symbol> Coffobject::symbol(size_t index) const {
  if (index >= symbolcount_) return std::nullopt;
  const size_t offset = symboltable_ + index * kSymbolsize;
  Bytereader record(image_, offset);
  Symbol symbol;
  symbol.offset = offset;
  symbol.name = Symbolname(Bytereader(image_, offset), strings_);
  record.skip(8);
  symbol.value = record.u32();
  symbol.section = record.i16();
  symbol.type = record.u16();
  symbol.storageclass = record.u8();
  symbol.auxcount = record.u8();
  if (!record.ok()) return std::nullopt;
  return symbol;
}

// The name of the last FILE symbol, from its auxiliary records; empty when there is none.
std::string Coffobject::sourcefile() const {
  std::string name;
  for (size_t i = 0; i < symbolcount_;) {
    const std::optional<Symbol> item = symbol(i);
    if (!item) break;
    if (item->storageclass == kClassfile && item->auxcount > 0) {
      Bytereader aux(image_, item->offset + kSymbolsize);
      const size_t length = std::min<size_t>(size_t{item->auxcount} * kSymbolsize, image_.size() - std::min(image_.size(), item->offset + kSymbolsize));
      name = std::string(aux.text(length).substr(0, kMaxname));
    }
    i += 1u + item->auxcount;
  }
  return name;
}

bool Issectionsymbol(const Symbol& symbol) {
  return symbol.storageclass == kClassstatic && symbol.value == 0 && symbol.auxcount == 1 && !symbol.name.empty() &&
         symbol.name[0] == '.';
}

std::string Coffobject::ambiguousheader(const Section& section) {
  std::string function;
  for (size_t i = 0; i < symbolcount_;) {
    const std::optional<Symbol> item = symbol(i);
    if (!item) break;
    if (item->section == section.number && item->value == 0 && (item->type & 0xFF) == kTypefunction &&
        (item->storageclass == kClassexternal || item->storageclass == kClassstatic))
      function = item->name.substr(0, kMaxfunctionname);
    i += 1u + item->auxcount;
  }
  const std::string file = sourcefile();
  if (function.empty()) return Formatted("Possible locations of module '%.200s':", file.c_str()).c_str();
  return Formatted("Possible locations of function '%.94s' from module '%.94s':", function.c_str(), file.c_str())
      .c_str();
}

int Coffobject::namesection(const Section& section, Byteview data, uint32_t address) {
  for (size_t i = 0; i < symbolcount_;) {
    const std::optional<Symbol> item = symbol(i);
    if (!item) break;
    i += 1u + item->auxcount;
    if (item->section != section.number || Issectionsymbol(*item)) continue;
    const uint32_t at = address + item->value;
    char stored[TEXTLEN];
    const bool external = item->storageclass == kClassexternal;
    const bool local = item->storageclass == kClassstatic || item->storageclass == kClasslabel;
    if (!external && !(local && Findquickname(at, NAMETYPE_LIBRARY, stored) == 0)) continue;
    if (Quickinsertname(at, NAMETYPE_LIBRARY, item->name.c_str()) == 0) ++gScan.names;
  }
  Quickinsertname(address, NAMETYPE_LIBCOMMENT, Formatted("Source file %s", sourcefile().c_str()).c_str());

  Bytereader relocations(image_, section.relocations);
  for (uint32_t i = 0; i < section.relocationcount; ++i) {
    const uint32_t where = relocations.u32();
    const uint32_t index = relocations.u32();
    const uint16_t type = relocations.u16();
    if (!relocations.ok()) return SCAN_BADFORMAT;
    if (type != kRelocdir32 && type != kRelocrel32) continue;
    if (index >= symbolcount_) return SCAN_BADFORMAT;
    const std::optional<Symbol> target = symbol(index);
    if (!target) return SCAN_BADFORMAT;
    if (target->section == section.number || target->section < 0) continue;
    if (target->storageclass != kClassexternal && target->storageclass != kClassstatic) continue;
    const uint32_t offset = where - section.address;
    const uint32_t field = address + offset;
    const std::optional<uint32_t> value = Codedword(code_, field);
    if (!value || offset > data.size() - 4) continue;
    const uint32_t addend = Load<uint32_t>(data.data() + offset);
    uint32_t destination = 0;
    if (type == kRelocdir32) {
      if (*value < kLowestaddress) continue;
      destination = *value - addend;
    } else {
      destination = *value + field + 4 - addend;
    }
    char stored[TEXTLEN];
    if (Findquickname(destination, NAMETYPE_LIBRARY, stored) != 0) continue;
    if (Quickinsertname(destination, NAMETYPE_LIBRARY, target->name.c_str()) == 0) ++gScan.names;
  }
  ++gScan.matched;
  return SCAN_OK;
}

int Coffobject::section(const Section& section) {
  const Byteview data = Bytereader(image_, section.rawdata).bytes(section.size);
  if (data.size() != section.size) return SCAN_BADFORMAT;
  if (section.size <= 4) return SCAN_OK;
  if (symbolcount_ != 0) {
    Bytereader table(image_, uint64_t{symboltable_} + uint64_t{symbolcount_} * kSymbolsize);
    const uint32_t size = table.u32();
    if (!table.ok() || size < 4 || table.remaining() < size - 4) return SCAN_BADFORMAT;
    strings_ = image_.subspan(table.position() - 4, size);
  }
  if (section.relocationcount != 0 && (section.characteristics & kScnrelocoverflow) != 0) return SCAN_INTERRUPTED;
  if (uint64_t{section.relocations} + uint64_t{section.relocationcount} * kRelocationsize > image_.size())
    return SCAN_BADFORMAT;
  Bytebuffer mask(section.size);
  if (!mask) return SCAN_NOMEMORY;
  std::fill(mask.begin(), mask.end(), uint8_t{0xFF});
  Bytereader relocations(image_, section.relocations);
  for (uint32_t i = 0; i < section.relocationcount; ++i) {
    const uint32_t where = relocations.u32();
    relocations.u32();
    const uint16_t type = relocations.u16();
    const uint32_t offset = where - section.address;
    if (offset > section.size - 4) return SCAN_BADFORMAT;
    if (type != kRelocabsolute) std::fill_n(mask.begin() + offset, 4, uint8_t{0});
  }
  if (!code_.present()) return SCAN_OK;
  const int alignment = static_cast<int>((section.characteristics >> kAlignshift) & 0xF);
  // A section without an alignment field may lie at any byte.
  const uint32_t step = alignment == 0 ? 1 : 1u << (alignment - 1);
  const Segmentpattern pattern{data, mask.span(), step};
  const Segmentplace place = Locatesegment(code_, pattern);
  if (!place.found) return SCAN_OK;
  if (!place.unique) {
    Logsegmentplaces(code_, pattern, place.offset, ambiguousheader(section).c_str());
    return SCAN_OK;
  }
  return namesection(section, data, code_.base + place.offset);
}

int Coffobject::run() {
  Bytereader header(image_);
  const uint16_t machine = header.u16();
  const uint16_t sectioncount = header.u16();
  header.u32();  // time stamp
  symboltable_ = header.u32();
  symbolcount_ = header.u32();
  const uint16_t optionalsize = header.u16();
  if (!header.ok() || machine != kMachinei386) return fail(SCAN_BADFORMAT);
  if (symbolcount_ != 0 && uint64_t{symboltable_} + uint64_t{symbolcount_} * kSymbolsize > image_.size())
    return fail(SCAN_BADFORMAT);
  const size_t table = kFileheadersize + optionalsize;
  if (table > image_.size()) return fail(SCAN_BADFORMAT);
  for (int number = 1; number <= sectioncount; ++number) {
    const size_t offset = table + (number - 1) * kSectionheadersize;
    Reportscanprogress(offset, image_.size());
    Bytereader record(image_, offset);
    record.skip(8);
    Section section;
    section.number = number;
    record.u32();  // virtual size
    section.address = record.u32();
    section.size = record.u32();
    section.rawdata = record.u32();
    section.relocations = record.u32();
    record.u32();  // line numbers
    section.relocationcount = record.u16();
    record.u16();
    section.characteristics = record.u32();
    if (!record.ok()) return fail(SCAN_BADFORMAT);
    const bool code = (section.characteristics & kScncode) != 0 && (section.characteristics & kScnremove) == 0;
    if (!code || section.size == 0 || section.rawdata == 0) continue;
    if (const int result = this->section(section); result != SCAN_OK) return fail(result);
  }
  return fail(SCAN_OK);
}

// A short import record: only imports by ordinal name anything.
int Scanshortimport(const Scancode& code, Byteview image, char* message) {
  Bytereader header(image);
  header.u16();
  const uint16_t signature = header.u16();
  if (signature != kImportsignature || !gModules.items) return Scanfailure(message, SCAN_OK);
  header.seek(16);
  const uint16_t ordinal = header.u16();
  const uint16_t type = header.u16();
  if (type != kImportcodebyordinal && type != kImportdatabyordinal) return Scanfailure(message, SCAN_OK);
  Bytereader names(image, kFileheadersize);
  const std::string_view symbol = names.terminatedtext();
  const size_t symbolend = names.position();
  const std::string_view dll = names.terminatedtext();
  // Both names must end in a terminator inside the record.
  if (symbolend == 0 || image[symbolend - 1] != 0 || names.position() == symbolend || image[names.position() - 1] != 0)
    return Scanfailure(message, SCAN_BADFORMAT);
  if (dll.empty()) return Scanfailure(message, SCAN_OK);
  if (!code.present())
    if (const int result = Storeimplibordinal(dll, ordinal, symbol); result != SCAN_OK)
      return Scanfailure(message, result);
  if (++gScan.ordinals % kImportprogressstep == 0) Reportscanprogress(image.size(), image.size());
  return Scanfailure(message, SCAN_OK);
}

constexpr std::string_view kArchivesignature = "!<arch>\n";
constexpr size_t kMemberheadersize = 60;
constexpr size_t kMembersizefield = 48;
constexpr size_t kMembersizedigits = 10;

bool Islinkermember(std::string_view name) {
  const std::string_view trimmed = Trimright(name);
  return trimmed == "/" || trimmed == "//";
}

}  // namespace

int Scancoff(const Scancode& code, Byteview image, char* message) {
  if (image.size() < kFileheadersize) return Scanfailure(message, SCAN_BADFORMAT);
  if (Load<uint16_t>(image.data()) == 0) return Scanshortimport(code, image, message);
  return Coffobject(code, image, message).run();
}

int Scanarchive(const Scancode& code, Byteview image, char* message) {
  const std::string_view start(reinterpret_cast<const char*>(image.data()), std::min(image.size(), kArchivesignature.size()));
  if (start != kArchivesignature) return Scanfailure(message, SCAN_BADFORMAT);
  const int lower = gScan.lower, upper = gScan.upper;
  size_t position = kArchivesignature.size();
  while (image.size() - position >= kMemberheadersize) {
    const std::string_view header(reinterpret_cast<const char*>(image.data() + position), kMemberheadersize);
    uint64_t size = 0;
    size_t digits = 0;
    while (digits < kMembersizedigits && Isdigit(header[kMembersizefield + digits]))
      size = size * 10 + static_cast<uint64_t>(header[kMembersizefield + digits++] - '0');
    const bool ended = digits == kMembersizedigits || header[kMembersizefield + digits] == ' ';
    const size_t data = position + kMemberheadersize;
    if (digits == 0 || !ended || size > image.size() - data) return Scanfailure(message, SCAN_BADFORMAT);
    // The linker members and the long-name member hold no code; every other member is an object or an import.
    if (!Islinkermember(header.substr(0, 16))) {
      if (size == 0) return Scanfailure(message, SCAN_BADFORMAT);
      gScan.lower = static_cast<int>(lower + uint64_t{data} * (upper - lower) / image.size());
      gScan.upper = static_cast<int>(lower + (data + size) * (upper - lower) / image.size());
      const int result = Scancoff(code, image.subspan(data, static_cast<size_t>(size)), message);
      gScan.lower = lower;
      gScan.upper = upper;
      if (result != SCAN_OK) return result;
      if (Scaninterrupted()) return Scanfailure(message, SCAN_INTERRUPTED);
    }
    position = static_cast<size_t>(data + size + ((data + size) & 1));
    if (position > image.size()) break;
  }
  return Scanfailure(message, SCAN_OK);
}

int Scanimage(const Scancode& code, Byteview image, char* message) {
  if (image.empty()) return Scanfailure(message, SCAN_BADFORMAT);
  switch (image[0]) {
    case 0x80:
    case 0xF0: return Scanomf(code, image, message);
    case '!': return Scanarchive(code, image, message);
    case 'L': return Scancoff(code, image, message);
    default: return Scanfailure(message, SCAN_BADFORMAT);
  }
}
