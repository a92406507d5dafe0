/*
 * Checks how a program's window is recorded in the registry and found again by a later lookup.
 * Most tests put a handle into the Running value, through recordRunningInstance or directly with
 * storeRunning, and expect findRunningInstance to return it only if that window answers the
 * identity query. The fixture removes the shared key around each test, so no record carries over.
 * The last test leaves the registry alone and checks the conversion between a handle and its four
 * stored bytes.
 */
#include "common/single_instance.h"

#include <gtest/gtest.h>

#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "testing/dialog_template.h"

namespace {

constexpr char kKey[] = "Software\\Tandemix\\InstanceGuardTest";
// The two guards share key and identity and differ only in their flags. This one is expected to
// create the key on lookup and delete the value on clearing; the other leaves a missing key
// missing and writes zero.
const InstanceGuard kDeletingGuard = {kKey, "InstanceGuardTest", 0x1234ABCDu, false, true};
const InstanceGuard kReadOnlyGuard = {kKey, "InstanceGuardTest", 0x1234ABCDu, true, false};

INT_PTR CALLBACK answeringDialog(HWND dialog, UINT message, WPARAM, LPARAM) {
    // The query is answered first; of the other messages only WM_INITDIALOG returns TRUE, and the
    // rest get the default dialog handling.
    if (answerInstanceQuery(kDeletingGuard, dialog, message)) return TRUE;
    return message == WM_INITDIALOG;
}

class InstanceGuardTest : public ::testing::Test {
protected:
    // The result is ignored because the key is normally absent here; deleting it now also covers a
    // run that ended before TearDown.
    void SetUp() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kKey); }

    void storeRunning(const void* bytes, DWORD size) {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kKey, "InstanceGuardTest", key.receive()));
        ASSERT_TRUE(registry::writeBinary(key.get(), "Running", bytes, size));
    }
    void storeRunning(HWND window) {
        std::uint32_t handle = storedWindowHandle(window);
        storeRunning(&handle, sizeof handle);
    }
    bool keyExists() {
        ScopedRegKey key;
        return registry::openKeyForReading(kKey, key.receive());
    }
};

}  // namespace

TEST_F(InstanceGuardTest, FindsTheWindowThatAnswersWithItsIdentity) {
    testing_support::DialogTemplate layout("main");
    HWND dialog = layout.create(answeringDialog);
    ASSERT_NE(dialog, nullptr);
    recordRunningInstance(kDeletingGuard, dialog);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), dialog);
    // Destroying the window leaves the registry record in place, so the next lookup meets a dead
    // handle.
    DestroyWindow(dialog);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr) << "the recorded window is gone";
}

TEST_F(InstanceGuardTest, IgnoresStaleAndForeignRecords) {
    HWND unrelated =
        CreateWindowA("STATIC", "someone else", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(unrelated, nullptr);
    // This window is alive, so its existence alone must not be enough for a match.
    storeRunning(unrelated);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr) << "a window that does not answer the query";
    DestroyWindow(unrelated);

    std::uint32_t notAWindow = 0x00BADBAD;
    storeRunning(&notAWindow, sizeof notAWindow);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr);

    std::uint16_t tooShort = 1;
    storeRunning(&tooShort, sizeof tooShort);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr);

    std::uint32_t none = 0;
    storeRunning(&none, sizeof none);
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr);
}

TEST_F(InstanceGuardTest, TheGlobeProgramCreatesItsKeyWithTheProductClass) {
    EXPECT_EQ(findRunningInstance(kDeletingGuard), nullptr);
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kKey, key.receive()));
    char className[64] = "";
    DWORD classLength = sizeof className;
    ASSERT_EQ(RegQueryInfoKeyA(key.get(), className, &classLength, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(className, "InstanceGuardTest");
}

TEST_F(InstanceGuardTest, TheManagerOnlyLooksWithoutCreating) {
    EXPECT_EQ(findRunningInstance(kReadOnlyGuard), nullptr);
    EXPECT_FALSE(keyExists());
}

TEST_F(InstanceGuardTest, ClearingDeletesOrWritesZero) {
    // An arbitrary number will do, because this test never looks the window up.
    HWND window = reinterpret_cast<HWND>(0x1234);
    recordRunningInstance(kDeletingGuard, window);
    clearRunningInstance(kDeletingGuard);
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kKey, key.receive()));
    EXPECT_EQ(RegQueryValueExA(key.get(), "Running", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);

    recordRunningInstance(kReadOnlyGuard, window);
    clearRunningInstance(kReadOnlyGuard);
    DWORD type = 0, size = 0;
    // Starts nonzero so that the zero expected below can only come from the registry.
    std::uint32_t value = 99;
    size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key.get(), "Running", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, 0u);
}

TEST(StoredWindowHandle, FourBytesAreTheSameHandleInEveryBuild) {
    HWND window = CreateWindowA("STATIC", "stored", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowFromStoredHandle(storedWindowHandle(window)), window);
    EXPECT_TRUE(IsWindow(windowFromStoredHandle(storedWindowHandle(window))));
    DestroyWindow(window);

    // A handle with its 32nd bit set widens with the sign, as Windows widens
    // handles passed between 32- and 64-bit programs.
    auto widened = reinterpret_cast<std::intptr_t>(windowFromStoredHandle(0x80001234u));
    // In a 64-bit build 0x80001234 becomes 0xFFFFFFFF80001234; zero extension would give a
    // different handle.
    EXPECT_EQ(widened, static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80001234u)));
    EXPECT_EQ(storedWindowHandle(windowFromStoredHandle(0x80001234u)), 0x80001234u);
    EXPECT_EQ(windowFromStoredHandle(0), nullptr);
}
