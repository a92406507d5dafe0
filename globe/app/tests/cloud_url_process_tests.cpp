// The real Orbiscape.exe fetching the cloud picture that "CloudURL" names
// from testing/web_test_server.py (which runs this program): a plain
// longitude/latitude picture is downloaded, made into the cloud maps and the
// wallpaper is drawn again; the five-minute step six hours later asks only
// for a changed picture, gets a 304 and rebuilds nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/tests/orbiscape_process_harness.h"
#include "globe/engine/map_file.h"

using namespace testing_support;
using namespace orbiscape_process;

namespace {

constexpr int kCloudUpdateTicks = 300;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::uint64_t minutesOld(const std::string& path) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t current = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return (current - writeTime(path)) / 10000000 / 60;
}

class CloudUrlProcess : public InstalledProgram {
protected:
    void SetUp() override {
        InstalledProgram::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(environment("ORBISCAPE_WEB_HTTP").empty()) << "run through testing/web_test_server.py";
        writeDayMap("Test (1080 km).map", 320, 160);
        writeDayMap("Test (144 km).map", 300, 150);
    }

    void storeSettings(const std::string& url) {
        ViewSettings wallpaper = plainRecord(OUTPUT_WALLPAPER, 1, "Test (1080 km)");
        wallpaper.interval = 10;
        wallpaper.clouds = 1;
        storeRecords(wallpaper, plainRecord(OUTPUT_SCREENSAVER, 0, "Test (1080 km)"));
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, kProductName, key.receive()));
        const std::int32_t automatic = 1;
        registry::writeBinary(key.get(), "CloudsMode", &automatic, sizeof automatic);
        registry::writeString(key.get(), kCloudUrlValue, url.c_str());
    }

    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(dialog, WM_TIMER, kSchedulerTimer, 0, SMTO_NORMAL, 20000, &result))
                ADD_FAILURE() << "a tick was not handled within 20 s";
            ++ticks;
        }
    }

    int ticks = 0;
};

}  // namespace

TEST_F(CloudUrlProcess, APlainCloudPictureIsFetchedOnceAndThenOnlyAskedAbout) {
    // Under Wine the test authority cannot be put into the root store, so the
    // picture comes over plain HTTP there; the download tests cover HTTPS.
    const std::string url = "http://127.0.0.1:" + environment("ORBISCAPE_WEB_HTTP") + "/files/equirect.png";
    storeSettings(url);
    InstalledProgram::start("-MINIMIZE", SW_SHOWMINNOACTIVE);

    // The start's own run: no picture yet, so it is fetched and made into maps.
    const std::string image = data.file("Orbiscape.bmp");
    const std::string zeroMap = data.file("Clouds (0 km).map"), cloudMap = data.file("Clouds (1080 km).map");
    ASSERT_TRUE(waitUntil([&] { return tick(1), platform::fileExists(cloudMap.c_str()); }, 60000))
        << "no cloud map from the picture";
    std::vector<std::uint8_t> served;
    const std::string servedPath = "Z:" + environment("ORBISCAPE_WEB_FILES") + "/equirect.png";
    ASSERT_TRUE(platform::readWholeFile(servedPath.c_str(), 1 << 20, &served));
    EXPECT_EQ(data.read("Clouds.net"), std::string(served.begin(), served.end()));
    EXPECT_NE(data.read("Clouds.net.http").find("ETag: \""), std::string::npos);
    MapTrailer trailer;
    ASSERT_TRUE(readMapTrailer(zeroMap.c_str(), &trailer));
    EXPECT_EQ(trailer.width, 512);  // the picture's own width, without the Mollweide step
    EXPECT_EQ(trailer.height, 256);
    // The run asks for the wallpaper again: a picture newer than the cloud map.
    EXPECT_TRUE(waitUntil([&] { return tick(1), writeTime(image) > writeTime(cloudMap); }, 60000))
        << "the wallpaper was not drawn with the new clouds";

    // Six hours and more later the five-minute step asks again: 304.
    const std::uint64_t zeroMapTime = writeTime(zeroMap), cloudMapTime = writeTime(cloudMap);
    setWriteTimeMinutesAgo(data.file("Clouds.net"), 361);
    tick(kCloudUpdateTicks - ticks % kCloudUpdateTicks);
    ASSERT_TRUE(waitUntil([&] { return tick(1), minutesOld(data.file("Clouds.net")) < 5; }, 60000))
        << "the picture was not asked about again";
    // The run has ended once its status says so; nothing was rebuilt.
    Sleep(2000);
    tick(2);
    EXPECT_EQ(data.read("Clouds.net"), std::string(served.begin(), served.end()));
    EXPECT_EQ(writeTime(zeroMap), zeroMapTime) << "the cloud map was made again from an unchanged picture";
    EXPECT_EQ(writeTime(cloudMap), cloudMapTime);
}
