// Whole-file writes: whatever happens during a save (a reader holding the
// file, a second writer, a full disk, a kill), the file is the old one or the
// new one, never a mixture, and a failure is reported.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "testing/full_disk.h"
#include "testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#endif

using namespace platform;
using testing_support::TempFolder;

namespace {

std::string readBack(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path.c_str(), 1 << 24, &bytes)) return "(unreadable)";
    return std::string(bytes.begin(), bytes.end());
}

// A version of a file whose every byte says which version it is.
std::string version(char mark, std::size_t size) {
    return std::string(size, mark);
}
bool isWholeVersion(const std::string& bytes, const std::vector<std::string>& versions) {
    for (const std::string& v : versions)
        if (bytes == v) return true;
    return false;
}

}  // namespace

TEST(WholeFile, PiecesMakeTheFileAndNoTemporaryStaysBehind) {
    TempFolder folder;
    const std::string path = folder.file("plant.PLT");
    folder.write("plant.PLT", "an older and longer file");
    const FilePiece pieces[] = {{"head", 4}, {"", 0}, {"-tail", 5}};
    ASSERT_EQ(writeWholeFile(path.c_str(), pieces, 3), WholeFileWrite::Written);
    EXPECT_EQ(folder.read("plant.PLT"), "head-tail");
    EXPECT_FALSE(fileExists(replacementPath(path.c_str()).c_str()));
    EXPECT_EQ(listFolder(folder.dir().c_str(), "*").size(), 1u);
}

TEST(WholeFile, ALeftoverTemporaryOfAKilledSaveIsTakenOver) {
    TempFolder folder;
    const std::string path = folder.file("preset.ocp");
    folder.write("preset.ocp", "old");
    folder.write("preset.ocp.new", "half a save from a process that was killed, longer than the next");
    ASSERT_EQ(writeWholeFile(path.c_str(), "new", 3), WholeFileWrite::Written);
    EXPECT_EQ(folder.read("preset.ocp"), "new");
    EXPECT_FALSE(fileExists(replacementPath(path.c_str()).c_str()));
}

TEST(WholeFile, AFileThatCannotBeMadeIsReportedAndTheOldOneStays) {
    TempFolder folder;
    EXPECT_EQ(writeWholeFile(folder.file("no/such/folder/file").c_str(), "x", 1), WholeFileWrite::CannotCreate);
    // A folder where the file should be is not replaced.
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("folder")));
    EXPECT_NE(writeWholeFile(folder.file("folder").c_str(), "x", 1), WholeFileWrite::Written);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder")));
    EXPECT_FALSE(fileExists(replacementPath(folder.file("folder").c_str()).c_str()));
}

TEST(WholeFile, CopiesReplaceTheDestinationWhole) {
    TempFolder folder;
    folder.write("from", version('n', 200000));
    folder.write("to", "old");
    ASSERT_TRUE(copyFile(folder.file("from").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), version('n', 200000));
    EXPECT_FALSE(copyFile(folder.file("missing").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), version('n', 200000));
    EXPECT_FALSE(fileExists(replacementPath(folder.file("to").c_str()).c_str()));
}

// A full disk: the write of the new file fails part-way; the old file stays
// as it was, the failure is reported and no temporary file is left.
TEST(WholeFile, AFullDiskLeavesTheOldFileAndReportsTheFailure) {
    constexpr std::uint64_t kLimit = 64 * 1024;
    if (!testing_support::canRunUnderFileSizeLimit(kLimit))
        GTEST_SKIP() << "runs in its own entry, platform_full_disk_tests, under a file size limit";
    TempFolder folder;
    const std::string path = folder.file("camera.occ");
    const std::string old = version('o', 1000);
    ASSERT_EQ(writeWholeFile(path.c_str(), old.data(), old.size()), WholeFileWrite::Written);
    const int result = testing_support::underFileSizeLimit(kLimit, [&] {
        const std::string big = version('b', 2 * kLimit);
        return static_cast<int>(writeWholeFile(path.c_str(), big.data(), big.size()));
    });
    EXPECT_EQ(result, static_cast<int>(WholeFileWrite::WriteFailed));
    EXPECT_EQ(readBack(path), old);
    EXPECT_FALSE(fileExists(replacementPath(path.c_str()).c_str()));
    // Room again: the next save goes through.
    const int small = testing_support::underFileSizeLimit(kLimit, [&] {
        const std::string fits = version('f', kLimit / 2);
        return static_cast<int>(writeWholeFile(path.c_str(), fits.data(), fits.size()));
    });
    EXPECT_EQ(small, static_cast<int>(WholeFileWrite::Written));
    EXPECT_EQ(readBack(path), version('f', kLimit / 2));
}

// Two writers of one file and a reader: the reader only ever finds one of
// the versions whole, and the last write wins.
TEST(WholeFile, WritersAndAReaderNeverMeetAMixture) {
    TempFolder folder;
    const std::string path = folder.file("picture.PIM");
    const std::vector<std::string> versions = {version('a', 300000), version('b', 170000), version('c', 5)};
    ASSERT_EQ(writeWholeFile(path.c_str(), versions[2].data(), versions[2].size()), WholeFileWrite::Written);
    std::atomic<bool> done{false};
    std::atomic<int> mixtures{0}, reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::vector<std::uint8_t> bytes;
            // A read that meets the file being replaced is tried again, as readers do.
            if (!readWholeFile(path.c_str(), 1 << 20, &bytes)) continue;
            if (!isWholeVersion(std::string(bytes.begin(), bytes.end()), versions)) ++mixtures;
            ++reads;
            // A reader polls, as the plant manager does; one that never lets
            // go would keep a Windows file from ever being replaced.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto writer = [&](const std::string& bytes, std::atomic<int>& failures) {
        for (int i = 0; i < 30; ++i)
            if (writeWholeFile(path.c_str(), bytes.data(), bytes.size()) != WholeFileWrite::Written) ++failures;
    };
    std::atomic<int> failuresA{0}, failuresB{0};
    std::thread a(writer, std::cref(versions[0]), std::ref(failuresA));
    std::thread b(writer, std::cref(versions[1]), std::ref(failuresB));
    a.join();
    b.join();
    done.store(true);
    reader.join();
    EXPECT_EQ(mixtures.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(failuresA.load() + failuresB.load(), 0);
    EXPECT_TRUE(isWholeVersion(readBack(path), versions));
    ASSERT_EQ(writeWholeFile(path.c_str(), versions[2].data(), versions[2].size()), WholeFileWrite::Written);
    EXPECT_EQ(readBack(path), versions[2]);
}

#ifdef _WIN32

namespace {

HANDLE openShared(const std::string& path, DWORD share) {
    return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string readFrom(HANDLE file) {
    std::string bytes(1 << 20, '\0');
    OVERLAPPED at{};
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, &at)) return "(unreadable)";
    bytes.resize(got);
    return bytes;
}

}  // namespace

// Windows' sharing rules: a reader that holds the file open (the plant
// manager reading a plant's name, a plant server loading it) keeps it from
// being replaced, whatever it shares; a reader that lets it be deleted may
// let some systems replace it under its feet, and then reads the old file on.
// A short read is waited for; one that lasts makes the save fail, and the
// file stays as the reader sees it.
TEST(WholeFile, AReaderHoldingTheFileIsWaitedForAndOtherwiseTheSaveFails) {
    TempFolder folder;
    const std::string path = folder.file("held.PLT");
    const std::string old = version('o', 4000), fresh = version('n', 3000);
    for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                        DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        SCOPED_TRACE(share);
        folder.write("held.PLT", old);
        HANDLE reader = openShared(path, share);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        const WholeFileWrite held = writeWholeFile(path.c_str(), fresh.data(), fresh.size());
        EXPECT_EQ(readFrom(reader), old) << "the reader reads the old file whole";
        CloseHandle(reader);
        if (held == WholeFileWrite::Written) {
            EXPECT_TRUE(share & FILE_SHARE_DELETE) << "replaced under a reader that forbade it";
            EXPECT_EQ(readBack(path), fresh);
        } else {
            EXPECT_EQ(held, WholeFileWrite::CannotReplace);
            EXPECT_EQ(readBack(path), old);
        }
        EXPECT_FALSE(fileExists(replacementPath(path.c_str()).c_str()));

        // The reader lets go a moment after the save began.
        folder.write("held.PLT", old);
        reader = openShared(path, share);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        std::thread letGo([reader] {
            Sleep(300);
            CloseHandle(reader);
        });
        EXPECT_EQ(writeWholeFile(path.c_str(), fresh.data(), fresh.size()), WholeFileWrite::Written);
        letGo.join();
        EXPECT_EQ(readBack(path), fresh);
    }
}

#else

// A reader keeps the file it opened, whole, while the file is replaced.
TEST(WholeFile, AReaderKeepsTheOldFileWhileItIsReplaced) {
    TempFolder folder;
    const std::string path = folder.file("held.PLT");
    folder.write("held.PLT", version('o', 4000));
    File reader(path.c_str(), OpenMode::Read);
    ASSERT_TRUE(reader);
    const std::string fresh = version('n', 3000);
    ASSERT_EQ(writeWholeFile(path.c_str(), fresh.data(), fresh.size()), WholeFileWrite::Written);
    std::string held(5000, '\0');
    held.resize(static_cast<std::size_t>(readFileAt(reader.get(), 0, held.data(), 5000)));
    EXPECT_EQ(held, version('o', 4000));
    EXPECT_EQ(readBack(path), fresh);
}

// A process killed at any moment of a save leaves one complete version.
TEST(WholeFile, AKillAtAnyMomentLeavesOneWholeVersion) {
    TempFolder folder;
    const std::string path = folder.file("killed.PLT");
    const std::vector<std::string> versions = {version('a', 400000), version('b', 250000)};
    ASSERT_EQ(writeWholeFile(path.c_str(), versions[1].data(), versions[1].size()), WholeFileWrite::Written);
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) writeWholeFile(path.c_str(), versions[i % 2].data(), versions[i % 2].size());
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(isWholeVersion(readBack(path), versions)) << "round " << round;
    }
}

#endif
