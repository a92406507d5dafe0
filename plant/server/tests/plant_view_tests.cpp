// The plant's view in this process: what is shown and hit, what a handed-over
// drawing replaces and when it is refused, the edit fields, and painting
// into a device context.

#include "plant/server/plant_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/stored_handle.h"
#include "plant/engine/plant_image.h"
#include "platform/file.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

// Lets a failed comparison print the four edges. It stays outside the unnamed namespace so that
// gtest's argument-dependent lookup can find it.
inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr DisplayMode kStartMode{32, 1000, 800};
// Differs from the start mode in width and height only, so a size change alone must count as
// another mode.
constexpr DisplayMode kOtherMode{32, 800, 600};
constexpr Rgb kLeaf{40, 160, 60};
const ScreenRect kStartRect{100, 100, 300, 200};

// A 40 x 20 drawing at (x, y): its left half the colour, its right half
// black, that is transparent.
PlantPictures drawingAt(std::int32_t x, std::int32_t y, Rgb colour = kLeaf) {
    // The rectangle has exactly the size of the picture, so nothing is stretched until a test
    // resizes it.
    PlantPictures d;
    d.picture.create(40, 20);
    for (std::int32_t row = 0; row < 20; ++row) d.picture.fillSpan(row, 0, 20, colour);
    d.mask.create(40, 20);
    buildMask(d.picture, d.mask);
    d.rect = ScreenRect{x, y, x + 40, y + 20};
    return d;
}

class PlantViewTest : public ::testing::Test {
protected:
    void SetUp() override { start(false, false); }
    // Also called in the middle of tests to configure the same view anew. A failed ASSERT in here
    // leaves only this method; the calling test goes on.
    void start(bool followScreen, bool compatibilityMode) {
        // Cleared before the view gets its address, so that the edit fields start at zero.
        std::memset(&block, 0, sizeof block);
        view.configure(kStartMode, followScreen, compatibilityMode, 0.01, &block, plantWindow);
        view.setPlacement({1.0, 0.5, 0.75});
        // A plant without a stored picture leaves the banner alone in the rectangle.
        Plant noFile;
        ASSERT_TRUE(view.showStartPictures(kStartRect, noFile));
    }
    // Hands over a drawing made now, as the worker does.
    bool hand(PlantPictures& drawing, double scale, ScreenRect* repaint = nullptr) {
        ScreenRect area{};
        // The serial is taken at this moment and so is never out of date; a refusal through this
        // helper has to come from something else, such as the mode.
        const bool shown = view.showDrawing(drawing, scale, view.snapshot().serial, &area);
        if (repaint) *repaint = area;
        return shown;
    }

    PlantView view;
    SharedDrawBlock block;
    // An invented value with no window behind it, used only to be stored and compared.
    HWND plantWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10a4));
};

}  // namespace

// The banner is centred: 100 + (200 - 112) / 2 = 144 and 100 + (100 - 32) / 2 = 134. Right and
// bottom edges are exclusive, so x 255 hits and 256 misses. The point (101, 101) lies inside the
// stored rectangle but on nothing drawn, and misses too.
TEST_F(PlantViewTest, StartsWithTheBannerInTheMiddleOfTheStoredRectangle) {
    // 112 x 32 in 200 x 100: from (144, 134) to (256, 166).
    struct Case {
        POINT at;
        bool hit;
    } cases[] = {{{144, 134}, true},  {{255, 165}, true},  {{200, 150}, true}, {{143, 150}, false},
                 {{256, 150}, false}, {{101, 101}, false}, {{99, 150}, false}, {{200, 250}, false}};
    for (const Case& c : cases) EXPECT_EQ(view.hitTest(c.at), c.hit) << c.at.x << ", " << c.at.y;
    EXPECT_EQ(view.rect(), kStartRect);
}

TEST_F(PlantViewTest, StartsWithTheLastRunsPictureUnderTheBannerWhenThePlantHasOne) {
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::readWholeFile(
        testing_support::windowsPathOf(std::string(SHIPPED_PLANT_DIR) + "/ROVUZ10E.PLT").c_str(), 1 << 24, &file));
    testing_support::TempFolder folder;
    Plant plant;
    ASSERT_EQ(loadPlantMemory(plant, file.data(), file.size()), PLANT_OK);
    plant.fileName = folder.file("ROVUZ10E.PLT");
    // The last run's picture, half the size of the rectangle: a stem down its
    // left quarter, the rest transparent.
    Picture last;
    ASSERT_TRUE(last.create(100, 50));
    for (std::int32_t y = 0; y < 50; ++y) last.fillSpan(y, 0, 25, kLeaf);
    ASSERT_EQ(savePlantImage(plant, last), PIM_OK);

    // The saved picture stays in place for both passes, so the flag in the header alone decides
    // whether it is shown. The second pass also shows that start pictures replace those of an
    // earlier call.
    for (bool hasImage : {true, false}) {
        if (hasImage)
            plant.header().flags |= PF_HAS_IMAGE;
        else
            plant.header().flags &= ~PF_HAS_IMAGE;
        ASSERT_TRUE(view.showStartPictures(kStartRect, plant));
        // Stretched over 200 x 100: the stem is x 100 .. 149, clear of the banner.
        EXPECT_EQ(view.hitTest(POINT{110, 110}), hasImage);
        // Halved back to the saved picture, this is (24, 49), in the stem's last column and last
        // row; x 152 below becomes 26, just past the stem.
        EXPECT_EQ(view.hitTest(POINT{148, 198}), hasImage);
        EXPECT_FALSE(view.hitTest(POINT{152, 110}));
        EXPECT_TRUE(view.hitTest(POINT{200, 150})) << "the banner over it";
    }
}

TEST_F(PlantViewTest, ADrawingReplacesThePicturesAndTellsWhatToRepaint) {
    PlantPictures drawing = drawingAt(500, 500);
    ScreenRect repaint{};
    ASSERT_TRUE(hand(drawing, 1.25, &repaint));
    // The smallest rectangle around (100, 100, 300, 200) and (500, 500, 540, 520), so one repaint
    // both clears the old place and shows the new one.
    EXPECT_EQ(repaint, (ScreenRect{100, 100, 540, 520})) << "old and new rectangle";
    EXPECT_EQ(view.rect(), (ScreenRect{500, 500, 540, 520}));
    EXPECT_EQ(view.placement().scale, 1.25) << "the scale the drawing was limited to";
    // showDrawing exchanges the pictures: the caller's object now holds the start picture, as wide
    // as the start rectangle.
    EXPECT_EQ(drawing.picture.width(), 200) << "the old pictures come back, to be released outside the lock";
    EXPECT_TRUE(view.hitTest(POINT{505, 505}));
    EXPECT_FALSE(view.hitTest(POINT{535, 505}));
    EXPECT_FALSE(view.hitTest(POINT{200, 150})) << "the banner is gone";
}

TEST_F(PlantViewTest, ADrawingMadeBeforeAMoveOrInAnotherModeIsNotShown) {
    const ViewSnapshot before = view.snapshot();
    // Adopting a rectangle changes the serial, which makes the snapshot taken before it stale,
    // even though the size stays 200 x 100.
    view.adoptRect(ScreenRect{150, 120, 350, 220});
    PlantPictures late = drawingAt(500, 500);
    ScreenRect repaint{};
    EXPECT_FALSE(view.showDrawing(late, 1.0, before.serial, &repaint)) << "made for the old place";
    EXPECT_EQ(view.rect(), (ScreenRect{150, 120, 350, 220}));
    EXPECT_EQ(late.picture.width(), 40) << "the refused drawing stays the worker's";

    view.setMode(kOtherMode);
    PlantPictures hidden = drawingAt(500, 500);
    // The serial is fresh here, so the mode alone causes the refusal. The same drawing can be
    // handed over again below because a refusal leaves it untouched.
    EXPECT_FALSE(hand(hidden, 1.0)) << "not drawn in another mode";
    view.setMode(kStartMode);
    EXPECT_TRUE(hand(hidden, 1.0));
}

TEST_F(PlantViewTest, InAnotherModeThePlantIsNeitherSeenNorHitUnlessItFollowsTheScreen) {
    PlantPictures drawing = drawingAt(500, 500);
    ASSERT_TRUE(hand(drawing, 1.0));
    view.setMode(kOtherMode);
    EXPECT_FALSE(view.drawingAllowed());
    EXPECT_FALSE(view.hitTest(POINT{505, 505}));
    // A snapshot carries two screens: the current one, and the one the rectangle was placed on.
    // They differ until the mode returns or followMode is called.
    const ViewSnapshot hidden = view.snapshot();
    EXPECT_EQ(hidden.screen.width, kOtherMode.width) << "drawings are for the current screen";
    EXPECT_EQ(hidden.rectScreenWidth, kStartMode.width) << "the rectangle still belongs to the start mode";
    EXPECT_EQ(hidden.rectScreenHeight, kStartMode.height);
    view.setMode(kStartMode);
    EXPECT_TRUE(view.hitTest(POINT{505, 505}));

    start(true, false);
    PlantPictures followed = drawingAt(500, 500);
    ASSERT_TRUE(hand(followed, 1.0));
    // A view that follows the screen is hit even before followMode has run; that call then moves
    // the rectangle's screen to the new mode.
    view.setMode(kOtherMode);
    EXPECT_TRUE(view.hitTest(POINT{505, 505}));
    view.followMode();
    // 600 x 0.01 = 6 pixels, with the factor that start() passed to configure.
    EXPECT_DOUBLE_EQ(view.snapshot().screen.unitPixels, 600 * 0.01) << "the unit follows the screen's height";
    EXPECT_EQ(view.snapshot().rectScreenWidth, kOtherMode.width);
}

TEST_F(PlantViewTest, AResizeStretchesThePicturesAndTheScaleFollows) {
    PlantPictures drawing = drawingAt(500, 500);
    ASSERT_TRUE(hand(drawing, 1.0));
    const std::uint64_t serial = view.snapshot().serial;
    // Returns the rectangle it replaces. Going from 40 x 20 to 80 x 40 doubles the scale from 1.0
    // to 2.0, and the new serial shuts out drawings made for the old size.
    EXPECT_EQ(view.adoptRect(ScreenRect{500, 500, 580, 540}), (ScreenRect{500, 500, 540, 520}));
    EXPECT_NE(view.snapshot().serial, serial);
    EXPECT_DOUBLE_EQ(view.placement().scale, 2.0);
    // Hits are mapped back to the unstretched picture: 38 / 2 = 19 is still in the coloured half,
    // 42 / 2 = 21 is not.
    EXPECT_TRUE(view.hitTest(POINT{538, 538})) << "the left half, twice as large";
    EXPECT_FALSE(view.hitTest(POINT{542, 502}));
    EXPECT_FALSE(view.hitTest(POINT{578, 538}));
}

TEST_F(PlantViewTest, TheEditFieldsFollowThePlantWhileItsDialogIsOpen) {
    view.beginEdit();
    EXPECT_EQ(windowFromStoredHandle(block.editedPlant), plantWindow);
    EXPECT_EQ(block.editRect.left, 100);
    EXPECT_EQ(block.editRect.bottom, 200);
    EXPECT_DOUBLE_EQ(block.editAspect, 0.5);

    PlantPictures drawing = drawingAt(500, 500);
    ASSERT_TRUE(hand(drawing, 1.0));
    EXPECT_EQ(block.editRect.left, 500) << "a new drawing's rectangle";
    EXPECT_EQ(block.editRect.right, 540);
    view.adoptRect(ScreenRect{510, 510, 550, 530});
    EXPECT_EQ(block.editRect.left, 510);

    // Another plant's dialog took the fields: they are left alone.
    block.editedPlant = 0x2000;
    view.adoptRect(ScreenRect{0, 0, 40, 20});
    EXPECT_EQ(block.editRect.left, 510);
    // False means that the fields belonged to another window and were not cleared. The view's own
    // editing state ends all the same.
    EXPECT_FALSE(view.endEdit());
    EXPECT_EQ(block.editedPlant, 0x2000u);
    EXPECT_EQ(block.editRect.left, 510);
    EXPECT_FALSE(view.editing());

    // Takes the fields over although they still hold the other window, so endEdit now finds its
    // own handle and clears them.
    view.beginEdit();
    EXPECT_TRUE(view.endEdit());
    EXPECT_EQ(block.editedPlant, 0u);
    EXPECT_EQ(block.editRect.right, 0);
    EXPECT_EQ(block.editRect.bottom, 0);
}

namespace {

// A 300 x 200 target in memory, filled with the desktop's colour.
class MemoryTarget {
public:
    MemoryTarget() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 300;
        // A negative height makes the rows run from the top down. With 32 bits a pixel, colours
        // are read back exactly.
        info.bmiHeader.biHeight = -200;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc_ = CreateCompatibleDC(nullptr);
        // The DC's first bitmap is kept because it has to be put back before ours can be deleted.
        old_ = SelectObject(dc_, bitmap_.get());
        RECT all{0, 0, 300, 200};
        HBRUSH desktop = CreateSolidBrush(kDesktop);
        FillRect(dc_, &all, desktop);
        DeleteObject(desktop);
    }
    ~MemoryTarget() {
        // This body runs before the members are destroyed, so the bitmap is out of the DC by the
        // time bitmap_ deletes it.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF pixel(int x, int y) const { return GetPixel(dc_, x, y); }

    static constexpr COLORREF kDesktop = RGB(30, 60, 200);

private:
    ScopedGdiObject<HBITMAP> bitmap_;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

TEST_F(PlantViewTest, PaintsTheMaskWithAndThePictureWithXorAtItsPlaceInTheTarget) {
    for (bool compatibilityMode : {false, true}) {
        // Needed in each pass, since the one before ended with release().
        start(false, compatibilityMode);
        PlantPictures drawing = drawingAt(510, 520);
        ASSERT_TRUE(hand(drawing, 1.0));
        MemoryTarget target;
        // The target's (0, 0) lies at (500, 500) on the screen: the plant at (10, 20).
        view.paint(target.dc(), POINT{500, 500});
        const COLORREF leaf = RGB(kLeaf.red, kLeaf.green, kLeaf.blue);
        // Minus the origin, the plant covers x 10 to 49 and y 20 to 39. On the left the mask
        // clears the target and XOR puts in the leaf colour; without the mask, red would be 30 XOR
        // 40 = 54. On the right the mask keeps the desktop and XOR with black changes nothing.
        struct Case {
            int x, y;
            COLORREF colour;
        } cases[] = {{10, 20, leaf},
                     {29, 39, leaf},
                     {30, 20, MemoryTarget::kDesktop},
                     {49, 39, MemoryTarget::kDesktop},
                     {9, 20, MemoryTarget::kDesktop},
                     {10, 40, MemoryTarget::kDesktop}};
        for (const Case& c : cases)
            EXPECT_EQ(target.pixel(c.x, c.y), c.colour)
                << c.x << ", " << c.y << (compatibilityMode ? " (compatible)" : "");

        // A new target for each check, so that pixels painted earlier can't be mistaken for a new
        // result.
        MemoryTarget otherMode;
        view.setMode(kOtherMode);
        view.paint(otherMode.dc(), POINT{500, 500});
        EXPECT_EQ(otherMode.pixel(10, 20), MemoryTarget::kDesktop) << "nothing in another mode";
        // Back in the start mode, so that the empty target below is due to release() and not to
        // the mode.
        view.setMode(kStartMode);

        MemoryTarget released;
        view.release();
        view.paint(released.dc(), POINT{500, 500});
        EXPECT_EQ(released.pixel(10, 20), MemoryTarget::kDesktop) << "nothing after the end";
        EXPECT_FALSE(view.hitTest(POINT{511, 521}));
    }
}
