// The steps of an install after the copy of the product files, in their order
// with the percent reported after each, and the places where the subsystems
// that register, configure and start the product plug in.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace norvale {

class CShell;

// What a step gets to know about the run.
struct InstallContext {
  std::wstring install_folder;
  std::wstring language;
  std::wstring extraction_folder;
  bool update_mode = false;
  const std::vector<std::wstring>* files = nullptr;  // relative paths copied from the archive
  CShell* shell = nullptr;                            // the run's shell operations
};

// The steps of the run. Those before kCount are work that other subsystems
// contribute through the plug-in table; those after it are the component
// installers, which the procedure runs itself.
enum class InstallStep : int {
  kRefreshProductRecord,  // product path and version record, font theme (then the filter driver)
  kCount,
  kSetupScanLoader = kCount,  // deep-scan loader
  kSetupSecondComponent,      // deep-scan API
  kInstallDrivers,            // driver set 5
  kInstallSecondDrivers,      // driver set 6, software-manager service path
  kInstallIpcMonitor,         // sandbox monitor of the IPC folder
  kBrowserProtection,         // web protection of the browser, before the shortcuts
};

using InstallStepFn = void (*)(InstallStep step, const InstallContext& context);

// The plug-in table of this process. A null entry is a step with nothing to
// do yet; subsystems set theirs once at start-up, before any install runs.
struct InstallSeams {
  InstallStepFn steps[static_cast<int>(InstallStep::kCount)] = {};
};
InstallSeams& ProcessInstallSeams();
// `step` must be one before kCount.
void SetInstallStep(InstallStep step, InstallStepFn fn);

// The component installer work of a step (none for most), with the install folder.
void RunComponentPart(InstallStep step, const std::wstring& install_folder);

// The component steps between the registration (72) and the shortcuts (86),
// in order, each with the percent reported after it.
struct FinalStepRow {
  InstallStep step;
  int progress_after;
};
constexpr FinalStepRow kComponentSteps[] = {
    {InstallStep::kRefreshProductRecord, 74}, {InstallStep::kSetupScanLoader, 76},
    {InstallStep::kSetupSecondComponent, 78}, {InstallStep::kInstallDrivers, 80},
    {InstallStep::kInstallSecondDrivers, 82}, {InstallStep::kInstallIpcMonitor, 84},
};

// The percent after copying entry `index` of `count` (integer division); the
// copy takes the first 70 percent of the bar.
inline int CopyProgress(size_t index, size_t count) {
  return count == 0 ? 0 : static_cast<int>(index * 70 / count);
}

// The language-specific files of the product that the install puts in place:
// pairs of (source, target) relative to the install folder.
std::vector<std::pair<std::wstring, std::wstring>> LanguageFiles(const std::wstring& language);

// True for an archive entry that stays inside the folder it is joined to: a
// non-empty relative path without a drive, a leading separator or a ".."
// component.
bool IsContainedRelativePath(const std::wstring& entry);

// The running product's service program; its start ends the install's final wait.
constexpr wchar_t kServiceProgramName[] = L"RIDezidaVuzizir.exe";

}  // namespace norvale
