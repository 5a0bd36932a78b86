// Rows of a table as text on the clipboard, in UTF-16 and in the ANSI code page.
#include <cstring>
#include <cwchar>

#include "engine/startup/startup.h"
#include "framework/table/clipboard.h"
#include "framework/table/cliptext.h"
#include "framework/table/layout.h"
#include "karveth/messages.h"

namespace {

// MultiByteToWideChar reads a length of -1 as "up to the terminator" and refuses 0, so lengths of
// 0 or less end here. The counted length means that no terminator is written, and a failed
// conversion gives 0, which Cellreader takes as an empty cell.
int Widenansi(const char* text, int length, uint16_t* wide) {
  if (length <= 0) return 0;
  return MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<WCHAR*>(wide), TABLE_MAXCHARS);
}

HGLOBAL Globaltext(std::u16string_view text) {
  // One character more than the text for the terminator: three characters take 8 bytes.
  const SIZE_T size = (text.size() + 1) * sizeof(char16_t);
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  void* memory = block ? GlobalLock(block) : nullptr;
  if (!memory) {
    if (block) GlobalFree(block);
    Error("Unable to allocate %li bytes of memory", static_cast<long>(size));
    return nullptr;
  }
  std::memcpy(memory, text.data(), text.size() * sizeof(char16_t));
  static_cast<char16_t*>(memory)[text.size()] = 0;
  GlobalUnlock(block);
  return block;
}

}  // namespace

bool Openclipboard(HWND owner) {
  constexpr int kTries = 25;
  constexpr DWORD kPause = 20;  // milliseconds between two tries
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(kPause);
  }
  return false;
}

bool Putclipboardtext(HWND owner, HGLOBAL unicode, HANDLE ansi) {
  // The text is checked before the clipboard is opened, so a null block leaves what the clipboard
  // holds alone. After this call the caller must not touch either handle.
  if (!unicode || !Openclipboard(owner)) {
    if (unicode) GlobalFree(unicode);
    if (ansi) GlobalFree(ansi);
    return false;
  }
  // Emptying must come before the data is set: it drops the old formats and makes the window that
  // opened the clipboard its owner.
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, unicode);
  if (ansi) SetClipboardData(CF_TEXT, ansi);
  CloseClipboard();
  return true;
}

extern "C" HANDLE Makeansiclipcopy(HANDLE unicodeblock) {
  if (!unicodeblock) return nullptr;
  const SIZE_T size = GlobalSize(unicodeblock);
  const auto* wide = static_cast<const WCHAR*>(GlobalLock(unicodeblock));
  if (!wide) return nullptr;
  // As many bytes as the UTF-16 block has leaves two for each character, as double-byte code pages
  // need. Three characters and their terminator give 8 bytes: up to 6 of text, and one for the
  // terminator.
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  char* ansi = copy ? static_cast<char*>(GlobalLock(copy)) : nullptr;
  int length = 0;
  if (ansi) {
    // A global block may be larger than was asked for, so the text ends at its terminator.
    const int characters = static_cast<int>(wcsnlen(wide, size / sizeof(WCHAR)));
    length = WideCharToMultiByte(CP_ACP, 0, wide, characters, ansi, static_cast<int>(size) - 1, nullptr, nullptr);
    // A length of 0 is a failure unless the text was empty. An empty text still gets its
    // terminator and so a length of 1, which keeps it from being freed below.
    if (length > 0 || characters == 0) ansi[length++] = '\0';
  }
  GlobalUnlock(unicodeblock);
  if (ansi) GlobalUnlock(copy);
  if (length <= 0) {
    if (copy) GlobalFree(copy);
    return nullptr;
  }
  // Cuts the block down to the bytes used. When that fails the old block is still valid and is
  // returned at its full size.
  if (const HGLOBAL cut = GlobalReAlloc(copy, length, GMEM_MOVEABLE)) copy = cut;
  return copy;
}

extern "C" void Copytabletoclipboard(HWND window, Tablewindow* table, int column) {
  if (!table) return;
  char title[TEXTLEN] = "";
  if (window) GetWindowTextA(window, title, sizeof(title));
  RECT client{};
  if (window) GetClientRect(window, &client);
  const Clipsource source{table, title, Visiblerows(*table, client.bottom), Widenansi};
  Widetext text;
  const bool built = Buildcliptext(source, column, text);
  // Asked before the result is looked at, because Buildtable returns true even when the text could
  // not grow.
  if (!text.ok()) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(text.failedsize()));
    return;
  }
  if (!built) return;
  const HGLOBAL unicode = Globaltext(text.view());
  if (!unicode) return;
  Putclipboardtext(window, unicode, Makeansiclipcopy(unicode));
}
