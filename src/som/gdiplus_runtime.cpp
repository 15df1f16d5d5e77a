// The few GDI+ flat functions the skin needs, found with GetProcAddress.
#include "som/gdiplus_runtime.h"

#include "common/unique_handle.h"

namespace norvale {
namespace {

// Laid out as the start-up input GdiplusStartup reads through its second argument, so the fields'
// order and types must stay as they are; StartGdiPlus fills it with version 1 and no debug
// callback.
struct StartupInput {
  UINT32 version;
  void* debug_callback;
  BOOL suppress_background_thread;
  BOOL suppress_external_codecs;
};

using StartupFn = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using FromStreamFn = int(WINAPI*)(IStream*, void**);
using FromFileFn = int(WINAPI*)(const wchar_t*, void**);
using ToHbitmapFn = int(WINAPI*)(void*, HBITMAP*, DWORD);
using DisposeFn = int(WINAPI*)(void*);

// The entry points are resolved once and kept with the module. `token` is what start-up handed
// back and shutdown needs. `starts` counts the successful StartGdiPlus calls not yet matched by
// StopGdiPlus, and GDI+ runs only while it is above zero.
struct GdiPlus {
  HMODULE module = nullptr;
  StartupFn startup = nullptr;
  ShutdownFn shutdown = nullptr;
  FromStreamFn from_stream = nullptr;
  FromFileFn from_file = nullptr;
  ToHbitmapFn to_hbitmap = nullptr;
  DisposeFn dispose = nullptr;
  ULONG_PTR token = 0;
  int starts = 0;
};

GdiPlus& State() {
  static GdiPlus state;
  return state;
}

// Stores the entry point, or null when the module lacks it, and reports whether it was found.
template <typename F>
bool Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

// Consumes `image`: it is disposed whether or not the conversion worked, and a failed conversion
// gives null. The caller owns the bitmap returned.
HBITMAP ToBitmap(void* image, DWORD background) {
  GdiPlus& g = State();
  HBITMAP bitmap = nullptr;
  if (g.to_hbitmap(image, &bitmap, background) != 0) bitmap = nullptr;
  g.dispose(image);
  return bitmap;
}

}  // namespace

bool StartGdiPlus() {
  GdiPlus& g = State();
  // A nested start only counts; GDI+ is already running under the first start's token.
  if (g.starts > 0) {
    ++g.starts;
    return true;
  }
  if (!g.module) {
    // Kept loaded for the life of the process once found; start-up has
    // normally loaded it already, and the same module is used then.
    HMODULE module = GetModuleHandleW(L"gdiplus.dll");
    // A library loaded here that lacks an entry is given back, so a later
    // attempt does not stack references.
    UniqueModule loaded(module ? nullptr : LoadLibraryW(L"gdiplus.dll"));
    if (!module) module = loaded.get();
    if (!module) return false;
    // Any missing entry returns before `module` is recorded, so the next call looks the module up
    // again from scratch.
    if (!Find(module, "GdiplusStartup", g.startup) || !Find(module, "GdiplusShutdown", g.shutdown) ||
        !Find(module, "GdipCreateBitmapFromStream", g.from_stream) ||
        !Find(module, "GdipCreateBitmapFromFile", g.from_file) ||
        !Find(module, "GdipCreateHBITMAPFromBitmap", g.to_hbitmap) ||
        !Find(module, "GdipDisposeImage", g.dispose)) {
      return false;
    }
    // From here the module stays loaded, held by `g.module`.
    loaded.release();
    g.module = module;
  }
  StartupInput input = {1, nullptr, FALSE, FALSE};
  // A failed start leaves `starts` at zero, so the decoders keep returning null and a later call
  // retries without reloading the module.
  if (g.startup(&g.token, &input, nullptr) != 0) return false;
  g.starts = 1;
  return true;
}

void StopGdiPlus() {
  GdiPlus& g = State();
  if (g.starts == 0) return;
  // Only the stop that brings the count back to zero shuts GDI+ down; a stop with nothing started
  // is ignored.
  if (--g.starts == 0) g.shutdown(g.token);
}

HBITMAP DecodeImageStream(IStream* stream, DWORD background) {
  GdiPlus& g = State();
  void* image = nullptr;
  // The short-circuit keeps `from_stream` from being called unless a start succeeded, which is
  // when the entry points are known to be set.
  if (g.starts == 0 || !stream || g.from_stream(stream, &image) != 0 || !image) return nullptr;
  return ToBitmap(image, background);
}

HBITMAP DecodeImageFile(const wchar_t* path, DWORD background) {
  GdiPlus& g = State();
  void* image = nullptr;
  if (g.starts == 0 || !path || g.from_file(path, &image) != 0 || !image) return nullptr;
  return ToBitmap(image, background);
}

}  // namespace norvale
