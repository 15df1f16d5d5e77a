// Move-only owners for every Win32 handle kind the installer holds, so that a
// handle is released on the path that acquired it. Closing keeps the thread's
// last-error value, which callers often read right after a failure.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <utility>

namespace norvale {

template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() noexcept : value_(Traits::Empty()) {}
  explicit UniqueResource(Type value) noexcept : value_(value) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  Type get() const noexcept { return value_; }
  bool valid() const noexcept { return value_ != Traits::Empty(); }
  explicit operator bool() const noexcept { return valid(); }

  Type release() noexcept { return std::exchange(value_, Traits::Empty()); }

  void reset(Type value = Traits::Empty()) noexcept {
    if (value_ != Traits::Empty()) {
      DWORD saved = GetLastError();
      Traits::Close(value_);
      SetLastError(saved);
    }
    value_ = value;
  }

  // For out-parameters of Win32 calls: releases the current value first.
  Type* put() noexcept {
    reset();
    return &value_;
  }

 private:
  Type value_;
};

namespace traits {
struct Handle {  // events, mutexes, threads, processes, tokens: empty is NULL
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { CloseHandle(h); }
};
struct File {  // CreateFileW and friends: empty is INVALID_HANDLE_VALUE
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { CloseHandle(h); }
};
struct Find {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) { FindClose(h); }
};
struct Module {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { FreeLibrary(h); }
};
struct RegKey {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { RegCloseKey(h); }
};
struct Service {
  using Type = SC_HANDLE;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { CloseServiceHandle(h); }
};
struct LocalMem {
  using Type = HLOCAL;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { LocalFree(h); }
};
struct GdiObject {
  using Type = HGDIOBJ;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { DeleteObject(h); }
};
struct MappedView {
  using Type = const void*;
  static Type Empty() { return nullptr; }
  static void Close(Type p) { UnmapViewOfFile(p); }
};
}  // namespace traits

using UniqueHandle = UniqueResource<traits::Handle>;
using UniqueFile = UniqueResource<traits::File>;
using UniqueFind = UniqueResource<traits::Find>;
using UniqueModule = UniqueResource<traits::Module>;
using UniqueHkey = UniqueResource<traits::RegKey>;
using UniqueService = UniqueResource<traits::Service>;
using UniqueLocal = UniqueResource<traits::LocalMem>;
using UniqueGdiObject = UniqueResource<traits::GdiObject>;
using UniqueMappedView = UniqueResource<traits::MappedView>;

// Runs a callable when the scope ends, for the odd clean-up that has no owner type.
template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) f_();
  }
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

}  // namespace norvale
