// The product's files that the installer runs, loads, registers or names by
// path, relative to the install folder, each with the machine type it must
// be built for (or data, or a folder). The installer's code takes the names
// from here, and the release's drop check (tools/productfiles prints this
// table) refuses a product folder that lacks a required one or holds any one
// in the wrong form: the two cannot drift apart.
//
// Plain C++ with no Windows header, so the host-side tool compiles it too.
#pragma once

namespace norvale {

// kData: any plain file; kFolder: a folder, not a file.
enum class FileMachine { kX86, kX64, kData, kFolder };

// kOptional: the installer uses it only when it is there (or writes it
// itself), so a folder without it is whole; one in the wrong form is not.
enum class FilePresence { kRequired, kOptional };

struct ProductFile {
  const wchar_t* path;
  FileMachine machine;
  FilePresence presence = FilePresence::kRequired;
};

namespace product_file {
// Started after the install; its App Paths entry is the product's mark.
inline constexpr wchar_t kMainProgram[] = L"VIRiziRozo.exe";
inline constexpr wchar_t kUninstaller[] = L"Uninstall.exe";
// Its file version is the installed product's version.
inline constexpr wchar_t kVersionLibrary[] = L"VXVer.dll";
inline constexpr wchar_t kBaseLibrary[] = L"Devavirozir.dll";
inline constexpr wchar_t kUtilLibrary[] = L"Norvaleutil.dll";
inline constexpr wchar_t kLanguageLibrary[] = L"i18n.dll";
inline constexpr wchar_t kShellExtension32[] = L"MenuEx.dll";
inline constexpr wchar_t kShellExtension64[] = L"MenuEx64.dll";
inline constexpr wchar_t kTrayProgram[] = L"safemon\\NorvaleTray.exe";
inline constexpr wchar_t kLegacyTrayProgram[] = L"safemon\\RURavuZuze.exe";
inline constexpr wchar_t kServiceProgram[] = L"safemon\\RIDezidaVuzizir.exe";
inline constexpr wchar_t kSelfProtectionTool[] = L"safemon\\NorvaleSPTool.exe";
inline constexpr wchar_t kProtectionProxy[] = L"safemon\\SomProxy.dll";
// The component libraries whose entry points the install calls.
inline constexpr wchar_t kFilterInstaller[] = L"filemon\\NorvaleAvFlt.dll";
inline constexpr wchar_t kDeepScanLoader[] = L"deepscan\\qutmload.dll";
inline constexpr wchar_t kDeepScanApi[] = L"deepscan\\bapi.dll";
inline constexpr wchar_t kDriverUtility[] = L"ipc\\DrvUtility.dll";
inline constexpr wchar_t kSandboxMonitor[] = L"ipc\\sbmon.dll";
inline constexpr wchar_t kSoftMgrService[] = L"SoftMgr\\NorvaleSoftMgrS.dll";
// The language data library the installer reads its address settings from.
inline constexpr wchar_t kUrlSettingsName[] = L"UrlSettings.dll.locale";
inline constexpr wchar_t kDefaultUrlSettings[] = L"i18n\\default\\UrlSettings.dll.locale";
// Constructed with the other public libraries, never loaded.
inline constexpr wchar_t kConfLibrary[] = L"NorvaleConf.dll";
// A running copy of these is never moved aside when it cannot be replaced.
inline constexpr wchar_t kUsbGuardLibrary[] = L"Norvaleudiskguard.dll";
inline constexpr wchar_t kUsbGuardLibrary64[] = L"Norvaleudiskguard64.dll";
// The folder Firefox is told holds the web-protection extension.
inline constexpr wchar_t kFirefoxExtensionFolder[] = L"safemon\\webprotection_firefox";
// The settings the installer seeds before the product's files are copied.
inline constexpr wchar_t kProductConfig[] = L"config.ini";
inline constexpr wchar_t kLanguageConfig[] = L"i18n\\i18n.ini";
inline constexpr wchar_t kSoftMgrConfig[] = L"softmgr\\AdvUtils.ini";
// Programs the maintenance script and the closing of the running product
// stop by image name; the installer never starts them.
inline constexpr wchar_t kRepairProgram[] = L"Mendbolt.exe";
inline constexpr wchar_t kLiveUpdateProgram[] = L"LiveUpdateNorvale.exe";
inline constexpr wchar_t kLiveUpdateHelper[] = L"NorvaleVsLiveUpd.exe";
inline constexpr wchar_t kDownloadsProgram[] = L"NorvaleDownloads.exe";
inline constexpr wchar_t kNotesProgram[] = L"Quillnote.exe";
inline constexpr wchar_t kPartRenewProgram[] = L"partrenew.exe";
inline constexpr wchar_t kSweepProgram[] = L"RIZedazadu.exe";
// Not a file: the second App Paths name under which the main program starts.
inline constexpr wchar_t kMainProgramAlias[] = L"Norvalesafe.exe";
}  // namespace product_file

inline constexpr ProductFile kProductFiles[] = {
    {product_file::kMainProgram, FileMachine::kX86},
    {product_file::kUninstaller, FileMachine::kX86},
    {product_file::kVersionLibrary, FileMachine::kX86},
    {product_file::kBaseLibrary, FileMachine::kX86},
    {product_file::kUtilLibrary, FileMachine::kX86},
    {product_file::kLanguageLibrary, FileMachine::kX86},
    {product_file::kShellExtension32, FileMachine::kX86},
    {product_file::kShellExtension64, FileMachine::kX64},
    {product_file::kTrayProgram, FileMachine::kX86},
    {product_file::kLegacyTrayProgram, FileMachine::kX86},
    {product_file::kServiceProgram, FileMachine::kX86},
    {product_file::kSelfProtectionTool, FileMachine::kX86},
    {product_file::kProtectionProxy, FileMachine::kX86},
    {product_file::kFilterInstaller, FileMachine::kX86},
    {product_file::kDeepScanLoader, FileMachine::kX86},
    {product_file::kDeepScanApi, FileMachine::kX86},
    {product_file::kDriverUtility, FileMachine::kX86},
    {product_file::kSandboxMonitor, FileMachine::kX86},
    {product_file::kSoftMgrService, FileMachine::kX86},
    {product_file::kDefaultUrlSettings, FileMachine::kX86},
    {product_file::kFirefoxExtensionFolder, FileMachine::kFolder},
    {product_file::kConfLibrary, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kUsbGuardLibrary, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kUsbGuardLibrary64, FileMachine::kX64, FilePresence::kOptional},
    {product_file::kProductConfig, FileMachine::kData, FilePresence::kOptional},
    {product_file::kLanguageConfig, FileMachine::kData, FilePresence::kOptional},
    {product_file::kSoftMgrConfig, FileMachine::kData, FilePresence::kOptional},
    {product_file::kRepairProgram, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kLiveUpdateProgram, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kLiveUpdateHelper, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kDownloadsProgram, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kNotesProgram, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kPartRenewProgram, FileMachine::kX86, FilePresence::kOptional},
    {product_file::kSweepProgram, FileMachine::kX86, FilePresence::kOptional},
};

}  // namespace norvale
