/*
 * Exercises the file functions on real files, which the tests create inside a TempFolder and check
 * by reading them back. Open handles belong to File objects, so the end of a scope decides when a
 * file is closed and several inner blocks exist for that alone. Further tests cover wildcard
 * matching, positioned reads, mapped views and a lock file. Where Windows and other systems
 * differ, the expectation is either compiled in or chosen from what the call returned.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/file_lock.h"
#include "platform/mapped_file.h"
#include "platform/path_pattern.h"
#include "testing/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

// Rewinds first, so the result does not depend on where earlier writes or seeks left the position.
// Afterwards the position is at the end of the file; a caller that wants to write elsewhere must
// seek again.
std::string readAll(FileHandle file) {
    std::string bytes(static_cast<size_t>(fileSize(file)), '\0');
    EXPECT_TRUE(seekFile(file, 0));
    EXPECT_EQ(readFile(file, bytes.data(), static_cast<std::int32_t>(bytes.size())),
              static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(PlatformFile, TheOwnerClosesOnceAndHandsOverOnMove) {
    TempFolder folder;
    const std::string path = folder.file("owned");
    {
        File created(path.c_str(), OpenMode::CreateTruncate);
        ASSERT_TRUE(created);
        ASSERT_EQ(writeFile(created.get(), "ab", 2), 2);
        // The move empties its source: created tests false from here, and moved holds the same
        // open handle, so the two never close it twice.
        File moved = std::move(created);
        EXPECT_FALSE(created);
        ASSERT_TRUE(moved);
        EXPECT_EQ(readAll(moved.get()), "ab") << "the handle itself moved, still open";
        // Move assignment gives the handle back to the first variable, which closes it at the end
        // of the block.
        created = std::move(moved);
        EXPECT_TRUE(created);
#ifdef _WIN32
        // Checked on Windows only, because other systems let an open file be unlinked.
        EXPECT_FALSE(deleteFile(path.c_str())) << "still open";
#endif
    }
    EXPECT_TRUE(deleteFile(path.c_str())) << "closed when its owner went";
    File missing(path.c_str(), OpenMode::Read);
    EXPECT_FALSE(missing);
}

TEST(PlatformFile, WholeFilesReadBackAndRefuseWhatIsTooLarge) {
    TempFolder folder;
    const std::string path = folder.file("whole");
    const std::string text = "three\nlines\nhere";
    ASSERT_EQ(writeWholeFile(path.c_str(), text.data(), text.size()), WholeFileWrite::Written);
    std::vector<std::uint8_t> bytes;
    // The limit is inclusive: the text has 16 bytes, so a limit of 16 passes and 15 fails.
    ASSERT_TRUE(readWholeFile(path.c_str(), text.size(), &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    EXPECT_FALSE(readWholeFile(path.c_str(), text.size() - 1, &bytes)) << "one byte over the limit";
    EXPECT_FALSE(readWholeFile(folder.file("missing").c_str(), 100, &bytes));
    // The parent folders do not exist, and writing does not create them.
    EXPECT_EQ(writeWholeFile(folder.file("no/such/folder").c_str(), "x", 1), WholeFileWrite::CannotCreate);
    ASSERT_EQ(writeWholeFile(path.c_str(), "", 0), WholeFileWrite::Written) << "replaces, down to nothing";
    // An empty file is a success with no bytes, and whatever earlier reads left in the vector must
    // be gone.
    ASSERT_TRUE(readWholeFile(path.c_str(), 100, &bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(PlatformFile, ReadModeNeedsAnExistingFile) {
    TempFolder folder;
    EXPECT_EQ(openFile(folder.file("missing").c_str(), OpenMode::Read), kInvalidFile);
    // The failed open must not have created the file on the way.
    EXPECT_FALSE(fileExists(folder.file("missing").c_str()));
}

TEST(PlatformFile, ReadWriteKeepCreatesOrKeepsContents) {
    TempFolder folder;
    {
        // The file is absent here, so this open creates it; the block then closes it before the
        // second open, which has to find the six bytes.
        File created(folder.file("a.bin").c_str(), OpenMode::ReadWriteKeep);
        ASSERT_NE(created.get(), kInvalidFile);
        EXPECT_EQ(fileSize(created.get()), 0);
        EXPECT_EQ(writeFile(created.get(), "abcdef", 6), 6);
    }
    File reopened(folder.file("a.bin").c_str(), OpenMode::ReadWriteKeep);
    ASSERT_NE(reopened.get(), kInvalidFile);
    EXPECT_EQ(readAll(reopened.get()), "abcdef");
    // Writing at the start overwrites without shortening the file.
    ASSERT_TRUE(seekFile(reopened.get(), 0));
    EXPECT_EQ(writeFile(reopened.get(), "XY", 2), 2);
    EXPECT_EQ(readAll(reopened.get()), "XYcdef");
}

TEST(PlatformFile, CreateTruncateEmptiesAnExistingFile) {
    TempFolder folder;
    folder.write("a.bin", "old contents");
    File file(folder.file("a.bin").c_str(), OpenMode::CreateTruncate);
    ASSERT_NE(file.get(), kInvalidFile);
    // The file is emptied by the opening itself, before anything is written.
    EXPECT_EQ(fileSize(file.get()), 0);
}

TEST(PlatformFile, SetEndOfFileCutsAtTheCurrentPosition) {
    TempFolder folder;
    folder.write("a.bin", "0123456789");
    File file(folder.file("a.bin").c_str(), OpenMode::ReadWriteKeep);
    // The position becomes the new length: 4 keeps bytes 0 to 3.
    ASSERT_TRUE(seekFile(file.get(), 4));
    ASSERT_TRUE(setEndOfFile(file.get()));
    EXPECT_EQ(readAll(file.get()), "0123");
    // Past the end extends the file with zeros.
    ASSERT_TRUE(seekFile(file.get(), 6));
    ASSERT_TRUE(setEndOfFile(file.get()));
    // The explicit length 6 keeps the two zero bytes; a plain C string would end at the first of
    // them.
    EXPECT_EQ(readAll(file.get()), std::string("0123\0\0", 6));
}

TEST(PlatformFile, SeekRefusesNegativePositionsAndReadStopsAtTheEnd) {
    TempFolder folder;
    folder.write("a.bin", "abc");
    File file(folder.file("a.bin").c_str(), OpenMode::Read);
    EXPECT_FALSE(seekFile(file.get(), -1));
    ASSERT_TRUE(seekFile(file.get(), 1));
    char buffer[8] = {};
    // Eight bytes asked for at position 1 of 3 give the 2 that remain. The next read starts at the
    // end and gives 0, which is not an error.
    EXPECT_EQ(readFile(file.get(), buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_EQ(readFile(file.get(), buffer, 8), 0);
}

// A render writes its image while a preview reads it through another handle.
TEST(PlatformFile, AWriterAndReadersShareTheFile) {
    TempFolder folder;
    File writer(folder.file("shared.bmp").c_str(), OpenMode::ReadWriteKeep);
    ASSERT_NE(writer.get(), kInvalidFile);
    ASSERT_EQ(writeFile(writer.get(), "pixels", 6), 6);
    // The writer is still open. On Windows this succeeds only when each of the two opens permits
    // the access of the other.
    File reader(folder.file("shared.bmp").c_str(), OpenMode::Read);
    ASSERT_NE(reader.get(), kInvalidFile);
    EXPECT_EQ(readAll(reader.get()), "pixels");
    File secondWriter((folder.file("shared.bmp")).c_str(), OpenMode::ReadWriteKeep);
    EXPECT_NE(secondWriter.get(), kInvalidFile);
}

TEST(PlatformFile, CopyReplacesTheDestination) {
    TempFolder folder;
    folder.write("from", "new");
    // Longer than the source, so that remains of the old contents would show after the copy.
    folder.write("to", "older and longer");
    ASSERT_TRUE(copyFile(folder.file("from").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), "new");
    // A missing source has to be noticed before the destination is emptied.
    EXPECT_FALSE(copyFile(folder.file("missing").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), "new");
}

TEST(PlatformFile, ReplaceRenamesOverTheDestinationOrChangesNothing) {
    TempFolder folder;
    folder.write("new.tmp", "new");
    folder.write("target", "older and longer");
    ASSERT_TRUE(replaceFile(folder.file("new.tmp").c_str(), folder.file("target").c_str()));
    EXPECT_EQ(folder.read("target"), "new");
    EXPECT_FALSE(fileExists(folder.file("new.tmp").c_str()));

    folder.write("first.tmp", "first");
    // The destination need not exist; then this is a plain rename.
    ASSERT_TRUE(replaceFile(folder.file("first.tmp").c_str(), folder.file("fresh").c_str()));
    EXPECT_EQ(folder.read("fresh"), "first");

    EXPECT_FALSE(replaceFile(folder.file("missing").c_str(), folder.file("target").c_str()));
    EXPECT_EQ(folder.read("target"), "new");

    // A folder in the way is not replaced.
    std::filesystem::create_directory(folder.file("sub"));
    folder.write("other.tmp", "other");
    EXPECT_FALSE(replaceFile(folder.file("other.tmp").c_str(), folder.file("sub").c_str()));
    // A refused replacement also leaves the source under its old name with its contents.
    EXPECT_EQ(folder.read("other.tmp"), "other");
}

TEST(PlatformFile, DeleteAndExists) {
    TempFolder folder;
    folder.write("a", "x");
    EXPECT_TRUE(fileExists(folder.file("a").c_str()));
    EXPECT_TRUE(deleteFile(folder.file("a").c_str()));
    EXPECT_FALSE(fileExists(folder.file("a").c_str()));
    // Deleting what is no longer there reports failure rather than success.
    EXPECT_FALSE(deleteFile(folder.file("a").c_str()));
    // A folder is not a file.
    EXPECT_FALSE(fileExists(folder.dir().c_str()));
}

TEST(PlatformFile, LastWriteTimeFollowsTheFile) {
    TempFolder folder;
    EXPECT_EQ(lastWriteTime(folder.file("a").c_str()), -1);
    folder.write("a", "x");
    // Dating the file 48 hours back and then restoring its time gives two readings with a known
    // difference, whatever epoch the library's file clock counts from.
    auto stamp = std::filesystem::last_write_time(folder.file("a"));
    auto set = stamp - std::chrono::hours(48);
    std::filesystem::last_write_time(folder.file("a"), set);
    std::int64_t before = lastWriteTime(folder.file("a").c_str());
    std::filesystem::last_write_time(folder.file("a"), stamp);
    std::int64_t after = lastWriteTime(folder.file("a").c_str());
    // lastWriteTime counts seconds: 48 hours are 172800, with 2 allowed for rounding.
    EXPECT_NEAR(static_cast<double>(after - before), 48 * 3600.0, 2.0);
    // Close to now: a fresh file is seconds old, not hours.
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(std::time(nullptr)), 120.0);
}

TEST(PlatformFile, TheFileTimeOfAnOpenFileAgreesWithItsLastWrite) {
    TempFolder folder;
    folder.write("a", "x");
    auto stamp = std::filesystem::last_write_time(folder.file("a"));
    // With the file dated two days back, a function that returned the current time would fail
    // below.
    std::filesystem::last_write_time(folder.file("a"), stamp - std::chrono::hours(48));
    File file(folder.file("a").c_str(), OpenMode::Read);
    ASSERT_TRUE(file);
    const std::int64_t ticks = lastWriteFileTime(file.get());
    // 100-nanosecond intervals counted from 1601, 11644473600 seconds before 1970.
    EXPECT_NEAR(static_cast<double>(ticks / 10000000 - 11644473600LL),
                static_cast<double>(lastWriteTime(folder.file("a").c_str())), 1.0);
    // An invalid handle gives -1, as a missing path does with lastWriteTime.
    EXPECT_EQ(lastWriteFileTime(kInvalidFile), -1);
}

TEST(PlatformFile, NormalAttributesClearReadOnly) {
    TempFolder folder;
    folder.write("a", "x");
    namespace fs = std::filesystem;
    fs::permissions(folder.file("a"), fs::perms::owner_write, fs::perm_options::remove);
    // Makes sure the write permission is really gone; otherwise the check after
    // setNormalAttributes could pass without it having done anything.
    ASSERT_EQ(fs::status(folder.file("a")).permissions() & fs::perms::owner_write, fs::perms::none);
    ASSERT_TRUE(setNormalAttributes(folder.file("a").c_str()));
    EXPECT_NE(fs::status(folder.file("a")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(setNormalAttributes(folder.file("missing").c_str()));
}

TEST(PlatformFile, ListFolderTakesMatchingFilesOnly) {
    TempFolder folder;
    for (const char* name : {"Photographic (10 km).map", "Urban (10 km).MAP", "notes.txt", "x.mapx", "map"})
        folder.write(name, "x");
    std::filesystem::create_directory(folder.file("dir.map"));
    // Two of the five files match: the case of ".MAP" is ignored, "x.mapx" goes on after the
    // suffix and "map" lacks the dot. The folder dir.map fits by name but is not a file.
    auto names = listFolder(folder.dir().c_str(), "*.map");
    // Sorted because the test relies on no particular order from the file system.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Photographic (10 km).map", "Urban (10 km).MAP"}));
    // A missing folder gives an empty list, just as one without matches would.
    EXPECT_TRUE(listFolder(folder.file("missing").c_str(), "*").empty());
}

TEST(PlatformPathPattern, MatchesLikeWindows) {
    // '*' stands for any run of characters, even an empty one, and '?' for exactly one. With
    // "abcabd" and "*abd" the first "ab" is followed by 'c', so the matcher has to go back and let
    // the star take "abc".
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.map", "*.map", true},
        {"A.MAP", "*.map", true},
        {"a.mapx", "*.map", false},
        {".map", "*.map", true},
        {"map", "*.map", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"x.ocp", "*", true},
        {"", "*", true},
        {"a.b.map", "*.map", true},
        {"Clouds (144 km).map", "Clouds*.map", true},
        {"abcabd", "*abd", true},
        {"abcab", "*abd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(PlatformFile, ExecutableFolderEndsInASeparator) {
    std::string folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    // With the separator at its end, the folder can be joined to a file name as it is.
    EXPECT_EQ(folder.back(), kPathSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(PlatformFile, ReadFileAtReadsWhereItIsToldWithoutASeek) {
    TempFolder folder;
    folder.write("a.bin", "0123456789");
    File file(folder.file("a.bin").c_str(), OpenMode::Read);
    ASSERT_NE(file.get(), kInvalidFile);
    char buffer[8] = {};
    // The offset argument alone decides what is read: 7 first, then back to 2, with no seek in
    // between.
    EXPECT_EQ(readFileAt(file.get(), 7, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(readFileAt(file.get(), 2, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_EQ(readFileAt(file.get(), 8, buffer, 8), 2);   // cut at the end
    EXPECT_EQ(readFileAt(file.get(), 10, buffer, 4), 0);  // at the end
    EXPECT_EQ(readFileAt(file.get(), 50, buffer, 4), 0);  // past it
    // A negative offset is an error and gives -1, unlike one at or past the end, which gives 0.
    EXPECT_EQ(readFileAt(file.get(), -1, buffer, 4), -1);
}

TEST(PlatformMappedFile, ShowsTheFileAndRefusesWhatCannotBeMapped) {
    TempFolder folder;
    // The zero byte in the middle shows that the view goes by size and not by a terminator.
    folder.write("map", std::string("day\0map", 7));
    MappedFile mapped;
    ASSERT_TRUE(mapped.open(folder.file("map").c_str()));
    ASSERT_EQ(mapped.size(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), 7), std::string("day\0map", 7));
    // Opening again replaces the view; a failed open leaves it closed.
    folder.write("empty", "");
    // In the first round mapped still shows the old file, so the failed open must also drop that
    // view. An empty file has no bytes to map, and a folder is no file at all.
    for (const std::string& refused : {folder.file("missing"), folder.file("empty"), folder.dir()}) {
        EXPECT_FALSE(mapped.open(refused.c_str())) << refused;
        EXPECT_FALSE(mapped.isOpen());
        EXPECT_EQ(mapped.size(), 0);
    }
    mapped.close();  // harmless when closed
}

TEST(PlatformMappedFile, AMappedFileKeepsItsBytesAndCanBeReplacedOnceClosed) {
    TempFolder folder;
    folder.write("clouds.map", "old clouds");
    folder.write("clouds.tmp", "new clouds");
    MappedFile mapped;
    ASSERT_TRUE(mapped.open(folder.file("clouds.map").c_str()));
    {
        // Readers keep their access too.
        File reader(folder.file("clouds.map").c_str(), OpenMode::Read);
        EXPECT_NE(reader.get(), kInvalidFile);
    }
    // Windows refuses to replace a mapped file; elsewhere the rename goes
    // through. Either way the view keeps the bytes it was opened on.
    bool replacedWhileMapped = replaceFile(folder.file("clouds.tmp").c_str(), folder.file("clouds.map").c_str());
    // Both texts are 10 bytes long, so new bytes written into the old file would show here in
    // full.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), 10), "old clouds");
    mapped.close();
    // If the first rename went through, clouds.tmp is gone and a second attempt would fail.
    if (!replacedWhileMapped) {
        EXPECT_TRUE(replaceFile(folder.file("clouds.tmp").c_str(), folder.file("clouds.map").c_str()));
    }
    EXPECT_EQ(folder.read("clouds.map"), "new clouds");
}

// The lock map makers take turns on: one holder at a time, also between two
// handles of one process, free again once the holder lets go.
TEST(FileLock, OneHolderAtATime) {
    testing_support::TempFolder folder;
    const std::string path = folder.file("Maps.lock");
    // Both locks live in one process, a case in which locks owned by the process, such as those of
    // POSIX fcntl, would not exclude each other.
    platform::FileLock first, second;
    ASSERT_TRUE(first.lock(path.c_str()));
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(second.tryLock(path.c_str()));
    EXPECT_FALSE(second.held());
    first.unlock();
    EXPECT_TRUE(second.tryLock(path.c_str()));
    // The roles are now reversed: the object that has just let go is refused like any other.
    EXPECT_FALSE(first.tryLock(path.c_str()));
    second.unlock();
    EXPECT_TRUE(first.lock(path.c_str()));
    // The failure comes from the missing folder, not from a rival: this is another path than the
    // one first holds. lock has to return here instead of waiting.
    EXPECT_FALSE(second.lock(folder.file("no such folder/Maps.lock").c_str()));
    EXPECT_NE(platform::currentProcessId(), 0u);
}
