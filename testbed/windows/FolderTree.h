#pragma once
// Folders of any depth for the test programs, through the system's wide calls: the standard
// library's filesystem functions of this runtime stop at 260 characters (and can loop there).

#include <windows.h>

#include <string>

namespace testbed {

// Makes a_path and every missing folder above it; true when it exists afterwards.
inline bool MakeFolders(const std::wstring& a_path)
{
    for (std::size_t at = a_path.find_first_of(L"\\/", 3); ; at = a_path.find_first_of(L"\\/", at + 1)) {
        const std::wstring part = a_path.substr(0, at);
        if (!::CreateDirectoryW(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
        if (at == std::wstring::npos) {
            return true;
        }
    }
}

// Removes a_path with everything below it; a path that does not exist is no failure.
inline void RemoveTree(const std::wstring& a_path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((a_path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = a_path + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(a_path.c_str());
}

}  // namespace testbed
