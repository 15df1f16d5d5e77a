// What is known about an existing installation of the product: gathered at
// start-up, refreshed by the install, carried by every report.
#pragma once

#include <string>

namespace norvale {

struct ProductInfo {
  std::wstring product_folder;  // "Path" of the App Paths entry; empty when absent
  std::wstring machine_id;      // 32 hex digits
  std::wstring version;         // "%d.%d.%d.%d" of VXVer.dll; empty without one
  std::wstring edition;         // bracketed part of VXVer.dll's product name
  std::wstring language;        // "language" of [UI] in the product's config.ini
  std::wstring channel;         // "channel" of [UI] in the product's config.ini
  std::wstring os_text;         // "major.minor-x86" or "major.minor-x64"
};

// The record of this process.
inline ProductInfo& TheProductInfo() {
  static ProductInfo info;
  return info;
}

}  // namespace norvale
