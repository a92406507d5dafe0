// Preset files on disk: which are listed, which load, what a save leaves
// behind, and that a refused file never changes the record.

#include "globe/views/preset_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

// A preset file begins with the raw bytes of the record, so this serves both to make files and to
// compare records in full.
std::string recordBytes(const ViewSettings& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

ViewSettings withVersion(float version) {
    ViewSettings record = defaultOutputSettings(OUTPUT_SCREENSAVER);
    record.version = version;
    return record;
}

// A record nobody would mistake for a default one.
ViewSettings markedRecord() {
    ViewSettings record = defaultOutputSettings(OUTPUT_WALLPAPER);
    record.interval = 77;
    record.nightLights = 13;
    return record;
}

// Compares exactly, including case, and expects names without their extension.
bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Listing and loading follow different rules, so each case states both results. Version 2.5 is
// listed but refused, while 1.0 is not listed and yet loads when asked for by name.
TEST(PresetFile, VersionRulesDecideListingAndLoading) {
    struct Case {
        const char* name;
        std::string bytes;
        bool listed;
        int loadResult;
    };
    // The version is the first field, so a file cut to 1000 bytes still shows it and is listed,
    // but three bytes are too few to hold it. The explicit length of that string is needed, as the
    // constructor would otherwise stop at the first zero byte. Extra bytes after a full record are
    // ignored.
    const Case cases[] = {
        {"built-in", recordBytes(withVersion(2.0f)), true, PRESET_OK},
        {"saved", recordBytes(withVersion(2.1f)), true, PRESET_OK},
        {"newer minor", recordBytes(withVersion(2.5f)), true, PRESET_WRONG_VERSION},
        {"next major", recordBytes(withVersion(3.0f)), false, PRESET_WRONG_VERSION},
        {"older", recordBytes(withVersion(1.0f)), false, PRESET_OK},
        {"negative", recordBytes(withVersion(-2.1f)), false, PRESET_OK},
        {"other negative", recordBytes(withVersion(-2.0f)), false, PRESET_WRONG_VERSION},
        {"short", recordBytes(withVersion(2.0f)).substr(0, 1000), true, PRESET_NOT_READ},
        {"three bytes", std::string("\0\0\0", 3), false, PRESET_NOT_READ},
        {"longer", recordBytes(withVersion(2.1f)) + std::string(300, 'x'), true, PRESET_OK},
    };
    TempFolder folder;
    for (const Case& c : cases) folder.write(std::string(c.name) + ".ocp", c.bytes);
    const auto names = listViewFiles(folder.dir(), "ocp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(names, c.name), c.listed);
        // A fresh marked record for each file, so that a change made by one load cannot hide or
        // imitate that of another.
        ViewSettings record = markedRecord();
        const int result = loadPreset(folder.dir(), c.name, record);
        EXPECT_EQ(result, c.loadResult);
        if (result != PRESET_OK) {
            // Refused: not one byte of the record changed.
            EXPECT_EQ(recordBytes(record), recordBytes(markedRecord()));
        } else {
            // The version check also covers the files with 1.0 and -2.1, which load although
            // isPresetVersion refuses such versions. Loading therefore has to replace the version
            // instead of copying it from the file.
            EXPECT_EQ(record.viewMode, VIEW_FROM_SUN);
            // A page keeps a version the next start accepts.
            EXPECT_TRUE(isPresetVersion(record.version));
        }
    }
    ViewSettings record = markedRecord();
    EXPECT_EQ(loadPreset(folder.dir(), "missing", record), PRESET_NOT_OPENED);
}

TEST(PresetFile, TheVersionTestsAtTheirEdges) {
    EXPECT_TRUE(isLoadablePresetVersion(0.0f));
    EXPECT_TRUE(isLoadablePresetVersion(2.1f));
    // nextafter gives the closest neighbouring float, so the limit is exactly 2.1f and included.
    // On the negative side -2.1f itself loads, as the table above shows, while the next value
    // towards zero is refused.
    EXPECT_FALSE(isLoadablePresetVersion(std::nextafter(2.1f, 3.0f)));
    EXPECT_FALSE(isLoadablePresetVersion(std::nextafter(-2.1f, 0.0f)));
    EXPECT_FALSE(isLoadablePresetVersion(-0.5f));
    EXPECT_TRUE(isPresetVersion(2.99f));
    EXPECT_FALSE(isPresetVersion(1.99f));
    EXPECT_FALSE(isPresetVersion(-2.5f));
}

TEST(PresetFile, AFileNamingAMapOutsideTheFolderIsNotLoaded) {
    TempFolder folder;
    ViewSettings evil = withVersion(2.1f);
    // Joined to a folder, this name would lead two levels up. The whole file is refused and the
    // record stays as it was, rather than being loaded with the name removed.
    std::strcpy(evil.mapName, "..\\..\\secret");
    folder.write("evil.ocp", recordBytes(evil));
    ViewSettings record = markedRecord();
    EXPECT_EQ(loadPreset(folder.dir(), "evil", record), PRESET_NOT_READ);
    EXPECT_EQ(recordBytes(record), recordBytes(markedRecord()));
}

TEST(PresetFile, AFileOutOfRangeLoadsClamped) {
    TempFolder folder;
    ViewSettings wild = withVersion(2.1f);
    // Both values lie beyond their limits. Unlike a bad map name they do not cause a refusal: 200
    // points become kCameraPathCapacity and a zoom of 50 becomes 2.
    wild.pathPointCount = 200;
    wild.zoom = 50.0;
    folder.write("wild.ocp", recordBytes(wild));
    ViewSettings record = markedRecord();
    ASSERT_EQ(loadPreset(folder.dir(), "wild", record), PRESET_OK);
    EXPECT_EQ(record.pathPointCount, kCameraPathCapacity);
    EXPECT_EQ(record.zoom, 2.0);
}

TEST(PresetFile, SavingWritesVersion21AndKeepsTheTailOfALongerFile) {
    TempFolder folder;
    const std::string tail(500, 'T');
    // One record's length of 'A' followed by 500 bytes of 'T'. The save has to overwrite every 'A'
    // and leave each 'T', which means it opens the file without truncating it.
    folder.write("old.ocp", std::string(sizeof(ViewSettings), 'A') + tail);
    const ViewSettings saved = markedRecord();
    ASSERT_EQ(savePreset(folder.file("old.ocp"), saved), PRESET_OK);

    const std::string bytes = folder.read("old.ocp");
    ASSERT_EQ(bytes.size(), sizeof(ViewSettings) + tail.size());
    EXPECT_EQ(bytes.substr(sizeof(ViewSettings)), tail);
    float version = 0;
    // Reads the version from offset 0, where the listing finds it too. memcpy avoids reading a
    // float through a char pointer.
    std::memcpy(&version, bytes.data(), sizeof version);
    EXPECT_EQ(version, 2.1f);
    ViewSettings expected = saved;
    expected.version = 2.1f;
    EXPECT_EQ(bytes.substr(0, sizeof(ViewSettings)), recordBytes(expected));

    // Starts from a different record, so that equality afterwards can only come from the file. The
    // tail left behind does not disturb loading.
    ViewSettings loaded = defaultMapPreviewSettings();
    ASSERT_EQ(loadPreset(folder.dir(), "old", loaded), PRESET_OK);
    EXPECT_EQ(recordBytes(loaded), recordBytes(expected));

    // A new file holds exactly one record, which shows that the 500 bytes above came from the old
    // file and not from the save.
    ASSERT_EQ(savePreset(folder.file("new.ocp"), saved), PRESET_OK);
    EXPECT_EQ(folder.read("new.ocp").size(), sizeof(ViewSettings));
}

TEST(PresetFile, SavingIntoAMissingFolderFails) {
    TempFolder folder;
    // Saving does not create the folders on the way to the file; it reports the failure in its
    // result.
    EXPECT_EQ(savePreset(folder.file("no such folder") + "/x.ocp", markedRecord()), PRESET_NOT_CREATED);
}

TEST(PresetFile, BuiltInPresetsAreRewrittenOverEditsAndListed) {
    TempFolder folder;
    // Stands for a built-in preset that was edited and made longer. Rewriting must restore its
    // record, but the four extra bytes may remain, so the loop below compares only the first
    // sizeof(ViewSettings) bytes.
    folder.write("Map Only.ocp", recordBytes(markedRecord()) + "tail");
    writeBuiltInPresets(folder.dir());
    const auto& presets = builtInPresets();
    ASSERT_EQ(presets.size(), 4u);
    for (const BuiltInPreset& preset : presets) {
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(folder.read(std::string(preset.name) + ".ocp").substr(0, sizeof(ViewSettings)),
                  recordBytes(preset.record));
        EXPECT_EQ(preset.record.version, 2.0f);
    }
    // The order of the built-in presets is fixed here as well: the next test takes the first
    // release's look by its index, 3.
    EXPECT_EQ(recordBytes(presets[0].record), recordBytes(defaultOutputSettings(OUTPUT_WALLPAPER)));
    EXPECT_EQ(recordBytes(presets[1].record), recordBytes(defaultOutputSettings(OUTPUT_SCREENSAVER)));
    EXPECT_EQ(recordBytes(presets[2].record), recordBytes(defaultMapPreviewSettings()));
    // Asks with capitals for files written as ".ocp", so the extension must match regardless of
    // case.
    const auto names = listViewFiles(folder.dir(), "OCP");
    EXPECT_EQ(names.size(), 4u);
    EXPECT_TRUE(listed(names, "Orbiscape 1.0"));
}

TEST(PresetFile, TheFirstReleaseLookDiffersFromTheMapViewOnlyWhereListed) {
    // A copy, because the fields are overwritten one by one further down while the shared presets
    // must stay as they are.
    ViewSettings look = builtInPresets()[3].record;
    EXPECT_STREQ(look.mapName, "Scientific (10 km)");
    EXPECT_EQ(look.sunlightEffect, 0);
    EXPECT_EQ(look.nightLights, 100);
    EXPECT_EQ(look.colorization, 90);
    EXPECT_EQ(look.nightColour, makeColourRef(60, 110, 190));
    EXPECT_EQ(look.nightBrightness, -30);
    EXPECT_EQ(look.nightContrast, 50);
    EXPECT_EQ(look.nightSaturation, 0);
    EXPECT_EQ(look.transitionAtEquator, 60);
    EXPECT_EQ(look.transitionAtPoles, 90);
    EXPECT_EQ(look.clouds, 0);
    // Put the listed fields back: everything else is the map view's.
    ViewSettings map = defaultOutputSettings(OUTPUT_WALLPAPER);
    // Copies the whole array and not just the text, since the final comparison also covers the
    // bytes behind the terminating zero. A string copy could leave remains of a longer name there.
    std::memcpy(look.mapName, map.mapName, sizeof look.mapName);
    look.sunlightEffect = map.sunlightEffect;
    look.nightLights = map.nightLights;
    look.colorization = map.colorization;
    look.nightColour = map.nightColour;
    look.nightBrightness = map.nightBrightness;
    look.nightContrast = map.nightContrast;
    look.nightSaturation = map.nightSaturation;
    look.transitionAtEquator = map.transitionAtEquator;
    look.transitionAtPoles = map.transitionAtPoles;
    look.clouds = map.clouds;
    // A further field that is made to differ in this preset fails here until it is added to both
    // lists above.
    EXPECT_EQ(recordBytes(look), recordBytes(map));
}

TEST(PresetFile, ListingCutsTheExtensionAndSkipsOtherKinds) {
    TempFolder folder;
    // Its first four bytes read as version 0, yet the file is listed: the version rule for ".ocp"
    // files does not apply to this extension.
    folder.write("Around.occ", std::string(640, '\0'));
    folder.write("Notes.txt", "x");
    const auto names = listViewFiles(folder.dir(), "occ");
    // Stops the test here if the count is wrong, as names[0] must not be read from an empty
    // vector.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "Around");
}
