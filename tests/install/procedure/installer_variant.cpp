// Builds variants of Installer.exe with other FILE resources.
#include "install/procedure/installer_variant.h"

#include "common/unique_handle.h"

namespace norvale::test {

namespace {
// Loading with LOAD_LIBRARY_AS_DATAFILE maps the program only for reading its resources, so none
// of its code runs. An empty module means the program could not be opened.
struct DataModule {
  explicit DataModule(const std::wstring& path)
      : module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  UniqueModule module;
};

// Stores the language it is given and returns FALSE, which stops the enumeration after the first
// one. If the id has no FILE resource, this callback is never called and the caller's value is
// kept.
BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  *reinterpret_cast<WORD*>(param) = language;
  return FALSE;
}
}  // namespace

std::optional<std::string> ReadFileResource(const std::wstring& program, int id) {
  DataModule data(program);
  if (!data.module) return std::nullopt;
  HRSRC found = FindResourceW(data.module.get(), MAKEINTRESOURCEW(id), L"FILE");
  if (found == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(data.module.get(), found);
  DWORD size = SizeofResource(data.module.get(), found);
  // The locked bytes belong to the loaded module, so they are copied into the returned string
  // before `data` goes out of scope.
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  if (bytes == nullptr) return std::nullopt;
  return std::string(bytes, size);
}

bool MakeVariant(const std::wstring& program, const std::wstring& copy,
                 const std::vector<ResourceEdit>& edits) {
  // FALSE lets an existing file at `copy` be overwritten.
  if (!CopyFileW(program.c_str(), copy.c_str(), FALSE)) return false;
  // Replacing keeps the language the resource was built with.
  std::vector<WORD> languages;
  {
    DataModule data(program);
    if (!data.module) return false;
    for (const ResourceEdit& edit : edits) {
      // Neutral is the fallback language when `program` has no FILE resource with this id, so such
      // an edit adds the resource as neutral.
      WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
      EnumResourceLanguagesW(data.module.get(), L"FILE", MAKEINTRESOURCEW(edit.id),
                             &FirstLanguage, reinterpret_cast<LONG_PTR>(&language));
      languages.push_back(language);
    }
  }
  // FALSE keeps every resource of the copy, so only the edited ids change.
  HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  if (update == nullptr) return false;
  bool ok = true;
  for (size_t i = 0; i < edits.size(); ++i) {
    const ResourceEdit& edit = edits[i];
    // A null pointer with size 0 tells UpdateResourceW to delete the resource in that language.
    void* bytes = edit.data ? const_cast<char*>(edit.data->data()) : nullptr;
    DWORD size = edit.data ? static_cast<DWORD>(edit.data->size()) : 0;
    // The call comes before `&& ok`, so every later edit is still tried after one fails.
    ok = UpdateResourceW(update, L"FILE", MAKEINTRESOURCEW(edit.id), languages[i], bytes, size) &&
         ok;
  }
  // When any edit failed, the update is discarded and the copy stays byte for byte the program.
  return EndUpdateResourceW(update, !ok) && ok;
}

bool MakeForcedLanguageVariant(const std::wstring& program, const std::wstring& copy,
                               const std::wstring& code) {
  const std::optional<std::string> config = ReadFileResource(program, 502);
  if (!config) return false;
  // The resource is read as UTF-16 text, two bytes per character; an odd last byte is dropped.
  std::wstring text(reinterpret_cast<const wchar_t*>(config->data()), config->size() / 2);
  const size_t header = text.find(L"[default]");
  if (header == std::wstring::npos) return false;
  const size_t appname = text.find(L"appname=en", header);
  if (appname == std::wstring::npos) return false;
  // Ten characters is the length of "appname=en"; with code "fr" the line becomes "appname=fr".
  text.replace(appname, 10, L"appname=" + code);
  // The new line goes right after the [default] header line. The header's position is unchanged by
  // the replace, which only edits text after it.
  text.insert(text.find(L'\n', header) + 1, L"force_lang=1\r\n");
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return MakeVariant(program, copy, {{502, bytes}});
}

}  // namespace norvale::test
