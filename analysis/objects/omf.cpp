// The OMF reader: object files and libraries of relocatable object modules.
#include <array>
#include <string>
#include <vector>

#include "analysis/names/names.h"
#include "analysis/objects/matching.h"
#include "analysis/objects/readers.h"
#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/text.h"
#include "karveth/names.h"

namespace {

enum Recordtype : uint8_t {
  THEADR = 0x80,
  LHEADR = 0x82,
  COMENT = 0x88,
  MODEND16 = 0x8A,
  MODEND32 = 0x8B,
  EXTDEF = 0x8C,
  PUBDEF16 = 0x90,
  PUBDEF32 = 0x91,
  LINNUM16 = 0x94,
  LINNUM32 = 0x95,
  LNAMES = 0x96,
  SEGDEF16 = 0x98,
  SEGDEF32 = 0x99,
  GRPDEF = 0x9A,
  FIXUPP16 = 0x9C,
  FIXUPP32 = 0x9D,
  LEDATA16 = 0xA0,
  LEDATA32 = 0xA1,
  LIDATA16 = 0xA2,
  LIDATA32 = 0xA3,
  COMDEF = 0xB0,
  LEXTDEF16 = 0xB4,
  LEXTDEF32 = 0xB5,
  LCOMDEF = 0xB8,
  ALIAS = 0xC6,
  LLNAMES = 0xCA,
  LIBHEADER = 0xF0,
  LIBEND = 0xF1,
};

// Limits of the working tables; an entry beyond them is dropped.
constexpr size_t kMaxsegments = 64;
constexpr size_t kMaxpublics = 512;
constexpr size_t kMaxexternals = 2048;
constexpr size_t kMaxlnames = 256;
constexpr size_t kMaxfixups = 16384;
constexpr int kMaxsegdefs = 1000;
constexpr size_t kMaxname = 255;
constexpr int32_t kCommunalbase = 0x4000;  // segment identifier of a communal: this + its external position
constexpr uint32_t kProgressbytes = 8192;

constexpr uint8_t kImpdefclass = 0xA0;
constexpr uint8_t kImpdefsubtype = 1;

// ACBP byte of a SEGDEF.
constexpr uint8_t kBigsegment = 0x02;
constexpr uint8_t kUse32 = 0x01;
constexpr int kCombinestack = 5;
constexpr int kCombinecommon = 6;
constexpr int kAlignabsolute = 0;
constexpr uint32_t kAlignsteps[8] = {1, 1, 2, 16, 256, 4, 1, 1};
constexpr const char* kDataclasses[] = {"DATA", "BSS", "INITDATA", "EXITDATA", "STACK", "DEBNAM", "DEBTYP", "DEBSYM"};

// FIXUPP subrecords.
constexpr uint8_t kFixupbit = 0x80;
constexpr uint8_t kSegmentrelative = 0x40;
constexpr uint8_t kFramethread = 0x40;
constexpr uint8_t kFramefromthread = 0x80;
constexpr uint8_t kTargetfromthread = 0x08;
constexpr uint8_t kNodisplacement = 0x04;
constexpr int kLocoffset32 = 9;
constexpr int kLocloaderoffset32 = 13;
constexpr int kTargetexternal = 2;
constexpr int kTargetexternalnodisp = 6;
constexpr int kFrametarget = 5;
constexpr int kFramewithdatum = 3;  // frame methods up to this one name a datum

constexpr uint8_t kCommunalfar = 0x61;

struct Segment {
  int32_t id = 0;
  uint32_t length = 0;
  Bytebuffer bytes;
  Bytebuffer mask;
  uint32_t step = 1;
};

struct Public {
  std::string name;
  int32_t segment = 0;
  uint32_t offset = 0;
};

enum Fixupkind : int16_t { kSelfrelative = 0, kSegmentrelativekind = 1 };

struct Fixup {
  int32_t segment = 0;
  Fixupkind kind = kSelfrelative;
  int16_t external = 0;  // from 0
  uint32_t field = 0;
  int32_t addend = 0;
};

struct Thread {
  int method = 0;
  uint32_t datum = 0;
};

// The tables of the module being read.
struct Omfmodule {
  std::string name;
  std::vector<Segment> segments;
  std::vector<Public> publics;
  std::vector<std::string> externals;
  std::vector<std::string> lnames;
  std::vector<Fixup> fixups;
  int segdefs = 0;
  int32_t datasegment = 0;
  uint32_t dataoffset = 0;
  std::array<Thread, 4> framethreads{};
  std::array<Thread, 4> targetthreads{};

  Segment* findsegment(int32_t id) {
    for (Segment& segment : segments)
      if (segment.id == id) return &segment;
    return nullptr;
  }
};

void Addomfname(Omfmodule& module, std::string_view name) {
  if (module.externals.size() < kMaxexternals) module.externals.emplace_back(name.substr(0, kMaxname));
}

void Addomfpublic(Omfmodule& module, std::string_view name, int32_t segment, uint32_t offset) {
  if (module.publics.size() < kMaxpublics) module.publics.push_back({std::string(name.substr(0, kMaxname)), segment, offset});
}

bool Is32bit(uint8_t type) { return (type & 1) != 0; }

uint32_t Readindex(Bytereader& record) {
  const uint8_t first = record.u8();
  if ((first & 0x80) == 0) return first;
  return (static_cast<uint32_t>(first & 0x7F) << 8) | record.u8();
}

std::string_view Readcounted(Bytereader& record) { return record.text(record.u8()); }

uint32_t Readoffset(Bytereader& record, uint8_t type) { return Is32bit(type) ? record.u32() : record.u16(); }

// A counted name cut to what the record holds and to 255 characters.
std::string Cutcounted(Bytereader& record) {
  const uint8_t length = record.u8();
  const Byteview rest = record.bytes(std::min<size_t>(length, record.remaining()));
  return std::string(reinterpret_cast<const char*>(rest.data()), std::min<size_t>(rest.size(), kMaxname));
}

class Omfreader {
 public:
  Omfreader(const Scancode& code, Byteview image, char* message) : code_(code), image_(image), message_(message) {}

  int run();

 private:
  int record(uint8_t type, Bytereader contents);
  int coment(Bytereader record);
  void pubdef(uint8_t type, Bytereader record);
  int segdef(uint8_t type, Bytereader record);
  void fixupp(uint8_t type, Bytereader record);
  void ledata(uint8_t type, Bytereader record);
  int comdef(Bytereader record);
  int addsegment(int32_t id, uint32_t length, uint32_t step);
  void matchsegments();
  void namesegment(const Segment& segment, uint32_t address);
  std::string ambiguousheader(const Segment& segment) const;
  bool ismember(const Segment& segment) const {
    return segment.id > kCommunalbase && segment.id <= kCommunalbase + static_cast<int32_t>(module_.externals.size());
  }
  int fail(int result, int detail = 0) { return Scanfailure(message_, result, detail); }

  const Scancode& code_;
  Byteview image_;
  char* message_;
  Omfmodule module_;
  bool library_ = false;
  bool endofmodule_ = false;
};

int Omfreader::run() {
  uint64_t position = 0;
  uint32_t pagesize = 0;
  if (image_[0] == LIBHEADER) {
    Bytereader header(image_);
    header.u8();
    pagesize = uint32_t{header.u16()} + 3;
    const uint32_t dictionary = header.u32();
    const uint16_t dictionarysize = header.u16();
    const bool poweroftwo = (pagesize & (pagesize - 1)) == 0;
    if (!header.ok() || !poweroftwo || pagesize < 16 || pagesize > 32768 ||
        uint64_t{dictionary} + dictionarysize > image_.size())
      return fail(SCAN_BADFORMAT);
    library_ = true;
    position = pagesize;
  }
  uint64_t reported = 0;
  while (true) {
    if (position >= reported + kProgressbytes || reported == 0) {
      Reportscanprogress(position, image_.size());
      reported = position + 1;
    }
    Bytereader header(image_, position);
    const uint8_t type = header.u8();
    const uint16_t length = header.u16();
    // A record that leaves the file, or one without its checksum byte, is damage.
    if (!header.ok() || length == 0 || length > header.remaining()) return fail(SCAN_BADFORMAT);
    const Bytereader contents(image_.subspan(static_cast<size_t>(position) + 3, length - 1u));
    if (type == LIBHEADER && position != 0) return fail(SCAN_UNKNOWNRECORD, type);
    if (type == LIBEND) return fail(SCAN_OK);
    endofmodule_ = false;
    if (const int result = record(type, contents); result != SCAN_OK) return fail(result, type);
    position += 3u + length;
    if (!endofmodule_) continue;
    if (!library_) return fail(SCAN_OK);
    module_ = Omfmodule{};
    position = (position + pagesize - 1) / pagesize * pagesize;
    if (Scaninterrupted()) return fail(SCAN_INTERRUPTED);
  }
}

int Omfreader::record(uint8_t type, Bytereader contents) {
  switch (type) {
    case THEADR:
    case LHEADR: module_.name = Cutcounted(contents); return SCAN_OK;
    case COMENT: return coment(contents);
    case MODEND16:
    case MODEND32:
      matchsegments();
      endofmodule_ = true;
      return SCAN_OK;
    case EXTDEF:
      while (contents.remaining() > 0) {
        const std::string_view name = Readcounted(contents);
        Readindex(contents);
        if (!contents.ok()) break;
        Addomfname(module_, name);
      }
      return SCAN_OK;
    case PUBDEF16:
    case PUBDEF32: pubdef(type, contents); return SCAN_OK;
    case LINNUM16:
    case LINNUM32:
    case GRPDEF:
    case ALIAS: return SCAN_OK;
    case LNAMES:
    case LLNAMES:
      while (contents.remaining() > 0 && module_.lnames.size() < kMaxlnames) {
        const std::string_view name = Readcounted(contents);
        if (!contents.ok()) break;
        module_.lnames.emplace_back(name);
      }
      return SCAN_OK;
    case SEGDEF16:
    case SEGDEF32: return segdef(type, contents);
    case FIXUPP16:
    case FIXUPP32:
      if (module_.datasegment != 0) fixupp(type, contents);
      return SCAN_OK;
    case LEDATA16:
    case LEDATA32: ledata(type, contents); return SCAN_OK;
    case LIDATA16:
    case LIDATA32: module_.datasegment = 0; return SCAN_OK;
    case COMDEF:
    case LCOMDEF: return comdef(contents);
    case LEXTDEF16:
    case LEXTDEF32:
      while (contents.remaining() > 0) {
        Readcounted(contents);
        Readindex(contents);
        if (!contents.ok()) break;
        Addomfname(module_, "");
      }
      return SCAN_OK;
    default: return SCAN_UNKNOWNRECORD;
  }
}

// Only import definitions by ordinal matter: they name an ordinal of a DLL.
int Omfreader::coment(Bytereader record) {
  record.u8();  // attributes
  const uint8_t commentclass = record.u8();
  const uint8_t subtype = record.u8();
  const uint8_t byordinal = record.u8();
  if (!record.ok() || commentclass != kImpdefclass || subtype != kImpdefsubtype || byordinal == 0) return SCAN_OK;
  const std::string_view internal = Readcounted(record);
  const std::string_view dll = Readcounted(record);
  const uint16_t ordinal = record.u16();
  if (!record.ok()) return SCAN_OK;
  ++gScan.ordinals;
  if (code_.present()) return SCAN_OK;
  return Storeimplibordinal(dll, ordinal, internal);
}

// Only the first public of the record is taken.
void Omfreader::pubdef(uint8_t type, Bytereader record) {
  Readindex(record);  // base group
  const auto segment = static_cast<int32_t>(Readindex(record));
  if (segment == 0) record.u16();  // base frame
  if (!record.ok()) return;
  module_.datasegment = segment;
  const std::string_view name = Readcounted(record);
  const uint32_t offset = Readoffset(record, type);
  if (record.ok()) Addomfpublic(module_, name, segment, offset);
}

int Omfreader::segdef(uint8_t type, Bytereader record) {
  if (module_.segdefs > kMaxsegdefs || module_.segments.size() >= kMaxsegments) return SCAN_OK;
  const int index = ++module_.segdefs;
  const uint8_t acbp = record.u8();
  if (!record.ok()) return SCAN_BADFORMAT;
  if ((acbp & kUse32) == 0) return SCAN_16BIT;
  const int combination = (acbp >> 2) & 7;
  const int alignment = (acbp >> 5) & 7;
  if (combination == kCombinestack || combination == kCombinecommon || alignment == kAlignabsolute) return SCAN_OK;
  uint32_t length = 0;
  if (Is32bit(type)) {
    length = record.u32();
    if ((acbp & kBigsegment) != 0) return SCAN_OK;
  } else {
    length = record.u16();
    if ((acbp & kBigsegment) != 0) length = 0x10000;
  }
  Readindex(record);  // segment name
  const uint32_t classname = Readindex(record);
  if (!record.ok()) return SCAN_BADFORMAT;
  if (classname >= 1 && classname <= module_.lnames.size()) {
    const std::string& text = module_.lnames[classname - 1];
    for (const char* dataclass : kDataclasses)
      if (Equalnocase(text, dataclass)) return SCAN_OK;
  }
  return addsegment(index, length, kAlignsteps[alignment]);
}

int Omfreader::addsegment(int32_t id, uint32_t length, uint32_t step) {
  Segment segment{id, length, Bytebuffer(length), Bytebuffer(length), step};
  if (!segment.bytes || !segment.mask) return SCAN_NOMEMORY;
  module_.segments.push_back(std::move(segment));
  return SCAN_OK;
}

void Omfreader::ledata(uint8_t type, Bytereader record) {
  module_.datasegment = static_cast<int32_t>(Readindex(record));
  module_.dataoffset = Readoffset(record, type);
  if (!record.ok()) return;
  Segment* segment = module_.findsegment(module_.datasegment);
  const Byteview data = record.bytes(record.remaining());
  if (!segment || data.empty() || uint64_t{module_.dataoffset} + data.size() > segment->length) return;
  std::copy(data.begin(), data.end(), segment->bytes.begin() + module_.dataoffset);
  std::fill_n(segment->mask.begin() + module_.dataoffset, data.size(), uint8_t{0xFF});
}

uint32_t Fieldlength(int location) {
  switch (location) {
    case 0:
    case 4: return 1;
    case 1:
    case 2: return 2;
    case 6:
    case 11: return 6;
    default: return 4;
  }
}

void Omfreader::fixupp(uint8_t type, Bytereader record) {
  while (record.remaining() >= 2 && record.ok()) {
    const uint8_t first = record.u8();
    if ((first & kFixupbit) == 0) {
      Thread& thread = (first & kFramethread) != 0 ? module_.framethreads[first & 3] : module_.targetthreads[first & 3];
      if ((first & kFramethread) != 0) {
        thread.method = (first >> 2) & 7;
        thread.datum = thread.method <= kFramewithdatum ? Readindex(record) : 0;
      } else {
        thread.method = (first >> 2) & 3;
        thread.datum = Readindex(record);
      }
      continue;
    }
    const uint8_t second = record.u8();
    const bool segmentrelative = (first & kSegmentrelative) != 0;
    const int location = (first >> 2) & 0xF;
    const uint32_t recordoffset = ((first & 3u) << 8) | second;
    const uint8_t fixdata = record.u8();
    int framemethod = 0;
    if ((fixdata & kFramefromthread) != 0) {
      framemethod = module_.framethreads[(fixdata >> 4) & 3].method;
    } else {
      framemethod = (fixdata >> 4) & 7;
      if (framemethod <= kFramewithdatum) Readindex(record);
    }
    int targetmethod = 0;
    uint32_t target = 0;
    if ((fixdata & kTargetfromthread) != 0) {
      const Thread& thread = module_.targetthreads[fixdata & 3];
      targetmethod = thread.method | (fixdata & kNodisplacement);
      target = thread.datum;
    } else {
      targetmethod = fixdata & 7;
      target = Readindex(record);
    }
    const int32_t displacement =
        (fixdata & kNodisplacement) != 0 ? 0 : static_cast<int32_t>(Readoffset(record, type));
    if (!record.ok()) return;

    Segment* segment = module_.findsegment(module_.datasegment);
    if (!segment) continue;
    const uint64_t field = uint64_t{module_.dataoffset} + recordoffset;
    const uint64_t fieldstart = location == 4 ? field + 1 : field;
    const uint64_t fieldend = std::min<uint64_t>(fieldstart + Fieldlength(location), segment->length);
    for (uint64_t i = fieldstart; i < fieldend; ++i) segment->mask[static_cast<size_t>(i)] = 0;

    const bool offset32 = location == kLocoffset32 || location == kLocloaderoffset32;
    const bool external = targetmethod == kTargetexternal || targetmethod == kTargetexternalnodisp;
    const bool framed = segmentrelative || framemethod == kFrametarget;
    if (!offset32 || !external || !framed || target < 1 || target > module_.externals.size() ||
        field + 4 > segment->length || module_.fixups.size() >= kMaxfixups)
      continue;
    const auto stored = Load<int32_t>(segment->bytes.data() + field);
    module_.fixups.push_back({segment->id, segmentrelative ? kSegmentrelativekind : kSelfrelative,
                              static_cast<int16_t>(target - 1), static_cast<uint32_t>(field),
                              static_cast<int32_t>(static_cast<uint32_t>(stored) + static_cast<uint32_t>(displacement))});
  }
}

int Omfreader::comdef(Bytereader record) {
  while (record.remaining() > 1) {
    const uint8_t namelength = record.u8();
    if (namelength > record.remaining()) return SCAN_BADFORMAT;
    const std::string_view name = record.text(namelength);
    // A communal whose name the full table drops has no position, and its segment would carry another's name.
    const bool named = module_.externals.size() < kMaxexternals;
    Addomfname(module_, name);
    const auto position = static_cast<int32_t>(module_.externals.size());
    Readindex(record);  // type
    const uint8_t datatype = record.u8();
    if (!record.ok() || datatype == kCommunalfar) return SCAN_BADFORMAT;
    const uint8_t lead = record.u8();
    uint32_t length = 0;
    if (lead < 0x81) {
      length = lead;
    } else if (lead == 0x81) {
      length = record.u16();
    } else if (lead == 0x84) {
      length = record.u16();
      length |= uint32_t{record.u8()} << 16;
    } else if (lead == 0x88) {
      length = record.u32();
    } else {
      return SCAN_BADFORMAT;
    }
    if (!record.ok()) return SCAN_BADFORMAT;
    if (named && length != 0 && module_.segments.size() < kMaxsegments)
      if (const int result = addsegment(kCommunalbase + position, length, 1); result != SCAN_OK) return result;
  }
  return SCAN_OK;
}

std::string Omfreader::ambiguousheader(const Segment& segment) const {
  const std::string& modulename = module_.name;
  if (ismember(segment)) {
    const std::string& member = module_.externals[segment.id - kCommunalbase - 1];
    const int memberlength = static_cast<int>(std::min<size_t>(member.size(), 128));
    return Formatted("Possible locations of member function '%.*s' in module '%.*s':", memberlength, member.c_str(),
                     std::max(0, 201 - memberlength), modulename.c_str())
        .c_str();
  }
  return Formatted("Possible locations of object module '%.*s':", 206, modulename.c_str()).c_str();
}

void Omfreader::matchsegments() {
  if (!code_.present()) return;
  for (const Segment& segment : module_.segments) {
    const Segmentpattern pattern{segment.bytes.span(), segment.mask.span(), segment.step};
    const Segmentplace place = Locatesegment(code_, pattern);
    if (!place.found) continue;
    if (!place.unique) {
      Logsegmentplaces(code_, pattern, place.offset, ambiguousheader(segment).c_str());
      continue;
    }
    ++gScan.matched;
    namesegment(segment, code_.base + place.offset);
  }
}

void Omfreader::namesegment(const Segment& segment, uint32_t address) {
  if (ismember(segment)) {
    const std::string& member = module_.externals[segment.id - kCommunalbase - 1];
    Quickinsertname(address, NAMETYPE_LIBRARY, member.c_str());
    Quickinsertname(address, NAMETYPE_LIBCOMMENT, Formatted("Member function '%.*s'", 237, member.c_str()).c_str());
  } else {
    Quickinsertname(address, NAMETYPE_LIBCOMMENT,
                    Formatted("Object module '%.*s'", 239, module_.name.c_str()).c_str());
  }
  for (const Public& item : module_.publics) {
    if (item.segment != segment.id) continue;
    if (Quickinsertname(address + item.offset, NAMETYPE_LIBRARY, item.name.c_str()) == 0) ++gScan.names;
  }
  for (const Fixup& fixup : module_.fixups) {
    if (fixup.segment != segment.id) continue;
    const uint32_t field = address + fixup.field;
    const std::optional<uint32_t> value = Codedword(code_, field);
    if (!value) continue;
    const uint32_t destination = fixup.kind == kSelfrelative ? *value + field + 4 - static_cast<uint32_t>(fixup.addend)
                                                              : *value - static_cast<uint32_t>(fixup.addend);
    const std::string& name = module_.externals[static_cast<size_t>(fixup.external)];
    char stored[TEXTLEN];
    if (Findquickname(destination, NAMETYPE_LIBRARY, stored) > 0 && name == stored) continue;
    if (Quickinsertname(destination, NAMETYPE_LIBRARY, name.c_str()) == 0) ++gScan.names;
  }
}

}  // namespace

int Scanomf(const Scancode& code, Byteview image, char* message) {
  if (image.empty()) return Scanfailure(message, SCAN_BADFORMAT);
  return Omfreader(code, image, message).run();
}
