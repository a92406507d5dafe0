// The plant options as the server reads them from the real registry.

#include "plant/server/server_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/registry.h"
#include "common/win32_handles.h"

namespace {

// Ends in a backslash, so the fallback cases can expect it unchanged.
constexpr char kProgramDir[] = "C:\\Program Files\\Leafkeeper\\";

// Works on the real key of the account that runs the tests. The key is deleted before and after
// each test, so none sees another's values, and options stored there beforehand do not survive a
// run.
class ServerSettings : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteKeyA(HKEY_CURRENT_USER, kLeafkeeperKey); }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kLeafkeeperKey); }

    // Static, so that the lambdas without captures in the case table can call it. A failed ASSERT
    // leaves only this helper, not the test that called it.
    static void setValue(const char* name, DWORD type, const void* bytes, DWORD size) {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()));
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
    }
    // The size of a REG_SZ value counts the terminating null, hence the + 1.
    static void setString(const char* name, const std::string& text) {
        setValue(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
};

}  // namespace

// SetUp has removed the key, so it is readPlantOptions that creates it. Windows takes a key's
// class only at creation, so a key left from before would prove nothing.
TEST_F(ServerSettings, TheKeyIsMadeWithTheProductAsClass) {
    readPlantOptions();
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kLeafkeeperKey, key.receive()));
    char keyClass[64] = "";
    DWORD length = sizeof keyClass;
    ASSERT_EQ(RegQueryInfoKeyA(key.get(), keyClass, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(keyClass, "Leafkeeper");
}

TEST_F(ServerSettings, SetupPathIsTheProgramFolderUnlessTheRegistryNamesOne) {
    // The limit of 260 counts neither the terminating null nor the backslash added afterwards, so
    // the longest accepted folder comes back with 261 characters.
    const std::string longest = "C:\\" + std::string(257, 'p');  // 260 characters
    struct Case {
        const char* what;
        void (*store)(const std::string& longest);
        std::string expected;
    } cases[] = {
        {"missing", [](const std::string&) {}, kProgramDir},
        {"a folder", [](const std::string&) { setString("SetupPath", "D:\\Plants"); }, "D:\\Plants\\"},
        {"with its backslash", [](const std::string&) { setString("SetupPath", "D:\\Plants\\"); }, "D:\\Plants\\"},
        {"empty", [](const std::string&) { setString("SetupPath", ""); }, kProgramDir},
        {"260 characters", [](const std::string& l) { setString("SetupPath", l); }, longest + "\\"},
        {"261 characters", [](const std::string& l) { setString("SetupPath", l + "q"); }, kProgramDir},
        {"not a string",
         [](const std::string&) {
             DWORD number = 7;
             setValue("SetupPath", REG_DWORD, &number, sizeof number);
         },
         kProgramDir},
    };
    for (const Case& c : cases) {
        // Without this a case that stores nothing would read the value of the case before it.
        RegDeleteKeyA(HKEY_CURRENT_USER, kLeafkeeperKey);
        c.store(longest);
        EXPECT_EQ(readSetupPath(kProgramDir), c.expected) << c.what;
    }
}

TEST_F(ServerSettings, NumbersAreFourBytesOfAnyTypeElseTheDefault) {
    const PlantOptions defaults = readPlantOptions();
    EXPECT_EQ(defaults.compatibilityMode, 0u);
    EXPECT_EQ(defaults.processorTime, 1u);
    EXPECT_EQ(defaults.followScreen, 0u);
    EXPECT_EQ(defaults.tempUnit, 0u);
    EXPECT_EQ(defaults.selTabIndex, 0u);

    const DWORD zero = 0, seven = 7, two = 2, one = 1;
    // The leading bytes would read as 5 and 3 if a value of the wrong size were cut or padded to
    // four bytes; the default 0 shows that it is refused whole.
    const unsigned char eight[8] = {5, 0, 0, 0, 0, 0, 0, 0}, half[2] = {3, 0};
    // Zero, because the default here is 1 and a value that was not read would otherwise go
    // unnoticed.
    setValue("ProcessorTime", REG_DWORD, &zero, 4);
    setValue("FollowScreen", REG_BINARY, &seven, 4);
    setValue("SelTabIndex", REG_BINARY, &two, 4);
    setValue("CompatibilityMode", REG_BINARY, eight, sizeof eight);
    setValue("TempUnit", REG_BINARY, half, sizeof half);
    PlantOptions read = readPlantOptions();
    EXPECT_EQ(read.processorTime, 0u);
    EXPECT_EQ(read.followScreen, 7u);
    EXPECT_EQ(read.selTabIndex, 2u);
    EXPECT_EQ(read.compatibilityMode, 0u) << "eight bytes are no number";
    EXPECT_EQ(read.tempUnit, 0u) << "two bytes are no number";

    // Four bytes now replace the eight refused above, and the same name is read as 1.
    setValue("CompatibilityMode", REG_DWORD, &one, 4);
    setValue("TempUnit", REG_SZ, "12", 3);  // three bytes
    read = readPlantOptions();
    EXPECT_EQ(read.compatibilityMode, 1u);
    EXPECT_EQ(read.tempUnit, 0u);
}
