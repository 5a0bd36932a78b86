// Owners of Windows handles, which release them when they go out of scope.
#pragma once

#include <utility>

#include "karveth/platform.h"

template <typename Raw, auto Release>
class Owned {
 public:
  Owned() = default;
  // Both of Windows's failure values give an owner that tests false.
  explicit Owned(Raw handle) : handle_(static_cast<HANDLE>(handle) == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    Owned taken(std::move(other));
    std::swap(handle_, taken.handle_);
    return *this;
  }
  ~Owned() {
    if (handle_) Release(handle_);
  }

  explicit operator bool() const { return handle_ != nullptr; }
  Raw get() const { return handle_; }
  Raw release() { return std::exchange(handle_, nullptr); }
  void reset() { *this = Owned(); }

  // For functions that return a handle through a pointer.
  Raw* receive() {
    reset();
    return &handle_;
  }

 private:
  Raw handle_ = nullptr;
};

// The address of an imported function is no constant, so each kind of handle has a releasing function of its own.
inline void Releasekernelhandle(HANDLE handle) { CloseHandle(handle); }
inline void Releasefindhandle(HANDLE handle) { FindClose(handle); }
inline void Releaselibrary(HMODULE library) { FreeLibrary(library); }
inline void Releaseregistrykey(HKEY key) { RegCloseKey(key); }
inline void Releasemenu(HMENU menu) { DestroyMenu(menu); }
inline void Releasememorydc(HDC dc) { DeleteDC(dc); }
inline void Releasegdiobject(HGDIOBJ object) { DeleteObject(object); }

using Kernelhandle = Owned<HANDLE, Releasekernelhandle>;
using Findhandle = Owned<HANDLE, Releasefindhandle>;
using Library = Owned<HMODULE, Releaselibrary>;
using Registrykey = Owned<HKEY, Releaseregistrykey>;
using Menuhandle = Owned<HMENU, Releasemenu>;
using Memorydc = Owned<HDC, Releasememorydc>;
template <typename Raw>
using Gdiobject = Owned<Raw, Releasegdiobject>;

// Points `function` at an export of `library`; at NULL when either is missing.
template <typename Function>
bool Bindfunction(Function*& function, HMODULE library, const char* name) {
  void* address = library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
  function = reinterpret_cast<Function*>(address);
  return address != nullptr;
}
