#include "views/cpu/clipboard.h"

#include <cstring>
#include <string>

#include "framework/table/clipboard.h"
#include "karveth/messages.h"

namespace {

HGLOBAL Copyblock(const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (!block) return nullptr;
  if (void* place = GlobalLock(block)) {
    std::memcpy(place, data, size);
    GlobalUnlock(block);
    return block;
  }
  GlobalFree(block);
  return nullptr;
}

}  // namespace

int Copytexttoclipboard(HWND owner, std::string_view text) {
  const int length = static_cast<int>(text.size());
  std::string ansi(text);
  HGLOBAL ansiblock = Copyblock(ansi.c_str(), ansi.size() + 1);
  const int widelength = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), length + 1, nullptr, 0);
  HGLOBAL wideblock = widelength > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, widelength * sizeof(WCHAR)) : nullptr;
  if (wideblock) {
    if (auto* wide = static_cast<WCHAR*>(GlobalLock(wideblock))) {
      MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), length + 1, wide, widelength);
      GlobalUnlock(wideblock);
    }
  }
  if (!ansiblock || !wideblock) {
    if (ansiblock) GlobalFree(ansiblock);
    if (wideblock) GlobalFree(wideblock);
    Error("Unable to allocate %li bytes of memory", static_cast<long>(2 * length));
    return -1;
  }
  return Putclipboardtext(owner, wideblock, ansiblock) ? 0 : -1;
}
