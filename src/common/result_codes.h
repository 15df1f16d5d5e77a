// The installer's result codes: the process exit code of a silent run and the
// code reported after an interactive one. Values never change; the first
// failure recorded in a run wins.
#pragma once

namespace norvale {

enum ResultCode : int {
  kResultOk = 0,                    // install finished (also: restart after the compatibility clean-up)
  kResultConfigNotLoaded = 101,     // configuration cannot be loaded; or the work folder path is too short or long
  kResultNoGdiPlus = 102,           // gdiplus.dll cannot be loaded
  kResultNoWorkspace = 103,         // base library cannot be written to either workspace
  kResultAlreadyRunning = 105,      // another installer instance runs
  kResultNeedsElevation = 106,      // elevation needed (elevated restart attempted or impossible)
  kResultUnsupportedWindows = 107,  // unsupported Windows version
  kResultFolderNotWritable = 108,   // a work or install folder cannot be created or written
  kResultSilentFolderFailed = 109,  // silent install folder cannot be prepared
  kResultFileMissing = 110,         // an extracted file is missing, or the interactive install failed
  kResultNoDiskSpace = 111,         // 300,000,000 bytes or less free
  kResultNotInternalDisk = 112,     // folder not on a local internal disk
  kResultNoInstallFolder = 113,     // silent path without install folder
  kResultSelfProtection = 114,      // update mode: self-protection cannot be released
  kResultNewerInstalled = 115,      // a newer version is installed
  kResultCodecLibrary = 116,        // archive library cannot be written or loaded
  kResultExtractFailed = 117,       // archive extraction failed
  kResultArchiveResource = 118,     // archive resource cannot be written
  kResultNoInstallProc = 333,       // the install procedure cannot be created
  kResultConflictFirst = 501,       // 501..507: a conflicting product is installed
  kResultConflictLast = 507,        //   (or a sibling uninstall waits for a reboot)
  kResultCleanerRunning = 1001,     // the product's backup cleaner is working (interactive only)
};

}  // namespace norvale
