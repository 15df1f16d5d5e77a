// Environment blocks read from the registry.
#include "install/users/user_environment.h"

#include <vector>

#include "common/unique_handle.h"
#include "common/wstr.h"

namespace norvale {
namespace {

constexpr DWORD kMaxNameChars = 260;
constexpr DWORD kMaxDataBytes = 16382;

std::wstring ProcessVariable(const std::wstring& name) {
  // The first call gives the size with the terminator, e.g. 4 for "abc"; the second gives 3, the
  // length without it.
  DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(name.c_str(), &value[0], size);
  // A second result not below size, as when the variable grew between calls, yields an empty
  // string.
  value.resize(got < size ? got : 0);
  return value;
}

}  // namespace

std::wstring ExpandWithMap(const std::wstring& text, const EnvironmentMap& map) {
  std::wstring out;
  size_t pos = 0;
  while (pos < text.size()) {
    // Example: "5% off %x%" with x mapped to 1 and no process variable " off ": "5%" is kept, the
    // scan resumes at the second "%", giving "5% off 1".
    size_t open = text.find(L'%', pos);
    size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
    if (close == std::wstring::npos) break;
    out.append(text, pos, open - pos);
    const std::wstring name = text.substr(open + 1, close - open - 1);
    // Map keys are lower case, so lookup ignores case; a name the map lacks falls back to this
    // process's environment, while a mapped empty value still replaces its %...% with nothing.
    auto found = map.find(ToLower(name));
    std::wstring value = found != map.end() ? found->second
                         : name.empty()     ? std::wstring()
                                            : ProcessVariable(name);
    if (found != map.end() || !value.empty()) {
      out += value;
      pos = close + 1;
    } else {
      // Not a variable: keep the first "%" and look for one from the second.
      out += L'%';
      pos = open + 1;
      // "%%" has an empty name, so both signs are copied and skipped together.
      if (close == open + 1) {
        out += L'%';
        pos = close + 1;
      }
    }
  }
  out.append(text, pos, std::wstring::npos);
  return out;
}

void ForEachStringValue(HKEY key,
                        const std::function<void(const wchar_t*, const std::wstring&, DWORD)>& visit) {
  std::vector<BYTE> data(kMaxDataBytes + sizeof(wchar_t));
  for (DWORD index = 0;; ++index) {
    wchar_t name[kMaxNameChars + 1] = {};
    DWORD name_chars = kMaxNameChars + 1;
    DWORD type = 0;
    // Both sizes are reset each pass because RegEnumValueW overwrites them; a value larger than
    // kMaxDataBytes fails and is skipped.
    DWORD size = kMaxDataBytes;
    LONG rc = RegEnumValueW(key, index, name, &name_chars, nullptr, &type, data.data(), &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    // Registry strings need not end in a terminator, so two zero bytes go at the returned size,
    // inside the buffer's spare room.
    data[size] = 0;
    data[size + 1] = 0;
    visit(name, reinterpret_cast<const wchar_t*>(data.data()), type);
  }
}

bool ReadEnvironmentKey(HKEY root, const std::wstring& subkey, const EnvironmentMap& base,
                        EnvironmentMap& values) {
  UniqueHkey key;
  if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
    return false;
  std::vector<std::pair<std::wstring, std::wstring>> expandable;
  ForEachStringValue(key.get(), [&](const wchar_t* name, const std::wstring& value, DWORD type) {
    // Plain strings are stored first; expandable ones are expanded afterwards against base
    // overlaid with values, so one expandable value never sees another.
    if (type == REG_SZ)
      values[ToLower(name)] = value;
    else
      expandable.emplace_back(ToLower(name), value);
  });
  EnvironmentMap scope = base;
  for (const auto& [name, value] : values) scope[name] = value;
  for (const auto& [name, value] : expandable) values[name] = ExpandWithMap(value, scope);
  return true;
}

EnvironmentMap CombineUserEnvironment(const EnvironmentMap& machine, const EnvironmentMap& user,
                                      const std::wstring& profile_folder) {
  EnvironmentMap combined = machine;
  for (const auto& [name, value] : user) combined[name] = value;
  // User values replace machine ones except path, which becomes machine;user, e.g. "A" and "B"
  // give "A;B"; userprofile is always set to profile_folder.
  auto machine_path = machine.find(L"path");
  auto user_path = user.find(L"path");
  if (machine_path != machine.end() && user_path != user.end())
    combined[L"path"] = machine_path->second + L";" + user_path->second;
  combined[L"userprofile"] = profile_folder;
  return combined;
}

}  // namespace norvale
