// The silent path's pre-install checks.
#pragma once

namespace norvale {

// The silent path's checks in their order; the first failure's code, else 0.
int SilentPreCheck();

}  // namespace norvale
