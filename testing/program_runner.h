#pragma once
// Starts a built Windows program from a test and keeps an eye on it: its
// process ends with the test at the latest.

#include <windows.h>

#include <functional>
#include <string>

namespace testing_support {

// A path the build system gave as a Unix path is on Wine's drive Z:.
inline std::string windowsPathOf(std::string path) {
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path.insert(0, "Z:");
    }
    return path;
}

class RunningProgram {
public:
    // showCommand 0xFFFF: no show request (SW_SHOWDEFAULT).
    RunningProgram(const std::string& program, const std::string& arguments, WORD showCommand = SW_SHOWNORMAL) {
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        if (showCommand != 0xFFFF) {
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = showCommand;
        }
        started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~RunningProgram() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return started_; }
    bool waitForExit(DWORD milliseconds) {
        return started_ && WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
    }
    bool running() { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD processId() const { return process_.dwProcessId; }
    DWORD exitCode() {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// What a console program prints, once it has ended (at most 10 s).
inline std::string outputOf(const std::string& program) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = "\"" + program + "\"";
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[512];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return output;
}

// Handles this thread's waiting messages for a while: windows of other
// programs may send to the test's own windows (hidden ones included), and a
// thread that only sleeps would hold them up.
inline void pumpFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    }
}

// Polls every 50 ms, handling messages meanwhile, until the condition holds
// or the time (on the clock, the checks included) is up.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        pumpFor(50);
    }
}

// The first top-level window of a class that belongs to the process.
inline HWND processWindow(DWORD processId, const char* className) {
    for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExA(nullptr, window, className, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) return window;
    }
    return nullptr;
}

}  // namespace testing_support
