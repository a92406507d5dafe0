#include "globe/screensaver/picture_watch.h"

#include <gtest/gtest.h>

#include "testing/bmp_writer.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

// The test decides when the file counts as changed, to the tick.
FileStamp stampNow;
FileStamp fakeStamp(const char*) {
    return stampNow;
}

int loads = 0;
int countingLoad(const char* path, platform::Image* image) {
    ++loads;
    return platform::loadBmpFile(path, image);
}

// 3 x 2, every pixel different: a picture read upside down or with its
// channels swapped does not match.
std::string pictureA() {
    return makeBmp(3, 2, [](int x, int y) { return Bgr{std::uint8_t(10 * x), std::uint8_t(100 + y), 200}; });
}
std::string pictureB() {
    return solidBmp(5, 4, {0, 255, 0});
}

class PictureWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        loads = 0;
        stampNow = {};
        path = folder.file("OCScrsvr.bmp");
    }
    void replace(const std::string& bytes, std::int64_t tick) {
        folder.write("OCScrsvr.bmp", bytes);
        stampNow = {tick, static_cast<std::int64_t>(bytes.size())};
    }
    TempFolder folder;
    std::string path;
};

}  // namespace

TEST_F(PictureWatchTest, AMissingFileShowsNothingAndIsNotReadAgainUntilItChanges) {
    PictureWatch watch(path, fakeStamp, countingLoad);
    EXPECT_TRUE(watch.poll());
    EXPECT_EQ(watch.picture(), nullptr);
    EXPECT_EQ(watch.result(), platform::kImageUnreadable);
    EXPECT_FALSE(watch.poll());
    EXPECT_EQ(loads, 1);

    replace(pictureA(), 100);
    EXPECT_TRUE(watch.poll());
    ASSERT_NE(watch.picture(), nullptr);
    EXPECT_EQ(watch.result(), platform::kImageOk);
}

TEST_F(PictureWatchTest, ANewStampBringsTheNewPicture) {
    replace(pictureA(), 100);
    PictureWatch watch(path, fakeStamp, countingLoad);
    ASSERT_TRUE(watch.poll());
    const platform::Image* shown = watch.picture();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, 3);
    ASSERT_EQ(shown->height, 2);
    EXPECT_EQ(shown->row(1)[3 * 2 + 0], 20) << "blue of the bottom-right pixel";
    EXPECT_EQ(shown->row(1)[3 * 2 + 1], 101) << "green of the bottom-right pixel";
    EXPECT_EQ(shown->row(0)[2], 200) << "red of the top-left pixel";

    EXPECT_FALSE(watch.poll());
    EXPECT_FALSE(watch.poll());
    EXPECT_EQ(loads, 1) << "an unchanged file is not read again";

    // The same size, one tick later: the time alone tells.
    replace(pictureA(), 101);
    EXPECT_TRUE(watch.poll());
    replace(pictureB(), 101);  // another size at the same time
    EXPECT_TRUE(watch.poll());
    ASSERT_NE(watch.picture(), nullptr);
    EXPECT_EQ(watch.picture()->width, 5);
    EXPECT_EQ(loads, 3);
}

TEST_F(PictureWatchTest, AHalfCopiedFileKeepsTheOldPictureForOneMoreLook) {
    replace(pictureA(), 100);
    PictureWatch watch(path, fakeStamp, countingLoad);
    ASSERT_TRUE(watch.poll());

    std::string full = pictureB();
    replace(full.substr(0, full.size() / 2), 200);
    EXPECT_FALSE(watch.poll()) << "the first failure may be a copy in progress";
    ASSERT_NE(watch.picture(), nullptr);
    EXPECT_EQ(watch.picture()->width, 3);

    replace(full, 201);  // the copy completed
    EXPECT_TRUE(watch.poll());
    ASSERT_NE(watch.picture(), nullptr);
    EXPECT_EQ(watch.picture()->width, 5);
}

TEST_F(PictureWatchTest, AFileThatStaysBrokenEndsInTheNotice) {
    replace(pictureA(), 100);
    PictureWatch watch(path, fakeStamp, countingLoad);
    ASSERT_TRUE(watch.poll());

    std::string truncated = pictureB().substr(0, 80);
    replace(truncated, 200);
    EXPECT_FALSE(watch.poll());
    EXPECT_TRUE(watch.poll()) << "the second look at the same file gives up";
    EXPECT_EQ(watch.picture(), nullptr);
    EXPECT_EQ(watch.result(), platform::kImageCorrupt);
    EXPECT_FALSE(watch.poll());
    EXPECT_EQ(loads, 3);

    // Broken from the start: no old picture to keep, the notice comes at once.
    PictureWatch fresh(path, fakeStamp, countingLoad);
    EXPECT_TRUE(fresh.poll());
    EXPECT_EQ(fresh.picture(), nullptr);
    EXPECT_EQ(fresh.result(), platform::kImageCorrupt);
}

TEST_F(PictureWatchTest, PicturesOtherThanTwentyFourBitsAreRefused) {
    std::string bytes = pictureA();
    bytes[28] = 32;  // bits per pixel
    replace(bytes, 100);
    PictureWatch watch(path, fakeStamp);
    EXPECT_TRUE(watch.poll());
    EXPECT_EQ(watch.picture(), nullptr);
    EXPECT_EQ(watch.result(), platform::kImageUnsupported);
}
