// DebugOutputCapture.exe OUTPUT PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM as a debugger would, so that everything it sends to the debugger output
// (OutputDebugString) is appended to the file OUTPUT, one string after another, as sent. The
// program inherits the standard handles; its exit code becomes this one's. Exceptions are left to
// the program's own handlers. Exit code 3 when OUTPUT cannot be opened or PROGRAM not started.
//
// The plug-in's second log sink writes only while a debugger is attached: this is how a test
// reads the lines that go nowhere else (the log file could not be opened).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WindowsTestSupport.h"

namespace {

// The string of one OUTPUT_DEBUG_STRING_EVENT, read from the debuggee.
std::string ReadDebugString(HANDLE a_process, const OUTPUT_DEBUG_STRING_INFO& a_info)
{
    const std::size_t units = a_info.nDebugStringLength;
    const std::size_t bytes = units * (a_info.fUnicode ? 2 : 1);
    std::vector<char> buffer(bytes);
    SIZE_T read = 0;
    if (bytes == 0 ||
        ::ReadProcessMemory(a_process, a_info.lpDebugStringData, buffer.data(), bytes, &read) == FALSE) {
        return {};
    }
    if (a_info.fUnicode) {
        std::wstring wide(reinterpret_cast<const wchar_t*>(buffer.data()), read / 2);
        if (const auto nul = wide.find(L'\0'); nul != std::wstring::npos) {
            wide.resize(nul);
        }
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                 nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                              nullptr, nullptr);
        return text;
    }
    std::string text(buffer.data(), read);
    if (const auto nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
    }
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: DebugOutputCapture.exe OUTPUT PROGRAM [ARGUMENTS...]\n", stderr);
        return 3;
    }
    FILE* output = _wfopen(argv[1], L"wb");
    if (output == nullptr) {
        std::fputs("DebugOutputCapture: cannot open the output file\n", stderr);
        return 3;
    }
    std::wstring commandLine;
    for (int i = 2; i < argc; ++i) {
        commandLine += (i > 2 ? L" " : L"") + testbed::QuotedArgument(argv[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS,
                         nullptr, nullptr, &startup, &process) == FALSE) {
        std::fprintf(stderr, "DebugOutputCapture: cannot start the program (error %lu)\n", ::GetLastError());
        std::fclose(output);
        return 3;
    }
    DWORD exitCode = 3;
    bool sawInitialBreakpoint = false;
    for (bool running = true; running;) {
        DEBUG_EVENT event{};
        if (::WaitForDebugEvent(&event, INFINITE) == FALSE) {
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const std::string text = ReadDebugString(process.hProcess, event.u.DebugString);
            std::fwrite(text.data(), 1, text.size(), output);
            std::fflush(output);
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint announces the debugger; every other exception is the
            // program's to handle.
            if (!sawInitialBreakpoint && event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT) {
                sawInitialBreakpoint = true;
            } else {
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr) {
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            }
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr) {
                ::CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exitCode = event.u.ExitProcess.dwExitCode;
            running = false;
            break;
        default:
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    std::fclose(output);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
