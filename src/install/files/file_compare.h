// Byte comparison of two files, used to skip replacing a locked file that
// already holds the new content.
#pragma once

#include <windows.h>

#include <string>

namespace norvale {

constexpr unsigned long kCompareChunkBytes = 1048576;

// True only when both files can be read, are not empty, have the same size
// and the same bytes.
bool FilesEqual(const std::wstring& a, const std::wstring& b);

// The same through two open handles (read access), each read from its start:
// a caller that holds a file against change compares what it holds.
bool HandlesEqual(HANDLE a, HANDLE b);

}  // namespace norvale
