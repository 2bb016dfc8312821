#pragma once
// Windows helpers the test programs that start and watch child processes share: command-line
// quoting, UTF-8 text, a desktop of their own, and the text of a message box.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace testbed {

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
        : name_(std::wstring(a_prefix) + std::to_wstring(::GetCurrentProcessId())),
          desktop_(::CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr))
    {
        joined_ = desktop_ != nullptr && ::SetThreadDesktop(desktop_) != FALSE;
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;
    ~OwnDesktop() noexcept
    {
        if (desktop_ != nullptr) {
            ::CloseDesktop(desktop_);
        }
    }

    [[nodiscard]] bool joined() const noexcept { return joined_; }
    [[nodiscard]] const std::wstring& name() const noexcept { return name_; }

private:
    std::wstring name_;
    HDESK desktop_;
    bool joined_ = false;
};

}  // namespace testbed
