// Entry points of the product's component libraries that the installer calls
// once each, on its install worker thread. All are WINAPI with plain export
// names; a result of 1 means done.
#pragma once

#include <windows.h>

namespace norvale {

// "Install" of filemon\NorvaleAvFlt.dll, called with 0.
using FilterInstallFn = int(WINAPI*)(int reserved);
// "SetupInstall" of deepscan\qutmload.dll and deepscan\bapi.dll.
using SetupInstallFn = int(WINAPI*)();
// "InstallDrivers" of ipc\DrvUtility.dll, called with the kinds 5 and 6.
using InstallDriversFn = int(WINAPI*)(int kind);
// "InstallEx32" and "InstallEx64" of ipc\sbmon.dll.
using SbMonitorInstallFn = int(WINAPI*)();

}  // namespace norvale
