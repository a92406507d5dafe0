/*
 * Exercises BufferedFile on real files in a temporary folder and compares the bytes on disk with
 * what was written. The calls return 0 for success; 1 stands for a refused operation, while
 * openFile also gives 2 for a zero window size and 3 for a path it cannot open. Pending bytes may
 * sit in the window, so the tests close, flush or destroy the object before they look at the file
 * from outside. Several tests repeat over many window sizes, because the results must not depend
 * on where the window's edges fall.
 */
#include "globe/engine/buffered_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/temp_folder.h"

using testing_support::TempFolder;

namespace {

// Letters A to Z repeated, starting `offset` letters in: pattern(3, 5) is "FGH". Neighbouring
// bytes differ, so data shifted by one position is noticed.
std::string pattern(int length, int offset = 0) {
    std::string bytes;
    for (int i = 0; i < length; ++i) bytes += static_cast<char>('A' + (i + offset) % 26);
    return bytes;
}

// From a window of one byte, which has to move for each byte, to one larger than any file these
// sizes are used with.
const std::int32_t kCapacities[] = {1, 2, 7, 10, 16, 100, 65536};

}  // namespace

TEST(BufferedFile, SequentialWritesMakeAFileOfTheRightLength) {
    for (std::int32_t capacity : kCapacities) {
        TempFolder folder;
        std::string path = folder.file("out.bin");
        std::string bytes = pattern(54);
        BufferedFile file;
        // Opening for writing creates the missing file; opening for reading would fail with 3.
        ASSERT_EQ(file.openFile(path.c_str(), true, capacity), 0);
        ASSERT_EQ(file.writeAt(0, bytes.data(), 14), 0);
        // 40 bytes exceed the smaller windows, so a single call has to cover more than one
        // window's worth.
        ASSERT_EQ(file.writeAt(14, bytes.data() + 14, 40), 0);
        file.closeFile();
        EXPECT_EQ(folder.read("out.bin"), bytes) << "window " << capacity;
    }
}

TEST(BufferedFile, ReadsTheTailOfAFileOfOddSize) {
    for (std::int32_t capacity : kCapacities) {
        TempFolder folder;
        std::string bytes = pattern(1000 + 37);
        folder.write("in.bin", bytes);
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("in.bin").c_str(), false, capacity), 0);
        EXPECT_EQ(file.fileSize(), 1037);
        char tail[12];
        ASSERT_EQ(file.readAt(1037 - 12, tail, 12), 0) << "window " << capacity;
        EXPECT_EQ(std::string(tail, 12), bytes.substr(1037 - 12));
        // And back to the start: the window re-centres in either direction.
        char head[3];
        ASSERT_EQ(file.readAt(0, head, 3), 0);
        EXPECT_EQ(std::string(head, 3), bytes.substr(0, 3));
    }
}

// Valid positions are 0..49. A failed read must leave the object usable, which the last read of
// byte 49 shows.
TEST(BufferedFile, ReadingOutsideTheFileFails) {
    TempFolder folder;
    folder.write("in.bin", pattern(50));
    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("in.bin").c_str(), false, 16), 0);
    char byte;
    EXPECT_EQ(file.readAt(50, &byte, 1), 1);
    EXPECT_EQ(file.readAt(-1, &byte, 1), 1);
    char two[2];
    EXPECT_EQ(file.readAt(49, two, 2), 1) << "a read that runs past the end fails";
    EXPECT_EQ(file.readAt(49, &byte, 1), 0);
    EXPECT_EQ(byte, pattern(50)[49]);
}

TEST(BufferedFile, OpeningTwiceKeepsTheFirstFile) {
    TempFolder folder;
    folder.write("a.bin", "first");
    folder.write("b.bin", "second");
    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("a.bin").c_str(), false, 100), 0);
    // The refused second open must not disturb the file already held, as the read below confirms.
    EXPECT_EQ(file.openFile(folder.file("b.bin").c_str(), false, 100), 1);
    char bytes[5];
    ASSERT_EQ(file.readAt(0, bytes, 5), 0);
    EXPECT_EQ(std::string(bytes, 5), "first");
    // Closing is allowed any number of times; afterwards the object can open again.
    file.closeFile();
    file.closeFile();
    EXPECT_EQ(file.openFile(folder.file("b.bin").c_str(), false, 100), 0);
}

TEST(BufferedFile, OpenFailures) {
    TempFolder folder;
    BufferedFile file;
    EXPECT_EQ(file.openFile(folder.file("missing.bin").c_str(), false, 100), 3);
    EXPECT_FALSE(file.isOpen());
    // The window size is refused with its own code, and the object stays closed and can be tried
    // again.
    EXPECT_EQ(file.openFile(folder.file("a.bin").c_str(), true, 0), 2);
    EXPECT_FALSE(file.isOpen());
    // A folder can be neither opened nor replaced: every retry fails.
    EXPECT_EQ(file.openFile(folder.dir().c_str(), true, 100), 3);
    EXPECT_FALSE(file.isOpen());
}

TEST(BufferedFile, AnOldLongerFileKeepsItsTailUntilTruncated) {
    TempFolder folder;
    folder.write("img.bmp", pattern(100, 5));
    {
        // No closeFile here: the destructor at the end of the scope has to write the pending
        // bytes.
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("img.bmp").c_str(), true, 10), 0);
        ASSERT_EQ(file.writeAt(0, "0123456789", 10), 0);
    }
    EXPECT_EQ(folder.read("img.bmp"), "0123456789" + pattern(100, 5).substr(10));

    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("img.bmp").c_str(), true, 10), 0);
    // Opening for writing did not shorten the file, so 100 bytes are still there and only
    // truncateAt brings it down to 3.
    ASSERT_EQ(file.writeAt(0, "abc", 3), 0);
    ASSERT_EQ(file.truncateAt(3), 0);
    EXPECT_EQ(file.fileSize(), 3);
    file.closeFile();
    EXPECT_EQ(folder.read("img.bmp"), "abc");
}

TEST(BufferedFile, WritingInsideAnExistingFileKeepsTheBytesAround) {
    for (std::int32_t capacity : kCapacities) {
        TempFolder folder;
        folder.write("a.bin", "0123456789");
        {
            BufferedFile file;
            ASSERT_EQ(file.openFile(folder.file("a.bin").c_str(), true, capacity), 0);
            // One byte changes; whatever else the window covers must go back as it was.
            ASSERT_EQ(file.writeAt(5, "X", 1), 0);
        }
        EXPECT_EQ(folder.read("a.bin"), "01234X6789") << "window " << capacity;
    }
}

TEST(BufferedFile, WritingPastTheEndLeavesZeros) {
    TempFolder folder;
    folder.write("a.bin", "ab");
    {
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("a.bin").c_str(), true, 8), 0);
        ASSERT_EQ(file.writeAt(6, "Z", 1), 0);
    }
    // The length is given because a string built from the bare literal would end at the first
    // zero: 2 old bytes, 4 zeros and the Z make 7.
    EXPECT_EQ(folder.read("a.bin"), std::string("ab\0\0\0\0Z", 7));
}

// Scattered reads and writes through a small window against a plain string.
TEST(BufferedFile, RandomAccessAgreesWithAModel) {
    // A fixed seed makes a failing step repeatable.
    std::mt19937 random(1234);
    for (std::int32_t capacity : {3, 10, 64}) {
        TempFolder folder;
        std::string model = pattern(300);
        folder.write("m.bin", model);
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("m.bin").c_str(), true, capacity), 0);
        for (int step = 0; step < 2000; ++step) {
            // Positions reach 319 and counts 12, while the file starts with 300 bytes, so writes
            // can extend it and reads can run past its end.
            int position = static_cast<int>(random() % 320);
            int count = 1 + static_cast<int>(random() % 12);
            if (random() % 2) {
                // The step shifts the letters, so stale bytes from an earlier write stand out.
                std::string bytes = pattern(count, step);
                ASSERT_EQ(file.writeAt(position, bytes.data(), count), 0);
                // The model fills a gap with zeros as the file does: with 300 bytes, a write of 5
                // at 310 first grows it to 315.
                if (model.size() < static_cast<size_t>(position + count)) model.resize(position + count, '\0');
                model.replace(position, count, bytes);
            } else {
                char bytes[16];
                // A read succeeds only when its whole range exists; there are no partial reads.
                bool inside = static_cast<size_t>(position + count) <= model.size();
                ASSERT_EQ(file.readAt(position, bytes, count), inside ? 0 : 1) << "step " << step;
                if (inside) {
                    ASSERT_EQ(std::string(bytes, count), model.substr(position, count)) << "step " << step;
                }
            }
        }
        file.closeFile();
        EXPECT_EQ(folder.read("m.bin"), model) << "window " << capacity;
    }
}

// A render holds its image open for writing while another job reads it.
TEST(BufferedFile, AFileOpenForWritingCanBeReadByAnother) {
    TempFolder folder;
    std::string path = folder.file("shared.bmp");
    BufferedFile writer;
    ASSERT_EQ(writer.openFile(path.c_str(), true, 16), 0);
    ASSERT_EQ(writer.writeAt(0, "BMxxxxxxxxxxxxxxxxxxxx", 22), 0);
    // Without the flush, bytes still in the writer's window might not be visible to the reader,
    // and its read of all 22 would fail.
    ASSERT_EQ(writer.flushWindow(), 0);
    BufferedFile reader;
    ASSERT_EQ(reader.openFile(path.c_str(), false, 100), 0);
    char bytes[22];
    ASSERT_EQ(reader.readAt(0, bytes, 22), 0);
    EXPECT_EQ(std::string(bytes, 2), "BM");
    // And another writer may open it too, keeping what is there.
    BufferedFile secondWriter;
    ASSERT_EQ(secondWriter.openFile(path.c_str(), true, 16), 0);
    EXPECT_EQ(secondWriter.fileSize(), 22);
}

TEST(BufferedFile, TruncateFlushesPendingBytesFirst) {
    TempFolder folder;
    BufferedFile file;
    ASSERT_EQ(file.openFile(folder.file("a.bin").c_str(), true, 100), 0);
    ASSERT_EQ(file.writeAt(0, "0123456789", 10), 0);
    // The ten bytes fit in the window and may not be on disk yet. They must not reappear after the
    // cut, either in a read or at the next flush.
    ASSERT_EQ(file.truncateAt(4), 0);
    // The window must not serve bytes that the cut removed.
    char byte;
    EXPECT_EQ(file.readAt(5, &byte, 1), 1);
    ASSERT_EQ(file.writeAt(4, "!", 1), 0);
    file.closeFile();
    EXPECT_EQ(folder.read("a.bin"), "0123!");
}

TEST(BufferedFile, OperationsOnAClosedFileFail) {
    BufferedFile file;
    char byte = 0;
    EXPECT_EQ(file.readAt(0, &byte, 1), 1);
    EXPECT_EQ(file.writeAt(0, &byte, 1), 1);
    EXPECT_EQ(file.fileSize(), 0);
    // With nothing pending, flushing a closed file counts as success, unlike reading or writing.
    EXPECT_EQ(file.flushWindow(), 0);
}

// A writer mixes small window writes (a header) with whole runs written
// through (bands of rows, in any order); reads afterwards see the runs, not
// what the window held before.
TEST(BufferedFile, RunsWrittenThroughLandBesideTheWindowsBytes) {
    for (std::int32_t capacity : kCapacities) {
        TempFolder folder;
        BufferedFile file;
        ASSERT_EQ(file.openFile(folder.file("rows.bin").c_str(), true, capacity), 0);
        ASSERT_EQ(file.writeAt(0, "HEAD", 4), 0);
        // The later run goes first: bytes 4..9 are still a gap until the next call fills them,
        // between "HEAD" at 0..3 and "bottom" at 10..15.
        ASSERT_EQ(file.writeThrough(10, "bottom", 6), 0);
        ASSERT_EQ(file.writeThrough(4, "top...", 6), 0);
        char byte = 0;
        // Byte 12 is the third letter of "bottom".
        ASSERT_EQ(file.readAt(12, &byte, 1), 0);
        EXPECT_EQ(byte, 't') << "window " << capacity;
        // A window around byte 3 may also cover bytes of the runs; writing it back must not
        // restore what stood there before them.
        ASSERT_EQ(file.writeAt(3, "!", 1), 0);
        file.closeFile();
        EXPECT_EQ(folder.read("rows.bin"), "HEA!top...bottom") << "window " << capacity;
    }
    BufferedFile closed;
    EXPECT_EQ(closed.writeThrough(0, "x", 1), 1);
}
