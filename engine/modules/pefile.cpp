#include "engine/modules/pefile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/path.h"
#include "base/range.h"
#include "engine/modules/modules.h"
#include "karveth/memory.h"

namespace {

constexpr uint16_t kMachinei386 = 0x14C;
constexpr uint16_t kExecutableimage = 0x2;
constexpr uint16_t kOptionalmagic32 = 0x10B;
constexpr uint32_t kOptionalsize = 224;
constexpr uint32_t kOptionalfixedsize = 96;
constexpr uint32_t kSectionheadersize = 40;
constexpr uint32_t kPage = MEMORY_PAGESIZE;
constexpr uint32_t kMaxtextlength = TEXTLEN - 1;

constexpr uint32_t kSectioncode = 0x20;
constexpr uint32_t kSectiondatamask = 0xE0000020;  // executable, readable, writable, code
constexpr uint32_t kSectionreadwrite = 0xC0000000;
constexpr uint32_t kSectioninitialised = 0x40 | 0x80;  // initialised or uninitialised data

constexpr uint32_t kOrdinalflag = 0x80000000;
constexpr uint32_t kImportdescriptorsize = 20;
constexpr uint32_t kDllnamelength = 516;
constexpr uint32_t kImplibcount = 0x1000;  // import libraries are looked for at 0x10000 .. 0x10000000

constexpr uint32_t kRelocationhighlow = 3;

enum Directory { kExport = 0, kImport = 1, kResource = 2, kRelocation = 5, kDebug = 6, kDirectories = 16 };

struct Datadirectory {
  uint32_t rva = 0;
  uint32_t size = 0;
};

// The fields of the optional header that the reader uses.
struct Optionalheader {
  uint16_t magic;
  uint32_t sizeofcode;
  uint32_t entryrva;
  uint32_t baseofcode;
  uint32_t baseofdata;
  uint32_t imagebase;
  uint32_t sectionalignment;
  uint32_t sizeofheaders;
  uint32_t directorycount;
  Datadirectory directories[kDirectories];
};

constexpr uint64_t Alignup(uint64_t value, uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

std::string_view Sectionname(const Sectionheader& section) { return Fieldtext(section.name); }

// The text of a bounded field: up to its first NUL or its end, never more than a text holds.
std::string_view Boundedtext(Byteview bytes) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return all.substr(0, std::min<size_t>(all.find('\0'), kMaxtextlength));
}

class Pereader {
 public:
  Pereader(Module& module, Byteview file, const Peoptions& options, const Pelookups& lookups, Peresult& result)
      : module_(module), file_(file), options_(options), lookups_(lookups), result_(result) {}

  int read() {
    if (!readheaders()) return result_.state;
    placecode();
    placedata();
    readexports();
    if (result_.state == PEREAD_NOMEMORY) return result_.state;
    readimports();
    if (result_.state == PEREAD_NOMEMORY) return result_.state;
    readfixups();
    if (result_.state == PEREAD_NOMEMORY) return result_.state;
    placedirectories();
    module_.headercodesize = module_.codesize;
    if (result_.state == PEREAD_OK) placeselfextractor();
    return result_.state;
  }

 private:
  void fail(int state) {
    if (result_.state == PEREAD_OK || state == PEREAD_NOMEMORY) result_.state = state;
  }
  void notice(uint32_t address, Text text) { result_.notices.push_back({address, text}); }
  void name(uint32_t address, Penamekind kind, std::string_view text) {
    if (!text.empty()) result_.names.push_back({address, kind, Text(text)});
  }

  bool readheaders();
  bool readoptionalheader(Bytereader& reader, uint16_t declaredsize);
  void readsections(size_t offset, uint32_t count);
  void placecode();
  void placedata();
  void readexports();
  void readimports();
  bool readdescriptor(Byteview section, const Sectionheader& holder, uint32_t descriptoraddress);
  std::optional<uint32_t> thunk(Byteview section, const Sectionheader& holder, uint32_t rva);
  Text importedname(std::string_view dll, uint32_t library, const Module* dllmodule, uint32_t entry, uint32_t slot);
  // Nothing when the name could not be read (the failure is recorded).
  std::optional<Text> namedimport(std::string_view dll, Byteview section, const Sectionheader& holder,
                                  uint32_t entry);
  bool warnedoutside_ = false;
  void readfixups();
  void placedirectories();
  void placeselfextractor();

  uint32_t implibrary(std::string_view filename) const;
  const Sectionheader* sectionholding(uint32_t rva) const;
  std::span<const Sectionheader> sections() const {
    return module_.sections ? std::span<const Sectionheader>(module_.sections, module_.sectioncount)
                            : std::span<const Sectionheader>();
  }
  Range coderange() const { return {module_.codebase, module_.codesize}; }

  Module& module_;
  Byteview file_;
  const Peoptions& options_;
  const Pelookups& lookups_;
  Peresult& result_;
  Optionalheader header_{};
};

bool Pereader::readheaders() {
  Bytereader dos(file_);
  const Byteview doshead = dos.bytes(64);
  if (!dos.ok()) return fail(PEREAD_UNREADABLE), false;
  if (Load<uint16_t>(doshead.data()) != kDossignature) return fail(PEREAD_BADFORMAT), false;
  Bytereader pe(file_, Load<uint32_t>(doshead.data() + 0x3C));
  const uint32_t signature = pe.u32();
  if (!pe.ok()) return fail(PEREAD_UNREADABLE), false;
  if (signature != kPesignature) return fail(PEREAD_BADFORMAT), false;
  const uint16_t machine = pe.u16();
  const uint16_t sectioncount = pe.u16();
  pe.skip(12);
  const uint16_t optionalsize = pe.u16();
  const uint16_t characteristics = pe.u16();
  if (!pe.ok()) return fail(PEREAD_UNREADABLE), false;
  if (machine != kMachinei386 || !(characteristics & kExecutableimage)) return fail(PEREAD_BADFORMAT), false;

  const size_t optionalstart = pe.position();
  if (!readoptionalheader(pe, optionalsize)) return false;

  const uint32_t base = module_.base;
  module_.codebase = base + header_.baseofcode;
  module_.codesize =
      static_cast<uint32_t>(Alignup(uint64_t{module_.codebase} + header_.sizeofcode, kPage) - module_.codebase);
  if (header_.entryrva != 0) {
    module_.entry = base + header_.entryrva;
    name(module_.entry, Penamekind::exported, "<ModuleEntryPoint>");
  } else {
    module_.entry = 0;
  }
  readsections(optionalstart + optionalsize, sectioncount);
  module_.headersize = header_.sizeofheaders;
  module_.database = base + header_.baseofdata;
  module_.preferredbase = header_.imagebase;
  return true;
}

bool Pereader::readoptionalheader(Bytereader& reader, uint16_t declaredsize) {
  if (declaredsize != kOptionalsize)
    notice(0, Formatted("  Invalid size of Optional Header in File Header (%i. instead of %i. bytes)", declaredsize,
                        kOptionalsize));
  uint8_t raw[kOptionalsize] = {};
  const Byteview present = reader.bytes(std::min<uint32_t>(declaredsize, kOptionalsize));
  if (!reader.ok()) return fail(PEREAD_UNREADABLE), false;
  std::memcpy(raw, present.data(), present.size());

  Bytereader optional(raw);
  header_.magic = optional.u16();
  optional.seek(4);
  header_.sizeofcode = optional.u32();
  optional.seek(16);
  header_.entryrva = optional.u32();
  header_.baseofcode = optional.u32();
  header_.baseofdata = optional.u32();
  header_.imagebase = optional.u32();
  header_.sectionalignment = optional.u32();
  optional.seek(60);
  header_.sizeofheaders = optional.u32();
  optional.seek(92);
  header_.directorycount = optional.u32();
  for (Datadirectory& directory : header_.directories) directory = {optional.u32(), optional.u32()};
  // Entries beyond the declared count are not part of the header.
  for (uint32_t i = std::min<uint32_t>(header_.directorycount, kDirectories); i < kDirectories; ++i)
    header_.directories[i] = {};

  if (header_.magic != kOptionalmagic32) return fail(PEREAD_BADFORMAT), false;
  if (uint64_t{declaredsize} != kOptionalfixedsize + uint64_t{8} * header_.directorycount)
    return fail(PEREAD_BADFORMAT), false;
  if (header_.sectionalignment < kPage)
    notice(0, Formatted("  SectionAlignment in Optional Header is less than 0x1000 (0x%X bytes)",
                        header_.sectionalignment));
  return true;
}

void Pereader::readsections(size_t offset, uint32_t count) {
  module_.sectioncount = static_cast<int32_t>(count);
  module_.sections = nullptr;
  if (count < 1 || count > MODULE_MAXSECTIONS) return;
  Bytereader reader(file_, offset);
  const Byteview table = reader.bytes(uint64_t{count} * kSectionheadersize);
  if (!reader.ok()) return;  // the module goes on without sections
  Buffer<Sectionheader> sections(count);
  if (!sections) return;
  std::memcpy(sections.data(), table.data(), table.size());
  module_.sections = sections.release();
}

const Sectionheader* Pereader::sectionholding(uint32_t rva) const {
  for (const Sectionheader& section : sections())
    if (Range{section.virtualaddress, section.sizeofrawdata}.contains(rva)) return &section;
  return nullptr;
}

void Pereader::placecode() {
  const uint32_t base = module_.base;
  if (header_.baseofcode != 0 && (module_.entry != 0 || options_.mainmodule)) {
    for (const Sectionheader& section : sections()) {
      if (section.virtualaddress != header_.baseofcode) continue;
      if (section.virtualsize > module_.codesize) {
        Text line = Formatted("  Code size in header is %08X, extending to size of section ", header_.sizeofcode);
        const std::string_view sectionname = Sectionname(section);
        Text where = sectionname.empty()
                         ? Formatted("at %08X", base + header_.baseofcode)
                         : Formatted("'%.*s'", static_cast<int>(sectionname.size()), sectionname.data());
        notice(module_.codebase, Formatted("%s%s", line.c_str(), where.c_str()));
        module_.codesize = section.virtualsize;
      }
      break;
    }
  }
  if (module_.codebase == base && module_.codesize == 0) {
    for (const Sectionheader& section : sections()) {
      if (!Range{section.virtualaddress, section.virtualsize}.contains(header_.entryrva)) continue;
      if (!(section.characteristics & kSectioncode)) continue;
      module_.codebase = static_cast<uint32_t>(base + Alignup(section.virtualaddress, kPage));
      module_.codesize = static_cast<uint32_t>(Alignup(section.sizeofrawdata, kPage));
      const std::string_view sectionname = Sectionname(section);
      Text where = sectionname.empty() ? Formatted("at %08X", base + section.virtualaddress)
                                       : Formatted("'%.*s'", static_cast<int>(sectionname.size()), sectionname.data());
      notice(module_.codebase, Formatted("  Code size in header is 0, assuming code in section %s", where.c_str()));
      break;
    }
  }
}

void Pereader::placedata() {
  const Sectionheader* chosen = nullptr;
  for (const Sectionheader& section : sections()) {
    if (section.virtualaddress < header_.baseofdata) continue;
    if ((section.characteristics & kSectiondatamask) != kSectionreadwrite) continue;
    if (!(section.characteristics & kSectioninitialised)) continue;
    if (Equalnocase(Sectionname(section), ".data")) {
      chosen = &section;
      break;
    }
    if (!chosen) chosen = &section;
  }
  if (chosen) module_.database = module_.base + chosen->virtualaddress;
}

uint32_t Pereader::implibrary(std::string_view filename) const {
  if (!lookups_.implibdll || filename.empty()) return 0;
  for (uint32_t library = 1; library <= kImplibcount; ++library) {
    const Text dll = lookups_.implibdll(library);
    if (dll.empty()) return 0;
    if (Equalnocase(dll, filename)) return library;
  }
  return 0;
}

void Pereader::readexports() {
  const Datadirectory directory = header_.directories[kExport];
  if (directory.size == 0) return;
  Bytebuffer buffer(uint64_t{directory.size} + 4);
  if (!buffer) return fail(PEREAD_NOMEMORY);
  const uint32_t address = module_.base + directory.rva;
  if (Readmemory(buffer.data(), address, directory.size, MEMMODE_USER | MEMMODE_SILENT) != directory.size)
    return fail(PEREAD_BADFORMAT);
  module_.exportdirectory = address;
  module_.exportsize = directory.size;

  const Byteview table = buffer.span().first(directory.size);
  Bytereader head(table);
  head.seek(16);
  const uint32_t ordinalbase = head.u32();
  uint32_t functions = head.u32();
  uint32_t names = head.u32();
  const uint32_t functionsoffset = head.u32() - directory.rva;
  const uint32_t namesoffset = head.u32() - directory.rva;
  const uint32_t ordinalsoffset = head.u32() - directory.rva;
  const auto fits = [&](uint32_t count, uint32_t width, uint32_t offset) {
    return uint64_t{count} * width + offset < directory.size;
  };
  if (!head.ok() || !fits(functions, 4, functionsoffset) || !fits(names, 4, namesoffset) ||
      !fits(names, 2, ordinalsoffset)) {
    notice(0, "  Invalid or compressed Image Export Directory");
    functions = names = 0;
  }
  const auto u32at = [&](uint32_t offset) { return Load<uint32_t>(table.data() + offset); };
  const auto u16at = [&](uint32_t offset) { return Load<uint16_t>(table.data() + offset); };

  // The name of each function: its index among the names, or `names` for none.
  Buffer<uint32_t> namebyfunction(functions);
  if (namebyfunction) {
    std::fill(namebyfunction.begin(), namebyfunction.end(), names);
    for (uint32_t j = 0; j < names; ++j) {
      const uint32_t ordinal = u16at(ordinalsoffset + 2 * j);
      if (ordinal < functions) namebyfunction[ordinal] = j;
    }
  }
  const auto nameindex = [&](uint32_t k) {
    if (namebyfunction) return namebyfunction[k];
    for (uint32_t j = 0; j < names; ++j)
      if (u16at(ordinalsoffset + 2 * j) == k) return j;
    return names;
  };

  const uint32_t library = implibrary(Filenameof(Fieldtext(module_.path)));
  const bool kernel32 = Equalnocase(Fieldtext(module_.shortname), "KERNEL32");
  const Range inside{directory.rva, directory.size};
  for (uint32_t k = 0; k < functions; ++k) {
    const uint32_t rva = u32at(functionsoffset + 4 * k);
    // Forwarders point into the directory; unused ordinals have no code at all.
    if (rva == 0 || inside.contains(rva)) continue;
    const uint32_t target = module_.base + rva;
    Text text;
    const uint32_t j = nameindex(k);
    if (j < names) {
      const uint32_t namerva = u32at(namesoffset + 4 * j);
      if (inside.contains(namerva)) {
        text = Boundedtext(table.subspan(namerva - directory.rva));
      } else {
        fail(PEREAD_BADFORMAT);
      }
      if (kernel32 && text.view() == "ExitThread") result_.exitthread = target;
      if (kernel32 && text.view() == "ExitProcess") result_.exitprocess = target;
    } else {
      const uint32_t ordinal = k + ordinalbase;
      text = Formatted("#%u", ordinal);
      const Text libraryname = library && lookups_.implibordinal ? lookups_.implibordinal(library, ordinal) : Text();
      if (!libraryname.empty())
        text = options_.keepordinal ? Formatted("#%u_%s", ordinal, libraryname.c_str()) : libraryname;
    }
    name(target, Penamekind::exported, text);
  }
}

void Pereader::readimports() {
  const Datadirectory directory = header_.directories[kImport];
  if (directory.size == 0) return;
  const Sectionheader* holder = sectionholding(directory.rva);
  if (!holder) return;
  Bytebuffer section(std::max(holder->sizeofrawdata, directory.size));
  if (!section) return fail(PEREAD_NOMEMORY);
  // A file shorter than the section shortens what is taken from it.
  size_t present = 0;
  if (holder->pointertorawdata < file_.size()) {
    present = std::min<size_t>(section.size(), file_.size() - holder->pointertorawdata);
    std::memcpy(section.data(), file_.data() + holder->pointertorawdata, present);
  }
  module_.importsection = module_.base + holder->virtualaddress;
  module_.importdirectory = module_.base + directory.rva;
  for (uint64_t offset = 0; offset < directory.size; offset += kImportdescriptorsize)
    if (!readdescriptor(section.span().first(present), *holder,
                        module_.importdirectory + static_cast<uint32_t>(offset)))
      break;
}

// Reads a debuggee text of up to `limit` characters at an address, or what of it lies before the end of its page.
std::optional<Text> Readdebuggeetext(uint32_t address, uint32_t limit) {
  char raw[kDllnamelength + 1] = {};
  limit = std::min<uint32_t>(limit, kDllnamelength);
  if (limit == 0) return Text();
  uint32_t length = limit;
  if (Readmemory(raw, address, length, MEMMODE_USER | MEMMODE_SILENT) != length) {
    length = std::min<uint32_t>(limit, kPage - address % kPage);
    if (Readmemory(raw, address, length, MEMMODE_USER | MEMMODE_SILENT) != length) return std::nullopt;
  }
  return Text(Boundedtext({reinterpret_cast<const uint8_t*>(raw), length}));
}

// An entry of a lookup or address table: from the section's bytes where it lies in them, else from the file.
std::optional<uint32_t> Pereader::thunk(Byteview section, const Sectionheader& holder, uint32_t rva) {
  const uint64_t offset = uint64_t{rva} - holder.virtualaddress;
  if (rva >= holder.virtualaddress && offset + 4 <= section.size()) return Load<uint32_t>(section.data() + offset);
  if (!warnedoutside_) {
    notice(0, "  Import Lookup Table outside .idata");
    warnedoutside_ = true;
  }
  const uint32_t fileoffset = Findfileoffset(&module_, module_.base + rva);
  if (fileoffset == 0 || uint64_t{fileoffset} + 4 > file_.size()) return std::nullopt;
  return Load<uint32_t>(file_.data() + fileoffset);
}

// Reads one import descriptor; false at the end of the list or when the reading failed.
bool Pereader::readdescriptor(Byteview section, const Sectionheader& holder, uint32_t descriptoraddress) {
  uint8_t raw[kImportdescriptorsize];
  if (Readmemory(raw, descriptoraddress, sizeof raw, MEMMODE_USER | MEMMODE_SILENT) != sizeof raw)
    return fail(PEREAD_BADFORMAT), false;
  const uint32_t lookuprva = Load<uint32_t>(raw + 0);
  const uint32_t namerva = Load<uint32_t>(raw + 12);
  const uint32_t slotrva = Load<uint32_t>(raw + 16);
  if (namerva == 0) return false;
  const std::optional<Text> dllfile = Readdebuggeetext(module_.base + namerva, kDllnamelength);
  if (!dllfile) return fail(PEREAD_BADFORMAT), false;
  const std::string_view extension = Extensionof(*dllfile);
  const std::string_view dll = dllfile->view().substr(0, dllfile->view().size() - extension.size());
  const Module* dllmodule = lookups_.modulebyname ? lookups_.modulebyname(dll) : nullptr;

  bool librarylooked = false;
  uint32_t library = 0;
  const uint32_t walkrva = lookuprva ? lookuprva : slotrva;
  for (uint32_t i = 0;; ++i) {
    const std::optional<uint32_t> entry = thunk(section, holder, walkrva + 4 * i);
    if (!entry) return fail(PEREAD_BADFORMAT), false;
    if (*entry == 0) return true;
    const uint32_t slot = module_.base + slotrva + 4 * i;
    Text text;
    if (*entry & kOrdinalflag) {
      if (!librarylooked) library = implibrary(dllfile->view()), librarylooked = true;
      text = importedname(dll, library, dllmodule, *entry & ~kOrdinalflag, slot);
    } else {
      const std::optional<Text> named = namedimport(dll, section, holder, *entry);
      if (!named) return false;
      text = *named;
    }
    name(slot, Penamekind::imported, text);
  }
}

Text Pereader::importedname(std::string_view dll, uint32_t library, const Module* dllmodule, uint32_t ordinal,
                            uint32_t slot) {
  Text function;
  if (library && ordinal <= 0xFFFF && lookups_.implibordinal) function = lookups_.implibordinal(library, ordinal);
  if (function.empty() && dllmodule && lookups_.exportname) {
    uint32_t target = 0;
    if (Readmemory(&target, slot, 4, MEMMODE_USER | MEMMODE_SILENT) == 4 &&
        Range{dllmodule->base, dllmodule->size}.contains(target)) {
      const Text exported = lookups_.exportname(target);
      if (!exported.empty() && exported.view()[0] != '#') function = exported;
    }
  }
  const int dlllength = static_cast<int>(dll.size());
  if (function.empty()) return Formatted("%.*s.#%u", dlllength, dll.data(), ordinal);
  if (options_.keepordinal) return Formatted("%.*s.#%u_%s", dlllength, dll.data(), ordinal, function.c_str());
  return Formatted("%.*s.%s", dlllength, dll.data(), function.c_str());
}

std::optional<Text> Pereader::namedimport(std::string_view dll, Byteview section, const Sectionheader& holder,
                                          uint32_t entry) {
  Text text = Formatted("%.*s.", static_cast<int>(dll.size()), dll.data());
  const uint32_t room = kMaxtextlength - static_cast<uint32_t>(text.length());
  const uint64_t offset = uint64_t{entry} - holder.virtualaddress + 2;  // past the hint
  std::string_view function;
  std::optional<Text> fromdebuggee;
  if (entry >= holder.virtualaddress && offset < section.size()) {
    function = Boundedtext(section.subspan(static_cast<size_t>(offset)));
  } else {
    fromdebuggee = Readdebuggeetext(module_.base + entry + 2, room);
    if (!fromdebuggee) return fail(PEREAD_BADFORMAT), std::nullopt;
    function = fromdebuggee->view();
  }
  function = function.substr(0, room);
  return Formatted("%s%.*s", text.c_str(), static_cast<int>(function.size()), function.data());
}

void Pereader::readfixups() {
  const Datadirectory directory = header_.directories[kRelocation];
  if (directory.size == 0) return;
  const Sectionheader* holder = sectionholding(directory.rva);
  if (!holder) return;
  module_.relocdirectory = module_.base + directory.rva;
  module_.relocsize = directory.size;
  const uint64_t start = uint64_t{holder->pointertorawdata} + (directory.rva - holder->virtualaddress);
  if (start + directory.size > file_.size()) return fail(PEREAD_UNREADABLE);
  const Byteview table = file_.subspan(static_cast<size_t>(start), directory.size);

  // Each entry of two bytes gives at most one fixup.
  Buffer<Fixup> fixups(directory.size / 2 + 1);
  if (!fixups) return fail(PEREAD_NOMEMORY);
  size_t count = 0;
  bool packed = false;
  const bool entryabovecode = module_.entry >= coderange().end();
  uint64_t offset = 0;
  while (offset + 8 < directory.size && !packed) {
    const uint32_t page = module_.base + Load<uint32_t>(table.data() + offset);
    const uint32_t blocksize = Load<uint32_t>(table.data() + offset + 4);
    if (blocksize == 0) {
      offset = Alignup(offset + 8, 4);
      continue;
    }
    if (blocksize < 8 || blocksize > directory.size - offset) {
      fail(PEREAD_BADFORMAT);
      break;
    }
    for (uint32_t i = 0; i < (blocksize - 8) / 2; ++i) {
      const uint16_t entry = Load<uint16_t>(table.data() + offset + 8 + 2 * i);
      const uint32_t type = entry >> 12;
      if (type == 0) continue;
      if (entryabovecode && type != kRelocationhighlow) {
        packed = true;
        break;
      }
      const uint32_t size = (type == 1 || type == 2 || type == 4 || type == 11) ? 2 : type == 10 ? 8 : 4;
      fixups[count++] = {page + (entry & 0xFFFu), size};
    }
    offset = Alignup(offset + blocksize, 4);
  }
  if (packed) {
    notice(0, "  Fixup table is packed or corrupted");
    return;
  }
  std::sort(fixups.begin(), fixups.begin() + count,
            [](const Fixup& left, const Fixup& right) { return Comparefixups(&left, &right) < 0; });
  fixups[count] = {0, 0};
  if (!fixups.resize(count + 1)) return fail(PEREAD_NOMEMORY);
  module_.fixupcount = static_cast<int32_t>(count);
  module_.fixups = fixups.release();

  const Range code = coderange();
  for (size_t i = 0; i < count; ++i) {
    const Fixup& fixup = module_.fixups[i];
    if (fixup.address < code.base || fixup.size != 4 || !code.contains(Range{fixup.address, 4})) continue;
    const uint32_t fileoffset = Findfileoffset(&module_, fixup.address);
    if (fileoffset != 0 && uint64_t{fileoffset} + 4 <= file_.size()) {
      result_.fixupaddress = fixup.address;
      result_.fixupvalue = Load<uint32_t>(file_.data() + fileoffset);
    }
    break;
  }
}

void Pereader::placedirectories() {
  const Datadirectory resources = header_.directories[kResource];
  module_.resourcebase = module_.base + resources.rva;
  module_.resourcesize = resources.size;
  const Datadirectory debug = header_.directories[kDebug];
  if (debug.size == 0) return;
  if (const Sectionheader* holder = sectionholding(debug.rva))
    result_.debugdirectoryoffset = debug.rva - holder->virtualaddress + holder->pointertorawdata;
}

void Pereader::placeselfextractor() {
  const bool outside = module_.entry != 0 && !coderange().contains(module_.entry);
  result_.sfx = options_.sfxtrace && outside;
  result_.entryalert = outside && !result_.sfx;
  if (!module_.sections || module_.entry < coderange().end()) return;
  const Sectionheader* holder = sectionholding(module_.entry - module_.base);
  if (!holder) return;
  module_.sfxsection = module_.base + holder->virtualaddress;
  module_.sfxsectionsize = holder->virtualsize;
  if (options_.sfxincludeextractor) {
    module_.codesize = module_.sfxsection + module_.sfxsectionsize - module_.codebase;
    notice(0, "  Code section extended to include self-extractor");
  }
}

}  // namespace

int Readpefile(Module& module, Byteview file, const Peoptions& options, const Pelookups& lookups, Peresult& result) {
  result = Peresult{};
  const int state = Pereader(module, file, options, lookups, result).read();
  if (state != PEREAD_OK) Freepefacts(module);
  return state;
}

void Freepefacts(Module& module) {
  Freebuffer(module.sections);
  Freebuffer(module.fixups);
  module.fixupcount = 0;
}
