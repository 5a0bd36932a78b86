#include "views/dump/commands.h"

#include <algorithm>
#include <cstring>

#include "base/buffer.h"
#include "base/flags.h"
#include "base/text.h"
#include "framework/schemes/schemes.h"
#include "karveth/memory.h"
#include "karveth/modules.h"
#include "views/dump/dumptype.h"
#include "views/dump/navigation.h"

namespace {

constexpr uint32_t kWritepiece = 0x1000;

uint32_t Blockend(const Dumpdescriptor& d) { return static_cast<uint32_t>(std::min<uint64_t>(Dumpend(d), UINT32_MAX)); }

}  // namespace

Text Memorydumptitle(const char* name, uint32_t base, uint32_t size) {
  constexpr int kNamelimit = 256;
  constexpr size_t kShortnamelimit = 8;
  Text title;
  Textbuilder out(title.span());
  if (name && *name)
    out.addf("%.*s -", kNamelimit, name);
  else
    out.add("Dump -");
  if (const Memoryblock* block = Findmemory(base)) {
    const Module* module = Findmodule(block->base);
    const std::string_view shortname = module ? Fieldtext(module->shortname) : std::string_view();
    if (!shortname.empty()) {
      out.add(' ').add(shortname.substr(0, kShortnamelimit));
      const std::string_view section = Fieldtext(block->sectionname);
      if (!section.empty()) out.add(':').add(section.substr(0, kShortnamelimit));
    }
  }
  out.add(' ').hex(base, 8).add("..").hex(base + size - 1, 8);
  return title;
}

Dumprange Dumpselection(const Dumpdescriptor& d) {
  if (d.selstart < d.selend && d.selstart >= d.base && d.selend <= Dumpend(d)) return {d.selstart, d.selend};
  return {d.base, d.base};
}

bool Readdumpbytes(const Dumpdescriptor& d, uint32_t address, uint8_t* bytes, uint32_t length) {
  if (length == 0) return true;
  if (address < d.base || uint64_t{address} + length > Dumpend(d)) return false;
  if (d.filecopy) {
    std::memcpy(bytes, d.filecopy + (address - d.base), length);
    return true;
  }
  return Readmemory(bytes, address, length, MEMMODE_USER | MEMMODE_SILENT) == length;
}

uint32_t Writedumpbytes(Dumpdescriptor& d, uint32_t address, std::span<const uint8_t> bytes) {
  if (address < d.base || address >= Dumpend(d)) return 0;
  const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(bytes.size(), Blockend(d) - address));
  if (d.filecopy) {
    std::memcpy(d.filecopy + (address - d.base), bytes.data(), length);
    return length;
  }
  uint32_t written = 0;
  while (written < length) {
    const uint32_t piece = std::min(length - written, kWritepiece);
    if (Writememory(bytes.data() + written, address + written, piece, MEMMODE_USER | MEMMODE_INVALIDATE) != piece)
      break;
    written += piece;
  }
  return written;
}

void Ensuredumpbackup(Dumpdescriptor& d) {
  if (d.threadid == 0 || d.filecopy) return;
  const Memoryblock* block = Findmemory(Dumpselection(d).start);
  if (block && !block->backup && block->base == d.base && block->size == d.size) Dumpbackup(&d, DUMPBACKUP_CREATE);
}

bool Selectiondiffers(const Dumpdescriptor& d) {
  const Dumprange range = Dumpselection(d);
  if (!d.backup || range.empty()) return false;
  Bytebuffer data(range.length());
  if (!data || !Readdumpbytes(d, range.start, data.data(), range.length())) return false;
  return std::memcmp(data.data(), d.backup + (range.start - d.base), range.length()) != 0;
}

bool Restoreselection(Dumpdescriptor& d) {
  const Dumprange range = Dumpselection(d);
  if (!d.backup || range.empty()) return false;
  return Writedumpbytes(d, range.start, {d.backup + (range.start - d.base), range.length()}) > 0;
}

bool Fillselection(Dumpdescriptor& d, uint8_t value) {
  const Dumprange range = Dumpselection(d);
  if (range.empty()) return false;
  Bytebuffer bytes(range.length());
  if (!bytes) return false;
  std::fill(bytes.begin(), bytes.end(), value);
  Ensuredumpbackup(d);
  return Writedumpbytes(d, range.start, bytes.span()) > 0;
}

std::vector<uint8_t> Parsehexpairs(std::string_view text) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (const char c : text) {
    const int digit = Hexvalue(c);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  return bytes;
}

bool Pastehexpairs(Dumpdescriptor& d, std::string_view text) {
  const Dumprange range = Dumpselection(d);
  std::vector<uint8_t> bytes = Parsehexpairs(text);
  bytes.resize(std::min<size_t>(bytes.size(), range.length()));
  if (bytes.empty()) return false;
  Ensuredumpbackup(d);
  return Writedumpbytes(d, range.start, bytes) > 0;
}

uint32_t Writeeditedbytes(Dumpdescriptor& d, std::span<const uint8_t> bytes) {
  const Dumprange range = Dumpselection(d);
  if (range.empty() || bytes.empty()) return 0;
  Ensuredumpbackup(d);
  return Writedumpbytes(d, range.start, bytes);
}

bool Exchangetextkind(Dumpdescriptor& d) {
  const uint32_t kind = Dumpkind(d.dumptype);
  const int n = static_cast<int>(Dumpitemcount(d.dumptype));
  uint32_t other = 0;
  const char* title = "UNICODE";
  int width = 0;
  switch (kind) {
    case DUMPTYPE_HEXASCII: other = DUMPTYPE_HEXUNICODE, width = n / 2 + 1; break;
    case DUMPTYPE_HEXUNICODE: other = DUMPTYPE_HEXASCII, title = "ASCII", width = n + 1; break;
    case DUMPTYPE_ADDRASCII: other = DUMPTYPE_ADDRUNICODE, width = 3; break;
    case DUMPTYPE_ADDRUNICODE: other = DUMPTYPE_ADDRASCII, title = "ASCII", width = 5; break;
    default: return false;
  }
  // Only the text column changes; the widths the user gave the other columns stay.
  d.dumptype = (d.dumptype & ~uint32_t{DUMPTYPE_KINDMASK}) | other;
  Columnbar& bar = d.table.bar;
  bar.title[2] = const_cast<char*>(title);
  bar.defaultwidth[2] = width;
  bar.width[2] = width * gCharwidth[std::clamp(bar.font, 0, FONTS - 1)];
  return true;
}

int Nextcommentmode(const Dumpdescriptor& d, int requested) {
  if (d.filecopy || d.threadid == 0) return DUMPCOMMENT_COMMENTS;
  if (requested == 1 || (requested == 0 && d.commentmode == DUMPCOMMENT_COMMENTS)) return DUMPCOMMENT_SOURCE;
  if (requested == 2 || (requested == 0 && d.commentmode == DUMPCOMMENT_SOURCE)) return DUMPCOMMENT_PROFILE;
  return DUMPCOMMENT_COMMENTS;
}

const char* Commentmodetitle(int mode) {
  switch (mode) {
    case DUMPCOMMENT_SOURCE: return "Source";
    case DUMPCOMMENT_PROFILE: return "Profile";
    default: return "Comment";
  }
}
