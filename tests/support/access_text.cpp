// Access lists described entry by entry.
#include "support/access_text.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>

namespace norvale::test {

// A null descriptor or a failed read gives "unreadable"; a descriptor without a list leaves dacl
// null, so the loop adds nothing and the text is only "protected" or "inherits".
std::string DescribeDescriptor(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!descriptor || !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
    return "unreadable";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  std::string text = (control & SE_DACL_PROTECTED) ? "protected" : "inherits";
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // An entry that cannot be fetched ends the description there, keeping what was written so far.
    if (!GetAce(dacl, i, &ace)) break;
    auto* header = static_cast<ACE_HEADER*>(ace);
    // Allowed and denied entries share their layout up to the SID.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    char* sid = nullptr;
    ConvertSidToStringSidA(&entry->SidStart, &sid);
    // Every entry type other than allowed is written as deny.
    text += header->AceType == ACCESS_ALLOWED_ACE_TYPE ? " allow:" : " deny:";
    if ((header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) ==
        (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))
      text += "(inherited below)";
    text += sid ? sid : "?";
    if (sid) LocalFree(sid);
    // Full control is left bare; any other mask follows in hex, e.g. 0x1200a9 gives "/1200a9".
    if (entry->Mask != FILE_ALL_ACCESS) {
      char mask[16];
      std::snprintf(mask, sizeof(mask), "/%lx", entry->Mask);
      text += mask;
    }
  }
  return text;
}

}  // namespace norvale::test
