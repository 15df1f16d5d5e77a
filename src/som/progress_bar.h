// The two-layer progress bar: a track image and a fill image of the same
// width, the fill slid in from the left as the percentage grows.
#pragma once

#include <windows.h>

#include <memory>

#include "som/som_bitmap.h"
#include "som/som_controls.h"
#include "som/som_manager.h"

namespace norvale {

// The track is what a screen reader sees of the bar, with the percentage as
// its value; the fill is only its picture.
class CProgressTrack : public CSomImageWnd {
 public:
  void SetPercent(unsigned percent);
  SomAccessItem AccessItem(int index) const override;

 private:
  unsigned percent_ = 0;
};

class CProgressFill : public CSomImageWnd {
 public:
  int AccessItemCount() const override { return 0; }
};

class C2LayerProgressBar {
 public:
  C2LayerProgressBar() = default;
  C2LayerProgressBar(const C2LayerProgressBar&) = delete;
  C2LayerProgressBar& operator=(const C2LayerProgressBar&) = delete;
  virtual ~C2LayerProgressBar();

  // Both elements start hidden at (0, 0), sized to their image.
  void Create(ISomWndManager* manager, HWND host, UINT track_png, UINT fill_png);
  // Both layers sized again to their images (after a change of DPI).
  void FitImages();
  void SetPosition(int x, int y);
  // 0 to 100 (larger values count as 100); shows the bar.
  void SetPos(unsigned percent);
  bool SetVisible(bool visible);

  const CSomImageWnd& fill() const { return fill_; }
  const CSomImageWnd& track() const { return track_; }
  // What a screen reader sees of the bar: the window names it and may put
  // the focus on it.
  CSomWnd& reader_element() { return track_; }

 private:
  HWND host_ = nullptr;
  int x_ = 0;
  int y_ = 0;
  std::unique_ptr<CSomBitmap> fill_image_;
  CProgressFill fill_;
  std::unique_ptr<CSomBitmap> track_image_;
  CProgressTrack track_;
};

}  // namespace norvale
