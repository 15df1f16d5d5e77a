// Checks a PE file's maker signature on the build machine with the verifier's
// own code, so a step that runs after signing can show it left the signature intact.
#pragma once

#include <string>

namespace vxsign {

// Prints the verdict and the carrier that gave it; true when the installer
// would accept the file for loading (verified, not expired past use, and not
// only the resource signature).
bool VerifyFile(const std::string& keys_dir, const std::string& path);

}  // namespace vxsign
