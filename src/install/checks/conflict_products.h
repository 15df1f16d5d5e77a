// The products that refuse an install while they are present (conflicting
// products under the Uninstall keys) or running (the backup cleaner).
#pragma once

#include "config/installer_config.h"

namespace norvale {

// The fixed conflict table, indexed by id (0 = no conflict, 1 to 8).
ConflictRecord ConflictRow(int id);
// The cleaner table: id 0 not running, id 1 running (1001).
CleanerRecord CleanerRow(int id);

// The first conflicting product found under the Uninstall keys (32-bit view).
ConflictRecord FindConflictingProduct();
// Whether the product's backup cleaner holds its mutex.
CleanerRecord IsCleanerRunning();
// Plugs both probes into configuration loading.
void InstallPreInstallProbes();

}  // namespace norvale
