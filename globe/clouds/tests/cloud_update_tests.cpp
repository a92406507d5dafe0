/*
 * Checks how cloud updates are decided and carried out. Table tests cover the small decisions:
 * file age, download and rebuild plan, server address, and the resolutions and sizes read from day
 * maps. The worker tests then run whole updates in a temporary folder against a local server:
 * "Clouds.net" (downloaded) or "Clouds.int" (built in) becomes "Clouds.dat", then the 0 km map,
 * then one map for each resolution, and last a request to render. The update host, the last mode
 * and the counters are shared by the whole process, so the fixture sets them before each worker
 * test.
 */
#include "globe/clouds/cloud_update.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "globe/clouds/status_line.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/clouds/tests/status_recorder.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"
#include "testing/loopback_server.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::LoopbackServer;
using testing_support::ServerScript;
using testing_support::TempFolder;

// The routine run, "Update Now" with Ctrl, "Update Now".
constexpr int R = CLOUD_TRIGGER_ROUTINE, F = CLOUD_TRIGGER_FORCED, U = CLOUD_TRIGGER_UPDATE_NOW;

// The plan depends on its four arguments alone, so no file or server is needed. A row with
// download true and rebuild false does not mean that the maps stay as they are: a successful
// download leads to new maps anyway, as the worker's automatic run shows. The rebuild flag matters
// when the file at hand is to be used again.
TEST(CloudUpdatePlan, DecisionTable) {
    // Mode 0 is random, 1 automatic and 2 manual. The age is in whole minutes as fileAgeMinutes
    // gives it, with -1 for a missing file, which counts as stale rather than as very fresh.
    struct Case {
        int mode, trigger;
        bool modeChanged;
        std::int32_t age;
        bool download, rebuild;
    };
    const Case cases[] = {
        // Automatic: stale means older than six hours, or no file at all.
        {1, R, false, 361, true, false},
        {1, R, false, 360, false, false},
        {1, R, false, -1, true, false},
        {1, R, false, 0, false, false},
        {1, F, false, 0, true, false},  // Ctrl forces a download of a fresh file
        {1, U, false, 0, false, true},  // "Update Now" rebuilds from the fresh file
        {1, U, false, 361, true, true},
        {1, R, true, 10, false, true},  // a changed mode rebuilds from the fresh file
        // Manual: two days old, but nothing asked for it.
        {2, R, false, 2 * 24 * 60, false, false},
        {2, R, false, -1, false, false},
        // Manual just selected: a stale file is fetched, a fresh one only rebuilt.
        {2, R, true, 2 * 24 * 60, true, true},
        {2, R, true, -1, true, true},
        {2, R, true, 10, false, true},
        {2, U, false, 361, true, true},
        {2, U, false, 10, false, true},
        {2, F, false, 10, true, false},
        // Random clouds never download; switching to them rebuilds from the built-in image.
        {0, R, true, -1, false, true},
        {0, R, false, -1, false, false},
        {0, F, false, -1, false, false},
        {0, U, false, 999, false, true},
    };
    for (const Case& c : cases) {
        const CloudUpdatePlan plan = planCloudUpdate(c.mode, c.trigger, c.modeChanged, c.age);
        EXPECT_EQ(plan.download, c.download)
            << "mode " << c.mode << " trigger " << c.trigger << " changed " << c.modeChanged << " age " << c.age;
        EXPECT_EQ(plan.rebuild, c.rebuild)
            << "mode " << c.mode << " trigger " << c.trigger << " changed " << c.modeChanged << " age " << c.age;
    }
}

// Moves the last write time back instead of waiting. The time has to come from the file system's
// own clock type, whose epoch may differ from that of system_clock.
void setAgeMinutes(const std::string& path, int minutes) {
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

TEST(FileAgeMinutes, WholeMinutesSinceTheLastWrite) {
    TempFolder folder;
    folder.write("Clouds.net", "x");
    // A moment passes between setting the time and reading it, so the age is always slightly more
    // than the minutes set. It must be rounded down: 360 minutes and a few milliseconds still
    // count as 360.
    for (int minutes : {0, 1, 360, 361, 2 * 24 * 60}) {
        setAgeMinutes(folder.file("Clouds.net"), minutes);
        EXPECT_EQ(fileAgeMinutes(folder.file("Clouds.net").c_str()), minutes);
    }
    EXPECT_EQ(fileAgeMinutes(folder.file("missing.net").c_str()), -1);
    // A clock set back must not make the file look fresh for ever.
    std::filesystem::last_write_time(folder.file("Clouds.net"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(48));
    // The file is dated 48 hours ahead, where a plain difference would give about -2880 minutes.
    // The age has to come out above the stale limit instead, so that an automatic run fetches a
    // new picture.
    EXPECT_GT(fileAgeMinutes(folder.file("Clouds.net").c_str()), kCloudStaleMinutes);
}

// Joins the measured age to the plan. The limit is exclusive, so 361 minutes downloads and 360
// does not, and the second half holds only because the milliseconds spent in the test are rounded
// away.
TEST(FileAgeMinutes, TheSixHourBoundaryOfAnAutomaticRun) {
    TempFolder folder;
    folder.write("Clouds.net", "x");
    const std::string path = folder.file("Clouds.net");
    setAgeMinutes(path, 361);
    EXPECT_TRUE(planCloudUpdate(CLOUDS_AUTOMATIC, R, false, fileAgeMinutes(path.c_str())).download);
    setAgeMinutes(path, 360);
    EXPECT_FALSE(planCloudUpdate(CLOUDS_AUTOMATIC, R, false, fileAgeMinutes(path.c_str())).download);
}

// A resolution is the positive whole number between a name's last "(" and " km)". Repeats are
// dropped and the order of first appearance is kept, so 144, 10, none, 144 gives {144, 10}. Zero,
// negative numbers, words and numbers too large for 32 bits are passed over without ending the
// list.
TEST(MapResolutions, DistinctValuesInListOrder) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::int32_t> resolutions;
    };
    // Twenty different resolutions, more than the list may hold: the first kMaxCloudResolutions
    // are kept and the rest dropped.
    std::vector<std::string> many;
    for (int km = 1; km <= 20; ++km) many.push_back("Map (" + std::to_string(km) + " km)");
    std::vector<std::int32_t> first16;
    for (int km = 1; km <= kMaxCloudResolutions; ++km) first16.push_back(km);
    const Case cases[] = {
        {{"Photographic (10 km)", "Scientific (10 km)"}, {10}},
        {{"Scientific (144 km)", "Photographic (10 km)", "Plain", "Other (144 km)"}, {144, 10}},
        {{"Night (2) (20 km)"}, {20}},  // the last "(" counts
        {{"Zero (0 km)", "Negative (-5 km)", "Words (ten km)", "Huge (99999999999 km)", "("}, {}},
        {{}, {}},
        {many, first16},
    };
    for (const Case& c : cases) EXPECT_EQ(mapResolutions(c.names), c.resolutions);
}

// A setting is a bare host with an optional port from 1 to 65535. Anything else gives the whole
// default, not a repaired setting: "mirror.example.org/other/path" does not keep its host part.
// Spaces and line breaks are refused too, since the text becomes part of a URL.
TEST(CloudServerHost, TheSettingOrTheDefault) {
    const std::pair<const char*, const char*> cases[] = {
        {"", kDefaultCloudHost},
        {"127.0.0.1:8080", "127.0.0.1:8080"},
        {"mirror.example.org", "mirror.example.org"},
        {"mirror.example.org:80", "mirror.example.org:80"},
        {"mirror.example.org/other/path", kDefaultCloudHost},
        {"http://mirror.example.org", kDefaultCloudHost},
        {"user@mirror.example.org", kDefaultCloudHost},
        {"mirror example", kDefaultCloudHost},
        {"mirror:0", kDefaultCloudHost},
        {"mirror:65536", kDefaultCloudHost},
        {"mirror:", kDefaultCloudHost},
        {"mirror\r\nHost: x", kDefaultCloudHost},
    };
    for (const auto& [setting, host] : cases) EXPECT_EQ(cloudServerHost(setting), host) << setting;
    EXPECT_EQ(cloudImageUrl("127.0.0.1:8080"), "http://127.0.0.1:8080/data/comp/latest_cmoll.gif");
}

// "CloudURL" wins; without it "CloudServer" names the default picture's host.
TEST(ChosenCloudUrl, TheUrlSettingOrTheServersDefaultPicture) {
    EXPECT_EQ(chosenCloudUrl("", ""), kDefaultCloudUrl);
    EXPECT_EQ(chosenCloudUrl("", "mirror.example.org:8080"),
              "http://mirror.example.org:8080/data/comp/latest_cmoll.gif");
    EXPECT_EQ(chosenCloudUrl("https://example.org/clouds.jpg", "mirror.example.org"), "https://example.org/clouds.jpg");
    // Handed to the download as it is, which refuses it with its own message.
    EXPECT_EQ(chosenCloudUrl("ftp://example.org/clouds.jpg", ""), "ftp://example.org/clouds.jpg");
}

// The worker on a folder of its own, with a real server on 127.0.0.1.
std::atomic<int> renderRequests{0};
// The counters are global so that host callbacks without captures can reach them, and atomic
// because a run begun by startCloudUpdate goes on while the test's own thread waits.
std::atomic<int> finishedRuns{0};
// Needed only where startCloudUpdate is tested, since that call takes just a trigger. The run()
// helper writes the mode into the request itself.
std::int32_t hostMode = 0;

// Gives each test a folder with a built-in composite and day maps but no "Clouds.net", so an
// automatic run starts out stale. Most tests call the worker directly through run() and can check
// files and counters as soon as it returns.
class CloudUpdateWorker : public ::testing::Test {
protected:
    void SetUp() override {
        buildRandomTable(-1);
        renderRequests = 0;
        finishedRuns = 0;
        CloudUpdateHost host;
        host.programFolder = folder.dir();
        host.cloudsMode = [] { return hostMode; };
        host.mapNames = [] {
            return std::vector<std::string>{"Photographic (1080 km)", "Scientific (1080 km)", "Plain",
                                            "Scientific (2160 km)"};
        };
        host.requestRenders = [] { ++renderRequests; };
        host.runFinished = [] { ++finishedRuns; };
        // Short enough that a silent server ends a test in seconds, and well below the 8000 ms for
        // which the silent server below holds its connection.
        host.download.receiveTimeoutMs = 2000;
        host.download.transferTimeoutMs = 20000;
        host.clock = [] { return std::int64_t{1800000000}; };
        setCloudUpdateHost(host);
        folder.write("Clouds.int", builtIn);
        writeDayMaps(folder);
    }
    // The day maps the names stand for; their sizes give the cloud maps'.
    static void writeDayMaps(TempFolder& into) {
        for (const auto& [name, width] : {std::pair<const char*, std::int32_t>{"Photographic (1080 km)", 40},
                                          {"Scientific (1080 km)", 40},
                                          {"Scientific (2160 km)", 20}}) {
            // A day map is three bytes a pixel followed by a 12-byte trailer with type, width and
            // height. Width 40 gives 40 x 20 x 3 = 2400 bytes, 2412 with the trailer.
            std::string map(static_cast<std::size_t>(width) * (width / 2) * 3, '\x5A');
            MapTrailer trailer{MAP_TYPE_COLOR, width, width / 2};
            into.write(std::string(name) + ".map", map.append(reinterpret_cast<const char*>(&trailer), 12));
        }
    }
    // The host holds the path of this test's folder, which is deleted with the fixture, so an
    // empty host takes its place.
    void TearDown() override { setCloudUpdateHost(CloudUpdateHost()); }

    // One run in `mode` after a run in `previousMode`, against `server` when given.
    int run(int previousMode, int mode, int trigger, LoopbackServer* server = nullptr) {
        // The worker compares the request's mode with this remembered one. Equal modes make an
        // unchanged run, while 1 followed by 2 counts as "manual just selected".
        setLastCloudMode(previousMode);
        CloudUpdateRequest request;
        request.trigger = trigger;
        request.mode = mode;
        // These names must match the maps from writeDayMaps, which supply the sizes. Two names
        // share 1080 km and give one cloud map; "Plain" has no resolution and gives none.
        request.mapNames = {"Photographic (1080 km)", "Scientific (1080 km)", "Plain", "Scientific (2160 km)"};
        // Port 9 of 127.0.0.1 has no server: a download that should not happen fails.
        request.url = cloudImageUrl(server ? "127.0.0.1:" + std::to_string(server->port()) : "127.0.0.1:9");
        return cloudUpdateWorker(request);
    }
    bool exists(const char* name) { return platform::fileExists(folder.file(name).c_str()); }

    // Each header line in `head` must end with its own line break, because the length header and
    // the blank line are added straight after it. The body "gone" gets "Content-Length: 4".
    static ServerScript answer(const std::string& head, const std::string& body) {
        ServerScript script;
        script.chunks = {head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
        script.pauseMs = 0;
        return script;
    }

    TempFolder folder;
    const std::string downloaded = cloud_testing::standardComposite().gif();
    // The standard composite with one patch of the ellipse painted in a single grey. Its legend
    // and outline stay readable, so it transforms as well, but its bytes differ from `downloaded`
    // and show which source reached "Clouds.dat".
    const std::string builtIn = [] {
        cloud_testing::Composite composite = cloud_testing::standardComposite();
        composite.fill(10, 25, 20, 30, cloud_testing::kGrey + 5);
        return composite.gif();
    }();
};

TEST_F(CloudUpdateWorker, AnAutomaticRunDownloadsAndRebuildsEveryResolution) {
    LoopbackServer server;
    // Port 0 lets the system pick a free port, which run() then asks the server for.
    ASSERT_TRUE(server.start(0, answer("HTTP/1.0 200 OK\r\n", downloaded))) << server.error();
    EXPECT_EQ(run(1, 1, R, &server), CLOUD_RUN_OK);
    server.join();
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // request begins.
    EXPECT_EQ(server.request().rfind("GET /data/comp/latest_cmoll.gif HTTP/1.1\r\n", 0), 0u) << server.request();
    EXPECT_EQ(folder.read("Clouds.net"), downloaded);
    EXPECT_EQ(folder.read("Clouds.dat"), downloaded);
    EXPECT_TRUE(exists("Clouds (0 km).map"));
    EXPECT_TRUE(exists("Clouds (1080 km).map"));
    EXPECT_TRUE(exists("Clouds (2160 km).map"));
    // One request for the whole run, although two resolutions were rebuilt.
    EXPECT_EQ(renderRequests, 1);
}

TEST_F(CloudUpdateWorker, AFailedDownloadDeletesTheFileAndKeepsTheMaps) {
    folder.write("Clouds.net", downloaded);
    // 400 minutes is past the limit of 360, so the routine run tries a download. Its failure
    // removes even this older file, and the next automatic run finds none and tries again.
    setAgeMinutes(folder.file("Clouds.net"), 400);
    folder.write("Clouds.dat", "the composite in use");
    folder.write("Clouds (1080 km).map", "the map in use");
    StatusRecorder status;
    LoopbackServer server;
    ASSERT_TRUE(server.start(0, answer("HTTP/1.0 404 Not Found\r\n", "gone"))) << server.error();
    EXPECT_EQ(run(1, 1, R, &server), CLOUD_RUN_DOWNLOAD_FAILED);
    server.join();
    EXPECT_FALSE(exists("Clouds.net"));
    EXPECT_EQ(folder.read("Clouds.dat"), "the composite in use");
    EXPECT_EQ(folder.read("Clouds (1080 km).map"), "the map in use");
    EXPECT_EQ(renderRequests, 0);
    EXPECT_EQ(latestStatusText(), "Download failed: the server refused (HTTP status)");
}

// A hotel network's sign-in page in place of the picture: the last good
// composite and its maps stay, and the next run tries again.
TEST_F(CloudUpdateWorker, APageThatIsNoPictureReplacesNothing) {
    folder.write("Clouds.net", downloaded);
    setAgeMinutes(folder.file("Clouds.net"), 400);
    folder.write("Clouds.dat", "the composite in use");
    folder.write("Clouds (1080 km).map", "the map in use");
    // The second body is the first half of a real GIF. It begins with a proper signature, so the
    // picture has to be checked beyond its first bytes.
    for (const std::string& page :
         {std::string("<html><body>Sign in to continue</body></html>"), downloaded.substr(0, downloaded.size() / 2)}) {
        SCOPED_TRACE(page.substr(0, 6));
        LoopbackServer server;
        ServerScript portal;
        // No length: a close ends the body, as a cut connection does.
        portal.chunks = {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page};
        portal.pauseMs = 0;
        ASSERT_TRUE(server.start(0, portal)) << server.error();
        EXPECT_EQ(run(1, 1, R, &server), CLOUD_RUN_DOWNLOAD_FAILED);
        server.join();
        EXPECT_EQ(latestStatusText(), "Download failed: the answer is not a cloud picture");
        EXPECT_FALSE(exists("Clouds.net"));  // missing, hence stale: the next run tries again
        EXPECT_FALSE(exists("Clouds.net.tmp"));
        EXPECT_EQ(folder.read("Clouds.dat"), "the composite in use");
        EXPECT_EQ(folder.read("Clouds (1080 km).map"), "the map in use");
        EXPECT_EQ(renderRequests, 0);
    }
    EXPECT_TRUE(
        planCloudUpdate(CLOUDS_AUTOMATIC, R, false, fileAgeMinutes(folder.file("Clouds.net").c_str())).download);
}

TEST_F(CloudUpdateWorker, AServerThatFallsSilentEndsTheRun) {
    LoopbackServer server;
    ServerScript silent;
    // Six bytes of a promised 5000 arrive and then nothing more, so the receive timeout has to end
    // the wait.
    silent.chunks = {"HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\nGIF89a"};
    silent.holdMs = 8000;
    ASSERT_TRUE(server.start(0, silent)) << server.error();
    EXPECT_EQ(run(1, 1, R, &server), CLOUD_RUN_DOWNLOAD_FAILED);
    EXPECT_FALSE(exists("Clouds.net"));
}

TEST_F(CloudUpdateWorker, RunsWithoutADownload) {
    struct Case {
        const char* what;
        int previousMode, mode, trigger;
        int netAgeMinutes;  // -1: no "Clouds.net"
        const char* dat;    // "Clouds.dat" afterwards: "net", "int" or "old"
        bool rebuilt;
    };
    // "Clouds.dat" is replaced from the mode's source even in rows that rebuild nothing. Only the
    // resolution maps and the render request depend on `rebuilt`.
    const Case cases[] = {
        {"manual, two days old, unchanged", 2, 2, R, 2 * 24 * 60, "net", false},
        {"manual just selected, fresh file", 1, 2, R, 30, "net", true},
        {"automatic to random", 1, 0, R, 30, "int", true},
        {"random, unchanged", 0, 0, R, -1, "int", false},
        {"update now in automatic mode, fresh file", 1, 1, U, 30, "net", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("Clouds.dat", "old");
        // The rows share one folder, so the map left by an earlier row must go first; otherwise
        // its presence would not prove a rebuild.
        platform::deleteFile(folder.file("Clouds (1080 km).map").c_str());
        platform::deleteFile(folder.file("Clouds.net").c_str());
        if (c.netAgeMinutes >= 0) {
            folder.write("Clouds.net", downloaded);
            setAgeMinutes(folder.file("Clouds.net"), c.netAgeMinutes);
        }
        renderRequests = 0;
        // No server is passed. A row that tried to download would fail at port 9 and not return
        // CLOUD_RUN_OK.
        EXPECT_EQ(run(c.previousMode, c.mode, c.trigger), CLOUD_RUN_OK);
        const std::string expected = std::string(c.dat) == "net" ? downloaded : builtIn;
        EXPECT_EQ(folder.read("Clouds.dat"), expected);
        EXPECT_EQ(exists("Clouds (1080 km).map"), c.rebuilt);
        EXPECT_EQ(renderRequests, c.rebuilt ? 1 : 0);
    }
}

// The Windows program ships the built-in composite in its program folder,
// which a standard user may not change, and keeps the rest in the user's own.
TEST_F(CloudUpdateWorker, WithADataFolderOnlyTheBuiltInCompositeIsReadFromTheProgramFolder) {
    TempFolder data;
    writeDayMaps(data);  // made by the map preparation, beside what it writes
    // The callbacks are left unset: run() puts the mode and the names into the request, and a run
    // ends well without anyone to ask for renders.
    CloudUpdateHost host;
    host.programFolder = folder.dir();
    host.dataFolder = data.dir();
    host.download.receiveTimeoutMs = 2000;
    host.download.transferTimeoutMs = 20000;
    host.clock = [] { return std::int64_t{1800000000}; };
    setCloudUpdateHost(host);
    // Taken after SetUp has filled the folder, so a file that either run adds to or removes from
    // the program folder changes the list.
    const std::vector<std::string> shipped = platform::listFolder(folder.dir().c_str(), "*");

    EXPECT_EQ(run(1, 0, R), CLOUD_RUN_OK);
    EXPECT_EQ(data.read("Clouds.dat"), builtIn);
    EXPECT_TRUE(platform::fileExists(data.file("Clouds (1080 km).map").c_str()));

    LoopbackServer server;
    ASSERT_TRUE(server.start(0, answer("HTTP/1.0 200 OK\r\n", downloaded))) << server.error();
    EXPECT_EQ(run(0, 1, R, &server), CLOUD_RUN_OK);
    server.join();
    EXPECT_EQ(data.read("Clouds.net"), downloaded);
    EXPECT_EQ(data.read("Clouds.dat"), downloaded);
    EXPECT_EQ(platform::listFolder(folder.dir().c_str(), "*"), shipped) << "nothing is written beside the program";
}

TEST_F(CloudUpdateWorker, CtrlDownloadsAFreshFileAgain) {
    // At 60 minutes the file is fresh, so only the forced trigger explains a download. Its text is
    // no picture, so using it again could not yield the maps.
    folder.write("Clouds.net", "an hour old");
    setAgeMinutes(folder.file("Clouds.net"), 60);
    LoopbackServer server;
    ASSERT_TRUE(server.start(0, answer("HTTP/1.0 200 OK\r\n", downloaded))) << server.error();
    EXPECT_EQ(run(1, 1, F, &server), CLOUD_RUN_OK);
    server.join();
    EXPECT_EQ(folder.read("Clouds.net"), downloaded);
    EXPECT_TRUE(exists("Clouds (2160 km).map"));
}

TEST_F(CloudUpdateWorker, ABrokenCompositeEndsTheRunBeforeTheMaps) {
    folder.write("Clouds.int", "not a picture");
    EXPECT_EQ(run(1, 0, R), CLOUD_RUN_TRANSFORM_FAILED);
    EXPECT_FALSE(exists("Clouds (1080 km).map"));
    EXPECT_EQ(renderRequests, 0);
}

TEST_F(CloudUpdateWorker, ASecondStartWhileBusyIsRefused) {
    // A server that answers slowly keeps the first run busy.
    LoopbackServer server;
    ServerScript slow;
    // The answer comes in three pieces with pauses between them, which leaves time to try the
    // second start.
    slow.chunks = {"HTTP/1.0 200 OK\r\n", "Content-Length: " + std::to_string(downloaded.size()) + "\r\n\r\n",
                   downloaded};
    slow.pauseMs = 400;
    ASSERT_TRUE(server.start(0, slow)) << server.error();
    CloudUpdateHost host;
    host.programFolder = folder.dir();
    host.cloudsMode = [] { return hostMode; };
    // Static, so that the callback can use it without a capture and it outlives the test body.
    static std::string setting;
    setting = "127.0.0.1:" + std::to_string(server.port());
    host.serverSetting = [] { return setting; };
    host.runFinished = [] { ++finishedRuns; };
    setCloudUpdateHost(host);
    hostMode = CLOUDS_AUTOMATIC;
    // Same mode as before, so the download comes from the missing "Clouds.net" and not from a
    // changed mode.
    setLastCloudMode(CLOUDS_AUTOMATIC);

    EXPECT_EQ(startCloudUpdate(R), CLOUD_START_OK);
    EXPECT_TRUE(cloudUpdateBusy());
    EXPECT_EQ(startCloudUpdate(F), CLOUD_START_BUSY);
    // Waits at most 400 x 25 ms = 10 seconds, so a run that hangs fails the test instead of
    // blocking it.
    for (int round = 0; round < 400 && cloudUpdateBusy(); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_FALSE(cloudUpdateBusy());
    // Read as soon as the run is no longer busy, so runFinished must be called before that state
    // ends. The refused start must not count as a run.
    EXPECT_EQ(finishedRuns, 1);
    server.join();
    EXPECT_EQ(folder.read("Clouds.net"), downloaded);
    hostMode = CLOUDS_RANDOM;
}

}  // namespace

// A run makes each resolution's cloud map as large as the first day map of
// it that is there: never from the name, and none for a name without a map.
TEST(CloudMapsFor, TheDayMapsThatAreThereGiveTheSizes) {
    TempFolder folder;
    auto writeDayMap = [&](const std::string& name, std::int32_t width, std::int32_t height) {
        std::string map(static_cast<std::size_t>(width) * height * 3, '\x5A');
        MapTrailer trailer{MAP_TYPE_COLOR, width, height};
        folder.write(name + ".map", map.append(reinterpret_cast<const char*>(&trailer), 12));
    };
    // 540 pixels is far too few for a map of the globe at 1 km, so this width can come only from
    // the file.
    writeDayMap("Photographic (1 km)", 540, 270);
    writeDayMap("Scientific (10 km)", 60, 30);
    folder.write("Cut (20 km).map", "short");
    // For 10 km the first name has no file, so the second gives the size. "Cut" is shorter than a
    // trailer and "Gone" does not exist, so neither adds an entry.
    std::vector<CloudMapOfDayMap> maps = cloudMapsFor(
        folder.dir(), {"Photographic (1 km)", "Missing (10 km)", "Scientific (10 km)", "Cut (20 km)", "Gone (5 km)"});
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].resolution, 1);
    EXPECT_EQ(maps[0].size.width, 540);
    EXPECT_EQ(maps[0].size.height, 270);
    EXPECT_EQ(maps[1].resolution, 10);
    EXPECT_EQ(maps[1].size.width, 60);
}
