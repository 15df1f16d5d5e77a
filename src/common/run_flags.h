// Process-wide flags of one run that several subsystems read: the post-install
// run flags set from the command line and the restart requested for the end
// of the run.
#pragma once

#include <atomic>

namespace norvale {

struct RunFlags {
  bool post = false;       // started as the post-install run
  bool post_wait = false;  // ... which first waited for a quiet system
  std::atomic<bool> reboot_on_exit{false};  // restart Windows when the process ends
};

// The flags of this process.
inline RunFlags& ProcessRunFlags() {
  static RunFlags flags;
  return flags;
}

}  // namespace norvale
