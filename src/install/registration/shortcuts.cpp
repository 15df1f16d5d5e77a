// Shortcuts through the shell link object, and the uninstall entry.
#include "install/registration/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "common/product_info.h"
#include "common/reg_key.h"
#include "common/wstr.h"
#include "config/installer_config.h"
#include "install/procedure/install_steps.h"
#include "install/script/script_engine.h"
#include "productlib/product_files.h"

namespace norvale {
namespace {

constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvaleVantaSecurity";

// Releases the held interface when it goes out of scope, so the early returns in CreateShortcut
// leave nothing behind. CoCreateInstance and QueryInterface fill `p` through its address.
template <typename T>
struct ComRelease {
  T* p = nullptr;
  ~ComRelease() {
    if (p) p->Release();
  }
};

// COM for the shell link object, whichever thread runs the install.
class ScopedCom {
 public:
  // S_FALSE (already initialized on this thread) counts as success and is balanced too; a failure
  // such as a different apartment mode is not balanced.
  ScopedCom() : result_(CoInitialize(nullptr)) {}
  ~ScopedCom() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // Returns empty on failure, and every caller tests for empty before joining a path.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

// REG_SZ without its terminator: the size is the character count times two.
void WriteText(RegKey& key, const wchar_t* name, const std::wstring& value) {
  // For example, "Professional" is 12 characters, so 24 bytes are written.
  key.WriteBinary(name, value.c_str(), static_cast<DWORD>(value.size() * sizeof(wchar_t)), REG_SZ);
}

std::wstring CombinePath(const std::wstring& folder, const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  // Empty when PathCombineW fails, for instance when the result would exceed MAX_PATH.
  return PathCombineW(path, folder.c_str(), name) ? std::wstring(path) : std::wstring();
}

}  // namespace

// Only creation, the IPersistFile query and Save decide the result; the setters' results are
// ignored. The working directory is the target's folder, and an icon is set only for index > 0.
bool CreateShortcut(const std::wstring& target, const std::wstring& link, const wchar_t* arguments,
                    int icon_index) {
  ComRelease<IShellLinkW> shell_link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell_link.p))))
    return false;
  shell_link.p->SetPath(target.c_str());
  if (arguments != nullptr) shell_link.p->SetArguments(arguments);
  shell_link.p->SetShowCmd(SW_SHOW);
  shell_link.p->SetWorkingDirectory(FolderOf(target).c_str());
  if (icon_index > 0) shell_link.p->SetIconLocation(target.c_str(), icon_index);
  ComRelease<IPersistFile> file;
  if (FAILED(shell_link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))))
    return false;
  return SUCCEEDED(file.p->Save(link.c_str(), TRUE));
}

// Collects each configured language's own lnkpath under `programs`, so the caller can remove a
// menu folder left by an install in another language. An entry is skipped when `programs` is empty
// or its path fails IsContainedRelativePath.
std::vector<std::wstring> LanguageStartMenuFolders(const ResourceIni& config,
                                                   const std::wstring& programs) {
  std::vector<std::wstring> folders;
  for (const std::wstring& code : ConfiguredLanguages(config)) {
    std::wstring relative = config.GetString(code, L"lnkpath");
    if (programs.empty() || !IsContainedRelativePath(relative)) continue;
    folders.push_back(JoinPath(programs, relative));
  }
  return folders;
}

void WriteUninstallEntry(const std::wstring& install_folder, const UninstallTexts& texts,
                         const OsFacts& os) {
  RegKey key;
  // Under WOW64 the entry goes to the 32-bit registry view explicitly.
  if (key.Create(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WRITE,
                 os.wow64 ? RegView::k32 : RegView::kDefault) != ERROR_SUCCESS)
    return;
  WriteText(key, L"Edition", L"Professional");
  WriteText(key, L"DisplayIcon", install_folder + L"\\" + product_file::kMainProgram);
  // A command line, quoted: Windows reads an unquoted path with blanks word by
  // word, and would start "C:\Apps\Vanta.exe" for "C:\Apps\Vanta Security\...".
  WriteText(key, L"UninstallString",
            L"\"" + CombinePath(install_folder, product_file::kUninstaller) + L"\"");
  WriteText(key, L"DisplayName", texts.title);
  WriteText(key, L"InstallLocation", install_folder);
  WriteText(key, L"Publisher", texts.publisher);
  // DisplayVersion is left out when the version text is empty.
  if (!texts.version.empty()) WriteText(key, L"DisplayVersion", texts.version);
  // EstimatedSize is counted in kilobytes, so 102400 reads as 100 MB.
  key.WriteDword(L"EstimatedSize", 102400);
}

void CreateShortcutsAndUninstallEntry(const std::wstring& install_folder, CShell& shell,
                                      const OsFacts& os) {
  // Kept for the whole function, so that every CreateShortcut call below runs with COM
  // initialized.
  ScopedCom com;
  const InstallerConfig& config = Config();
  const std::wstring main_program = install_folder + L"\\" + product_file::kMainProgram;
  const std::wstring link_name = config.GetText(L"lnk1");

  // CSIDL_FLAG_CREATE makes the shell create the common Programs folder if it is missing.
  const std::wstring programs = SpecialFolder(CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_CREATE);
  // Every language's menu folder is removed first, including the current language's, which is then
  // created again below.
  for (const std::wstring& folder : LanguageStartMenuFolders(config.ini, programs))
    shell.DeleteTree(folder, false);
  std::wstring menu;
  std::wstring relative = config.GetText(L"lnkpath");
  // The configured relative path is joined only after it passes IsContainedRelativePath; otherwise
  // no menu folder and no menu links are made.
  if (!programs.empty() && IsContainedRelativePath(relative)) {
    menu = JoinPath(programs, relative);
    SHCreateDirectoryExW(nullptr, menu.c_str(), nullptr);
  }
  if (!menu.empty() && !link_name.empty()) {
    std::wstring link = JoinPath(menu, link_name);
    // Windows 8 (6.2) gets no start-menu link to the main program; one left
    // from an earlier install goes.
    if (os.rtl_major == 6 && os.rtl_minor == 2)
      DeleteFileW(link.c_str());
    else
      CreateShortcut(main_program, link, nullptr, 0);
  }

  const std::wstring desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
  const std::wstring common_desktop = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  // Only the per-user desktop link is removed; the new link goes to the common desktop.
  if (!desktop.empty() && !link_name.empty()) DeleteFileW(JoinPath(desktop, link_name).c_str());
  if (!common_desktop.empty()) {
    // Removes each language's desktop link name before creating the current one, so exactly one
    // product link remains there.
    for (const std::wstring& code : ConfiguredLanguages(config.ini)) {
      std::wstring name = config.ini.GetString(code, L"lnk1");
      if (!name.empty()) DeleteFileW(JoinPath(common_desktop, name).c_str());
    }
    if (!link_name.empty())
      CreateShortcut(main_program, JoinPath(common_desktop, link_name), nullptr, 0);
  }
  const std::wstring uninstall_name = config.GetText(L"lnk2");
  // The uninstall link is created only in the start-menu folder, never on the desktop.
  if (!menu.empty() && !uninstall_name.empty())
    CreateShortcut(CombinePath(install_folder, product_file::kUninstaller),
                   JoinPath(menu, uninstall_name), nullptr, 0);

  // The uninstall entry is written whatever became of the shortcuts above.
  WriteUninstallEntry(install_folder,
                      {config.GetText(L"title"), config.GetText(L"publisher"),
                       TheProductInfo().version},
                      os);
}

}  // namespace norvale
