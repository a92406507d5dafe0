// The smaller parts of `orbiscape wallpaper`: the cloud rules, the screen
// size from sway, the user's folders, the alternating names and the lock.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utime.h>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "cli/orbiscape/wallpaper/cloud_plan.h"
#include "cli/orbiscape/wallpaper/screen_size.h"
#include "cli/orbiscape/wallpaper/user_folders.h"
#include "testing/temp_folder.h"

using namespace wallpaper;

// The rules themselves are the cloud worker's and tested with it; here the
// source the command transforms and that the plan is passed on unchanged.
TEST(CloudPlan, RandomCloudsComeFromTheBuiltInCompositeTheOthersFromTheDownload) {
    // The age is in minutes, with -1 for a file that is not there. Automatic clouds are downloaded
    // at 361 but not yet at 360; manual ones are left alone even at 2880 unless the mode has
    // changed; random ones are not downloaded even when forced.
    struct Case {
        int mode;
        bool modeChanged;
        int trigger;
        std::int32_t age;
        // In these rows a rebuild goes with a changed mode and nothing else, whether or not there
        // is a download as well.
        bool download, rebuild;
        const char* source;
    } cases[] = {
        {CLOUDS_RANDOM, false, CLOUD_TRIGGER_ROUTINE, -1, false, false, "Clouds.int"},
        {CLOUDS_RANDOM, true, CLOUD_TRIGGER_ROUTINE, 5000, false, true, "Clouds.int"},
        {CLOUDS_RANDOM, false, CLOUD_TRIGGER_FORCED, -1, false, false, "Clouds.int"},
        {CLOUDS_AUTOMATIC, false, CLOUD_TRIGGER_ROUTINE, 361, true, false, "Clouds.net"},
        {CLOUDS_AUTOMATIC, false, CLOUD_TRIGGER_ROUTINE, 360, false, false, "Clouds.net"},
        {CLOUDS_AUTOMATIC, true, CLOUD_TRIGGER_ROUTINE, 10, false, true, "Clouds.net"},
        {CLOUDS_MANUAL, false, CLOUD_TRIGGER_ROUTINE, 2880, false, false, "Clouds.net"},
        {CLOUDS_MANUAL, true, CLOUD_TRIGGER_ROUTINE, 2880, true, true, "Clouds.net"},
    };
    for (const Case& c : cases) {
        CloudPlan plan = planWallpaperClouds(c.mode, c.modeChanged, c.trigger, c.age);
        EXPECT_EQ(plan.download, c.download) << c.mode << " " << c.modeChanged << " " << c.trigger << " " << c.age;
        EXPECT_EQ(plan.rebuild, c.rebuild) << c.mode << " " << c.modeChanged << " " << c.trigger << " " << c.age;
        EXPECT_STREQ(plan.source, c.source);
    }
}

TEST(CloudPlan, AgesFilesInWholeMinutes) {
    testing_support::TempFolder folder;
    const std::string path = folder.file("Clouds.net");
    folder.write("Clouds.net", "GIF89a");
    // The file's time is set by hand and the current time is passed in, so the result does not
    // depend on the clock of the machine.
    const std::time_t written = 1800000000;
    utimbuf times{written, written};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    // Part minutes are dropped: 361 * 60 + 59 is 21719 seconds, which is 361 minutes and not 362.
    EXPECT_EQ(fileAgeMinutes(path, written + 361 * 60 + 59), 361);
    EXPECT_EQ(fileAgeMinutes(path, written + 59), 0);
    // A file from the future gets the largest age instead of a negative one, which could be
    // mistaken for the -1 of a missing file.
    EXPECT_EQ(fileAgeMinutes(path, written - 600), 0x7FFFFFFF);  // a clock set back must not keep it for days
    EXPECT_EQ(fileAgeMinutes(folder.file("missing"), written), -1);
}

// In the third list the left monitor starts at -1280 and the right one ends at 800, which gives
// 2080 across; the taller of the two gives 1024. The lists that fail hold no usable output:
// inactive, "yes" for a boolean, 1.5e9 which is not an integer, or a rect that is an array.
TEST(ScreenSize, SwaysOutputsGiveTheBoxAroundTheActiveOnes) {
    struct Case {
        const char* json;
        bool ok;
        // The defaults let the failing rows leave out a size, which is not compared for them.
        std::int32_t width = 0, height = 0;
    } cases[] = {
        {R"([{"name":"eDP-1","active":true,"rect":{"x":0,"y":0,"width":1920,"height":1080}}])", true, 1920, 1080},
        {R"([{"active":true,"rect":{"x":0,"y":200,"width":1920,"height":1080}},
             {"active":true,"rect":{"x":1920,"y":0,"width":2560,"height":1440}},
             {"active":false,"rect":{"x":0,"y":0,"width":0,"height":0}}])",
         true, 4480, 1440},
        {R"([{"active":true,"rect":{"x":-1280,"y":0,"width":1280,"height":1024}},
             {"active":true,"rect":{"x":0,"y":0,"width":800,"height":600}}])",
         true, 2080, 1024},
        {R"([{"active":false,"rect":{"x":0,"y":0,"width":1920,"height":1080}}])", false},
        {R"([{"active":"yes","rect":{"x":0,"y":0,"width":1920,"height":1080}}])", false},
        {R"([{"active":true,"rect":{"x":0,"y":0,"width":1.5e9,"height":1080}}])", false},
        {R"([{"active":true,"rect":[1,2,3]}, 7, null])", false},
        {R"({"active":true})", false},
        {"[", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a success that forgot to write a size would be noticed.
        std::int32_t width = -1, height = -1;
        ASSERT_EQ(swayScreenSize(c.json, width, height), c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.json;
            EXPECT_EQ(height, c.height) << c.json;
        }
    }
}

// XDG_CACHE_HOME replaces HOME's .cache only when it is absolute, and XDG_RUNTIME_DIR does not
// affect the cache folder. With no variables the result is "", not a path starting at the root.
TEST(UserFolders, FollowTheXdgVariables) {
    struct Case {
        std::map<std::string, std::string> variables;
        const char* cache;
    } cases[] = {
        {{{"HOME", "/home/ana"}}, "/home/ana/.cache/orbiscape/"},
        {{{"HOME", "/home/ana"}, {"XDG_CACHE_HOME", "/var/cache/ana"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}},
         "/var/cache/ana/orbiscape/"},
        // Relative paths are to be ignored.
        {{{"HOME", "/home/ana"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "run"}},
         "/home/ana/.cache/orbiscape/"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        auto variable = [&](const char* name) {
            auto it = c.variables.find(name);
            return it == c.variables.end() ? std::string() : it->second;
        };
        EXPECT_EQ(userCacheFolder(variable), c.cache);
    }
}

// Only what the service creates gets its user-only permissions; a folder
// the user made, or a link to one, is used as it is; another user's folder
// is refused with a word why.
TEST(UserFolders, ACacheFolderIsCreatedPrivateOrUsedAsItIs) {
    namespace fs = std::filesystem;
    testing_support::TempFolder base;
    // The mask keeps the sticky bit along with the permissions and drops the file type. stat
    // follows links, so a linked folder shows the mode of its target; -1 means that nothing is
    // there.
    auto modeOf = [](const std::string& path) {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
    };
    std::string error;

    // Missing, parents and all.
    const std::string fresh = base.file("home/.cache/orbiscape/");
    ASSERT_TRUE(useUserFolder(fresh, error)) << error;
    EXPECT_EQ(modeOf(fresh), 0700);
    // The parents that had to be made are as private as the folder itself.
    EXPECT_EQ(modeOf(base.file("home/.cache")), 0700);

    // The user's own, shared on purpose: the sticky bit and everyone's access stay.
    const std::string shared = base.file("shared");
    fs::create_directory(shared);
    // Set with chmod because the mode given at creation is cut down by the umask.
    chmod(shared.c_str(), 01777);
    fs::create_directories(base.file("linked/.cache"));
    fs::create_directory_symlink(shared, base.file("linked/.cache/orbiscape"));
    for (const std::string& folder : {shared + "/", base.file("linked/.cache/orbiscape/")}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(useUserFolder(folder, error)) << error;
        EXPECT_EQ(modeOf(shared), 01777);
    }

    // Another user's folder, itself or behind a link: refused, left alone.
    const std::string foreign = base.file("foreign");
    fs::create_directory(foreign);
    chmod(foreign.c_str(), 01777);
    // Only root can give a folder away, so as root the test hands over its own; for anyone else
    // "/" serves as a folder that belongs to another user.
    const uid_t other = geteuid() == 0 ? 65534 : 0;
    // A group of -1 leaves the group unchanged.
    if (geteuid() == 0) ASSERT_EQ(chown(foreign.c_str(), other, static_cast<gid_t>(-1)), 0);
    const std::string owned = geteuid() == 0 ? foreign : std::string("/");
    fs::create_directory_symlink(owned, base.file("planted"));
    for (const std::string& folder : {owned + "/", base.file("planted/")}) {
        SCOPED_TRACE(folder);
        // Cleared so that the message of the previous round cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(useUserFolder(folder, error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    }
    // For other users this folder is their own and was not tried, so there is nothing to compare.
    if (geteuid() == 0) EXPECT_EQ(modeOf(foreign), 01777);

    // A file where the folder should be.
    base.write("file", "x");
    EXPECT_FALSE(useUserFolder(base.file("file/"), error));
}

// Program data is linked into the work folder, except for files that the cloud update writes
// there: a link would send those writes into the data folder. Unfinished .tmp files and locks are
// left out too.
TEST(UserFolders, LinkTheDataButNeverTheCloudFilesTheUpdateWrites) {
    testing_support::TempFolder data, work;
    for (const char* name : {"Photographic (10 km).ocd", "Photographic (10 km).map", "Clouds.int", "Clouds.net",
                             "Clouds.dat", "Clouds (10 km).map", "Cities.txt", "half.map.tmp", "Maps.lock"})
        data.write(name, name);
    work.write("Cities.txt", "the user's own");
    linkProgramData(data.dir(), work.dir());
    namespace fs = std::filesystem;
    for (const char* name : {"Photographic (10 km).ocd", "Photographic (10 km).map", "Clouds.int"})
        EXPECT_TRUE(fs::is_symlink(work.file(name))) << name;
    // symlink_status looks at the link itself, so even a link that leads nowhere would be found
    // here.
    for (const char* name : {"Clouds.net", "Clouds.dat", "Clouds (10 km).map", "half.map.tmp", "Maps.lock"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(work.file(name)))) << name;
    // A real file already in the work folder wins over the data file of the same name.
    EXPECT_FALSE(fs::is_symlink(work.file("Cities.txt")));

    // A link left by a data folder that has moved is made again.
    fs::remove(work.file("Clouds.int"));
    fs::create_symlink(data.file("gone"), work.file("Clouds.int"));
    linkProgramData(data.dir(), work.dir());
    // exists follows the link, so it is true only if the dead link was replaced by one that leads
    // to the file.
    EXPECT_TRUE(fs::exists(work.file("Clouds.int")));
}

TEST(UserFolders, LeftoversGoAndPicturesStay) {
    testing_support::TempFolder work;
    // What goes are the names ending in .tmp and the .frame.bmp; the finished picture, the
    // downloaded clouds and the stored mode must survive.
    for (const char* name : {"wallpaper-1.png", "wallpaper-2.png.tmp", "wallpaper-1.png.frame.bmp",
                             "wallpaper-1.png.frame.bmp.tmp", "Clouds (10 km).tmp", "Clouds.net", "clouds-mode"})
        work.write(name, "x");
    removeLeftovers(work.dir());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(work.dir())) left.push_back(entry.path().filename());
    // A folder is listed in no fixed order, so the names are sorted; capitals come first, which
    // puts Clouds.net before clouds-mode.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Clouds.net", "clouds-mode", "wallpaper-1.png"}));
}

// The next picture gets the name that is not in use, so the one on show is not overwritten. An
// empty last name means a new start, where the files themselves decide.
TEST(UserFolders, PictureNamesAlternate) {
    testing_support::TempFolder work;
    const std::string first = work.file("wallpaper-1.png"), second = work.file("wallpaper-2.png");
    EXPECT_EQ(nextWallpaperPath(work.dir(), "png", ""), first);
    EXPECT_EQ(nextWallpaperPath(work.dir(), "png", first), second);
    EXPECT_EQ(nextWallpaperPath(work.dir(), "png", second), first);
    // At a new start the older of the two is replaced.
    work.write("wallpaper-1.png", "new");
    work.write("wallpaper-2.png", "old");
    // Set five seconds apart by hand, since two files written one after the other may carry the
    // same time.
    std::filesystem::last_write_time(second, std::filesystem::last_write_time(first) - std::chrono::seconds(5));
    EXPECT_EQ(nextWallpaperPath(work.dir(), "png", ""), second);
    std::filesystem::remove(first);
    // A name with no file is taken before an existing picture is replaced.
    EXPECT_EQ(nextWallpaperPath(work.dir(), "png", ""), first);
}

TEST(InstanceLock, ASecondHolderIsRefusedAndToldTheFirst) {
    testing_support::TempFolder folder;
    const std::string path = folder.file("orbiscape-wallpaper.lock");
    std::string holder;
    {
        // The block's end destroys the first lock and so releases it, which is what lets the later
        // one succeed on the same path.
        InstanceLock first;
        ASSERT_TRUE(first.acquire(path, holder)) << holder;
        InstanceLock second;
        EXPECT_FALSE(second.acquire(path, holder));
        // Both locks are in one process and the second is still refused; a lock held by the
        // process as a whole, like fcntl's traditional ones, would let it in.
        EXPECT_EQ(holder, "process " + std::to_string(getpid()));
    }
    InstanceLock afterwards;
    EXPECT_TRUE(afterwards.acquire(path, holder)) << holder;

    // A link planted where the lock goes is not followed.
    const std::string planted = folder.file("planted.lock");
    std::filesystem::create_symlink(folder.file("elsewhere"), planted);
    InstanceLock linked;
    EXPECT_FALSE(linked.acquire(planted, holder));
    // The link's target did not exist, so following the link would have created it.
    EXPECT_FALSE(std::filesystem::exists(folder.file("elsewhere")));
}
