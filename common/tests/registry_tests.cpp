/*
 * Tests the registry helpers against a real key under HKEY_CURRENT_USER. The fixture gives each
 * test a fresh key and removes it afterwards; values are stored raw and read by the helpers, or
 * written by the helpers and queried raw.
 */
#include "common/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/win32_handles.h"

namespace {

constexpr char kKey[] = "Software\\Tandemix\\RegistryTest";

class RegistryStrings : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an aborted run may have left; the result is ignored because the key is
        // normally missing.
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(registry::createKey(kKey, "RegistryTest", key.receive()));
    }
    void TearDown() override {
        key.reset();
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }
    // Writes the bytes with exactly their own length, so a test can store a string that has no
    // terminating zero.
    void store(const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    ScopedRegKey key;
};

}  // namespace

TEST_F(RegistryStrings, ReadsOnlyWhatFitsWithItsTerminator) {
    // Ten characters and the zero make 11; the explicit length keeps the zero in the stored bytes.
    store("Plain", REG_SZ, std::string("C:\\Folder\\", 11));
    store("Unterminated", REG_SZ, "C:\\Bare");
    store("Binary", REG_BINARY, std::string("C:\\x\0", 5));
    store("Long", REG_SZ, std::string(300, 'a') + '\0');
    // With a capacity of 16, 15 characters and the zero just fit, and 16 characters are one too
    // many.
    store("Fits", REG_SZ, std::string(15, 'b') + '\0');
    store("OneTooMany", REG_SZ, std::string(16, 'c') + '\0');
    struct Case {
        const char* name;
        bool read;
        const char* text;
    } cases[] = {
        {"Plain", true, "C:\\Folder\\"}, {"Unterminated", true, "C:\\Bare"},
        {"Binary", false, ""},           {"Long", false, ""},
        {"Missing", false, ""},          {"Fits", true, "bbbbbbbbbbbbbbb"},
        {"OneTooMany", false, ""},
    };
    for (const Case& c : cases) {
        // One byte more than the capacity passed on, as a guard. The filling of 'z' also shows
        // that a refused read still leaves an empty string.
        char buffer[17];
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(registry::readString(key.get(), c.name, buffer, 16), c.read) << c.name;
        EXPECT_STREQ(buffer, c.text) << c.name;
        EXPECT_EQ(buffer[16], 'z') << c.name << ": wrote past the capacity";
    }
}

TEST_F(RegistryStrings, WritesTheTerminatingZeroAndDwords) {
    ASSERT_TRUE(registry::writeString(key.get(), "Path", "C:\\a.bmp"));
    ASSERT_TRUE(registry::writeDword(key.get(), "Seconds", 420));
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExA(key.get(), "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Eight characters of C:\a.bmp and the terminating zero.
    EXPECT_EQ(size, 9u);
    DWORD seconds = 0;
    // The size is read as well as written by the query, so it must hold the room available again.
    size = sizeof seconds;
    ASSERT_EQ(RegQueryValueExA(key.get(), "Seconds", nullptr, &type, reinterpret_cast<BYTE*>(&seconds), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(seconds, 420u);
}
