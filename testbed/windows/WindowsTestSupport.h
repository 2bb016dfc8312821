#pragma once
// Windows helpers the test programs share: the program's own folder, command-line quoting, UTF-8
// text, a desktop of their own, a child process, and the text of a message box.

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testbed {

// The folder of the running program, where the build puts the other programs and DLLs too.
inline std::filesystem::path ProgramFolder()
{
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

// The static control of a message box that holds its text.
inline constexpr int kMessageBoxTextId = 0xFFFF;

// One argument quoted the way CommandLineToArgvW reads it back.
inline std::wstring QuotedArgument(const std::wstring& a_argument)
{
    if (!a_argument.empty() && a_argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return a_argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : a_argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

inline std::string Utf8(const std::wstring& a_text)
{
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, a_text.data(), static_cast<int>(a_text.size()), text.data(),
                          length, nullptr, nullptr);
    return text;
}

// The text of a message box.
inline std::wstring MessageBoxText(HWND a_box)
{
    const HWND control = ::GetDlgItem(a_box, kMessageBoxTextId);
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A desktop of the caller's own, named a_prefix and the process id, which the calling thread
// joins. Wine binds a desktop to the display of the process that first uses it: the default
// desktop may have been opened by a program run without a display, on which no box could ever be
// shown.
class OwnDesktop {
public:
    explicit OwnDesktop(std::wstring_view a_prefix)
        : m_name(std::wstring(a_prefix) + std::to_wstring(::GetCurrentProcessId())),
          m_desktop(::CreateDesktopW(m_name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr))
    {
        m_joined = m_desktop != nullptr && ::SetThreadDesktop(m_desktop) != FALSE;
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;
    ~OwnDesktop() noexcept
    {
        if (m_desktop != nullptr) {
            ::CloseDesktop(m_desktop);
        }
    }

    [[nodiscard]] bool Joined() const noexcept { return m_joined; }
    [[nodiscard]] const std::wstring& Name() const noexcept { return m_name; }

private:
    std::wstring m_name;
    HDESK m_desktop;
    bool m_joined = false;
};

// A started program on a given desktop, killed if it still runs when the caller is done with it.
class ChildProcess {
public:
    // a_commandLine: the program, quoted, and its arguments. a_output, when not null, becomes the
    // child's standard output and error and a_input its standard input; both must be inheritable.
    ChildProcess(std::wstring a_commandLine, const std::wstring& a_desktop, HANDLE a_input = nullptr,
                 HANDLE a_output = nullptr)
    {
        std::wstring desktop = a_desktop;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = desktop.data();
        const bool redirected = a_output != nullptr;
        if (redirected) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = a_input;
            startup.hStdOutput = a_output;
            startup.hStdError = a_output;
        }
        m_started = ::CreateProcessW(nullptr, a_commandLine.data(), nullptr, nullptr, redirected ? TRUE : FALSE, 0,
                                    nullptr, nullptr, &startup, &m_info) != FALSE;
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() noexcept
    {
        if (m_started) {
            if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(m_info.hProcess, kKilledExitCode);
                ::WaitForSingleObject(m_info.hProcess, 5000);
            }
            ::CloseHandle(m_info.hThread);
            ::CloseHandle(m_info.hProcess);
        }
    }

    // The exit code a child killed by the destructor ends with.
    static constexpr UINT kKilledExitCode = 99;

    [[nodiscard]] bool Started() const noexcept { return m_started; }
    [[nodiscard]] DWORD Id() const noexcept { return m_info.dwProcessId; }

    // The exit code once the child has ended within the time, or nothing.
    [[nodiscard]] std::optional<DWORD> WaitForExit(DWORD a_milliseconds) const
    {
        if (::WaitForSingleObject(m_info.hProcess, a_milliseconds) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_info{};
};

}  // namespace testbed
