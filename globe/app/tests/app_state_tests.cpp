/*
 * Checks that a newly constructed AppState already holds the default view records and the expected
 * values of two program options, before any settings are loaded.
 */
#include "globe/app/app_state.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AppState, TheLiveRecordsStartAsTheDefaults) {
    AppState fresh;
    ViewSettings wallpaper = defaultOutputSettings(OUTPUT_WALLPAPER);
    ViewSettings screenSaver = defaultOutputSettings(OUTPUT_SCREENSAVER);
    ViewSettings mapPreview = defaultMapPreviewSettings();
    // Compared byte for byte, so a difference in any field of the record fails.
    EXPECT_EQ(std::memcmp(&fresh.outputSettings[OUTPUT_WALLPAPER], &wallpaper, sizeof wallpaper), 0);
    EXPECT_EQ(std::memcmp(&fresh.outputSettings[OUTPUT_SCREENSAVER], &screenSaver, sizeof screenSaver), 0);
    EXPECT_EQ(std::memcmp(&fresh.mapPreviewSettings, &mapPreview, sizeof mapPreview), 0);
    EXPECT_EQ(fresh.options.useIdle, 1);
    EXPECT_EQ(fresh.options.cloudsMode, 0);
}
