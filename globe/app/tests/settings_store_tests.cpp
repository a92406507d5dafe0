/*
 * Checks how settings travel between the global app state and the registry key. Most tests put raw
 * values under the key with store, call loadSettings and compare app with what should have been
 * accepted, repaired or refused. The others go through saveSettings and look at the stored values,
 * at a later load or at the autostart shortcut. All of them share the same key and the same global
 * app, so the fixture removes the key around each test.
 */
#include "globe/app/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/autostart.h"
#include "common/program_support.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/engine/view_settings.h"
#include "testing/temp_folder.h"

namespace {

// The fixture does not save or reset app. Tests that need defaults get them from loadSettings, so
// a test must not rely on what app holds before its first load.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        // A folder that is there, as the installed program's is: loading
        // writes the built-in presets into it, and each file that cannot be
        // made is tried again for a second.
        programSupport.programDir = programFolder.dir();
        programSupport.dataDir = programFolder.dir();
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
        // Saving with an active output creates a real shortcut for the current user; without this
        // it would outlive the test run.
        DeleteFileA(autostartLinkPath(kProductName).c_str());
    }

    // Writes the bytes as they are, with whatever size and type the caller gives, so tests can
    // plant values that saveSettings would not write. The key is created when missing. A failed
    // ASSERT leaves only this helper, not the test that called it.
    static void store(const char* name, const void* bytes, DWORD size, DWORD type = REG_BINARY) {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
    }
    // Compares raw bytes, so padding counts too, and a NaN equals itself if its bits match.
    // Records to be compared should therefore be copied whole.
    static bool sameRecord(const ViewSettings& a, const ViewSettings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // Differs from the defaults in two fields. The marker, a different number in each use, shows
    // which record was loaded, and the map name is one that the load accepts.
    static ViewSettings changedRecord(OutputIndex output, std::uint8_t marker) {
        ViewSettings record = defaultOutputSettings(output);
        record.cityTextSize = marker;
        std::strcpy(record.mapName, "Scientific (20 km)");
        return record;
    }

    testing_support::TempFolder programFolder;
};

}  // namespace

TEST_F(SettingsStoreTest, WithoutAKeyTheDefaultsStay) {
    // These two values are spoiled on purpose: the checks below can pass only if the load itself
    // puts the defaults back, even though it returns an error code.
    app.outputSettings[OUTPUT_WALLPAPER].zoom = 1.5;
    app.options.timeBias = 30;
    EXPECT_EQ(loadSettings(), kErrorSettingsKey);
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_WALLPAPER], defaultOutputSettings(OUTPUT_WALLPAPER)));
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_SCREENSAVER], defaultOutputSettings(OUTPUT_SCREENSAVER)));
    EXPECT_EQ(app.options.timeBias, 0);
    ScopedRegKey key;
    EXPECT_FALSE(registry::openKeyForReading(kSettingsKey, key.receive())) << "loading creates nothing";
}

TEST_F(SettingsStoreTest, TheFirstSaveWritesAllNineValues) {
    loadSettings();
    EXPECT_EQ(saveSettings(), 0);
    ScopedRegKey key;
    ASSERT_TRUE(registry::openKeyForReading(kSettingsKey, key.receive()));
    char className[32] = "";
    // On input the length is the size of the buffer in characters, on return the length of the
    // class name without its terminator.
    DWORD classLength = sizeof className;
    DWORD valueCount = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key.get(), className, &classLength, nullptr, nullptr, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(className, "Orbiscape");
    EXPECT_EQ(valueCount, 9u);
    // Two records of 1240 bytes and seven options of 4 bytes make the nine values. The sizes are
    // written out as numbers, so a change in the layout of ViewSettings fails here instead of
    // silently making stored settings unreadable.
    struct Expected {
        const char* name;
        DWORD size;
    } values[] = {{"Options0", 1240}, {"Options1", 1240}, {"UseIdle", 4},  {"TimeBias", 4},  {"TransMove", 4},
                  {"ShowOld", 4},     {"TrayIcon", 4},    {"MultiMon", 4}, {"CloudsMode", 4}};
    for (const Expected& v : values) {
        DWORD type = 0, size = 0;
        // With no data buffer the query returns just the type and the size.
        ASSERT_EQ(RegQueryValueExA(key.get(), v.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << v.name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY)) << v.name;
        EXPECT_EQ(size, v.size) << v.name;
    }
}

TEST_F(SettingsStoreTest, EachRecordIsTakenOnItsOwnMerits) {
    ViewSettings oldVersion = changedRecord(OUTPUT_WALLPAPER, 30);
    // The rest of the record is as good as the screen saver's, so the version alone must cause the
    // refusal.
    oldVersion.version = 1.0f;
    ViewSettings screenSaver = changedRecord(OUTPUT_SCREENSAVER, 31);
    store("Options0", &oldVersion, sizeof oldVersion);
    store("Options1", &screenSaver, sizeof screenSaver);
    // A refused record is not an error: the load still returns 0 and the other record is taken.
    ASSERT_EQ(loadSettings(), 0);
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_WALLPAPER], defaultOutputSettings(OUTPUT_WALLPAPER)));
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_SCREENSAVER], screenSaver));
}

TEST_F(SettingsStoreTest, ARecordOfTheWrongSizeIsIgnored) {
    ViewSettings wallpaper = changedRecord(OUTPUT_WALLPAPER, 32);
    // One byte short here, and four bytes too long below. Both start with valid content, so a load
    // that looked only at the leading fields would wrongly accept them.
    store("Options0", &wallpaper, sizeof wallpaper - 1);
    std::string longer(sizeof(ViewSettings) + 4, '\0');
    std::memcpy(longer.data(), &wallpaper, sizeof wallpaper);
    store("Options1", longer.data(), static_cast<DWORD>(longer.size()));
    ASSERT_EQ(loadSettings(), 0);
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_WALLPAPER], defaultOutputSettings(OUTPUT_WALLPAPER)));
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_SCREENSAVER], defaultOutputSettings(OUTPUT_SCREENSAVER)));
}

// An edited registry value: numbers out of range are clamped before any
// render sees them, and a map name that leads out of the program folder
// makes the whole record go (the defaults stay).
TEST_F(SettingsStoreTest, ARecordFromTheRegistryIsCheckedBeforeItIsUsed) {
    ViewSettings wallpaper = changedRecord(OUTPUT_WALLPAPER, 35);
    // NaN compares false with every bound, so a clamp made of plain less-than and greater-than
    // tests would let it through. INT32_MIN is the other awkward value, as its negation does not
    // fit in 32 bits.
    wallpaper.sunLatitudeOffset = std::numeric_limits<double>::quiet_NaN();
    wallpaper.transitionAtEquator = INT32_MIN;
    ViewSettings screenSaver = changedRecord(OUTPUT_SCREENSAVER, 36);
    std::strcpy(screenSaver.mapName, "..\\..\\Windows\\win.ini");
    store("Options0", &wallpaper, sizeof wallpaper);
    store("Options1", &screenSaver, sizeof screenSaver);
    ASSERT_EQ(loadSettings(), 0);
    const ViewSettings& loaded = app.outputSettings[OUTPUT_WALLPAPER];
    EXPECT_EQ(loaded.sunLatitudeOffset, 0.0);
    EXPECT_EQ(loaded.transitionAtEquator, 0);
    // The marker and the map name survive, which shows that the two bad numbers were repaired one
    // by one and the record was not swapped for the defaults.
    EXPECT_EQ(loaded.cityTextSize, 35);
    EXPECT_STREQ(loaded.mapName, "Scientific (20 km)");
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_SCREENSAVER], defaultOutputSettings(OUTPUT_SCREENSAVER)));
}

TEST_F(SettingsStoreTest, OptionsAreReadWhateverTheirTypeButOnlyWithFourBytes) {
    // Each planted value differs from its default, so the result shows whether it was read. The
    // four-byte -120 is taken although its type is REG_DWORD; the eight-byte 5 and the two-byte 0
    // are ignored, leaving 0 for the clouds mode and 1 for the tray icon.
    std::int32_t bias = -120;
    store("TimeBias", &bias, sizeof bias, REG_DWORD);
    std::int64_t tooLong = 5;
    store("CloudsMode", &tooLong, sizeof tooLong);
    std::int16_t tooShort = 0;
    store("TrayIcon", &tooShort, sizeof tooShort);
    ASSERT_EQ(loadSettings(), 0);
    EXPECT_EQ(app.options.timeBias, -120);
    EXPECT_EQ(app.options.cloudsMode, 0);
    EXPECT_EQ(app.options.trayIcon, 1);
}

TEST_F(SettingsStoreTest, SavedSettingsComeBack) {
    loadSettings();
    app.outputSettings[OUTPUT_WALLPAPER] = changedRecord(OUTPUT_WALLPAPER, 33);
    app.outputSettings[OUTPUT_SCREENSAVER] = changedRecord(OUTPUT_SCREENSAVER, 34);
    ProgramOptions changed{0, 60, -30, 0, 0, 1, 2};
    app.options = changed;
    // Copies are taken before saving because the load overwrites app.
    ViewSettings wallpaper = app.outputSettings[OUTPUT_WALLPAPER];
    ViewSettings screenSaver = app.outputSettings[OUTPUT_SCREENSAVER];
    saveSettings();
    ASSERT_EQ(loadSettings(), 0);
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_WALLPAPER], wallpaper));
    EXPECT_TRUE(sameRecord(app.outputSettings[OUTPUT_SCREENSAVER], screenSaver));
    // Each table entry pairs a registry name with a pointer to a member, so an option added to the
    // table is compared here without a change to the loop.
    for (const ProgramOptionField& option : kProgramOptionFields)
        EXPECT_EQ(app.options.*option.field, changed.*option.field) << option.registryName;
}

TEST_F(SettingsStoreTest, TheShortcutFollowsTheActiveOutputs) {
    std::string link = autostartLinkPath(kProductName);
    loadSettings();
    // The shortcut is expected when either output is active. The order matters, since each save
    // starts from the link the previous one left: the cases create it, remove it, create it for
    // one output, keep it for the other and remove it again.
    struct Case {
        bool wallpaper, screenSaver, linked;
    } cases[] = {
        {true, true, true}, {false, false, false}, {false, true, true}, {true, false, true}, {false, false, false}};
    for (const Case& c : cases) {
        app.outputSettings[OUTPUT_WALLPAPER].active = c.wallpaper;
        app.outputSettings[OUTPUT_SCREENSAVER].active = c.screenSaver;
        EXPECT_EQ(saveSettings(), 0);
        EXPECT_EQ(GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES, c.linked)
            << c.wallpaper << c.screenSaver;
    }
}

TEST_F(SettingsStoreTest, AnEditedRegistryCannotStallTheSchedulerOrZeroTheZoom) {
    // The accepted ranges are 1 to 1000 for the interval and 0.01 to 2.0 for the zoom. So 5000 and
    // 9.0 load as 1000 and 2.0, 7 and 0.37 pass unchanged, the upper limits themselves are kept,
    // and a NaN zoom becomes the lower limit 0.01.
    struct Case {
        std::int32_t interval;
        double zoom;
        std::int32_t loadedInterval;
        double loadedZoom;
    };
    const Case cases[] = {{0, 0.0, 1, 0.01},  {-20, -3.0, 1, 0.01},   {5000, 9.0, 1000, 2.0},
                          {7, 0.37, 7, 0.37}, {1000, 2.0, 1000, 2.0}, {1, std::nan(""), 1, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
        record.interval = c.interval;
        record.zoom = c.zoom;
        store("Options0", &record, sizeof record);
        loadSettings();
        EXPECT_EQ(app.outputSettings[OUTPUT_WALLPAPER].interval, c.loadedInterval);
        EXPECT_EQ(app.outputSettings[OUTPUT_WALLPAPER].zoom, c.loadedZoom);
    }
}
