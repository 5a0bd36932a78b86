// The ".udd" file format apart from the debuggee: building a file record by record, walking the records of a file
// that may be truncated, damaged or hostile, and reading the fixed records with every size checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "karveth/userdata.h"

inline constexpr std::string_view kUddsignature{"Module info file v1.1", 22};  // with its zero
inline constexpr uint32_t kUddversion[4] = {1, 10, 0, 0};

// Bits of an entry of the name-type table.
inline constexpr uint32_t UDDNAME_TYPEMASK = 0xFF;
inline constexpr uint32_t UDDNAME_WHOLESPACE = 0x4000;  // absolute, walked over the whole address space
inline constexpr uint32_t UDDNAME_ABSOLUTE = 0x8000;    // stored as it is, only in the main module's file
inline constexpr uint32_t UDDNAME_ANALYSIS = 0x10000;   // only with "Save analysis to file"
inline constexpr uint32_t UDDNAME_PASS1 = 0x20000;      // written in the first pass
// The name types that the files keep, in the order both directions walk them.
std::span<const uint32_t> Uddnametypes();
// The table entry of a name type, 0 when the files do not keep it.
uint32_t Uddnameentry(int type);

// A file under construction.
class Uddwriter {
 public:
  void add(uint32_t tag, Byteview data);
  void addwords(uint32_t tag, std::initializer_list<uint32_t> words);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct Uddrecord {
  uint32_t tag;
  Byteview data;
};

// How a walk over the records ended.
enum class Uddwalkend {
  END,        // at the \nEnd record
  TRUNCATED,  // a header or data reach past the end of the file, or the file ends without \nEnd
  STOPPED,    // the visitor asked to stop
  FOREIGN,    // the file does not begin with the signature record
};

// Walks the records after the signature record, in file order, while `visit` returns true. Never reads outside
// `file`.
template <typename Visitor>
Uddwalkend Walkuddrecords(Byteview file, Visitor&& visit);

// The fixed records, each refused (none) when shorter than its layout. Addresses are as stored.
struct Uddname {
  uint32_t address;
  int type;
  std::string text;  // terminated and cut to TEXTLEN - 1 characters
};
std::optional<Uddname> Readuddname(const Uddrecord& record);

struct Uddbreakpoint {
  uint32_t address;
  uint32_t type;  // only the active and disabled bits of what was stored
  std::optional<uint8_t> originalbyte;  // \nBpc only
};
std::optional<Uddbreakpoint> Readuddbreakpoint(const Uddrecord& record);

struct Uddpatch {
  uint32_t address;
  Byteview oldbytes;
  Byteview newbytes;
};
std::optional<Uddpatch> Readuddpatch(const Uddrecord& record);

// A u32 record (\nSiz, \nCcr, \nSfe) or the 8 bytes of \nTst.
std::optional<uint32_t> Readudduint(const Uddrecord& record);
std::optional<uint64_t> Readudduint64(const Uddrecord& record);
// The path of \nFil, terminated and cut to PATHLEN - 1 characters.
std::string Readuddpath(const Uddrecord& record);

// What an element of a saved variable holds, so that one restored from a file can be made safe to use.
enum class Uddelement {
  PLAIN,
  TEXT,           // zero-terminated within the element
  BINARYSTRING,   // a Binarystring
  ASMMODEL,       // an Asmmodel
  SEQUENCEMODEL,  // a Sequencemodel
};
// Settles an element restored from a file: a text ends in a zero within the element, and every length field lies
// within its array (a model's jump that does not fit in its code is dropped).
void Settleuddelement(Uddelement kind, std::span<uint8_t> element);

// ---- Implementation of the walk -------------------------------------------------------------------------------

#include "base/bytereader.h"

template <typename Visitor>
Uddwalkend Walkuddrecords(Byteview file, Visitor&& visit) {
  Bytereader reader(file);
  const uint32_t firsttag = reader.u32();
  const uint32_t firstsize = reader.u32();
  if (!reader.ok() || firsttag != UDDTAG_MODULE || firstsize >= 256) return Uddwalkend::FOREIGN;
  reader.skip(firstsize);
  if (!reader.ok()) return Uddwalkend::FOREIGN;
  while (true) {
    const uint32_t tag = reader.u32();
    const uint32_t size = reader.u32();
    const Byteview data = reader.bytes(size);
    if (!reader.ok()) return Uddwalkend::TRUNCATED;
    if (tag == UDDTAG_END) return Uddwalkend::END;
    if (!visit(Uddrecord{tag, data})) return Uddwalkend::STOPPED;
  }
}
