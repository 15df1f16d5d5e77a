// Opening web pages in the user's browser from an elevated installer: the
// browser is started with a medium-integrity copy of the installer's token.
#pragma once

#include <string>
#include <vector>

namespace norvale {

// The program part of a shell command: the whole command, or, when it starts
// with a quotation mark, the text up to and including the closing one.
std::wstring CommandProgram(const std::wstring& command);

// Browsers started with the installer's own token: their launchers hand the
// page to an already running, unelevated browser.
bool StartsUnlowered(const std::wstring& command_line);

// The browser commands known to this user, in the order they are tried: the
// chosen http handler ("%s \"%s\""), the "http" class ("%s %s") and Internet
// Explorer's App Paths entry ("%s \"%s\""), each with `url`. Missing ones are left out.
std::vector<std::wstring> BrowserCommandLines(const std::wstring& url);

// Starts a browser command (at most 519 characters) de-elevated unless
// StartsUnlowered; true when the process started.
bool LaunchCommandLine(const std::wstring& command_line);

// Opens `url` in the user's default browser; false when it is empty or no
// browser could be started.
bool OpenUrlInBrowser(const std::wstring& url);

// Opens the maker's download page for the installed product's language and
// channel; nothing when either is unknown.
void OpenDownloadPage();
// "…/d/vs/<language>/<lower-case channel>/"
std::wstring DownloadPageUrl(const std::wstring& language, const std::wstring& channel);

}  // namespace norvale
