#include "views/dump/copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"
#include "engine/settings/options.h"
#include "engine/settings/settings.h"
#include "engine/startup/startup.h"
#include "framework/table/clipboard.h"
#include "framework/table/layout.h"
#include "karveth/messages.h"
#include "karveth/opening.h"
#include "karveth/table.h"
#include "views/dump/copytext.h"
#include "views/dump/dumptype.h"

namespace {

constexpr uint32_t kHugecopy = 0x1000000;  // 16 MB
constexpr uint32_t kProgressrange = 0x1000;
constexpr uint32_t kProgressstep = 1024;
constexpr int kUnderlineasmask = 2;  // gUnderlinefixups: the digits of fixup bytes are copied as "?"
constexpr uint32_t kBinarytype = 0x1201;  // 32 hex bytes a line with their ASCII
constexpr int kBinarycharacters = 96;
constexpr char16_t kLineend[] = u"\r\n";

int Widen(const char* text, int length, char16_t* wide) {
  if (length <= 0) return 0;
  return MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<WCHAR*>(wide), TABLE_MAXCHARS);
}

int Narrow(const char16_t* wide, int length, char* text) {
  if (length <= 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(wide), length, text, TEXTLEN, nullptr,
                             nullptr);
}

Copystyle Clipboardstyle() {
  Copystyle style;
  style.glyphs = GLYPHFORM_ASCII;
  style.maskfixups = gUnderlinefixups == kUnderlineasmask;
  style.widen = Widen;
  return style;
}

// The wait cursor and the progress line while a copy runs, both put back on every way out.
class Busycopy {
 public:
  Busycopy(uint32_t start, uint32_t end, const char* text) : start_(start), end_(end), text_(text) {
    cursor_ = SetCursor(gWaitcursor);
  }
  ~Busycopy() {
    Progress(0, "%s", "");
    SetCursor(cursor_);
  }
  Busycopy(const Busycopy&) = delete;
  Busycopy& operator=(const Busycopy&) = delete;

  void at(uint32_t address) {
    if (end_ - start_ <= kProgressrange || address < next_ || address >= end_) return;
    next_ = address + kProgressstep;
    Progress(MulDiv(1000, static_cast<int>(address - start_), static_cast<int>(end_ - start_)), "%s", text_);
  }

 private:
  uint32_t start_;
  uint32_t end_;
  const char* text_;
  uint32_t next_ = 0;
  HCURSOR cursor_;
};

// A UTF-16 text growing in a global block; on a failed growth it keeps what it has and says so once.
class Globaltext {
 public:
  explicit Globaltext(uint32_t bytes) : capacity_(std::max<uint32_t>(bytes, sizeof(char16_t))) {
    block_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, capacity_);
    text_ = block_ ? static_cast<char16_t*>(GlobalLock(block_)) : nullptr;
  }
  ~Globaltext() {
    if (text_) GlobalUnlock(block_);
    if (block_) GlobalFree(block_);
  }
  Globaltext(const Globaltext&) = delete;
  Globaltext& operator=(const Globaltext&) = delete;

  explicit operator bool() const { return text_ != nullptr; }

  bool add(std::u16string_view part) {
    const uint64_t needed = (uint64_t{length_} + part.size() + 1) * sizeof(char16_t);
    if (needed > capacity_ && !grow(needed)) return false;
    std::memcpy(text_ + length_, part.data(), part.size() * sizeof(char16_t));
    length_ += static_cast<uint32_t>(part.size());
    return true;
  }

  // Ends the text, cuts the block to it and hands it over.
  HGLOBAL release() {
    text_[length_] = 0;
    GlobalUnlock(block_);
    text_ = nullptr;
    const SIZE_T bytes = (SIZE_T{length_} + 1) * sizeof(char16_t);
    if (const HGLOBAL cut = GlobalReAlloc(block_, bytes, GMEM_MOVEABLE)) block_ = cut;
    return std::exchange(block_, nullptr);
  }

 private:
  bool grow(uint64_t needed) {
    const uint64_t wanted = needed * 3 / 2 + 1024;
    GlobalUnlock(block_);
    text_ = nullptr;
    const HGLOBAL moved = wanted <= INT32_MAX ? GlobalReAlloc(block_, static_cast<SIZE_T>(wanted), GMEM_MOVEABLE) : nullptr;
    if (moved) {
      block_ = moved;
      capacity_ = static_cast<uint32_t>(wanted);
    }
    text_ = static_cast<char16_t*>(GlobalLock(block_));
    if (moved && text_) return true;
    if (!full_) Error("Out of memory. Only partial copy is available.");
    full_ = true;
    return false;
  }

  HGLOBAL block_ = nullptr;
  char16_t* text_ = nullptr;
  uint32_t capacity_;
  uint32_t length_ = 0;
  bool full_ = false;
};

bool Askhugecopy(uint32_t estimate) {
  const Text question = Formatted(
      "Estimated size of requested copy is %i MB. Do you really want to copy this amount of data to clipboard? (To "
      "reduce data size, try to narrow or completely close some dump columns. Or, alternatively, copy selection to "
      "file).",
      static_cast<int>(estimate >> 20));
  return MessageBoxA(gMainwindow, question.c_str(), "Huge copy", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// A file that a failed write reports once, by name.
class Textfile {
 public:
  explicit Textfile(const char* path) : path_(path), file_(std::fopen(path, "wb")) {}
  ~Textfile() {
    if (file_) std::fclose(file_);
  }
  Textfile(const Textfile&) = delete;
  Textfile& operator=(const Textfile&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  bool write(const void* data, size_t length) {
    if (failed_) return false;
    if (std::fwrite(data, 1, length, file_) == length) return true;
    failed_ = true;
    Error("Disk full or I/O error when writing to '%s'", path_);
    return false;
  }

 private:
  const char* path_;
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace

HGLOBAL Dumprangetotext(Dumpdescriptor* dump, uint32_t start, uint32_t end) {
  if (!dump || end <= start) return nullptr;
  const Copylayout layout = Copylayoutof(*dump, start, end, Charwidth(dump->table));
  const uint32_t estimate = Copysizeestimate(*dump, layout);
  const bool huge = estimate > kHugecopy;
  if (huge && !Askhugecopy(estimate)) return nullptr;
  Globaltext text(estimate);
  if (!text) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(estimate));
    return nullptr;
  }
  {
    Busycopy busy(start, end, huge ? "Processing at your own risk" : "Processing");
    const auto line = [&](std::u16string_view part) { return text.add(part) && text.add(kLineend); };
    Formatdumprange(*dump, start, end, layout, Clipboardstyle(), std::function<bool(std::u16string_view)>(line),
                    [&](uint32_t address) { busy.at(address); });
  }
  return text.release();
}

int Copydumpselection(HWND owner, Dumpdescriptor* dump, uint32_t start, uint32_t end) {
  if (!dump || start >= end) return -1;
  const HGLOBAL unicode = Dumprangetotext(dump, start, end);
  if (!unicode) return -1;
  return Putclipboardtext(owner, unicode, Makeansiclipcopy(unicode)) ? 0 : -1;
}

void Savedumpselection(Dumpdescriptor* dump, uint32_t start, uint32_t end) {
  if (!dump || start < dump->base || start >= end || uint64_t{end} > uint64_t{dump->base} + dump->size) return;
  char path[PATHLEN];
  Copytext(path, Fieldtext(gTextsavefile));
  const int choice = Browsefilename("Save selection to text file", path, ".txt", BROWSE_GRAPHICS | BROWSE_SAVE);
  if (choice == 0 || path[0] == '\0') return;
  Textfile file(path);
  if (!file) {
    Error("Unable to create file '%s'", path);
    return;
  }
  RedrawWindow(gMainwindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const Copylayout layout = Copylayoutof(*dump, start, end, Charwidth(dump->table));
  Copystyle style;
  style.glyphs = static_cast<Glyphform>(std::clamp(choice, int{GLYPHFORM_BLANK}, int{GLYPHFORM_DOS}));
  style.narrow = Narrow;
  {
    Busycopy busy(start, end, "Processing");
    const auto line = [&](std::string_view part) {
      std::string withend(part);
      withend += "\r\n";
      return file.write(withend.data(), withend.size());
    };
    Formatdumprange(*dump, start, end, layout, style, std::function<bool(std::string_view)>(line),
                    [&](uint32_t address) { busy.at(address); });
  }
  file.write("", 1);
  Copytext(gTextsavefile, path);
}

void Binarycopyselection(HWND owner, const Dumpdescriptor& dump, bool maskfixups) {
  if (dump.selstart >= dump.selend) return;
  Dumpdescriptor copy = dump;
  copy.table.rows.items = &copy;
  Setdumptype(&copy, kBinarytype);
  copy.firstaddr = dump.selstart;
  copy.table.bar.columns = 3;
  copy.table.bar.width[0] = 0;
  copy.table.bar.width[1] = kBinarycharacters * Charwidth(copy.table);
  copy.table.bar.width[2] = 0;
  const int underline = gUnderlinefixups;
  if (maskfixups) gUnderlinefixups = kUnderlineasmask;
  Copydumpselection(owner, &copy, dump.selstart, dump.selend);
  gUnderlinefixups = underline;
}
