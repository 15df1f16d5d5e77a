// The product's services after the copy: the old helper service goes, the
// active-defense service is stopped, pointed at the new program, registered
// by that program itself and started.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

// Revives a service key for `image_path`: a pending deletion is cancelled
// (and the start type made automatic), the image path replaced. False when
// the service has no key.
bool ResetServiceKey(const std::wstring& name, const std::wstring& image_path);

// Changes only the start type. True on success.
bool SetServiceStartType(const std::wstring& name, DWORD start_type);

// Ends a process with exit code 0. True when it was told to end.
bool TerminateProcessById(DWORD pid);

// How long the services step waits for programs, in slices.
struct ServiceWaits {
  DWORD slice_ms = 1000;
  int stop_checks = 6;      // update mode: the service program ends after "stopService"
  int kill_checks = 5;      // ... or after it was terminated
  int install_slices = 10;  // its own " /install" run
};

// The services step for the install folder.
void InstallServices(const std::wstring& install_folder, bool update_mode,
                     const ServiceWaits& waits = ServiceWaits());

}  // namespace norvale
