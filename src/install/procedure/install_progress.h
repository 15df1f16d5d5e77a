// The install's progress percent: it only ever rises within a process, so the
// progress bar never moves backwards whoever reports.
#pragma once

#include <atomic>

namespace norvale {

class CProgressMeter {
 public:
  // True when `percent` is above every value seen before; it then becomes the
  // last value and the caller may post it.
  bool Advance(int percent) {
    int last = last_.load();
    while (percent > last) {
      if (last_.compare_exchange_weak(last, percent)) return true;
    }
    return false;
  }
  int last() const { return last_.load(); }

 private:
  std::atomic<int> last_{0};
};

// The one meter of this process.
CProgressMeter& ProcessProgress();

}  // namespace norvale
