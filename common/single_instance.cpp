/*
 * Finds, publishes and withdraws the window handle by which a later start reaches the instance
 * already running. The stored handle may be stale, so findRunningInstance takes it as a hint and
 * accepts the window only if it answers MSG_INSTANCE_QUERY with guard.identity. That answer comes
 * from answerInstanceQuery, which the main dialog's procedure has to call.
 */
#include "common/single_instance.h"

#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"

namespace {
constexpr char kRunningValue[] = "Running";
// A window that does not answer within this time is taken for a hung or
// foreign one; the new start then goes ahead rather than waiting for ever.
constexpr UINT kQueryTimeoutMs = 5000;
}  // namespace

HWND findRunningInstance(const InstanceGuard& guard) {
    ScopedRegKey key;
    bool opened = guard.openKeyReadOnly ? registry::openKeyForReading(guard.keyPath, key.receive())
                                        : registry::createKey(guard.keyPath, guard.productName, key.receive());
    if (!opened) return nullptr;
    std::uint32_t handle = 0;
    if (!registry::readExactBinary(key.get(), kRunningValue, &handle, sizeof handle)) return nullptr;
    key.reset();

    HWND window = windowFromStoredHandle(handle);
    // clearRunningInstance may have left 0 here, and after a crash the number may belong to
    // another program's new window, so IsWindow alone does not settle it.
    if (handle == 0 || !IsWindow(window)) return nullptr;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, MSG_INSTANCE_QUERY, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kQueryTimeoutMs, &answer))
        return nullptr;
    return static_cast<std::uint32_t>(answer) == guard.identity ? window : nullptr;
}

void recordRunningInstance(const InstanceGuard& guard, HWND mainWindow) {
    ScopedRegKey key;
    if (!registry::createKey(guard.keyPath, guard.productName, key.receive())) return;
    std::uint32_t handle = storedWindowHandle(mainWindow);
    registry::writeBinary(key.get(), kRunningValue, &handle, sizeof handle);
}

void clearRunningInstance(const InstanceGuard& guard) {
    ScopedRegKey key;
    if (guard.clearByDeleting) {
        // Opening instead of creating means that a missing key stays missing.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, guard.keyPath, 0, KEY_ALL_ACCESS, key.receive()) == ERROR_SUCCESS)
            registry::deleteValue(key.get(), kRunningValue);
        return;
    }
    if (!registry::createKey(guard.keyPath, guard.productName, key.receive())) return;
    std::uint32_t none = 0;
    registry::writeBinary(key.get(), kRunningValue, &none, sizeof none);
}

bool answerInstanceQuery(const InstanceGuard& guard, HWND dialog, UINT message) {
    if (message != MSG_INSTANCE_QUERY) return false;
    // A dialog procedure's return value says just whether the message was handled; the sender gets
    // its answer from DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(guard.identity));
    return true;
}
