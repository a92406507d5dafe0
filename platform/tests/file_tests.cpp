#include "platform/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/path_pattern.h"
#include "testing/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

class OpenFile {
public:
    OpenFile(const std::string& path, OpenMode mode) : handle(openFile(path.c_str(), mode)) {}
    ~OpenFile() { closeFile(handle); }
    FileHandle handle;
};

std::string readAll(FileHandle file) {
    std::string bytes(static_cast<size_t>(fileSize(file)), '\0');
    EXPECT_TRUE(seekFile(file, 0));
    EXPECT_EQ(readFile(file, bytes.data(), static_cast<std::int32_t>(bytes.size())),
              static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

}  // namespace

TEST(PlatformFile, ReadModeNeedsAnExistingFile) {
    TempFolder folder;
    EXPECT_EQ(openFile(folder.file("missing").c_str(), OpenMode::Read), kInvalidFile);
    EXPECT_FALSE(fileExists(folder.file("missing").c_str()));
}

TEST(PlatformFile, ReadWriteKeepCreatesOrKeepsContents) {
    TempFolder folder;
    {
        OpenFile created(folder.file("a.bin"), OpenMode::ReadWriteKeep);
        ASSERT_NE(created.handle, kInvalidFile);
        EXPECT_EQ(fileSize(created.handle), 0);
        EXPECT_EQ(writeFile(created.handle, "abcdef", 6), 6);
    }
    OpenFile reopened(folder.file("a.bin"), OpenMode::ReadWriteKeep);
    ASSERT_NE(reopened.handle, kInvalidFile);
    EXPECT_EQ(readAll(reopened.handle), "abcdef");
    // Writing at the start overwrites without shortening the file.
    ASSERT_TRUE(seekFile(reopened.handle, 0));
    EXPECT_EQ(writeFile(reopened.handle, "XY", 2), 2);
    EXPECT_EQ(readAll(reopened.handle), "XYcdef");
}

TEST(PlatformFile, CreateTruncateEmptiesAnExistingFile) {
    TempFolder folder;
    folder.write("a.bin", "old contents");
    OpenFile file(folder.file("a.bin"), OpenMode::CreateTruncate);
    ASSERT_NE(file.handle, kInvalidFile);
    EXPECT_EQ(fileSize(file.handle), 0);
}

TEST(PlatformFile, SetEndOfFileCutsAtTheCurrentPosition) {
    TempFolder folder;
    folder.write("a.bin", "0123456789");
    OpenFile file(folder.file("a.bin"), OpenMode::ReadWriteKeep);
    ASSERT_TRUE(seekFile(file.handle, 4));
    ASSERT_TRUE(setEndOfFile(file.handle));
    EXPECT_EQ(readAll(file.handle), "0123");
    // Past the end extends the file with zeros.
    ASSERT_TRUE(seekFile(file.handle, 6));
    ASSERT_TRUE(setEndOfFile(file.handle));
    EXPECT_EQ(readAll(file.handle), std::string("0123\0\0", 6));
}

TEST(PlatformFile, SeekRefusesNegativePositionsAndReadStopsAtTheEnd) {
    TempFolder folder;
    folder.write("a.bin", "abc");
    OpenFile file(folder.file("a.bin"), OpenMode::Read);
    EXPECT_FALSE(seekFile(file.handle, -1));
    ASSERT_TRUE(seekFile(file.handle, 1));
    char buffer[8] = {};
    EXPECT_EQ(readFile(file.handle, buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_EQ(readFile(file.handle, buffer, 8), 0);
}

// A render writes its image while a preview reads it through another handle.
TEST(PlatformFile, AWriterAndReadersShareTheFile) {
    TempFolder folder;
    OpenFile writer(folder.file("shared.bmp"), OpenMode::ReadWriteKeep);
    ASSERT_NE(writer.handle, kInvalidFile);
    ASSERT_EQ(writeFile(writer.handle, "pixels", 6), 6);
    OpenFile reader(folder.file("shared.bmp"), OpenMode::Read);
    ASSERT_NE(reader.handle, kInvalidFile);
    EXPECT_EQ(readAll(reader.handle), "pixels");
    OpenFile secondWriter(folder.file("shared.bmp"), OpenMode::ReadWriteKeep);
    EXPECT_NE(secondWriter.handle, kInvalidFile);
}

TEST(PlatformFile, CopyReplacesTheDestination) {
    TempFolder folder;
    folder.write("from", "new");
    folder.write("to", "older and longer");
    ASSERT_TRUE(copyFile(folder.file("from").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), "new");
    EXPECT_FALSE(copyFile(folder.file("missing").c_str(), folder.file("to").c_str()));
    EXPECT_EQ(folder.read("to"), "new");
}

TEST(PlatformFile, DeleteAndExists) {
    TempFolder folder;
    folder.write("a", "x");
    EXPECT_TRUE(fileExists(folder.file("a").c_str()));
    EXPECT_TRUE(deleteFile(folder.file("a").c_str()));
    EXPECT_FALSE(fileExists(folder.file("a").c_str()));
    EXPECT_FALSE(deleteFile(folder.file("a").c_str()));
    // A folder is not a file.
    EXPECT_FALSE(fileExists(folder.dir().c_str()));
}

TEST(PlatformFile, LastWriteTimeFollowsTheFile) {
    TempFolder folder;
    EXPECT_EQ(lastWriteTime(folder.file("a").c_str()), -1);
    folder.write("a", "x");
    auto stamp = std::filesystem::last_write_time(folder.file("a"));
    auto set = stamp - std::chrono::hours(48);
    std::filesystem::last_write_time(folder.file("a"), set);
    std::int64_t before = lastWriteTime(folder.file("a").c_str());
    std::filesystem::last_write_time(folder.file("a"), stamp);
    std::int64_t after = lastWriteTime(folder.file("a").c_str());
    EXPECT_NEAR(static_cast<double>(after - before), 48 * 3600.0, 2.0);
    // Close to now: a fresh file is seconds old, not hours.
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(std::time(nullptr)), 120.0);
}

TEST(PlatformFile, NormalAttributesClearReadOnly) {
    TempFolder folder;
    folder.write("a", "x");
    namespace fs = std::filesystem;
    fs::permissions(folder.file("a"), fs::perms::owner_write, fs::perm_options::remove);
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
    auto names = listFolder(folder.dir().c_str(), "*.map");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Photographic (10 km).map", "Urban (10 km).MAP"}));
    EXPECT_TRUE(listFolder(folder.file("missing").c_str(), "*").empty());
}

TEST(PlatformPathPattern, MatchesLikeWindows) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.map", "*.map", true},       {"A.MAP", "*.map", true},       {"a.mapx", "*.map", false},
        {".map", "*.map", true},        {"map", "*.map", false},        {"abc", "a?c", true},
        {"ac", "a?c", false},           {"x.ocp", "*", true},           {"", "*", true},
        {"a.b.map", "*.map", true},     {"Clouds (144 km).map", "Clouds*.map", true},
        {"abcabd", "*abd", true},       {"abcab", "*abd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(PlatformFile, ExecutableFolderEndsInASeparator) {
    std::string folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), kPathSeparator);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(PlatformFile, ReadFileAtReadsWhereItIsToldWithoutASeek) {
    TempFolder folder;
    folder.write("a.bin", "0123456789");
    OpenFile file(folder.file("a.bin"), OpenMode::Read);
    ASSERT_NE(file.handle, kInvalidFile);
    char buffer[8] = {};
    EXPECT_EQ(readFileAt(file.handle, 7, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(readFileAt(file.handle, 2, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_EQ(readFileAt(file.handle, 8, buffer, 8), 2);   // cut at the end
    EXPECT_EQ(readFileAt(file.handle, 10, buffer, 4), 0);  // at the end
    EXPECT_EQ(readFileAt(file.handle, 50, buffer, 4), 0);  // past it
    EXPECT_EQ(readFileAt(file.handle, -1, buffer, 4), -1);
}
