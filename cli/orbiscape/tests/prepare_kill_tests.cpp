// `orbiscape prepare` killed at many moments of its work, then run again:
// the second run always ends with every map complete, and a render after a
// kill never exits 0 from a broken map.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/map_file.h"
#include "platform/file.h"
#include "testing/map_package_builder.h"
#include "testing/temp_folder.h"

namespace {

// The map of the package and the cloud map of its resolution have the same
// width, so that the cloud map is quick to make.
constexpr char kMapName[] = "Photographic (40 km)";
const char* const kMaps[] = {"Photographic (40 km).map", "Photographic (144 km).map", "Clouds (40 km).map",
                             "Clouds (0 km).map", "Clouds (144 km).map"};

pid_t start(const std::vector<std::string>& words) {
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        // Quiet: the progress lines are not what the test looks at.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::int64_t sizeOf(const std::string& path) {
    platform::File file(path.c_str(), platform::OpenMode::Read);
    return file ? platform::fileSize(file.get()) : -1;
}

// The temporary file a run writes `finalName` under ("NAME.*.tmp"), or ""
// when there is none.
std::string temporaryOf(const testing_support::TempFolder& folder, const std::string& finalName) {
    std::vector<std::string> found = platform::listFolder(folder.file("").c_str(), (finalName + ".*.tmp").c_str());
    return found.empty() ? std::string() : folder.file(found.front());
}

bool writing(const testing_support::TempFolder& folder, const std::string& finalName) {
    return !temporaryOf(folder, finalName).empty();
}

std::int64_t writtenOf(const testing_support::TempFolder& folder, const std::string& finalName) {
    std::string temporary = temporaryOf(folder, finalName);
    return temporary.empty() ? -1 : sizeOf(temporary);
}

struct Moment {
    const char* what;
    std::function<bool(const testing_support::TempFolder&)> reached;
};

}  // namespace

TEST(PrepareKilled, RunAgainItAlwaysEndsWithCompleteMaps) {
    const Moment moments[] = {
        {"at once", [](const auto&) { return true; }},
        {"when the map is begun", [](const auto& f) { return writing(f, "Photographic (40 km).map"); }},
        {"half way through the map",
         [](const auto& f) { return writtenOf(f, "Photographic (40 km).map") > 1080 * 540 * 3 / 2; }},
        {"when the map is done", [](const auto& f) { return platform::fileExists(f.file(kMaps[0]).c_str()); }},
        {"while the preview is written", [](const auto& f) { return writing(f, "Photographic (144 km).map"); }},
        {"when the cloud source is transformed", [](const auto& f) { return writing(f, "Clouds (0 km).map"); }},
        {"when its preview is written", [](const auto& f) { return writing(f, "Clouds (144 km).map"); }},
        {"while the cloud map is generated", [](const auto& f) { return writing(f, "Clouds (40 km).map"); }},
        {"half way through the cloud map",
         [](const auto& f) { return writtenOf(f, "Clouds (40 km).map") > 1080 * 540 / 2; }},
        {"when the cloud map is done", [](const auto& f) { return platform::fileExists(f.file(kMaps[2]).c_str()); }},
    };
    for (const Moment& moment : moments) {
        for (const char* command : {"prepare", "render"}) {
            SCOPED_TRACE(std::string(moment.what) + ", then " + command);
            testing_support::TempFolder folder;
            folder.write(std::string(kMapName) + ".ocd", testing_support::colourPackage());
            folder.write("Clouds.int", cloud_testing::standardComposite().gif());

            pid_t first = start({ORBISCAPE_PROGRAM, "prepare", "--dir", folder.dir()});
            ASSERT_GT(first, 0);
            // Polls the folder until the moment comes or the run has ended.
            int status = 0;
            while (!moment.reached(folder) && waitpid(first, &status, WNOHANG) == 0) usleep(200);
            kill(first, SIGKILL);
            waitpid(first, &status, 0);

            std::vector<std::string> again = {ORBISCAPE_PROGRAM, command, "--dir", folder.dir()};
            if (std::string(command) == "render")
                again.insert(again.end(), {"--map", kMapName, "--size", "64x32", "--time", "2000-03-21T12:00:00Z", "-o",
                                           folder.file("out.bmp")});
            ASSERT_EQ(waitFor(start(again)), 0);
            if (std::string(command) == "render") {
                // The render makes what it draws from; the previews are the
                // next preparation's work.
                EXPECT_EQ(sizeOf(folder.file("out.bmp")), 54 + 32 * 64 * 3);
                for (const char* map : {kMaps[0], kMaps[2]})
                    EXPECT_TRUE(isCompleteMapFile(folder.file(map).c_str())) << map;
                ASSERT_EQ(waitFor(start({ORBISCAPE_PROGRAM, "prepare", "--dir", folder.dir()})), 0);
            }
            for (const char* map : kMaps) EXPECT_TRUE(isCompleteMapFile(folder.file(map).c_str())) << map;
        }
    }
}

// A map cut short under its final name (as an earlier version could leave
// it) with its package gone: the render refuses it instead of exiting 0
// with a picture of garbage.
TEST(PrepareKilled, ARenderNeverExitsZeroFromABrokenMap) {
    testing_support::TempFolder folder;
    std::string map(1080 * 540 * 3, '\x40');
    MapTrailer trailer{MAP_TYPE_COLOR, 1080, 540};
    map.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    const std::vector<std::string> render = {ORBISCAPE_PROGRAM, "render", "--dir",    folder.dir(),
                                             "--map",           kMapName, "--clouds", "off",
                                             "--size",          "64x32",  "-o",       folder.file("out.bmp")};
    struct Case {
        const char* what;
        std::string bytes;
        int exitCode;
    } cases[] = {
        {"a whole map", map, 0},
        {"cut inside the pixels", map.substr(0, map.size() / 3), 1},
        {"cut inside the trailer", map.substr(0, map.size() - 4), 1},
        {"a trailer with a height of -2^31",
         [&] {
             std::string bytes = map;
             MapTrailer bad{MAP_TYPE_COLOR, 1080, INT32_MIN};
             bytes.replace(bytes.size() - 12, 12, reinterpret_cast<const char*>(&bad), 12);
             return bytes;
         }(),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::deleteFile(folder.file("out.bmp").c_str());
        folder.write(std::string(kMapName) + ".map", c.bytes);
        EXPECT_EQ(waitFor(start(render)), c.exitCode);
        EXPECT_EQ(platform::fileExists(folder.file("out.bmp").c_str()), c.exitCode == 0);
    }
}

// A name alone makes no cloud map: a record naming a map that is not there
// ends with a failure and leaves no cloud map of its resolution behind.
TEST(PrepareKilled, AMissingDayMapMakesNoCloudMap) {
    testing_support::TempFolder folder;
    folder.write("Clouds.int", cloud_testing::standardComposite().gif());
    for (const char* name : {"x (1000 km)", "Photographic (1 km)"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(waitFor(start({ORBISCAPE_PROGRAM, "render", "--dir", folder.dir(), "--map", name, "--size", "64x32",
                                 "-o", folder.file("out.bmp")})),
                  1);
        EXPECT_FALSE(platform::fileExists(
            folder.file(std::string("Clouds (") + (name[0] == 'x' ? "1000" : "1") + " km).map").c_str()));
        EXPECT_FALSE(platform::fileExists(folder.file("out.bmp").c_str()));
    }
}

// First uses at once on a fresh folder: three renders and a preparation
// started together all succeed and leave complete maps, round after round
// (they used to write through one temporary file and fail with code 32).
TEST(PrepareTogether, RendersAndAPreparationStartedAtOnceAllSucceed) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testing_support::TempFolder folder;
        folder.write(std::string(kMapName) + ".ocd", testing_support::colourPackage());
        folder.write("Clouds.int", cloud_testing::standardComposite().gif());
        std::vector<pid_t> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(
                start({ORBISCAPE_PROGRAM, "render", "--dir", folder.dir(), "--map", kMapName, "--size", "64x32",
                       "--time", "2000-03-21T12:00:00Z", "-o", folder.file("out" + std::to_string(i) + ".bmp")}));
        runs.push_back(start({ORBISCAPE_PROGRAM, "prepare", "--dir", folder.dir()}));
        for (pid_t run : runs) EXPECT_EQ(waitFor(run), 0);
        for (const char* map : kMaps) EXPECT_TRUE(isCompleteMapFile(folder.file(map).c_str())) << map;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(sizeOf(folder.file("out" + std::to_string(i) + ".bmp")), 54 + 32 * 64 * 3);
        EXPECT_TRUE(platform::listFolder(folder.file("").c_str(), "*.tmp").empty());
    }
}
