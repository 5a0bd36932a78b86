// The reader of Borland debug data, appended to an image or written into a ".tds" file beside it.
#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "analysis/debuginfo/debuginfo.h"
#include "analysis/debuginfo/scopes.h"
#include "analysis/debuginfo/types.h"
#include "base/bytereader.h"
#include "base/file.h"
#include "base/text.h"
#include "engine/session/session.h"
#include "karveth/log.h"
#include "karveth/messages.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

// Finds a block of debug data at the end of a file or behind its debug directory, loads it whole
// and turns it into names, scopes, variables, lines and types of one module. Readborlanddebuginfo
// locates and loads the block, then Borlandreader follows a chain of directories whose entries
// lead to subsections. Records refer to names by index, and the index added to the module base is
// the key of the string, so symbols may be read before the names arrive. Damage is passed up as
// false, and the entry point then removes what the module had gained.
constexpr uint32_t kTrailersize = 8;
constexpr uint32_t kShortestdata = 32;
constexpr uint32_t kDirectoryoffset = 32;  // from the debug directory to the data, when there is no trailer
constexpr uint16_t kDirectoryheadersize = 16;
constexpr uint32_t kDirectoryentrysize = 12;
constexpr uint16_t kCodeviewstyle = 0x5643;  // "CV"
constexpr uint16_t kCodesegment = 1;
constexpr uint16_t kNosection = 0xFFFF;
constexpr uint8_t kTypeformat = 1;
constexpr int kHighlight = LOGHILITE_HIGHLIGHT;
constexpr int kGrey = LOGHILITE_GREY;

enum Subsection : uint16_t {
  SUBSECTION_MODULE = 0x0120,
  SUBSECTION_ALIGNSYMBOLS = 0x0125,
  SUBSECTION_SOURCEMODULE = 0x0127,
  SUBSECTION_GLOBALSYMBOLS = 0x0129,
  SUBSECTION_GLOBALTYPES = 0x012B,
  SUBSECTION_NAMES = 0x0130,
};

enum Symbolkind : uint16_t {
  SYMBOL_REGISTER = 0x0002,
  SYMBOL_USERTYPE = 0x0004,
  SYMBOL_END = 0x0006,
  SYMBOL_PROCREF = 0x0020,
  SYMBOL_DATAREF = 0x0021,
  SYMBOL_BPREL = 0x0200,
  SYMBOL_LOCALDATA = 0x0201,
  SYMBOL_GLOBALDATA = 0x0202,
  SYMBOL_LOCALPROC = 0x0204,
  SYMBOL_GLOBALPROC = 0x0205,
  SYMBOL_THUNK = 0x0206,
  SYMBOL_BLOCK = 0x0207,
  SYMBOL_LABEL = 0x0209,
  SYMBOL_MAINPROGRAM = 0x0210,
  SYMBOL_RANGES = 0x0211,
};

// Kinds that the aligned symbols may hold and that nothing here needs.
constexpr uint16_t kIgnoredalignsymbols[] = {0x0001, 0x0003, 0x0005, 0x0024, 0x0025, 0x0026,
                                             0x0027, 0x0208, 0x0212, 0x0213, 0x0230};
constexpr uint16_t kIgnoredglobalsymbol = 0x0025;

// The symbol subsections, which read different kinds.
enum class Symbolsubsection { aligned, global };

// The least bytes (length field included) of each record kind that the subsection reads; 0 for a kind that it does
// not read, which it passes over whatever its size.
int Minimumsize(uint16_t kind, Symbolsubsection subsection) {
  // The symbol handlers read their fields without testing ok(), so these sizes are what guarantees
  // that the fields exist. Reading a further field of a record may mean raising its number here.
  switch (kind) {
    case SYMBOL_USERTYPE: return 18;
    case SYMBOL_GLOBALDATA: return 20;
    default: break;
  }
  if (subsection == Symbolsubsection::global) {
    switch (kind) {
      case SYMBOL_PROCREF:
      case SYMBOL_DATAREF: return 26;
      case SYMBOL_MAINPROGRAM: return 10;
      default: return 0;
    }
  }
  switch (kind) {
    case SYMBOL_REGISTER: return 18;
    // Four bytes of length and kind, then offset, type and name of four bytes each: 4 + 12 = 16.
    case SYMBOL_BPREL: return 16;
    case SYMBOL_LOCALDATA: return 20;
    case SYMBOL_LOCALPROC:
    case SYMBOL_GLOBALPROC: return 48;
    case SYMBOL_BLOCK: return 26;
    case SYMBOL_LABEL: return 19;
    // Covers the count alone; the ranges behind it are checked against that count when the record
    // is read.
    case SYMBOL_RANGES: return 6;
    // SYMBOL_END and SYMBOL_THUNK land here too: they are acted on by their kind alone, so they
    // need no minimum.
    default: return 0;
  }
}

// Serves twice: on the trailer at the end of the file and on the first bytes of the loaded data.
bool Hassignature(Byteview bytes) {
  if (bytes.size() < 4) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), 4);
  return text == "FB09" || text == "FB0A";
}

// Where the debug data lies in the file, if anywhere.
struct Datalocation {
  uint32_t start = 0;
  uint32_t length = 0;
};

// A trailer at the end of the file takes precedence; the offset of the debug directory is used
// when there is none, and 0 means that there is no directory.
std::optional<Datalocation> Locatedata(File& file, uint32_t directoryoffset) {
  const std::optional<uint32_t> filesize = file.size();
  if (!filesize || *filesize < kTrailersize) return std::nullopt;
  uint8_t trailer[kTrailersize];
  if (!file.readat(*filesize - kTrailersize, trailer)) return std::nullopt;
  Datalocation place;
  if (Hassignature(trailer)) {
    const uint32_t distance = Load<uint32_t>(trailer + 4);
    // The trailer holds the distance from the end of the file back to the data: 3000 in a file of
    // 10000 bytes gives start 7000 and length 3000. A distance beyond the file size wraps the
    // start to a value above the file size, which the range check below rejects.
    place = {*filesize - distance, distance};
  } else if (directoryoffset != 0) {
    place.start = directoryoffset + kDirectoryoffset;
    // No length is known on this path, so the data is taken to run to the end of the file.
    place.length = *filesize - place.start;
  } else {
    return std::nullopt;
  }
  // The order of the tests matters: the first keeps the subtraction of kShortestdata from
  // wrapping, and the second does the same for the subtraction of the start in the last.
  if (*filesize < kShortestdata || place.start > *filesize - kShortestdata || place.length < kShortestdata ||
      place.length > *filesize - place.start)
    return std::nullopt;
  return place;
}

// One read of one file's debug data into the module's records. Each step returns false for damaged data.
class Borlandreader {
 public:
  Borlandreader(Module& module, Byteview data) : module_(module), data_(data) {}

  bool readall() {
    // String 0 is the short name of the module, stored under the module base itself; readnames
    // leaves index 0 alone so that it stays.
    Insertname(module_.base, NAMETYPE_DEBUGSTRING, std::string(Fieldtext(module_.shortname)).c_str());
    Debugscope whole{module_.base, module_.size, DEBUGKIND_NONE, module_.base, module_.base, 0, -1, -1, -1};
    // This scope must be open before any subsection is read, because global data, typedefs and
    // references are added at the module level and would be dropped without it.
    if (Adddebugscope(DEBUG_LEVELMODULE, &whole) != 0) return false;
    // The offset of the first directory follows the four bytes of the signature. Offsets in
    // directories count from the start of the data, not of the file.
    Bytereader header(data_, 4);
    uint32_t directory = header.u32();
    std::unordered_set<uint32_t> seen;
    while (true) {
      // A chain that comes back to a directory already read would never end.
      if (!seen.insert(directory).second || !readdirectory(directory, directory)) return false;
      // Offset 0 holds the signature and so can serve as the end mark. If the first directory
      // offset is 0, the signature fails the header size test and the read ends as damaged.
      if (directory == 0) return true;
    }
  }

 private:
  // Reads the directory at `at` and its subsections; `next` receives the next directory's offset.
  bool readdirectory(uint32_t at, uint32_t& next) {
    Bytereader header(data_, at);
    const uint16_t headersize = header.u16();
    header.skip(2);
    const uint32_t count = header.u32();
    next = header.u32();
    header.skip(4);
    // The entries are located with the constant header size below, so a header of another size
    // cannot be followed.
    if (!header.ok() || headersize != kDirectoryheadersize) return false;
    for (uint32_t index = 0; index < count; ++index) {
      // Computed in 64 bits so that a large offset or index cannot wrap back into the data. For a
      // directory at 100, entry 2 lies at 100 + 16 + 24 = 140. A count that is too large ends at
      // the first entry past the data.
      Bytereader entry(data_, uint64_t{at} + kDirectoryheadersize + uint64_t{index} * kDirectoryentrysize);
      const uint16_t kind = entry.u16();
      entry.skip(2);
      const uint32_t offset = entry.u32();
      uint32_t size = entry.u32();
      if (!entry.ok()) return false;
      // Tested before the offset, so an empty entry may carry any offset.
      if (size == 0) continue;
      if (offset >= data_.size()) return false;
      if (size > data_.size() - offset) {
        Addtolist(0, kGrey, "  Warning, debug data subsection %i (type %03X) is too long", int(index), kind);
        // An overlong subsection is cut, not refused: offset 900 and size 200 in 1000 bytes leave
        // 100. Its reader then decides whether the shortened bytes still make sense.
        size = static_cast<uint32_t>(data_.size() - offset);
      }
      if (!readsubsection(kind, data_.subspan(offset, size))) return false;
    }
    return true;
  }

  bool readsubsection(uint16_t kind, Byteview bytes) {
    switch (kind) {
      case SUBSECTION_MODULE: return readmodule(bytes);
      case SUBSECTION_ALIGNSYMBOLS: return readalignsymbols(bytes);
      case SUBSECTION_SOURCEMODULE: return readsourcemodule(bytes);
      case SUBSECTION_GLOBALSYMBOLS: return readglobalsymbols(bytes);
      case SUBSECTION_GLOBALTYPES: return readtypes(bytes);
      case SUBSECTION_NAMES: readnames(bytes); return true;
      default: Addtolist(0, kHighlight, "Unknown debug data subsection type %03X", kind); return true;
    }
  }

  // The address at an offset in a section of the file; nothing for a section that the module lacks.
  std::optional<uint32_t> sectionaddress(uint16_t section, uint32_t offset) const {
    // An address of 0 stands for a missing section. Most callers treat that as damage and end the
    // whole read.
    const uint32_t address = Getsectionaddress(&module_, section);
    if (address == 0) return std::nullopt;
    return address + offset;
  }

  // With a base of 0x400000, name 5 has the key 0x400005. It is a key among the debug strings, not
  // the address of anything; readnames must number its entries by the same rule.
  uint32_t namekey(uint32_t index) const { return module_.base + index; }

  bool readmodule(Byteview bytes) {
    Bytereader header(bytes);
    const uint16_t overlay = header.u16();
    header.skip(2);  // library
    const uint16_t segments = header.u16();
    const uint16_t style = header.u16();
    const uint32_t name = header.u32();
    constexpr uint32_t kSegments = 28;
    constexpr uint32_t kSegmentsize = 12;
    // The segment table starts at 28 with 12 bytes a segment, so one segment needs 40 bytes and
    // three need 64.
    if (!header.ok() || bytes.size() < 40 || bytes.size() < kSegments + kSegmentsize * segments || overlay != 0 ||
        segments == 0)
      return false;
    // Symbols of another style are passed over without calling the data damaged.
    if (style != kCodeviewstyle) return true;
    for (uint32_t index = 0; index < segments; ++index) {
      Bytereader segment(bytes, kSegments + kSegmentsize * index);
      const uint16_t section = segment.u16();
      const uint16_t flags = segment.u16();
      const uint32_t offset = segment.u32();
      const uint32_t size = segment.u32();
      if (flags != kCodesegment) continue;
      const std::optional<uint32_t> start = sectionaddress(section, offset);
      // The section is used as an index only after its address was found; numbers count from 1.
      // The sum is made in 64 bits, since offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and
      // pass.
      if (!start || uint64_t{offset} + size > module_.sections[section - 1].virtualsize) return false;
      Debugscope scope{*start, size, DEBUGKIND_NONE, *start, namekey(name), 0, -1, -1, -1};
      Adddebugscope(DEBUG_LEVELSOURCE, &scope);
    }
    return true;
  }

  // Walks the symbol records of a subsection; `read` handles one record (its bytes, length field included).
  template <typename Read>
  bool readrecords(Byteview bytes, Symbolsubsection subsection, Read read) {
    Bytereader records(bytes);
    // Four bytes hold the length and the kind, so both can be loaded within the subsection; up to
    // three bytes left at the end are ignored.
    while (records.remaining() > 3) {
      const size_t at = records.position();
      const uint16_t length = records.u16();
      // The length does not count its own two bytes: a length of 14 makes a record of 16. An empty
      // view means that the record runs past the end.
      const Byteview record = Bytereader(bytes, at).bytes(size_t{length} + 2);
      if (record.empty() || !records.ok()) return false;
      // The walk moves on before the record is handled, by the stated length, so it does not
      // depend on how many fields the handler reads.
      records.seek(at + record.size());
      const uint16_t kind = Load<uint16_t>(record.data() + 2);
      if (record.size() < size_t(Minimumsize(kind, subsection))) return false;
      if (!read(kind, Bytereader(record))) return false;
    }
    return true;
  }

  void addvariable(int level, int16_t kind, uint32_t type, uint32_t offset, uint32_t name) {
    // Unsigned values go into signed fields with their bits kept: a frame offset of 0xFFFFFFF8
    // becomes -8, and an address from 0x80000000 up is stored as a negative number.
    Debugvariable variable{-1, kind, int32_t(type), int32_t(offset), 0, -1, int32_t(namekey(name))};
    Adddebugvariable(&module_, level, &variable);  // dropped when the level has no open scope
  }

  // Records of data and types, which both symbol subsections hold (local data only the aligned symbols). Returns
  // false for damaged data; `handled` tells whether it knew the kind.
  bool readdata(uint16_t kind, Bytereader& record, int level, Symbolsubsection subsection, bool& handled) {
    // Set first, so that entries skipped on purpose below also count as handled and are not
    // reported as unknown.
    handled = true;
    if (kind == SYMBOL_USERTYPE) {
      record.seek(4);
      const uint32_t type = record.u32();
      const uint16_t value = record.u16();
      // No more than one read may stand among the arguments, because C++ does not fix the order in
      // which arguments are evaluated; the earlier fields are therefore read in statements of
      // their own.
      addvariable(level, DEBUGKIND_TYPEDEF, type, value, record.u32());
      return true;
    }
    if (kind == SYMBOL_GLOBALDATA || (kind == SYMBOL_LOCALDATA && subsection == Symbolsubsection::aligned)) {
      record.seek(4);
      const uint32_t offset = record.u32();
      const uint16_t section = record.u16();
      record.seek(12);
      const uint32_t type = record.u32();
      const uint32_t name = record.u32();
      // Such entries have no place in the module and are skipped. This has to come before the
      // section lookup, where a missing section would end the read.
      if (offset == 0 || (kind == SYMBOL_GLOBALDATA && section == kNosection)) return true;
      const std::optional<uint32_t> address = sectionaddress(section, offset);
      if (!address) return false;
      // Global data goes to the module level even when its record stands inside a procedure; local
      // data stays with the scope that is open around it.
      addvariable(kind == SYMBOL_GLOBALDATA ? DEBUG_LEVELMODULE : level, static_cast<int16_t>(kind), type, *address,
                  name);
      return true;
    }
    handled = false;
    return true;
  }

  bool readalignsymbols(Byteview bytes) {
    if (bytes.size() < 4) return false;
    const uint32_t signature = Load<uint32_t>(bytes.data());
    // The signature is optional. Without one, these bytes are the length and kind of the first
    // record, such as 0x0200000E for a frame variable of length 14, which is neither 0 nor 1.
    if (signature == 0 || signature == 1) bytes = bytes.subspan(4);
    int level = DEBUG_LEVELSOURCE;
    const bool read = readrecords(bytes, Symbolsubsection::aligned, [&](uint16_t kind, Bytereader record) {
      bool handled = false;
      if (!readdata(kind, record, level, Symbolsubsection::aligned, handled)) return false;
      if (handled) return true;
      return readalignsymbol(kind, record, level);
    });
    // Procedures, thunks and blocks must all have been closed by their end records; any other
    // final level means damaged nesting.
    return read && level == DEBUG_LEVELSOURCE;
  }

  bool openlevel(int& level) {
    if (level + 1 >= DEBUG_LEVELS) return false;
    // The level is emptied before use, so that variables cannot join a scope left there earlier.
    // The caller adds the new scope, if there is one.
    Closedebugscope(++level);
    return true;
  }

  bool readalignsymbol(uint16_t kind, Bytereader& record, int& level) {
    switch (kind) {
      case SYMBOL_REGISTER: {
        record.seek(4);
        const uint32_t type = record.u32();
        const uint16_t reg = record.u16();
        addvariable(level, DEBUGKIND_REGISTER, type, reg, record.u32());
        return true;
      }
      // The scope is closed at its own level before stepping out. A level below 0 ends the read at
      // once; otherwise the check after the walk still has to find the source level.
      case SYMBOL_END: Closedebugscope(level); return --level >= 0;
      case SYMBOL_BPREL: {
        record.seek(4);
        const uint32_t offset = record.u32();
        const uint32_t type = record.u32();
        addvariable(level, DEBUGKIND_BPREL, type, offset, record.u32());
        return true;
      }
      case SYMBOL_LOCALPROC:
      case SYMBOL_GLOBALPROC: {
        record.seek(24);
        const uint16_t length = record.u16();
        record.seek(28);
        const uint32_t offset = record.u32();
        const uint16_t section = record.u16();
        record.seek(36);
        const uint32_t type = record.u32();
        const uint32_t name = record.u32();
        const std::optional<uint32_t> start = sectionaddress(section, offset);
        if (!start || !openlevel(level)) return false;
        // The body begins after the frame set-up that Findbodyoffset measures; blocks, which have
        // none, use their start for both addresses.
        Debugscope scope{*start, length, kind, *start + Findbodyoffset(*start, length), namekey(name), type,
                         -1,     -1,     -1};
        Adddebugscope(level, &scope);
        return true;
      }
      // A thunk takes a level because an end record will close it, but it gets no scope, so
      // variables inside it are dropped.
      case SYMBOL_THUNK: return openlevel(level);
      case SYMBOL_BLOCK: {
        record.seek(12);
        const uint32_t length = record.u32();
        const uint32_t offset = record.u32();
        const uint16_t section = record.u16();
        const uint32_t name = record.u32();
        const std::optional<uint32_t> start = sectionaddress(section, offset);
        if (!start || !openlevel(level)) return false;
        Debugscope scope{*start, length, DEBUGKIND_BLOCK, *start, namekey(name), 0, -1, -1, -1};
        Adddebugscope(level, &scope);
        return true;
      }
      case SYMBOL_LABEL: {
        record.seek(4);
        const uint32_t offset = record.u32();
        const uint16_t section = record.u16();
        // The byte at 10, between the section and the name, is passed over, so the name is not
        // aligned.
        record.seek(11);
        const uint32_t name = record.u32();
        const std::optional<uint32_t> address = sectionaddress(section, offset);
        if (!address) return false;
        addvariable(level, DEBUGKIND_LABEL, 0, *address, name);
        return true;
      }
      case SYMBOL_RANGES: {
        record.seek(4);
        const uint16_t count = record.u16();
        // A range takes 4 + 4 + 2 = 10 bytes, so three ranges need 30 bytes after the count.
        if (record.remaining() < size_t{count} * 10) return false;
        for (uint16_t index = 0; index < count; ++index) {
          const uint32_t start = record.u32();
          const uint32_t length = record.u32();
          const uint16_t reg = record.u16();
          // A range borrows the layout of a variable: the register stands in the type field, the
          // start in the offset and the length in the size.
          Debugvariable range{-1, DEBUGKIND_RANGE, reg, int32_t(start), int32_t(length), -1, 0};
          Adddebugrange(&module_, level, &range);
        }
        return true;
      }
      default:
        if (std::ranges::find(kIgnoredalignsymbols, kind) == std::end(kIgnoredalignsymbols))
          Addtolist(0, kHighlight, "Unrecognized AlignSym 0x%04X (size %i)", kind, int(record.remaining()));
        return true;
    }
  }

  bool readglobalsymbols(Byteview bytes) {
    constexpr uint32_t kHeadersize = 32;
    if (bytes.size() < kHeadersize) return false;
    // The 32 bytes of the header are stepped over unread; the records follow directly.
    return readrecords(bytes.subspan(kHeadersize), Symbolsubsection::global, [&](uint16_t kind, Bytereader record) {
      bool handled = false;
      if (!readdata(kind, record, DEBUG_LEVELMODULE, Symbolsubsection::global, handled)) return false;
      if (handled) return true;
      if (kind == SYMBOL_PROCREF || kind == SYMBOL_DATAREF) {
        record.seek(8);
        const uint32_t type = record.u32();
        const uint32_t name = record.u32();
        record.seek(20);
        const uint32_t offset = record.u32();
        const uint16_t section = record.u16();
        if (section == kNosection) return true;
        const std::optional<uint32_t> address = sectionaddress(section, offset);
        if (!address) return false;
        addvariable(DEBUG_LEVELMODULE, static_cast<int16_t>(kind), type, *address, name);
      } else if (kind == SYMBOL_MAINPROGRAM) {
        record.seek(4);
        const uint32_t offset = record.u32();
        const uint16_t section = record.u16();
        const std::optional<uint32_t> address = sectionaddress(section, offset);
        if (!address) return false;
        module_.mainprogram = *address;
      } else if (kind != kIgnoredglobalsymbol) {
        Addtolist(0, kHighlight, "Unrecognized GlobalSym 0x%04X (size %i)", kind, int(record.remaining()));
      }
      return true;
    });
  }

  bool readsourcemodule(Byteview bytes) {
    Bytereader header(bytes);
    const uint16_t files = header.u16();
    const uint16_t segments = header.u16();
    // Two counts, then 4 bytes a file and 10 a segment: two files and three segments need 4 + 8 +
    // 30 = 42. The segment tables count towards the size but are not read.
    if (bytes.size() < 8 || bytes.size() < 4 + 4 * size_t{files} + 10 * size_t{segments}) return false;
    for (uint16_t file = 0; file < files; ++file) {
      const uint32_t at = header.u32();
      // The offsets of files and of line segments count from the start of the subsection, so the
      // whole view is handed down, not a part of it.
      if (!readsourcefile(bytes, at)) return false;
    }
    return true;
  }

  bool readsourcefile(Byteview bytes, uint32_t at) {
    Bytereader entry(bytes, at);
    if (entry.remaining() < 10) return false;
    const uint16_t segments = entry.u16();
    const uint32_t name = entry.u32();
    // A segment takes 12 bytes here, of which the loop reads the first table, 4 bytes each with
    // the offset of a line segment.
    if (entry.remaining() < 12 * size_t{segments}) return false;
    Sourcefileitem file{namekey(name), 1, 0};
    Addsorteddata(&gSourcefiles, &file);
    for (uint16_t index = 0; index < segments; ++index)
      if (!readlinesegment(bytes, entry.u32(), file.namekey)) return false;
    return true;
  }

  bool readlinesegment(Byteview bytes, uint32_t at, uint32_t filekey) {
    Bytereader segment(bytes, at);
    if (segment.remaining() < 8) return false;
    const uint16_t section = segment.u16();
    const uint16_t pairs = segment.u16();
    // All the offsets come first and all the line numbers after them, so pair n is found at 4 * n
    // in one array and 2 * n in the other.
    const Byteview offsets = segment.bytes(4 * size_t{pairs});
    const Byteview lines = segment.bytes(2 * size_t{pairs});
    if (!segment.ok()) return false;
    const uint32_t base = Getsectionaddress(&module_, section);
    if (base == 0) return false;
    // The last pair only ends the one before it.
    for (uint32_t pair = 0; pair + 1 < pairs; ++pair) {
      const uint32_t offset = Load<uint32_t>(offsets.data() + 4 * pair);
      const uint32_t following = Load<uint32_t>(offsets.data() + 4 * (pair + 1));
      if (following < offset) continue;  // descending offsets would give a wrapped size
      const uint32_t line = Load<uint16_t>(lines.data() + 2 * pair);
      Sourceline record{base + offset, following - offset, filekey, line - 1};
      Addsorteddata(&gLinetable, &record);
    }
    return true;
  }

  bool readtypes(Byteview bytes) {
    if (bytes.size() < 4) return false;
    // The old block goes before anything is checked, so damaged types leave the module with none.
    Settypesblock(&module_, {});
    Bytereader header(bytes);
    const uint8_t format = header.u8();
    header.seek(TYPEBLOCK_COUNT);
    const uint32_t count = header.u32();
    // Dividing the space, instead of multiplying the count by 4, keeps a huge count from wrapping
    // in 32 bits and passing.
    if (!header.ok() || format != kTypeformat || count > (bytes.size() - TYPEBLOCK_OFFSETS) / 4) return false;
    for (uint32_t index = 0; index < count; ++index) {
      const uint32_t offset = header.u32();
      Bytereader record(bytes, offset);
      const uint16_t length = record.u16();
      if (!record.ok() || uint64_t{offset} + length > bytes.size()) return false;
    }
    // The module needs its own copy, because the loaded data is freed when Readborlanddebuginfo
    // returns.
    Bytebuffer copy(bytes.size());
    if (copy) std::ranges::copy(bytes, copy.begin());
    Settypesblock(&module_, std::move(copy));  // without memory the module keeps no types and the read goes on
    return true;
  }

  void readnames(Byteview bytes) {
    Bytereader names(bytes, 2);
    const uint32_t end = Moduleend(module_);
    for (uint32_t index = 0; names.remaining() > 0; ++index) {
      const size_t at = names.position();
      const uint8_t length = names.u8();
      // An entry is a length byte, the text and one closing byte: "main" takes 4 + 2 = 6.
      const Byteview entry = Bytereader(bytes, at).bytes(size_t{length} + 2);
      if (entry.empty()) break;
      names.seek(at + entry.size());
      // An empty entry still uses up its index; otherwise the keys of all later names would shift
      // away from the records that refer to them.
      if (length == 0) continue;
      if (entry[1] == 0) break;
      const std::string name(reinterpret_cast<const char*>(entry.data() + 1), length);
      const uint64_t key = uint64_t{module_.base} + index;
      // Index 0 belongs to the short name of the module. Keys from the module end on are left out,
      // since they would lie outside the range that Forgetmoduledebuginfo clears; the 64-bit key
      // keeps the comparison right near the top of the address space.
      if (index > 0 && key < end) Quickinsertname(static_cast<uint32_t>(key), NAMETYPE_DEBUGSTRING, name.c_str());
    }
    // The names were queued by quick insertion and have to be merged once the list is complete.
    Mergequicknames();
  }

  // Both members are borrowed: the module and the buffer behind the view must outlive the reader.
  Module& module_;
  Byteview data_;
};

void Forgetmoduledebuginfo(Module& module) {
  // Names still queued are dropped before the stored ones are deleted, so that a later merge
  // cannot bring them back.
  Discardquicknames();
  const uint32_t end = Moduleend(module);
  Deletelinerange(module.base, end);
  Deletenamerange(module.base, end, NAMETYPE_DEBUGSTRING);
  Deletedebuginfo(&module);
}

}  // namespace

// Returns 0 when the data was read, 1 when it was damaged and the module's debug information was
// removed again, and -1 when nothing was read: unusable arguments, no file, no data found, or no
// memory.
int Readborlanddebuginfo(Module* module, uint32_t debugdirectoryoffset, const char* path) {
  if (!module || !module->sections || module->sectioncount <= 0 || !path) return -1;
  Bytebuffer data;
  {
    File file(path, "rb");
    if (!file) return -1;
    const std::optional<Datalocation> place = Locatedata(file, debugdirectoryoffset);
    if (!place) return -1;
    data = Bytebuffer(place->length);
    if (!data) {
      Error("Unable to allocate %li bytes of memory", long(place->length));
      return -1;
    }
    // A trailer vouches only for the end of the data, and the directory path has checked nothing
    // yet, so the signature at the start is tested in both cases.
    if (!file.readat(place->start, data.span()) || !Hassignature(data.span())) return -1;
  }
  if (!Borlandreader(*module, data.span()).readall()) {
    Forgetmoduledebuginfo(*module);
    return 1;
  }
  Addtolist(0, kGrey, "  Debugging information (Borland format) available");
  return 0;
}
