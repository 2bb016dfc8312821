#pragma once
// Windows helpers for the address library tests: the content of a named mapping. (The program's own folder is testbed::ProgramFolder.)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "REL/Database.h"
#include "WindowsTestSupport.h"

namespace kestrova::testing {

// The table of the named mapping, read through a view of a_count entries; empty if it does not exist.
inline std::vector<REL::database::entry_t> MappingContent(const std::string& a_name, std::size_t a_count)
{
    const std::wstring name(a_name.begin(), a_name.end());
    std::vector<REL::database::entry_t> content;
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping == nullptr) {
        return content;
    }
    if (const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, a_count * sizeof(REL::database::entry_t))) {
        const auto* entries = static_cast<const REL::database::entry_t*>(view);
        content.assign(entries, entries + a_count);
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return content;
}

inline bool MappingExists(const std::string& a_name)
{
    const std::wstring name(a_name.begin(), a_name.end());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (mapping != nullptr) {
        ::CloseHandle(mapping);
    }
    return mapping != nullptr;
}

}  // namespace kestrova::testing
