#include "codec/known/platform.h"

#include <algorithm>

namespace {

bool Windowfactsof(uint32_t handle, Windowfacts& facts) {
  const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  if (!IsWindow(window)) return false;
  GetWindowTextA(window, facts.text, TEXTLEN);
  GetClassNameA(window, facts.classname, TEXTLEN);
  facts.procedure = static_cast<uint32_t>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  facts.parent = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetParent(window)));
  return true;
}

int Objecttypeof(uint32_t handle) {
  return static_cast<int>(GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(handle))));
}

int Codepagetext(const uint16_t* wide, int count, char* text, int size) {
  if (size <= 0) return 0;
  const int length = count > 0 ? WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(wide), count, text,
                                                      size - 1, nullptr, nullptr)
                                : 0;
  text[std::max(0, length)] = '\0';
  return std::max(0, length);
}

// karveth.exe carries this file itself, so the questions are in place before anything is decoded.
const bool kInstalled = (gKnownplatform = {Windowfactsof, Objecttypeof, Codepagetext}, true);

}  // namespace
