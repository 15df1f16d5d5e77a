// The decode thread of the preloaded skin images and the hand-over to the
// bitmaps that draw them.
#include "som/image_preload.h"

#include <atomic>
#include <memory>

#include "common/unique_handle.h"
#include "som/gdiplus_runtime.h"
#include "som/som_bitmap.h"

namespace norvale {
namespace {

// A decode takes a few milliseconds; a thread starved this long by a busy
// machine is overtaken by the UI thread decoding the image itself.
constexpr DWORD kImageWaitMs = 2000;
// The thread only decodes; a longer wait than this at the end means it hangs
// in the codecs, and GDI+ is then left running rather than pulled away under it.
constexpr DWORD kFinishWaitMs = 5000;

struct Entry {
  UINT id = 0;
  HBITMAP bitmap = nullptr;  // written by the thread before `decoded` is set
  UniqueHandle decoded;      // manual-reset event, set when the decode ended
  bool taken = false;        // touched by the taking thread only
};

struct Run {
  std::vector<Entry> entries;
  UniqueHandle thread;
};

// The active run, started and finished by one CImagePreload on the thread
// that draws (the only one that may take from it: another thread drawing a
// skin image, such as a message box of the install worker, decodes its own).
std::unique_ptr<Run> g_run;
std::atomic<DWORD> g_owner{0};

DWORD WINAPI DecodeAll(void* param) {
  auto* run = static_cast<Run*>(param);
  for (Entry& entry : run->entries) {
    entry.bitmap = DecodePngResource(entry.id);
    SetEvent(entry.decoded.get());
  }
  return 0;
}

}  // namespace

bool CImagePreload::Start(const std::vector<UINT>& ids) {
  if (g_run || ids.empty() || !StartGdiPlus()) return false;
  auto run = std::make_unique<Run>();
  run->entries.resize(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    run->entries[i].id = ids[i];
    run->entries[i].decoded.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!run->entries[i].decoded) {
      StopGdiPlus();
      return false;
    }
  }
  run->thread.reset(CreateThread(nullptr, 0, &DecodeAll, run.get(), 0, nullptr));
  if (!run->thread) {
    StopGdiPlus();
    return false;
  }
  g_run = std::move(run);
  g_owner = GetCurrentThreadId();
  running_ = true;
  return true;
}

void CImagePreload::Finish() {
  if (!running_) return;
  running_ = false;
  g_owner = 0;
  std::unique_ptr<Run> run = std::move(g_run);
  if (WaitForSingleObject(run->thread.get(), kFinishWaitMs) != WAIT_OBJECT_0) {
    // Still decoding: its entries stay where the thread writes them.
    run.release();
    return;
  }
  for (Entry& entry : run->entries) {
    if (!entry.taken && entry.bitmap) DeleteObject(entry.bitmap);
  }
  StopGdiPlus();
}

HBITMAP TakePreloadedImage(UINT id) {
  if (g_owner != GetCurrentThreadId() || !g_run) return nullptr;
  for (Entry& entry : g_run->entries) {
    if (entry.id != id || entry.taken) continue;
    if (WaitForSingleObject(entry.decoded.get(), kImageWaitMs) != WAIT_OBJECT_0) return nullptr;
    entry.taken = true;
    return entry.bitmap;
  }
  return nullptr;
}

}  // namespace norvale
