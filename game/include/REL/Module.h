#pragma once
// The game module: the executable's base address, its version and its path.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "REL/Version.h"

namespace REL {

class Module {
public:
    // The game's module record, made on the first call (on the loading thread, by the plug-in's
    // start-up) and the same record on every later call from any thread: the executable's own
    // handle, whatever folder it lies in. Ends the process with a fatal report if its version
    // cannot be read.
    static const Module& get();

    // Builds the record of the module loaded from a_path (UTF-16, any length), as get() does for
    // the executable. Fatal when a_path names no loaded module ("failed to initializing module
    // info with null module base"), or the file's version resource or product version cannot be
    // read.
    static Module from_path(std::wstring_view a_path);

    std::uintptr_t base() const noexcept { return m_base; }
    const Version& version() const noexcept { return m_version; }
    // The module's path in UTF-8, whole, or "[ProcessHost]" when the system names none.
    const std::string& path() const noexcept { return m_path; }

private:
    Module(std::uintptr_t a_base, Version a_version, std::string a_path)
        : m_base(a_base), m_version(a_version), m_path(std::move(a_path))
    {
    }

    static Module make(std::uintptr_t a_base, std::wstring_view a_path);

    std::uintptr_t m_base;
    Version m_version;
    std::string m_path;
};

namespace detail {

// The process's executable path, whole (the buffer grows with it); empty if the system gives no
// characters.
std::wstring executable_path();

// The base address of the module loaded from a_path (its handle with the two lowest bits
// cleared), or 0 if no loaded module has that path; a_path null: the process's executable.
std::uintptr_t module_base(const wchar_t* a_path) noexcept;

// The text of "\StringFileInfo\040904B0\ProductVersion" in the version resource of the file at
// a_path; false if there is none or it cannot be read.
bool read_product_version_text(std::wstring_view a_path, std::string& a_text);

}  // namespace detail
}  // namespace REL
