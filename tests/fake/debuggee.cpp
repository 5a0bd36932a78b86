// The stand-in debuggee behind tests/fake/debuggee.h.
#include "tests/fake/debuggee.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "analysis/names/names.h"
#include "analysis/records/jumpreferences.h"
#include "base/buffer.h"
#include "base/bytereader.h"
#include "base/path.h"
#include "base/range.h"
#include "base/text.h"
#include "engine/modules/pefile.h"
#include "engine/session/session.h"
#include "karveth/analysis.h"
#include "karveth/names.h"
#include "karveth/session.h"

namespace {

using Page = std::array<uint8_t, MEMORY_PAGESIZE>;

// Pages and blocks are kept apart: reads and writes look only at pages, Findmemory only at blocks.
// A test can therefore have a block without readable bytes.
struct Fakeprocess {
  std::map<uint32_t, Page> pages;  // by page number
  std::deque<Memoryblock> blocks;  // stable addresses, as Findmemory hands out pointers
  std::deque<Module> modules;
  std::vector<Module*> images;  // the modules made by Fakeimage, whose sections and fixups the fake owns
  std::deque<Thread> threads;
  const uint8_t* lent = nullptr;
  Range lentrange;
  uint8_t commandcache[MEMORY_COMMANDSIZE] = {};
  uint32_t commandaddress = 0;
  uint32_t commandlength = 0;
  int reads = 0;
  int writes = 0;
};

// Built on the first call, so it is also ready for code that runs during static initialisation.
Fakeprocess& Process() {
  static Fakeprocess process;
  return process;
}

constexpr uint32_t kMaximage = 32 << 20;  // a large DLL with its debug sections, little enough to map quickly
constexpr uint32_t Pageof(uint32_t address) { return address / MEMORY_PAGESIZE; }

// Whether every byte of the range lies in a page that exists; the range must not wrap.
bool Mapped(Range range) {
  // An end of exactly 4 GB passes, so the last page of the address space can be used.
  if (range.empty() || range.end() > (uint64_t{1} << 32)) return false;
  for (uint64_t page = Pageof(range.base); page <= (range.end() - 1) / MEMORY_PAGESIZE; ++page)
    if (!Process().pages.contains(static_cast<uint32_t>(page))) return false;
  return true;
}

// Calls `action` with each page's part of the range, in order: the bytes and their offset from the range's start.
template <typename Action>
void Eachpagepart(Range range, Action action) {
  // The address is 64 bits wide so that a range up to 4 GB ends the loop instead of wrapping to 0.
  // With pages of 0x1000 bytes, 0x10 bytes at 0x1FF8 become 8 bytes at page offset 0xFF8, then 8
  // at offset 0 of the next page.
  for (uint64_t address = range.base; address < range.end();) {
    const uint32_t offset = address % MEMORY_PAGESIZE;
    const size_t length = static_cast<size_t>(std::min<uint64_t>(MEMORY_PAGESIZE - offset, range.end() - address));
    // Indexing the map creates a missing page, zero-filled. Fakememory maps pages this way;
    // Readmemory and Writememory must check Mapped first, or an access to unmapped memory would
    // map it.
    Page& page = Process().pages[static_cast<uint32_t>(address / MEMORY_PAGESIZE)];
    action(page.data() + offset, length, static_cast<size_t>(address - range.base));
    address += length;
  }
}

// Where blocks overlap, the one added first wins.
Memoryblock* Blockat(uint32_t address) {
  for (Memoryblock& block : Process().blocks)
    if (Range{block.base, block.size}.contains(address)) return &block;
  return nullptr;
}

Memoryblock* Coverwithblock(Range range) {
  if (Memoryblock* existing = Blockat(range.base)) return existing;
  const uint32_t first = Pageof(range.base) * MEMORY_PAGESIZE;
  // Rounds the end up to a page. With pages of 0x1000 bytes, 0x2000 bytes at 0x1234 end at 0x3234,
  // so the block runs from 0x1000 to 0x4000.
  const uint64_t last = (range.end() + MEMORY_PAGESIZE - 1) / MEMORY_PAGESIZE * MEMORY_PAGESIZE;
  Memoryblock block{};
  block.base = first;
  block.size = static_cast<uint32_t>(last - first);
  block.allocationbase = first;
  return &Process().blocks.emplace_back(block);
}

}  // namespace

// The images are released first, because their pointers lead into the module list that the
// assignment below destroys. That assignment also ends the life of each block, module and thread
// pointer handed out before.
void Fakereset() {
  for (Module* module : Process().images) {
    Freepefacts(*module);
    Freebuffer(module->analysismap);
    Deletejumpreferences(module);
  }
  // The resource reader gives any module its string blocks, and the module list frees them with the module.
  for (Module& module : Process().modules) std::free(module.stringblocks);
  Process() = Fakeprocess{};
  // Lets the next Fakethread call make its thread the main one again.
  gMainthreadid = 0;
}

Memoryblock* Fakememory(uint32_t address, Byteview bytes) {
  const Range range{address, static_cast<uint32_t>(bytes.size())};
  Eachpagepart(range, [&](uint8_t* part, size_t length, size_t at) { std::memcpy(part, bytes.data() + at, length); });
  return Coverwithblock(range);
}

Memoryblock* Fakememory(uint32_t address, uint32_t size) {
  const Range range{address, size};
  Eachpagepart(range, [](uint8_t* part, size_t length, size_t) { std::memset(part, 0, length); });
  return Coverwithblock(range);
}

// Whole pages go, even where the range covers only part of one. The blocks stay, so Findmemory
// still finds the address while Readmemory returns 0.
void Fakeunmap(uint32_t address, uint32_t size) {
  const Range range{address, size};
  // Without this, size 0 at 0x1234 would still erase the page that holds 0x1233.
  if (range.empty()) return;
  for (uint64_t page = Pageof(address); page <= (range.end() - 1) / MEMORY_PAGESIZE; ++page)
    Process().pages.erase(static_cast<uint32_t>(page));
}

Memoryblock* Fakeblock(const Memoryblock& block) { return &Process().blocks.emplace_back(block); }

Module* Fakemodule(const Module& module) { return &Process().modules.emplace_back(module); }

Module Modulerecord(uint32_t base, uint32_t size, std::string_view shortname) {
  Module module{};
  module.base = base;
  module.size = size;
  // A name of MODULE_SHORTNAMELEN characters fills the field without a terminator, as the module reader leaves it.
  std::memcpy(module.shortname, shortname.data(), std::min<size_t>(shortname.size(), MODULE_SHORTNAMELEN));
  return module;
}

// Works in three steps: checks the headers, lays headers and sections into pages, then lets
// Readpefile fill the module record from the same file bytes.
Module* Fakeimage(Byteview image, uint32_t base, std::string_view path, bool names) {
  Bytereader dos(image);
  if (dos.u16() != 0x5A4D) return nullptr;
  dos.seek(0x3C);
  const uint32_t peoffset = dos.u32();
  Bytereader pe(image, peoffset);
  // Both reads move the reader on, so their order follows the header and the section count comes
  // next.
  if (pe.u32() != 0x00004550 || pe.u16() != 0x14C) return nullptr;
  const uint16_t sectioncount = pe.u16();
  pe.skip(12);
  const uint16_t optionalsize = pe.u16();
  pe.skip(2);
  const size_t optional = pe.position();
  if (pe.u16() != 0x10B) return nullptr;
  pe.seek(optional + 28);
  const uint32_t imagebase = pe.u32();
  pe.seek(optional + 56);
  const uint32_t sizeofimage = pe.u32();
  const uint32_t sizeofheaders = pe.u32();
  // The section table follows the optional header, whose length comes from the file itself.
  pe.seek(optional + optionalsize);
  // Tested before a page is made, so a damaged size field cannot claim gigabytes. It also keeps
  // the rounding below from overflowing.
  if (!pe.ok() || sizeofimage > kMaximage) return nullptr;
  if (base == 0) base = imagebase;

  const uint32_t imagesize = (sizeofimage + MEMORY_PAGESIZE - 1) / MEMORY_PAGESIZE * MEMORY_PAGESIZE;
  // Zeroes the whole image first, so gaps between sections and the tails beyond their file data
  // read as 0. It also makes one block over the image, which the calls below find and reuse when
  // no other block held the base.
  Fakememory(base, imagesize);
  Fakememory(base, image.first(std::min<size_t>(sizeofheaders, image.size())));
  for (int i = 0; i < sectioncount; ++i) {
    const Sectionheader header = pe.read<Sectionheader>();
    if (!pe.ok()) return nullptr;
    // A section that starts outside the file or the image is left as zeros. The test also keeps
    // the two subtractions below from going negative.
    if (header.pointertorawdata >= image.size() || header.virtualaddress >= imagesize) continue;
    uint64_t length = std::min<uint64_t>(header.sizeofrawdata, image.size() - header.pointertorawdata);
    // With 0x600 bytes in the file and a virtual size of 0x4A0, 0x4A0 are copied; with 0x200 and
    // 0x1000, 0x200 are copied and the rest stays zero. A virtual size of 0 sets no limit.
    if (header.virtualsize) length = std::min<uint64_t>(length, header.virtualsize);
    length = std::min<uint64_t>(length, imagesize - header.virtualaddress);
    Fakememory(base + header.virtualaddress, image.subspan(header.pointertorawdata, static_cast<size_t>(length)));
  }

  // The rest is what the module reader makes of the mapped image.
  Module module{};
  module.base = base;
  module.size = imagesize;
  Copytext(module.path, path);
  const std::string_view stem = Stemof(path);
  std::memcpy(module.shortname, stem.data(), std::min<size_t>(stem.size(), MODULE_SHORTNAMELEN));
  for (char& c : module.shortname) c = Toupper(c);
  Peresult result;
  if (Readpefile(module, image, {}, {}, result) != PEREAD_OK) return nullptr;
  module.pestate = PESTATE_READ;
  module.type = MODULETYPE_CONFIRMED;
  if (names) {
    for (const Pename& name : result.names)
      Quickinsertname(name.address, name.kind == Penamekind::exported ? NAMETYPE_EXPORT : NAMETYPE_IMPORT,
                      name.text.c_str());
    Mergequicknamesex(NAMEMERGE_PREFERNAMED);
  }
  // The list gets a copy of the local record, and images remembers its address so that Fakereset
  // frees what Readpefile attached. Modules added through Fakemodule alone are not in that list.
  return Process().images.emplace_back(Fakemodule(module));
}

Thread* Fakethread(uint32_t threadid, const Registers& registers, bool main) {
  Thread thread{};
  thread.threadid = threadid;
  thread.size = 1;
  thread.registers = registers;
  thread.registers.threadid = threadid;
  thread.registersvalid = 1;
  // Copied after the thread id is set, so both register sets agree and a comparison finds no
  // change.
  thread.previous = thread.registers;
  thread.previousvalid = 1;
  if (main || gMainthreadid == 0) {
    gMainthreadid = threadid;
    thread.type |= THREADTYPE_MAIN;
  }
  return &Process().threads.emplace_back(thread);
}

int Fakereadcount() { return Process().reads; }
int Fakewritecount() { return Process().writes; }

// Reads the whole range or nothing: the result is size or 0, and on 0 the buffer is untouched.
uint32_t Readmemory(void* buffer, uint32_t address, uint32_t size, uint32_t mode) {
  if (buffer == nullptr || address == 0 || size == 0) return 0;
  const Range range{address, size};
  Fakeprocess& process = Process();
  // The lent copy serves only user-mode reads that lie wholly inside it, even where no page
  // exists. A read that crosses its edge goes to the pages entirely.
  if (process.lent && (mode & MEMMODE_USER) && process.lentrange.contains(range)) {
    std::memcpy(buffer, process.lent + (address - process.lentrange.base), size);
    return size;
  }
  // Counted before the mapping check, so failed reads count too.
  ++process.reads;
  if (!Mapped(range)) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  Eachpagepart(range, [&](uint8_t* part, size_t length, size_t at) { std::memcpy(bytes + at, part, length); });
  return size;
}

uint32_t Writememory(const void* buffer, uint32_t address, uint32_t size, uint32_t mode) {
  if (buffer == nullptr || size == 0) return 0;
  const Range range{address, size};
  ++Process().writes;
  if (!Mapped(range)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  Eachpagepart(range, [&](uint8_t* part, size_t length, size_t at) { std::memcpy(part, bytes + at, length); });
  // The cached command may overlap the bytes just written, so it is dropped. Address 0 marks the
  // cache as empty.
  if (mode & MEMMODE_USER) Process().commandaddress = 0;
  return size;
}

// Returns how many bytes could be read, up to MEMORY_COMMANDSIZE, and keeps them for the next call
// at the same address. Address 0 only empties the cache.
uint32_t Readcommand(uint32_t address, void* buffer) {
  Fakeprocess& process = Process();
  if (address == 0) {
    process.commandaddress = 0;
    return 0;
  }
  if (buffer == nullptr) return 0;
  if (address != process.commandaddress || process.commandlength == 0) {
    process.commandaddress = 0;
    // Tries ever shorter lengths, since Readmemory gives no partial result. Three bytes before an
    // unmapped page, the tries fail down to length 4 and then 3 succeeds; each try that reaches
    // the pages adds to Fakereadcount.
    for (uint32_t length = MEMORY_COMMANDSIZE; length > 0; --length) {
      if (Readmemory(process.commandcache, address, length, MEMMODE_USER | MEMMODE_SILENT) == length) {
        process.commandaddress = address;
        process.commandlength = length;
        break;
      }
    }
    if (process.commandaddress == 0) return 0;
  }
  // Writes only commandlength bytes, so the rest of the buffer keeps its old contents.
  std::memcpy(buffer, process.commandcache, process.commandlength);
  return process.commandlength;
}

void Havecopyofmemory(const void* copy, uint32_t base, uint32_t size) {
  // Only the pointer is kept, so the caller's copy must live until it is replaced, withdrawn with
  // null or forgotten by Fakereset.
  Process().lent = static_cast<const uint8_t*>(copy);
  Process().lentrange = copy ? Range{base, size} : Range{};
}

// Address 0 finds nothing, even if a block covers it.
Memoryblock* Findmemory(uint32_t address) { return address ? Blockat(address) : nullptr; }

// The fake's memory map is always the one its test laid down: there is nothing to refresh.
int Listmemory() { return 0; }

Module* Findmodule(uint32_t address) {
  if (address == 0) return nullptr;
  for (Module& module : Process().modules)
    if (Range{module.base, module.size}.contains(address)) return &module;
  return nullptr;
}

Thread* Findthread(uint32_t threadid) {
  if (threadid == 0) return nullptr;
  for (Thread& thread : Process().threads)
    if (thread.threadid == threadid) return &thread;
  return nullptr;
}
