// Following a procedure's code to its return, and the reachability of an address from a procedure entry: the two
// code simulations of the call-stack walker, with their caches.
#include <cstring>
#include <string_view>

#include "analysis/callstack/callstack.h"
#include "analysis/callstack/codereader.h"
#include "analysis/callstack/simulation.h"
#include "base/bytes.h"
#include "codec/commands/names.h"
#include "codec/known/known.h"
#include "codec/walk/codebytes.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/analysis.h"
#include "karveth/callstack.h"
#include "karveth/cpu.h"
#include "karveth/disasm.h"
#include "karveth/known.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "karveth/session.h"
#include "karveth/sorteddata.h"

namespace {

constexpr int kMaxpaths = 512;
constexpr int kTraceblocks = 5;
constexpr int kReachblocks = 4;

struct Returnentry {
  int32_t espoffset;
  uint32_t returnbytes;
  int framebits;
};

struct Reachentry {
  uint32_t lowest;
  uint32_t highest;
  uint32_t address;
  int result;
};

// The return cache is keyed by the traced address, the reachability cache by the procedure entry.
Recentcache<uint32_t, Returnentry> gReturncache(SIMULATION_CACHE);
Recentcache<uint32_t, Reachentry> gReachcache(SIMULATION_CACHE);

struct Path {
  uint32_t address;
  uint32_t pushed;  // the constant of a PUSH imm32 just before, which a RET then jumps to
  int32_t offset;   // from ESP at the start
  int32_t savedoffset;  // the offset when the frame was set
  int framebits;
};

enum Step { kGoon, kDrop, kReturned, kFailed };

bool Is(const uint8_t* bytes, uint32_t got, std::initializer_list<uint8_t> pattern) {
  if (got < pattern.size()) return false;
  return std::equal(pattern.begin(), pattern.end(), bytes);
}

int32_t Signedimmediate(const uint8_t* bytes, bool byteform) {
  return byteform ? static_cast<int8_t>(bytes[2]) : Load<int32_t>(bytes + 2);
}

bool Firstoperandisesp(const Disasmresult& result) {
  const Operandrecord& operand = result.operands[0];
  if ((operand.type & OPTYPE_REGISTER) == 0 || operand.size != 4) return false;
  for (int r = 0; r < 8; ++r)
    if ((operand.scale[r] != 0) != (r == REG_ESP)) return false;
  return true;
}

// A Windows 9x system call stub: PUSH imm32 and JMP rel32, both above 2 GB and outside every module.
bool Issystemstub(const uint8_t* bytes, uint32_t got, uint32_t address, uint32_t& pushed) {
  const std::optional<uint32_t> target = Systemstubtarget(bytes, got, address);
  if (!target || Findmodule(address)) return false;
  pushed = *target;
  return true;
}

// Return bytes of a stub's function from its known description: 4 per argument item, none variadic or a format.
bool Stubreturnbytes(uint32_t pushed, uint32_t& returnbytes) {
  const char* description = Findknownfunction(pushed, FINDKNOWN_CODE, 0, nullptr);
  if (!description || description[0] != KNOWN_STDFUNC) return false;
  uint32_t items = 0;
  std::string_view list = description + 1;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const std::string_view type = item.substr(0, item.find_first_of(":="));
    if (item == "..." || type.ends_with("FORMAT") || type.ends_with("SCAN")) return false;
    ++items;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  returnbytes = 4 * items;
  return true;
}

Proceduredata* Procedureat(uint32_t address) {
  auto* item = static_cast<Proceduredata*>(Findsorteddata(&gProcedures, address));
  return item && item->start == address ? item : nullptr;
}

bool Returnsknown(const Proceduredata& item) { return (item.type & (PROC_RETNKNOWN | PROC_RETNUNKNOWN)) != 0; }

// The return bytes of a called procedure, traced once and then kept as a procedure item. False drops the path.
bool Calleereturnbytes(uint32_t destination, uint32_t& returnbytes) {
  if (const Proceduredata* item = Procedureat(destination); item && Returnsknown(*item)) {
    returnbytes = item->returnbytes;
    return true;
  }
  const bool existed = Findsorteddata(&gProcedures, destination) != nullptr;
  if (Traceprocreturn(destination, nullptr, &returnbytes) < 0) return false;
  if (!existed) {
    Proceduredata item{};
    item.start = destination;
    item.size = 1;
    item.type = returnbytes > 0 ? PROC_RETNKNOWN : PROC_RETNUNKNOWN;
    const uint8_t* decode = Finddecode(destination, nullptr);
    const bool marked = decode && ((*decode & ANA_TYPEMASK) == ANA_CALLDEST || (*decode & ANA_PROCMASK) == ANA_PROCSTART);
    if (!marked) item.type |= PROC_UNCONFIRMED;
    item.returnbytes = returnbytes;
    Addsorteddata(&gProcedures, &item);
  }
  return true;
}

class Returntrace {
 public:
  Returntrace(uint32_t address, bool withoffset) : withoffset_(withoffset), reader_(kTraceblocks) {
    pending_.push_back({address, 0, 0, 0, 0});
  }

  // The frame bits of the first return, or -1.
  int Run() {
    while (!pending_.empty()) {
      Path path = pending_.back();
      pending_.pop_back();
      for (;;) {
        const Step step = Advance(path);
        if (step == kGoon) continue;
        if (step == kReturned) return path.framebits;
        if (step == kFailed) {
          failed_ = true;
          return -1;
        }
        break;
      }
    }
    return -1;
  }

  bool failed() const { return failed_; }
  int32_t offset() const { return offset_; }
  uint32_t returnbytes() const { return returnbytes_; }

 private:
  void Push(const Path& path) {
    if (static_cast<int>(pending_.size()) < kMaxpaths) pending_.push_back(path);
  }

  Step Advance(Path& path) {
    uint8_t bytes[16];
    uint32_t got = 0;
    const size_t blocks = reader_.Blockcount();
    const Fetch fetch = reader_.Read(path.address, bytes, got);
    if (fetch == Fetch::failed) return kFailed;
    if (fetch == Fetch::outside || got == 0) return kDrop;
    if (reader_.Blockcount() > blocks) {
      uint32_t pushed = 0;
      if (Issystemstub(bytes, got, path.address, pushed)) return Systemstub(path, pushed);
    }
    if (reader_.Visited(path.address, bytes[0])) return kDrop;
    Disasmresult result;
    const uint32_t length = Disasm(bytes, got, path.address, nullptr, &result, DISASMMODE_TYPES, 0);
    const int commandclass = result.commandtype & CMDCLASS_MASK;
    reader_.Visit(path.address);
    if (length == 0 || result.error != DISASMERROR_NONE || commandclass == CMDCLASS_BAD ||
        commandclass == CMDCLASS_INTRET || commandclass == CMDCLASS_PRIVILEGED)
      return kDrop;
    const uint32_t next = path.address + length;
    const uint32_t pushed = path.pushed;
    path.pushed = 0;
    switch (commandclass) {
      case CMDCLASS_RET: return Return(path, bytes, got, pushed);
      case CMDCLASS_JMP: return Jump(path, bytes, length, result);
      case CMDCLASS_JCC: {
        Path other = path;
        if (result.jumpconstant < next) {
          path.address = result.jumpconstant;
          other.address = next;
        } else {
          path.address = next;
          other.address = result.jumpconstant;
        }
        Push(other);
        return kGoon;
      }
      default: break;
    }
    path.address = next;
    if (!withoffset_) {
      if (bytes[0] == 0x68 && length == 5) path.pushed = Load<uint32_t>(bytes + 1);
      return kGoon;
    }
    return Stackeffect(path, bytes, got, length, commandclass, result);
  }

  // The stub returns to the path's caller: frame bits 0 and offset 0, whatever the path saw before.
  Step Systemstub(Path& path, uint32_t pushed) {
    uint32_t returnbytes = 0;
    if (withoffset_ && !Stubreturnbytes(pushed, returnbytes)) return kDrop;
    path.framebits = 0;
    offset_ = 0;
    returnbytes_ = returnbytes;
    return kReturned;
  }

  Step Return(Path& path, const uint8_t* bytes, uint32_t got, uint32_t pushed) {
    const bool withoperand = bytes[0] == 0xC2 && got >= 3;
    const uint32_t operand = withoperand ? Load<uint16_t>(bytes + 1) : 0;
    if (pushed != 0) {
      path.offset += 4 + static_cast<int32_t>(operand);
      path.address = pushed;
      return kGoon;
    }
    if (operand % 4 != 0) return kDrop;
    if (withoffset_ && (path.framebits & FRAMEBIT_RELEASED) == 0 && path.offset % 4 != 0) return kDrop;
    offset_ = path.offset;
    returnbytes_ = operand;
    return kReturned;
  }

  Step Jump(Path& path, const uint8_t* bytes, uint32_t length, const Disasmresult& result) {
    if (result.jumpconstant != 0) {
      path.address = result.jumpconstant;
      return kGoon;
    }
    // JMP [table + index*4]
    const bool tablejump = length >= 7 && bytes[0] == 0xFF && bytes[1] == 0x24 && (bytes[2] & 0xC7) == 0x85;
    if (!tablejump) return kDrop;
    const uint32_t table = Load<uint32_t>(bytes + 3);
    if (!reader_.Sameblock(path.address, table)) return kDrop;
    std::vector<Path> cases;
    for (uint32_t entry = table; reader_.Sameblock(path.address, entry + 3); entry += 4) {
      uint32_t destination = 0;
      if (!reader_.Dword(entry, destination) || !reader_.Sameblock(path.address, destination)) break;
      if (static_cast<int>(pending_.size() + cases.size()) >= kMaxpaths) break;
      Path other = path;
      other.address = destination;
      cases.push_back(other);
    }
    // Pushed in reverse, so that the table's order is the order of following.
    for (auto it = cases.rbegin(); it != cases.rend(); ++it) pending_.push_back(*it);
    return kDrop;
  }

  Step Stackeffect(Path& path, const uint8_t* bytes, uint32_t got, uint32_t length, int commandclass,
                   const Disasmresult& result) {
    switch (commandclass) {
      case CMDCLASS_MMX:
      case CMDCLASS_FPU:
      case CMDCLASS_REPSTRING:
      case CMDCLASS_SSE:
      case CMDCLASS_3DNOW: return kGoon;
      case CMDCLASS_PUSH:
        if (bytes[0] == 0x68 && length == 5) path.pushed = Load<uint32_t>(bytes + 1);
        if (bytes[0] == 0x55 || Is(bytes, got, {0xFF, 0xF5})) path.framebits |= FRAMEBIT_PUSHEBP;
        path.offset -= bytes[0] == 0x60 ? 32 : 4;  // PUSHAD stores all eight registers
        return kGoon;
      case CMDCLASS_POP:
      case CMDCLASS_POPFLAGS:
        if (bytes[0] == 0x5D || Is(bytes, got, {0x8F, 0xC5})) path.framebits |= FRAMEBIT_POPEBP;
        path.offset += bytes[0] == 0x61 ? 32 : 4;  // POPAD
        return kGoon;
      case CMDCLASS_CALL: {
        if (result.jumpconstant == 0) return kDrop;
        uint32_t returnbytes = 0;
        if (!Calleereturnbytes(result.jumpconstant, returnbytes)) return kDrop;
        path.offset += static_cast<int32_t>(returnbytes);
        return kGoon;
      }
      default: break;
    }
    if (Is(bytes, got, {0x83, 0xC4}) || Is(bytes, got, {0x81, 0xC4})) {
      path.offset += Signedimmediate(bytes, bytes[0] == 0x83);
      return kGoon;
    }
    if (Is(bytes, got, {0x83, 0xEC}) || Is(bytes, got, {0x81, 0xEC})) {
      path.offset -= Signedimmediate(bytes, bytes[0] == 0x83);
      return kGoon;
    }
    if (bytes[0] == 0xC8 && got >= 4) {
      if (bytes[3] != 0) return kDrop;
      path.offset -= 4;
      path.savedoffset = path.offset;
      path.framebits |= FRAMEBIT_PUSHEBP | FRAMEBIT_SET;
      path.offset -= Load<uint16_t>(bytes + 1);
      return kGoon;
    }
    if (bytes[0] == 0xC9) {
      if (path.framebits & FRAMEBIT_SET) path.offset = path.savedoffset + 4;
      path.framebits |= FRAMEBIT_RELEASED | FRAMEBIT_POPEBP;
      return kGoon;
    }
    if (Is(bytes, got, {0x8B, 0xEC}) || Is(bytes, got, {0x89, 0xE5})) {
      path.savedoffset = path.offset;
      path.framebits |= FRAMEBIT_SET;
      return kGoon;
    }
    if (Is(bytes, got, {0x8B, 0xE5}) || Is(bytes, got, {0x89, 0xEC})) {
      if (path.framebits & FRAMEBIT_SET) path.offset = path.savedoffset;
      path.framebits |= FRAMEBIT_RELEASED;
      return kGoon;
    }
    if (bytes[0] == kInt) return kDrop;
    if (Firstoperandisesp(result)) return kDrop;
    return kGoon;
  }

  bool withoffset_;
  Codereader reader_;
  std::vector<Path> pending_;
  bool failed_ = false;
  int32_t offset_ = 0;
  uint32_t returnbytes_ = 0;
};

// Walks from a procedure entry through jumps and straight-line code, looking for one address.
class Reachwalk {
 public:
  explicit Reachwalk(uint32_t entry) : reader_(kReachblocks), lowest_(entry), highest_(entry) {
    pending_.push_back(entry);
  }

  // 1 found, 0 not, -1 a block could not be read.
  int Run(uint32_t wanted) {
    while (!pending_.empty()) {
      uint32_t address = pending_.back();
      pending_.pop_back();
      for (;;) {
        if (address == wanted) return 1;
        uint8_t bytes[16];
        uint32_t got = 0;
        const Fetch fetch = reader_.Read(address, bytes, got);
        if (fetch == Fetch::failed) return -1;
        if (fetch == Fetch::outside || got == 0 || reader_.Visited(address, bytes[0])) break;
        reader_.Visit(address);
        lowest_ = std::min(lowest_, address);
        highest_ = std::max(highest_, address);
        Disasmresult result;
        const uint32_t length = Disasm(bytes, got, address, nullptr, &result, DISASMMODE_TYPES, 0);
        const int commandclass = result.commandtype & CMDCLASS_MASK;
        if (length == 0 || result.error != DISASMERROR_NONE || commandclass == CMDCLASS_BAD) break;
        if (commandclass == CMDCLASS_RET || commandclass == CMDCLASS_INTRET) break;
        if (commandclass == CMDCLASS_JMP) {
          if (result.jumpconstant == 0) break;
          address = result.jumpconstant;
          continue;
        }
        if (commandclass == CMDCLASS_JCC && static_cast<int>(pending_.size()) < kMaxpaths)
          pending_.push_back(address + length);
        address = commandclass == CMDCLASS_JCC ? result.jumpconstant : address + length;
      }
    }
    return 0;
  }

  uint32_t lowest() const { return lowest_; }
  uint32_t highest() const { return highest_; }

 private:
  Codereader reader_;
  std::vector<uint32_t> pending_;
  uint32_t lowest_;
  uint32_t highest_;
};

}  // namespace

int Traceprocreturn(uint32_t address, int32_t* espoffset, uint32_t* returnbytes) {
  if (!returnbytes) return -1;
  if (const Returnentry* hit = gReturncache.Find(address)) {
    if (espoffset) *espoffset = hit->espoffset;
    *returnbytes = hit->returnbytes;
    return hit->framebits;
  }
  Returntrace trace(address, espoffset != nullptr);
  const int framebits = trace.Run();
  if (trace.failed()) return -1;
  *returnbytes = framebits >= 0 ? trace.returnbytes() : 0;
  if (espoffset) {
    *espoffset = framebits >= 0 ? trace.offset() : 0;
    gReturncache.Add(address, {*espoffset, *returnbytes, framebits});
  }
  return framebits;
}

int Isreachable(uint32_t entry, uint32_t address) {
  if (Findprocbegin(address) == entry) return 1;
  const Reachentry* decided = gReachcache.Find(entry, [address](const Reachentry& e) {
    return e.address == address || (e.highest != 0 && (address < e.lowest || address > e.highest));
  });
  if (decided) return decided->address == address ? decided->result : 0;
  Reachwalk walk(entry);
  const int result = walk.Run(address);
  if (result < 0) return 0;
  if (result == 1)
    gReachcache.Add(entry, {0, 0, address, 1});
  else
    gReachcache.Add(entry, {walk.lowest(), walk.highest(), address, 0});
  return result;
}

void Clearcallstackcaches() {
  gReturncache.Clear();
  gReachcache.Clear();
}
