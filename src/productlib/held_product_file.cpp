// Holding a product file from its check to its use.
#include "productlib/held_product_file.h"

#include <atomic>

namespace norvale {
namespace {

std::atomic<HeldFileCheck> g_check{nullptr};

}  // namespace

void SetHeldFileCheck(HeldFileCheck check) { g_check = check; }

UniqueFile HoldProductFile(const std::wstring& path) {
  UniqueFile held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held) return held;
  HeldFileCheck check = g_check.load();
  if (check && !check(path, held.get())) return UniqueFile();
  return held;
}

}  // namespace norvale
