// How rows of the engine's list windows read.
#include "engine/listwindows/rowtexts.h"

#include "base/text.h"
#include <algorithm>

#include "karveth/breakpoints.h"
#include "karveth/dialogs.h"
#include "karveth/memory.h"

namespace {

constexpr uint8_t kLogwhenconditional = 0x02;  // mode byte of a logging breakpoint: log only when the condition holds
constexpr size_t kExplanationshown = 32;

// Protection values of the low byte of a page's access, as the system defines them.
enum Pageaccess : uint32_t {
  kNoaccess = 0x01,
  kReadonly = 0x02,
  kReadwrite = 0x04,
  kWritecopy = 0x08,
  kExecute = 0x10,
  kExecuteread = 0x20,
  kExecutereadwrite = 0x40,
  kExecutewritecopy = 0x80,
};

struct Contentsword {
  uint32_t bits;
  const char* word;
};
constexpr Contentsword kContentswords[] = {
    {MEMBLOCKTYPE_DEFAULTHEAP | MEMBLOCKTYPE_HEAP, "heap"},
    {MEMBLOCKTYPE_SFX, "SFX"},
    {MEMBLOCKTYPE_CODE, "code"},
    {MEMBLOCKTYPE_DATA, "data"},
    {MEMBLOCKTYPE_IMPORT, "imports"},
    {MEMBLOCKTYPE_EXPORT, "exports"},
    {MEMBLOCKTYPE_RESOURCE, "resources"},
    {MEMBLOCKTYPE_RELOC, "relocations"},
    {MEMBLOCKTYPE_STACK, "stack"},
    {MEMBLOCKTYPE_THREADDATA, "data block"},
    {MEMBLOCKTYPE_HEADER, "PE header"},
};

}  // namespace

int Breakpointstatetext(std::span<char> text, const Breakpointfacts& facts) {
  Textbuilder out(text);
  if (!facts.recorded) return out.add("Invalid").length();
  if (!facts.log.empty()) {
    out.add("Log");
    if (!facts.explanation.empty()) out.add(" \"").add(facts.explanation.substr(0, kExplanationshown)).add('"');
    if ((static_cast<uint8_t>(facts.log.front()) & kLogwhenconditional) != 0) out.add(" when ").add(facts.condition);
  } else if ((facts.type & BPTYPE_ACTIVE) != 0) {
    if (facts.condition.empty())
      out.add("Always");
    else
      out.add("When ").add(facts.condition);
  } else if ((facts.type & BPTYPE_DISABLED) != 0) {
    out.add("Disabled");
    if (!facts.condition.empty()) out.add(", inactive condition ").add(facts.condition);
  } else {
    out.add((facts.type & BPTYPE_ONCE) != 0 ? "One-shot" : "Temporary");
  }
  if (facts.passcount != 0) out.addf(", pass count=%u.", facts.passcount);
  return out.length();
}

std::string_view Accesstext(uint32_t protection) {
  switch (protection & 0xFF) {
    case kNoaccess: return "   ";
    case kReadonly: return "R  ";
    case kReadwrite: return "RW ";
    case kWritecopy: return "RW  CopyOnWr";
    case kExecute: return "  E";
    case kExecuteread: return "R E";
    case kExecutereadwrite: return "RWE";
    case kExecutewritecopy: return "RWE CopyOnWr";
    default: return "???";
  }
}

int Memorycontainstext(std::span<char> text, uint32_t type, std::string_view threadname) {
  Textbuilder out(text);
  bool first = true;
  for (const Contentsword& word : kContentswords) {
    if ((type & word.bits) == 0) continue;
    if (!first) out.add(',');
    out.add(word.word);
    first = false;
  }
  if ((type & (MEMBLOCKTYPE_STACK | MEMBLOCKTYPE_THREADDATA)) != 0 && !threadname.empty())
    out.add(" of ").add(threadname);
  return out.length();
}

int Compareheapblocks(const Itemheader* first, const Itemheader* second, int criterion) {
  const auto& a = *reinterpret_cast<const Heapblock*>(first);
  const auto& b = *reinterpret_cast<const Heapblock*>(second);
  const auto order = [](uint32_t x, uint32_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  int result = 0;
  if (criterion == 1) result = order(b.size, a.size);
  if (criterion == 2) result = order(a.heapid, b.heapid);
  return result != 0 ? result : order(a.base, b.base);
}

int64_t Findmaskedstring(std::span<const uint8_t> bytes, const Binarystring& string) {
  const size_t length = static_cast<size_t>(std::clamp<int32_t>(string.length, 0, BINARYSTRING_BYTES));
  if (length == 0 || length > bytes.size()) return -1;
  for (size_t offset = 0; offset + length <= bytes.size(); ++offset) {
    size_t i = 0;
    while (i < length && ((bytes[offset + i] ^ string.data[i]) & string.mask[i]) == 0) ++i;
    if (i == length) return static_cast<int64_t>(offset);
  }
  return -1;
}
