#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <new>

namespace platform {

namespace {
struct StartInfo {
    ThreadEntry entry;
    void* argument;
    ThreadPriority priority;
};

void* threadMain(void* raw) {
    StartInfo info = *static_cast<StartInfo*>(raw);
    delete static_cast<StartInfo*>(raw);
    if (info.priority == ThreadPriority::Idle) {
        // Only the scheduler's idle class runs when nothing else wants the CPU.
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    }
    info.entry(info.argument);
    return nullptr;
}
}  // namespace

int processorCount() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

Thread::~Thread() {
    if (native_) pthread_detach(static_cast<pthread_t>(native_));
}

bool Thread::start(ThreadEntry entry, void* argument, ThreadPriority priority) {
    if (native_) return false;
    auto* info = new (std::nothrow) StartInfo{entry, argument, priority};
    if (!info) return false;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, threadMain, info) != 0) {
        delete info;
        return false;
    }
    native_ = static_cast<std::uintptr_t>(thread);
    return true;
}

void Thread::setPriority(ThreadPriority priority) {
    if (!native_) return;
    sched_param param{};
    // Leaving the idle class may be refused without the rights to; the thread
    // then ends at the speed it had.
    pthread_setschedparam(static_cast<pthread_t>(native_), priority == ThreadPriority::Idle ? SCHED_IDLE : SCHED_OTHER,
                          &param);
}

void Thread::join() {
    if (!native_) return;
    pthread_join(static_cast<pthread_t>(native_), nullptr);
    native_ = 0;
}

}  // namespace platform
