// FatalBoxCloser.exe [--caption NAME] [--timeout SECONDS] PROGRAM [ARGUMENTS...]
//
// Starts PROGRAM on a desktop of its own, waits for a message box of that process captioned NAME
// (default "Kestrova.dll", the plug-in's module file name), writes the box's text to standard
// output (UTF-8, then one line feed), closes the box with OK and waits for the program to end.
// The program's own standard output and error both go to this one's standard error, so that
// standard output holds the box's text alone. The exit code is the program's.
//
// Exit code 3 for a bad command line or a program that cannot be started, 4 when no box appears
// within the time (default 30 s) or the program does not end within it after the box was closed:
// the program is then killed; 5 when the box was not a topmost window (it could open behind a
// full-screen game), once the program has ended. A program that ends without a box keeps its exit code, and standard
// output stays empty.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "WindowsTestSupport.h"

namespace {

constexpr int kExitUsage = 3;
constexpr int kExitTimedOut = 4;
constexpr int kExitNotTopmost = 5;
constexpr DWORD kPollMilliseconds = 50;

// An inheritable copy of one of this process's standard handles, for the child.
class InheritableHandle {
public:
    explicit InheritableHandle(DWORD a_which) noexcept
    {
        const HANDLE original = ::GetStdHandle(a_which);
        if (original != nullptr && original != INVALID_HANDLE_VALUE) {
            ::DuplicateHandle(::GetCurrentProcess(), original, ::GetCurrentProcess(), &m_handle, 0, TRUE,
                              DUPLICATE_SAME_ACCESS);
        }
    }
    InheritableHandle(const InheritableHandle&) = delete;
    InheritableHandle& operator=(const InheritableHandle&) = delete;
    ~InheritableHandle() noexcept
    {
        if (m_handle != nullptr) {
            ::CloseHandle(m_handle);
        }
    }
    HANDLE Get() const noexcept { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

using Child = testbed::ChildProcess;

// The child's box once it is up and shown (its text is set before it is shown), or null when the
// child ends first or the time runs out.
HWND WaitForBox(const Child& a_child, const std::wstring& a_caption, DWORD a_milliseconds)
{
    const ULONGLONG deadline = ::GetTickCount64() + a_milliseconds;
    do {
        for (HWND box = ::FindWindowExW(nullptr, nullptr, L"#32770", a_caption.c_str()); box != nullptr;
             box = ::FindWindowExW(nullptr, box, L"#32770", a_caption.c_str())) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(box, &owner);
            if (owner == a_child.Id() && ::IsWindowVisible(box)) {
                return box;
            }
        }
        if (a_child.WaitForExit(kPollMilliseconds)) {
            return nullptr;
        }
    } while (::GetTickCount64() < deadline);
    return nullptr;
}

int Usage()
{
    std::fputs("usage: FatalBoxCloser.exe [--caption NAME] [--timeout SECONDS] PROGRAM [ARGUMENTS...]\n", stderr);
    return kExitUsage;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring caption = L"Kestrova.dll";
    DWORD timeoutMilliseconds = 30000;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        const std::wstring option = argv[first];
        if (option == L"--caption") {
            caption = argv[first + 1];
        } else if (option == L"--timeout") {
            wchar_t* end = nullptr;
            const unsigned long seconds = std::wcstoul(argv[first + 1], &end, 10);
            if (*end != L'\0' || seconds == 0 || seconds > 3600) {
                return Usage();
            }
            timeoutMilliseconds = static_cast<DWORD>(seconds * 1000);
        } else {
            break;
        }
    }
    if (first >= argc) {
        return Usage();
    }
    std::wstring commandLine;
    for (int i = first; i < argc; ++i) {
        commandLine += (i > first ? L" " : L"") + testbed::QuotedArgument(argv[i]);
    }

    testbed::OwnDesktop desktop(L"kestrova-fatal-box-");
    if (!desktop.Joined()) {
        std::fprintf(stderr, "FatalBoxCloser: cannot create and join a desktop (error %lu)\n", ::GetLastError());
        return kExitUsage;
    }
    const InheritableHandle input(STD_INPUT_HANDLE);
    const InheritableHandle errors(STD_ERROR_HANDLE);
    const Child child(commandLine, desktop.Name(), input.Get(), errors.Get());
    if (!child.Started()) {
        std::fprintf(stderr, "FatalBoxCloser: cannot start the program (error %lu)\n", ::GetLastError());
        return kExitUsage;
    }

    const HWND box = WaitForBox(child, caption, timeoutMilliseconds);
    if (box == nullptr) {
        if (const auto code = child.WaitForExit(0)) {
            std::fprintf(stderr, "FatalBoxCloser: the program ended with exit code %lu without a box\n", *code);
            return static_cast<int>(*code);
        }
        std::fprintf(stderr, "FatalBoxCloser: no box within %lu s; the program is killed\n",
                     timeoutMilliseconds / 1000);
        return kExitTimedOut;
    }
    const bool topmost = (::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    const std::string text = testbed::Utf8(testbed::MessageBoxText(box)) + "\n";
    // Binary: the box's own line feeds stay as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);

    if (::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0) == FALSE) {
        std::fprintf(stderr, "FatalBoxCloser: cannot close the box (error %lu)\n", ::GetLastError());
    }
    const auto code = child.WaitForExit(timeoutMilliseconds);
    if (!code) {
        std::fprintf(stderr, "FatalBoxCloser: the program did not end within %lu s after the box; it is killed\n",
                     timeoutMilliseconds / 1000);
        return kExitTimedOut;
    }
    if (!topmost) {
        std::fprintf(stderr, "FatalBoxCloser: the box was not a topmost window; the program ended with exit code %lu\n",
                     *code);
        return kExitNotTopmost;
    }
    return static_cast<int>(*code);
}
