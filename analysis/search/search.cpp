#include "karveth/search.h"

#include <array>
#include <cfenv>
#include <cstring>
#include <memory>
#include <new>

#include "analysis/search/models.h"
#include "engine/settings/options.h"
#include "karveth/analysis.h"
#include "karveth/disasm.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"

namespace {

// The bytes of a block from the start of a search to the block's end.
struct Searchbytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t start = 0;
  const uint8_t* decode = nullptr;  // analysis bytes of the same range, or NULL
  std::unique_ptr<uint8_t[]> owned;
};

bool Insideblock(const Dumpdescriptor* dump, uint32_t start) {
  return dump != nullptr && dump->size != 0 && start >= dump->base && start - dump->base < dump->size;
}

// Takes the caller's copy, the file copy, or reads the debuggee. `wantdecode` asks for the module's analysis where
// the caller gave neither copy nor analysis.
bool Takebytes(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode, uint32_t start,
               bool wantdecode, Searchbytes& bytes) {
  if (!Insideblock(dump, start)) return false;
  bytes.start = start;
  bytes.size = dump->size - (start - dump->base);
  bytes.decode = decode;
  if (copy != nullptr) {
    bytes.data = copy;
    return true;
  }
  if (dump->filecopy != nullptr) {
    bytes.data = dump->filecopy + (start - dump->base);
    return true;
  }
  if (wantdecode && decode == nullptr) {
    uint32_t left = 0;
    uint8_t* analysis = Finddecode(start, &left);
    if (analysis != nullptr && left >= bytes.size) bytes.decode = analysis;
  }
  bytes.owned.reset(new (std::nothrow) uint8_t[bytes.size]);
  if (!bytes.owned) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(bytes.size));
    return false;
  }
  if (Readmemory(bytes.owned.get(), start, bytes.size, MEMMODE_USER) != bytes.size) return false;
  bytes.data = bytes.owned.get();
  return true;
}

// Whether the analysis lets a command start at this offset: not analysed, or a command start.
bool Maystartcommand(const uint8_t* decode, uint32_t offset) {
  if (decode == nullptr) return true;
  const int type = decode[offset] & ANA_TYPEMASK;
  return type == 0 || type >= ANA_COMMAND;
}

uint32_t Commandlength(const Searchbytes& bytes, uint32_t offset) {
  Disasmresult result;
  const uint32_t length = Disasm(bytes.data + offset, bytes.size - offset, bytes.start + offset,
                                 bytes.decode != nullptr ? bytes.decode + offset : nullptr, &result,
                                 DISASMMODE_LENGTH, 0);
  return length == 0 ? 1 : length;
}

// For each first byte, the models that may match there: a cheap filter before the full comparison.
using Firstbytes = std::array<uint8_t, 256>;

Firstbytes Firstbytefilter(const Asmmodel* models, int count) {
  Firstbytes filter{};
  for (int m = 0; m < count; m++) {
    const Asmmodel& model = models[m];
    if (!Validmodel(model)) continue;
    const bool varies = model.jumpsize != 0 && model.jumpposition == 0;
    for (int b = 0; b < 256; b++)
      if (varies || ((b ^ model.code[0]) & model.mask[0]) == 0) filter[b] |= static_cast<uint8_t>(1u << m);
  }
  return filter;
}

int Countmodels(const Asmmodel* models) {
  int count = 0;
  while (count < ASM_FINDMODELS && models[count].length != 0) count++;
  return count;
}

bool Emptyrow(const Sequencerow& row) { return row[0].model.length == 0 && row[0].anycount == 0; }

// Tries the alternatives of a row at an offset; on a match with consistent register variables sets them.
bool Matchrow(const Sequencerow& row, const uint8_t* data, uint32_t left, uint32_t address, int& ra, int& rb) {
  for (int a = 0; a < SEQUENCE_ALTERNATIVES && row[a].model.length != 0; a++) {
    const Sequencemodel& alternative = row[a];
    if (!Matchmodel(alternative.model, data, left, address)) continue;
    const int length = alternative.model.length;
    const int fielda = Registerinfields(alternative.registera, data, length);
    const int fieldb = Registerinfields(alternative.registerb, data, length);
    if (fielda == -2 || fieldb == -2) continue;
    if (fielda >= 0 && ra >= 0 && fielda != ra) continue;
    if (fieldb >= 0 && rb >= 0 && fieldb != rb) continue;
    if (fielda >= 0) ra = fielda;
    if (fieldb >= 0) rb = fieldb;
    return true;
  }
  return false;
}

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

template <typename T>
uint32_t Findfloat(const Searchbytes& bytes, const void* value, uint32_t size, uint32_t step) {
  T target;
  std::memcpy(&target, value, size);
  T low = static_cast<T>(target * static_cast<T>(0.999));
  T high = static_cast<T>(target * static_cast<T>(1.001));
  if (low > high) std::swap(low, high);
  for (uint64_t offset = 0; offset + size <= bytes.size; offset += step) {
    T item;
    std::memcpy(&item, bytes.data + offset, size);
    if (item >= low && item <= high) return bytes.start + static_cast<uint32_t>(offset);
  }
  return 0;
}

}  // namespace

uint32_t Findcommandindump(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                           const Asmmodel* models, uint32_t start) {
  if (models == nullptr) return 0;
  const int count = Countmodels(models);
  if (count == 0) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, copy, decode, start, true, bytes)) return 0;
  const Firstbytes filter = Firstbytefilter(models, count);
  for (uint32_t offset = 0; offset < bytes.size; offset++) {
    unsigned candidates = filter[bytes.data[offset]];
    if (candidates == 0 || !Maystartcommand(bytes.decode, offset)) continue;
    for (int m = 0; candidates != 0; m++, candidates >>= 1)
      if ((candidates & 1) != 0 &&
          Matchmodel(models[m], bytes.data + offset, bytes.size - offset, bytes.start + offset))
        return bytes.start + offset;
  }
  return 0;
}

uint32_t Findsequenceindump(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                            const Sequencerow* sequence, uint32_t start, uint32_t* end) {
  if (end != nullptr) *end = 0;
  if (sequence == nullptr || Emptyrow(sequence[0])) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, copy, decode, start, true, bytes)) return 0;
  for (uint32_t offset = 0; offset < bytes.size; offset++) {
    if (!Maystartcommand(bytes.decode, offset)) continue;
    int ra = -1;
    int rb = -1;
    uint32_t position = offset;
    bool failed = false;
    int row = 0;
    while (!failed) {
      int allowance = 0;
      while (row < SEQUENCE_SLOTS && sequence[row][0].anycount != 0) {
        const int any = sequence[row][0].anycount;
        allowance += any < 1 ? 1 : (any > 8 ? 8 : any);
        row++;
      }
      if (row >= SEQUENCE_SLOTS || Emptyrow(sequence[row])) break;
      bool matched = false;
      for (int attempt = 0; attempt <= allowance; attempt++) {
        if (position >= bytes.size || !Maystartcommand(bytes.decode, position)) break;
        matched = Matchrow(sequence[row], bytes.data + position, bytes.size - position, bytes.start + position,
                           ra, rb);
        position += Commandlength(bytes, position);
        if (matched) break;
      }
      if (!matched) failed = true;
      row++;
    }
    if (failed) continue;
    if (end != nullptr) *end = bytes.start + position;
    return bytes.start + offset;
  }
  return 0;
}

int Matchcommandsequence(const uint8_t* code, uint32_t count, uint32_t address, const Sequencerow* sequence) {
  if (code == nullptr || count == 0 || sequence == nullptr || Emptyrow(sequence[0])) return -1;
  if (count > ASM_CODESIZE) count = ASM_CODESIZE;
  for (int row = 0; row < SEQUENCE_SLOTS && !Emptyrow(sequence[row]); row++) {
    for (int a = 0; a < SEQUENCE_ALTERNATIVES && sequence[row][a].model.length != 0; a++) {
      const Sequencemodel& alternative = sequence[row][a];
      if (!Matchmodel(alternative.model, code, count, address)) continue;
      const int length = alternative.model.length;
      const int ra = Registerinfields(alternative.registera, code, length);
      const int rb = Registerinfields(alternative.registerb, code, length);
      if (ra == -2 || rb == -2 || (ra >= 0 && ra == rb)) continue;
      return row;
    }
  }
  return -1;
}

uint32_t Findconstantincode(const Dumpdescriptor* dump, const uint8_t* copy, const uint8_t* decode,
                            uint32_t constant, uint32_t start) {
  Searchbytes bytes;
  if (!Takebytes(dump, copy, decode, start, true, bytes)) return 0;
  Disasmresult result;
  for (uint32_t offset = 0; offset < bytes.size;) {
    std::memset(&result, 0, sizeof(result));
    uint32_t length = Disasm(bytes.data + offset, bytes.size - offset, bytes.start + offset,
                             bytes.decode != nullptr ? bytes.decode + offset : nullptr, &result, DISASMMODE_TYPES, 0);
    const bool hit = constant == 0 ? result.error == DISASMERROR_NONE && result.haszero != 0
                                   : result.jumpconstant == constant || result.addressconstant == constant ||
                                         result.immediate == constant;
    if (hit) return bytes.start + offset;
    offset += length == 0 ? 1 : length;
  }
  return 0;
}

uint32_t Findbinarystring(const Dumpdescriptor* dump, const Binarystring* string, uint32_t start) {
  if (string == nullptr || string->length < 1 || string->length > BINARYSTRING_BYTES) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, nullptr, nullptr, start, false, bytes)) return 0;
  const auto length = static_cast<uint32_t>(string->length);
  if (length > bytes.size) return 0;
  const bool ignorecase = gIgnorecase != 0;
  uint8_t upper[BINARYSTRING_BYTES];
  for (uint32_t i = 0; i < length; i++) upper[i] = Upper(string->data[i]);
  auto same = [&](uint32_t i, uint8_t data) {
    const uint8_t mask = string->mask[i];
    if (((data ^ string->data[i]) & mask) == 0) return true;
    return ignorecase && ((Upper(data) ^ upper[i]) & mask) == 0;
  };
  // The first byte whose mask is not empty filters the offsets cheaply.
  uint32_t anchor = 0;
  while (anchor < length && string->mask[anchor] == 0) anchor++;
  for (uint32_t offset = 0; offset + length <= bytes.size; offset++) {
    const uint8_t* data = bytes.data + offset;
    if (anchor < length && !same(anchor, data[anchor])) continue;
    uint32_t i = 0;
    while (i < length && same(i, data[i])) i++;
    if (i == length) return bytes.start + offset;
  }
  return 0;
}

uint32_t Findexactdata(const Dumpdescriptor* dump, const void* data, uint32_t count, uint32_t start, uint32_t step) {
  if (data == nullptr || count == 0) return 0;
  if (!Insideblock(dump, start) || count > dump->size - (start - dump->base)) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, nullptr, nullptr, start, false, bytes)) return 0;
  if (step == 0) step = 1;
  const auto* wanted = static_cast<const uint8_t*>(data);
  for (uint64_t offset = 0; offset + count <= bytes.size; offset += step)
    if (bytes.data[offset] == wanted[0] && std::memcmp(bytes.data + offset, wanted, count) == 0)
      return bytes.start + static_cast<uint32_t>(offset);
  return 0;
}

uint32_t Findfloatdata(const Dumpdescriptor* dump, const void* value, uint32_t size, uint32_t start, uint32_t step) {
  if (value == nullptr || (size != 4 && size != 8 && size != 10)) return 0;
  if (!Insideblock(dump, start) || size > dump->size - (start - dump->base)) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, nullptr, nullptr, start, false, bytes)) return 0;
  if (step == 0) step = 1;
  std::fenv_t saved;
  std::feholdexcept(&saved);
  uint32_t found = 0;
  if (size == 4)
    found = Findfloat<float>(bytes, value, size, step);
  else if (size == 8)
    found = Findfloat<double>(bytes, value, size, step);
  else
    found = Findfloat<long double>(bytes, value, size, step);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(&saved);
  return found;
}

uint32_t Findmodifieddata(const Dumpdescriptor* dump, uint32_t start, uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (dump == nullptr || dump->backup == nullptr) return 0;
  Searchbytes bytes;
  if (!Takebytes(dump, nullptr, nullptr, start, false, bytes)) return 0;
  const uint8_t* backup = dump->backup + (start - dump->base);
  uint32_t offset = 0;
  while (offset < bytes.size && bytes.data[offset] == backup[offset]) offset++;
  if (offset == bytes.size) return 0;
  uint32_t run = offset;
  while (run < bytes.size && bytes.data[run] != backup[run]) run++;
  if (length != nullptr) *length = run - offset;
  return bytes.start + offset;
}
