// Pieces several stand-in libraries share: filling the export block that
// "InitLibs" hands back, and opening a file the way the shell does.
#pragma once

#include <windows.h>

#include <string>

#include "productlib/product_abi.h"

namespace norvale {
namespace standin {

// Copies `count` entries of `table` into the caller's block and leaves the
// count there; 0 on success, nonzero when the block is missing or too small.
int FillExportBlock(ExportBlock* block, void* const* table, DWORD count);

// ShellExecuteW with the caller's arguments; TRUE when it opened the file.
BOOL OpenFileLikeShell(HWND window, const wchar_t* verb, const wchar_t* file,
                       const wchar_t* parameters, const wchar_t* directory, int show);

// The full path of the module that holds the calling code (empty on failure).
std::wstring ThisModulePath();

}  // namespace standin
}  // namespace norvale
