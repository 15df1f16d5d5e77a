// Skin images decoded ahead of need on a thread of their own: start-up names
// the images a window's first frame shows as soon as GDI+ runs, goes on with
// its other steps, and the window's bitmaps take the finished decodes instead
// of decoding them on the UI thread.
#pragma once

#include <windows.h>

#include <vector>

namespace norvale {

// One decode run; at most one runs in the process at a time. Finishing (or
// destroying the object) waits for the thread, within a bound, and frees every
// image nobody took.
class CImagePreload {
 public:
  CImagePreload() = default;
  ~CImagePreload() { Finish(); }
  CImagePreload(const CImagePreload&) = delete;
  CImagePreload& operator=(const CImagePreload&) = delete;

  // Starts GDI+ for the run and a thread decoding the PNG resources `ids` in
  // the order given (the order the window draws them). False when nothing was
  // started: GDI+ or the thread could not start, or another run is active.
  bool Start(const std::vector<UINT>& ids);
  // Ends this object's run; nothing when it started none.
  void Finish();

 private:
  bool running_ = false;
};

// The decoded image of PNG resource `id` if the active run has it, waiting
// for that one decode within a bound; ownership passes to the caller, once.
// Null when no run is active, the caller is not the thread that started it,
// the id is not in it, its decode failed or did not end within the bound: the
// caller decodes it itself.
HBITMAP TakePreloadedImage(UINT id);

}  // namespace norvale
