/*
 * Runs the clouds command inside the test process and checks its exit codes together with the
 * files it leaves in a temporary folder. A small made-up composite takes the place of the real
 * picture: downloads fetch it from a server on the loopback address into Clouds.net, a
 * transformation turns it into the "0 km" cloud map, and a generation makes a cloud map as large
 * as a given day map. The failing downloads check above all that an earlier Clouds.net survives
 * unchanged.
 */
#include "cli/orbiscape/clouds_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "globe/engine/map_file.h"
#include "platform/file.h"
#include "testing/image_writers.h"
#include "testing/loopback_server.h"
#include "testing/temp_folder.h"

namespace {

// The vector of words is complete before pointers into it are taken, as a later insertion could
// move the strings. The closing null is not counted in argc, as with the arguments of main.
int run(std::initializer_list<std::string> args) {
    std::vector<std::string> words = {"clouds"};
    words.insert(words.end(), args);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return runCloudsCommand(static_cast<int>(words.size()), argv.data());
}

// A 40 x 60 composite: an area of legend greys around the middle, six grey
// blocks from x = 0 below it.
std::string smallComposite() {
    using testing_support::Rgb;
    // Entries not set below stay black. Entry 1 is a blue, and 10 to 15 become the greys 40, 80
    // and so on up to 240, which still fits a byte.
    std::vector<Rgb> palette(16, Rgb{0, 0, 0});
    palette[1] = {10, 40, 120};
    for (int i = 0; i < 6; ++i) {
        auto b = static_cast<std::uint8_t>(40 + 40 * i);
        palette[10 + i] = {b, b, b};
    }
    // Index 0 is black, so whatever the two loops leave alone is background.
    std::vector<std::uint8_t> px(40 * 60, 0);
    // Columns 2 to 37 of rows 20 to 38. Each row divisible by three is blue, and the others run
    // through the six greys, shifted by one from row to row.
    for (int y = 20; y <= 38; ++y)
        for (int x = 2; x <= 37; ++x) px[y * 40 + x] = static_cast<std::uint8_t>(y % 3 == 0 ? 1 : 10 + (x + y) % 6);
    // Six blocks, each six pixels wide, in rising grey: x = 13 gives index 12, the grey 120.
    for (int y = 42; y <= 56; ++y)
        for (int x = 0; x < 36; ++x) px[y * 40 + x] = static_cast<std::uint8_t>(10 + x / 6);
    return testing_support::makeGif(40, 60, palette, px);
}

TEST(CloudsCommand, UsageErrors) {
    // Besides missing and malformed values, the list holds options given to the wrong subcommand
    // and --url together with --host. The timeout must be a plain number above 0, and 3601 is
    // already too much.
    for (auto args : std::vector<std::vector<std::string>>{{},
                                                           {"fly"},
                                                           {"generate"},
                                                           {"generate", "0"},
                                                           {"generate", "10km"},
                                                           {"transform", "5"},
                                                           {"transform", "--dir"},
                                                           {"download", "--from", "x"},
                                                           {"generate", "10", "--host", "h"},
                                                           {"download", "--timeout", "0"},
                                                           {"download", "--timeout", "-1"},
                                                           {"download", "--timeout", "nan"},
                                                           {"download", "--timeout", "3601"},
                                                           {"download", "--timeout", "5s"},
                                                           {"download", "--timeout"},
                                                           {"transform", "--timeout", "5"},
                                                           {"transform", "--url", "http://h/x"},
                                                           {"download", "--url", "http://h/x", "--host", "h"},
                                                           {"download", "--host", "h/x"},
                                                           {"download", "--host", "user@h"}}) {
        // The arguments are built here again because run() takes an initializer list, which cannot
        // be made from a vector.
        std::vector<std::string> words = {"clouds"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        EXPECT_EQ(runCloudsCommand(static_cast<int>(argv.size()), argv.data()), 2) << words.size();
    }
    // A folder that does not exist counts as a usage error, not as a failure of the work.
    EXPECT_EQ(run({"generate", "10", "--dir", "/no/such/folder"}), 2);
    EXPECT_EQ(run({"--help"}), 0);
}

TEST(CloudsCommand, TransformThenGenerateInAFolder) {
    testing_support::TempFolder folder;
    folder.write("Clouds.int", smallComposite());
    EXPECT_EQ(run({"transform", "--dir", folder.dir()}), 15);  // no Clouds.dat yet
    EXPECT_EQ(run({"transform", "--from", "Clouds.int", "--dir", folder.dir()}), 0);
    // With --from, the source is also kept as Clouds.dat, byte for byte, which is the file the
    // failed call above lacked.
    EXPECT_EQ(folder.read("Clouds.dat"), folder.read("Clouds.int"));
    MapTrailer trailer;
    // The trailer is read with an assertion, because the width below means nothing if it could not
    // be read.
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (0 km).map").c_str(), &trailer));
    EXPECT_EQ(trailer.width, 34);
    // No day map of that resolution: nothing to size the cloud map by.
    EXPECT_EQ(run({"generate", "1080", "--dir", folder.dir()}), 1);
    // The failed generation must not leave a file under the final name.
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds (1080 km).map").c_str()));
    // Writes a map as its pixels, three bytes each, followed by a 12-byte trailer with type, width
    // and height. A 40 x 20 map thus has 2400 + 12 = 2412 bytes. The cast comes first so that the
    // product is formed in std::size_t.
    auto writeDayMap = [&](const std::string& name, std::int32_t width, std::int32_t height) {
        std::string map(static_cast<std::size_t>(width) * height * 3, '\x5A');
        MapTrailer day{MAP_TYPE_COLOR, width, height};
        folder.write(name + ".map", map.append(reinterpret_cast<const char*>(&day), 12));
    };
    writeDayMap("Photographic (1080 km)", 40, 20);
    // The same command that failed above now succeeds, since a day map of 1080 km is there to give
    // the size.
    EXPECT_EQ(run({"generate", "1080", "--dir", folder.dir()}), 0);
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (1080 km).map").c_str(), &trailer));
    EXPECT_EQ(trailer.width, 40);
    EXPECT_EQ(trailer.height, 20);
    // Named, a small map of "1 km" gets a cloud map of its own size.
    writeDayMap("Photographic (1 km)", 360, 180);
    // A size worked out from "1 km" would be some 40,000 columns, so 360 x 180 shows that the
    // trailer of the day map decides.
    EXPECT_EQ(run({"generate", "Photographic (1 km)", "--dir", folder.dir()}), 0);
    ASSERT_TRUE(readMapTrailer(folder.file("Clouds (1 km).map").c_str(), &trailer));
    EXPECT_EQ(trailer.width, 360);
    EXPECT_EQ(trailer.height, 180);
    // A well-formed name without a map fails with 1, while a name that leads out of the folder is
    // refused as a usage error.
    EXPECT_EQ(run({"generate", "Photographic (2 km)", "--dir", folder.dir()}), 1);
    EXPECT_EQ(run({"generate", "../Photographic (1 km)", "--dir", folder.dir()}), 2);
}

TEST(CloudsCommand, DownloadKeepsOnlyAGoodAnswer) {
    testing_support::TempFolder folder;
    const std::string composite = smallComposite();
    {
        testing_support::LoopbackServer server;
        // The answer states its exact length. Port 0 lets the system choose a free port, so the
        // address can only be put together after the start.
        ASSERT_TRUE(server.start(
            0, {{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(composite.size()) + "\r\n\r\n" + composite},
                50,
                false}))
            << server.error();
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        EXPECT_EQ(run({"download", "--host", host, "--dir", folder.dir()}), 0);
        // The server has to finish before its recorded request is read.
        server.join();
        // rfind with position 0 tests only the start of the request. The path is the one used when
        // just a host is named.
        EXPECT_EQ(server.request().rfind("GET /data/comp/latest_cmoll.gif HTTP/1.1\r\n", 0), 0u);
    }
    EXPECT_EQ(folder.read("Clouds.net"), composite);
    // An HTTP error status ends with 6, and a 200 answer whose body is no whole picture with 19.
    // Half a composite without a length looks like a finished transfer, so only a look at the
    // picture itself can tell.
    struct Failure {
        std::string answer;
        int exitCode;
    } failures[] = {
        {"HTTP/1.0 503 Busy\r\n\r\nlater", 6},
        // A captive portal's page, and a picture cut off by a close without a length.
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>Sign in</html>", 19},
        {"HTTP/1.0 200 OK\r\n\r\n" + composite.substr(0, composite.size() / 2), 19},
    };
    for (const Failure& f : failures) {
        testing_support::LoopbackServer server;
        ASSERT_TRUE(server.start(0, {{f.answer}, 50, false})) << server.error();
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/clouds.gif";
        EXPECT_EQ(run({"download", "--url", url, "--dir", folder.dir()}), f.exitCode);
        // The last good composite stays.
        EXPECT_EQ(folder.read("Clouds.net"), composite);
        // A refused download must also clear away its temporary file.
        EXPECT_FALSE(platform::fileExists(folder.file("Clouds.net.tmp").c_str()));
    }
    // An unsupported scheme exits with 1, not with the 2 of a usage error.
    EXPECT_EQ(run({"download", "--url", "ftp://127.0.0.1/clouds.gif", "--dir", folder.dir()}), 1);
}

// A server that sends a byte now and then never holds the download past
// --timeout, however it keeps the connection alive.
TEST(CloudsCommand, DownloadFromADrippingServerEndsAtTheTimeout) {
    testing_support::TempFolder folder;
    // Only has to be recognisable afterwards; it need not be a real picture.
    folder.write("Clouds.net", "GIF89a last good");
    // The header promises 100000 bytes but only 60 follow, one at a time, so the download can
    // never complete. A timeout that began anew with each byte would not end it in time.
    std::vector<std::string> drip(60, "x");
    drip.insert(drip.begin(), "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n");
    testing_support::LoopbackServer server;
    ASSERT_TRUE(server.start(0, {drip, 250, false})) << server.error();
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The steady clock is not moved by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"download", "--host", host, "--timeout", "2", "--dir", folder.dir()}), 8);
    // Leaves six seconds beyond the timeout for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    server.join();
    EXPECT_EQ(folder.read("Clouds.net"), "GIF89a last good");
}

// A server that takes the connection and never answers: the download ends
// at the timeout with its failure, and the last good composite stays.
TEST(CloudsCommand, DownloadFromASilentServerEndsAtTheTimeout) {
    testing_support::TempFolder folder;
    folder.write("Clouds.net", "GIF89a last good");
    testing_support::LoopbackServer server;
    // The empty list of pieces means that not even a status line is sent.
    ASSERT_TRUE(server.start(0, {{}, 50, false, 20000})) << server.error();
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // Fractions of a second are accepted, and the exit code is the same 8 as for the dripping
    // server.
    EXPECT_EQ(run({"download", "--host", host, "--timeout", "0.3", "--dir", folder.dir()}), 8);
    server.join();
    EXPECT_EQ(folder.read("Clouds.net"), "GIF89a last good");
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds.net.tmp").c_str()));
}

}  // namespace
