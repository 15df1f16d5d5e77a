// Progress bar of two image elements.
#include "som/progress_bar.h"

#include <string>

namespace norvale {

C2LayerProgressBar::~C2LayerProgressBar() {
  if (ISomWndManager* manager = fill_.manager()) manager->RemoveElement(&fill_);
  if (ISomWndManager* manager = track_.manager()) manager->RemoveElement(&track_);
}

void C2LayerProgressBar::Create(ISomWndManager* manager, HWND host, UINT track_png, UINT fill_png) {
  host_ = host;
  track_image_ = std::make_unique<CSomBitmap>(track_png, 1);
  fill_image_ = std::make_unique<CSomBitmap>(fill_png, 1);
  // The fill is registered first so that it lies above the track in every
  // repaint of the window, not only when SetPos draws it.
  fill_.SetImage(fill_image_.get(), 0);
  fill_.Create(manager, 0, 0, 0, 0, 0, 0, 0, kSomAutoSize);
  track_.SetImage(track_image_.get(), 0);
  track_.Create(manager, 0, 0, 0, 0, 0, 0, 0, kSomAutoSize);
}

void CProgressTrack::SetPercent(unsigned percent) {
  if (percent == percent_) return;
  percent_ = percent;
  NotifyAccess(EVENT_OBJECT_VALUECHANGE);
}

SomAccessItem CProgressTrack::AccessItem(int) const {
  SomAccessItem item = BaseAccessItem(SomRole::kProgressBar, L"");
  // The form the system's progress bar gives, which readers announce as is.
  item.value = std::to_wstring(percent_) + L"%";
  return item;
}

void C2LayerProgressBar::FitImages() {
  if (!fill_image_ || !track_image_) return;
  fill_.SetImage(fill_image_.get(), 0);
  track_.SetImage(track_image_.get(), 0);
  SetPosition(x_, y_);
}

void C2LayerProgressBar::SetPosition(int x, int y) {
  x_ = x;
  y_ = y;
  if (ISomWndManager* manager = fill_image_ ? track_.manager() : nullptr) {
    manager->SetElementPos(&track_, x, y);
    manager->SetElementPos(&fill_, x - fill_image_->GetCellWidth(), y);
  }
}

void C2LayerProgressBar::SetPos(unsigned percent) {
  ISomWndManager* manager = fill_image_ ? fill_.manager() : nullptr;
  if (!manager) return;
  if (percent > 100) percent = 100;
  track_.SetVisible(true);
  const unsigned width = static_cast<unsigned>(fill_image_->GetCellWidth());
  const int x = static_cast<int>(percent * width / 100 - width);
  manager->SetElementPos(&fill_, x, fill_.rect().top);
  fill_.SetVisible(true);
  fill_.Redraw();
  track_.SetPercent(percent);
}

bool C2LayerProgressBar::SetVisible(bool visible) {
  track_.SetVisible(visible);
  return fill_.SetVisible(visible);
}

}  // namespace norvale
