// Who may open the installer's callback pipe. The installer runs elevated,
// and the library's default descriptor lets Everyone in: only SYSTEM,
// Administrators and the installer's own user are admitted, and the network
// logon group is denied because this library version does not set
// PIPE_REJECT_REMOTE_CLIENTS on the pipes it makes.
#pragma once

#include <string>

namespace norvale {

// The installer's own user: FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_EA |
// FILE_WRITE_EA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL |
// SYNCHRONIZE, without FILE_CREATE_PIPE_INSTANCE (0x4).
constexpr char kPipeUserRights[] = "0x0012019b";

// The descriptor in SDDL for a user's SID string (SYSTEM and Administrators
// only when the SID is empty).
std::string CallbackPipeSddlFor(const std::string& user_sid);
// The same for the user of this process.
std::string CallbackPipeSddl();

}  // namespace norvale
