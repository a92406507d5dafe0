/*
 * Runs a caller's function on a Windows thread. start hands the function and its argument over in
 * a heap record, which threadMain frees, and keeps the thread's handle in native_, zero while
 * there is none. join waits and clears the handle, after which start works again. The destructor
 * closes the handle without waiting, so a thread that was not joined runs on.
 */
#include "platform/thread.h"

#include <windows.h>

#include <new>

namespace platform {

namespace {
struct StartInfo {
    ThreadEntry entry;
    void* argument;
};

DWORD WINAPI threadMain(LPVOID raw) {
    // Copied first so that the record is freed before the entry runs, however long that takes.
    StartInfo info = *static_cast<StartInfo*>(raw);
    delete static_cast<StartInfo*>(raw);
    info.entry(info.argument);
    return 0;
}
}  // namespace

int processorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

Thread::~Thread() {
    if (native_) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool Thread::start(ThreadEntry entry, void* argument, ThreadPriority priority) {
    if (native_) return false;
    auto* info = new (std::nothrow) StartInfo{entry, argument};
    if (!info) return false;
    // Start suspended so that the priority is in force before the first instruction.
    HANDLE thread = CreateThread(nullptr, 0, threadMain, info, CREATE_SUSPENDED, nullptr);
    // Without a thread nobody else will free the record.
    if (!thread) {
        delete info;
        return false;
    }
    SetThreadPriority(thread, priority == ThreadPriority::Idle ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_NORMAL);
    ResumeThread(thread);
    native_ = reinterpret_cast<std::uintptr_t>(thread);
    return true;
}

void Thread::setPriority(ThreadPriority priority) {
    if (native_)
        SetThreadPriority(reinterpret_cast<HANDLE>(native_),
                          priority == ThreadPriority::Idle ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_NORMAL);
}

void Thread::join() {
    if (!native_) return;
    WaitForSingleObject(reinterpret_cast<HANDLE>(native_), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = 0;
}

}  // namespace platform
