// Folder variables of the maintenance script ("programfiles", "fonts",
// "%office2010dir%", "CLSID:{...}") turned into folders of this machine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/os_facts.h"

namespace norvale {

// One install root of an office release: the variable name (with its percent
// signs), the key under HKEY_LOCAL_MACHINE whose "Path" value holds the folder,
// and whether the key is read in the 64-bit view.
struct OfficeRootRow {
  std::wstring name;
  std::wstring key;
  bool x64 = false;
};

// The install roots in the order they are filled.
const std::vector<OfficeRootRow>& OfficeRootRows();

// The variable table of one machine, built on the first lookup and kept.
class CPathVariables {
 public:
  // The WOW64 fact is taken now; the folders are read on the first lookup.
  explicit CPathVariables(const OsFacts& facts = CurrentOsFacts());

  // Replaces `name` by its folder and returns true; on failure `name` is left
  // as it was, though possibly lower-cased.
  bool Resolve(std::wstring& name, bool prefer_64bit);

 private:
  void Build();

  bool wow64_;
  bool built_ = false;
  std::map<std::wstring, std::wstring> table_;
};

// The folder of a registered in-process COM server, with its trailing
// backslash. `clsid` is the class id text in braces.
bool ResolveComServerFolder(const std::wstring& clsid, bool prefer_64bit, std::wstring& folder);

// The process-wide resolver used by the maintenance script.
bool ResolvePathVariable(std::wstring& name, bool prefer_64bit);

}  // namespace norvale
