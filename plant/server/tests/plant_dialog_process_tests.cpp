// The plant dialog and the welcome dialog of real LKServer.exe copies,
// driven as a user drives them: by the messages presses, typing and slider
// moves produce, with what they change read back from the screen, the
// dialog's controls, the drawing the server hands the library, and the file.

#include <windows.h>

#include <commctrl.h>

#include <functional>

#include "plant/server/tests/lkserver_test_support.h"

namespace {

// The ids have to be those of the server's own dialogs, because the tests look controls up by
// number in another process's windows.
constexpr int IDC_PAGE_TABS = 1039;
constexpr int IDC_LEAFKEEPER_BUTTON = 1059;
constexpr int IDC_WATER_BAR = 1001;
constexpr int IDC_WATER_BUTTON = 1050;
constexpr int IDC_TEMPERATURE_SLIDER = 1021;
constexpr int IDC_TEMPERATURE_TEXT = 1047;
constexpr int IDC_GROW_WHILE_OFF = 1008;
constexpr int IDC_DEFAULT_COLOURS = 1003;
constexpr int IDC_DEFAULT_PLACEMENT = 1006;
constexpr int IDC_POT_SWATCH = 1011;
constexpr int IDC_SAUCER_SWATCH = 1012;
constexpr int IDC_BRIGHTNESS_EDIT = 1013;
constexpr int IDC_POT_LABEL = 1052;
constexpr int IDC_SAUCER_LABEL = 1053;
constexpr int IDC_AGE_TEXT = 1043;
constexpr int IDC_HEALTH_TEXT = 1046;
constexpr int IDC_WELCOME_NAME = 1038;
// shownLevel compares pixels for equality, so this must be exactly the colour the bar is filled
// with.
constexpr COLORREF kWaterColour = RGB(0, 0, 200);
// Every control the plant dialog gives a tip: OK, Cancel, "Leafkeeper", 16
// on the Care page, 7 on the Options page and the health bar.
constexpr int kTooltipCount = 27;

// The process's top-level dialog that has a child with this id.
HWND processDialog(DWORD processId, int childId) {
    // "#32770" is the window class of standard dialogs. Passing the last window found as the
    // starting point continues the search behind it, and null ends it.
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window;
         window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Both tests are needed: other processes have dialogs of this class too, and one server
        // can show several. GetDlgItem looks at direct children, so childId must not be a control
        // on one of the pages.
        if (owner == processId && GetDlgItem(window, childId)) return window;
    }
    return nullptr;
}

// Carries the wanted id into the EnumChildWindows callback and the window found back out.
struct ControlSearch {
    int id;
    HWND found;
};

// Returning FALSE ends the enumeration, so the first window with the id wins. Without a match,
// found stays null.
BOOL CALLBACK matchControl(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ControlSearch*>(parameter);
    if (GetDlgCtrlID(window) != search->id) return TRUE;
    search->found = window;
    return FALSE;
}

// A control anywhere under the dialog (the pages are child dialogs).
HWND control(HWND dialog, int id) {
    ControlSearch search{id, nullptr};
    // EnumChildWindows also descends into the children of children, which GetDlgItem does not, and
    // so reaches the controls on the pages.
    EnumChildWindows(dialog, matchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// WM_GETTEXT: GetWindowText gives only the caption of another process's window.
std::string text(HWND window) {
    // Starts empty, so a window that does not answer gives an empty string. Text beyond 255
    // characters is cut off.
    char buffer[256] = "";
    SendMessageA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// A push button pressed and released, as the mouse does it.
void click(HWND button) {
    // Posted, not sent, so the call returns before the click has taken effect and callers must
    // wait for its result. The release has to fall inside the button too, or it would not count as
    // a click.
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

// The slider moved to `position` and let go, as the user's drag ends.
void moveSlider(HWND slider, int position) {
    // TBM_SETPOS moves the thumb without telling the parent, so the WM_HSCROLL of a real drag is
    // sent after it. Both are sent, so the dialog has handled the move when this returns and its
    // texts can be read at once.
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(GetParent(slider), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                 reinterpret_cast<LPARAM>(slider));
}

// The filled part of a level bar as the screen shows it: pixels of the
// colour along its middle row, divided by its width.
double shownLevel(HWND bar, COLORREF colour) {
    RECT client;
    GetClientRect(bar, &client);
    // Reads the screen and not the control, so the bar has to be visible and uncovered. With 60 of
    // 200 pixels in the colour the level is 0.3; callers allow for the rounding to whole pixels.
    POINT origin{0, client.bottom / 2};
    ClientToScreen(bar, &origin);
    int filled = 0;
    for (int x = 0; x < client.right; ++x)
        if (screenPixel(POINT{origin.x + x, origin.y}) == colour) ++filled;
    // A bar without width gives -1.0, which lies outside the levels 0 .. 1.
    return client.right > 0 ? static_cast<double>(filled) / client.right : -1.0;
}

// A dialog the plant dialog owns, such as the colour chooser.
HWND ownedDialog(HWND owner) {
    // Owned dialogs are top-level windows and not children, so they are found by their owner. One
    // that is not yet visible is passed over, and callers poll until it shows.
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window;
         window = FindWindowExA(nullptr, window, "#32770", nullptr))
        if (GetWindow(window, GW_OWNER) == owner && IsWindowVisible(window)) return window;
    return nullptr;
}

void doubleClick(HWND window) {
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    // In a real double-click the second press arrives as WM_LBUTTONDBLCLK. Windows does not
    // combine posted presses into one, so it is posted explicitly.
    PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

// The colour chooser opened from a swatch, closed with OK: the colour is
// chosen again.
bool chooseColourAgain(HWND dialog, int swatch) {
    doubleClick(control(dialog, swatch));
    HWND chooser = nullptr;
    if (!waitUntil([&] { return (chooser = ownedDialog(dialog)) != nullptr; }, 10000)) return false;
    // OK without picking anything: the redraw test expects even this to count as a colour change.
    PostMessageA(chooser, WM_COMMAND, IDOK, 0);
    return waitUntil([&] { return !IsWindow(chooser); }, 10000);
}

void setPlantOption(const char* name, std::uint32_t value) {
    ScopedRegKey key;
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    ASSERT_TRUE(registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()));
    ASSERT_TRUE(registry::writeBinary(key.get(), name, &value, sizeof value));
}

std::uint32_t plantOption(const char* name) {
    ScopedRegKey key;
    // No page has this number, so a key that cannot be opened does not pass for a stored page 0.
    std::uint32_t value = 0xFFFFFFFF;
    if (registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()))
        registry::readExactBinary(key.get(), name, &value, sizeof value);
    return value;
}

// Adds opening and closing the plant dialog to the fixture that runs the servers. openDialog
// records a failure and returns null when no dialog appears, so callers check the handle before
// they use it; closeWith tells whether the window really went away.
class PlantDialog : public LKServerProcess {
protected:
    // The plant's dialog open as after a double-click.
    static HWND openDialog(HWND window) {
        EXPECT_EQ(ask(window, SH_OPEN_DIALOG), 0);
        HWND dialog = nullptr;
        // The request is answered apart from the dialog's appearing, so the window is polled for.
        // The tab control tells it from other dialogs of the same process, such as the welcome.
        waitUntil([&] { return (dialog = processDialog(processOf(window), IDC_PAGE_TABS)) != nullptr; }, 10000);
        EXPECT_NE(dialog, nullptr) << "no plant dialog";
        // The window exists before it is shown, and tests that read its pixels need it on the
        // screen.
        if (dialog) waitUntil([&] { return IsWindowVisible(dialog) != FALSE; }, 5000);
        return dialog;
    }

    static bool closeWith(HWND dialog, int command) {
        // A WM_COMMAND with the button's id is what the dialog gets when the button is pressed.
        PostMessageA(dialog, WM_COMMAND, command, 0);
        return waitUntil([&] { return !IsWindow(dialog); }, 10000);
    }
};

}  // namespace

TEST_F(PlantDialog, OpensBesideThePlantTitledWithItsNameWithTipsAndThePageLastShown) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const struct {
        std::uint32_t stored;
        // The pages are 0 .. 2, so a stored 7 names none of them and page 0 has to show instead.
        int shownPage;
    } cases[] = {{2, 2}, {7, 0}, {1, 1}};
    // One server runs through the cases, so the stored page must be read at each opening and not
    // just when the server starts.
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
        setPlantOption("SelTabIndex", c.stored);
        HWND dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog), "Rubber Plant");
        // Each page is a child dialog; only the selected one shows.
        const int pageControls[] = {IDC_WATER_BAR, IDC_GROW_WHILE_OFF, IDC_AGE_TEXT};
        // One control stands for its page: IsWindowVisible is also false when a parent is hidden,
        // so it tells whether the page itself shows.
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(IsWindowVisible(control(dialog, pageControls[page])) != FALSE, page == c.shownPage)
                << "SelTabIndex " << c.stored << ", page " << page;
        EXPECT_EQ(SendMessageA(control(dialog, IDC_PAGE_TABS), TCM_GETCURSEL, 0, 0), c.shownPage);

        // Beside the plant: the dialog starts at the plant's centre or ends there.
        RECT frame;
        GetWindowRect(dialog, &frame);
        const ScreenRect& r = expected.drawing.rect;
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        EXPECT_TRUE(frame.left == cx || frame.right == cx) << frame.left << ".." << frame.right << " vs " << cx;
        EXPECT_TRUE(frame.top == cy || frame.bottom == cy) << frame.top << ".." << frame.bottom << " vs " << cy;

        HWND tips = nullptr;
        // A tooltip is a top-level window too, and other programs have some, so the dialog's own
        // is recognised by its owner.
        for (HWND w = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); w && !tips;
             w = FindWindowExA(nullptr, w, TOOLTIPS_CLASSA, nullptr))
            if (GetWindow(w, GW_OWNER) == dialog) tips = w;
        ASSERT_NE(tips, nullptr);
        EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), kTooltipCount);

        ASSERT_TRUE(closeWith(dialog, IDCANCEL));
        // Even Cancel stores the page, and it stores the one shown: after the 7 the registry holds
        // 0.
        EXPECT_EQ(plantOption("SelTabIndex"), static_cast<std::uint32_t>(c.shownPage)) << "written when it closes";
    }
}

TEST_F(PlantDialog, HoldingWaterAddsAboutATenthPerSecondAndNeverPassesOne) {
    const struct {
        double water;
        // Two seconds at about 0.1 a second take 0.3 to about 0.5, and the range leaves room for
        // timer jitter. From 0.95 the same hold would reach 1.15, so it must stop at exactly 1.0.
        double low, high;
    } cases[] = {{0.3, 0.42, 0.56}, {0.95, 1.0, 1.0}};
    for (const auto& c : cases) {
        const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
        editPlant(path, [&](PlantHeader& h) { h.water = c.water; });
        const auto [expected, window] = startDrawn(path);
        ASSERT_NE(window, nullptr);
        HWND dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        HWND bar = control(dialog, IDC_WATER_BAR);
        EXPECT_TRUE(waitUntil([&] { return std::fabs(shownLevel(bar, kWaterColour) - c.water) < 0.03; }, 5000))
            << "the bar shows the plant's water: " << shownLevel(bar, kWaterColour);

        HWND button = control(dialog, IDC_WATER_BUTTON);
        // Pressed without a release: the button stays held until the WM_LBUTTONUP two seconds
        // later.
        PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        pumpFor(2000);
        PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        // Gives the release and the last repaint time to arrive before the level is taken as
        // final.
        pumpFor(300);
        const double shown = shownLevel(bar, kWaterColour);
        pumpFor(500);
        EXPECT_EQ(shownLevel(bar, kWaterColour), shown) << "released: no more water";
        // The screen check gets 0.02 more on either side because the bar shows whole pixels. The
        // file is held to the range itself.
        EXPECT_GE(shown, c.low - 0.02);
        EXPECT_LE(shown, c.high + 0.02);

        ASSERT_TRUE(closeWith(dialog, IDOK));
        close(window);
        auto saved = readSaved(path);
        ASSERT_NE(saved, nullptr);
        EXPECT_GE(saved->header().water, c.low) << "from " << c.water;
        EXPECT_LE(saved->header().water, c.high) << "from " << c.water;
        // Lets go of the finished server before the next case puts a fresh plant at the same path
        // and starts another.
        servers.clear();
    }
}

TEST_F(PlantDialog, WaterConsumedWhileTheDialogIsOpenShowsOnTheBarAndOkKeepsItConsumed) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    editPlant(path, [](PlantHeader& h) {
        h.water = 0.9;
        // With longer steps the plant would not drink noticeably within the time the test waits.
        h.stepSeconds = 1;
    });
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    HWND dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);

    // A step a second: the file soon holds less water than at opening.
    double consumed = 0.9;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto plant = readPlant(path);
            // When the file cannot be read as a plant at this moment, the last value stands and
            // the next poll tries again.
            if (plant) consumed = plant->header().water;
            return consumed < 0.87;
        },
        30000))
        << "the plant drinks";
    HWND bar = control(dialog, IDC_WATER_BAR);
    // The bar opened at 0.9 and the file is already below 0.87. The limit between them leaves room
    // for whole pixels and for a bar that refreshes a little later.
    EXPECT_LT(shownLevel(bar, kWaterColour), 0.885) << "the bar follows the plant";

    ASSERT_TRUE(closeWith(dialog, IDOK));
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    // The plant may drink more between the last reading and the close, so the value read is an
    // upper limit. Storing the 0.9 from the opening would exceed it.
    EXPECT_LE(saved->header().water, consumed + 1e-9) << "OK does not give back what the plant drank";
}

TEST_F(PlantDialog, ColoursWithoutLabelsCannotBeChosenAndSetDefaultRestoresColoursAndBrightness) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    ColourKey defaultPot{}, defaultSaucer{};
    editPlant(path, [&](PlantHeader& h) {
        h.potColourLabel[0] = '\0';
        h.saucerColourLabel[0] = '\0';
        // Flipping bits of the default makes the colour differ from it whatever the default is, so
        // the restored value at the end proves that the button worked.
        h.potColour.red = static_cast<std::uint8_t>(h.defaultPotColour.red ^ 0x55);
        h.saucerColour.blue = static_cast<std::uint8_t>(h.defaultSaucerColour.blue ^ 0x55);
        // Brightness is stored as the distance from 100 %, so 0.1 shows as 110 in the edit field.
        h.brightness = 0.1;
        defaultPot = h.defaultPotColour;
        defaultSaucer = h.defaultSaucerColour;
    });
    setPlantOption("SelTabIndex", 1);
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    HWND dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    for (int id : {IDC_POT_LABEL, IDC_POT_SWATCH, IDC_SAUCER_LABEL, IDC_SAUCER_SWATCH})
        EXPECT_FALSE(IsWindowEnabled(control(dialog, id))) << "control " << id;
    EXPECT_EQ(text(control(dialog, IDC_BRIGHTNESS_EDIT)), "110");
    // Posted messages reach a disabled window as well, so this asks more than whether the swatch
    // is greyed out.
    doubleClick(control(dialog, IDC_POT_SWATCH));
    // There is no event to wait for when nothing should happen, so the chooser gets a fixed time
    // in which to appear.
    pumpFor(1500);
    EXPECT_EQ(ownedDialog(dialog), nullptr) << "a colour without a label opens no chooser";

    click(control(dialog, IDC_DEFAULT_COLOURS));
    EXPECT_TRUE(waitUntil([&] { return text(control(dialog, IDC_BRIGHTNESS_EDIT)) == "100"; }, 5000));
    // Suspended before OK, so the worker cannot finish the new drawing and remove the banner
    // before the hit test sees it.
    EXPECT_EQ(ask(window, SH_SUSPEND), 0);
    ASSERT_TRUE(closeWith(dialog, IDOK));
    // The finished plant leaves the point bannerGap free, so a hit there means that the banner is
    // up.
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 1; }, 10000))
        << "new colours: the banner until the plant is drawn anew";
    EXPECT_EQ(ask(window, SH_RESUME), 0);
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    EXPECT_EQ(s.brightness, 0.0);
    EXPECT_EQ(s.potColour.red, defaultPot.red);
    EXPECT_EQ(s.saucerColour.blue, defaultSaucer.blue);
}

TEST_F(PlantDialog, OnlyColourAndBrightnessChangesRedrawThePlantAndBrightnessOutsideTheRangeIs100) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowEnabled(control(openDialog(window), IDC_POT_SWATCH))) << "the plant names its pot";
    ASSERT_TRUE(closeWith(processDialog(processOf(window), IDC_PAGE_TABS), IDCANCEL));

    // One after the other on the same plant; the brightness starts at 100 %.
    const struct {
        const char* change;
        std::function<void(HWND)> act;
        // The order matters, since each case starts from the brightness the one before left. 150
        // is out of range and becomes 100: at 100 that changes nothing, but at 110 it does and
        // needs a new drawing.
        bool redrawn;
    } cases[] = {
        {"water", [](HWND d) { click(control(d, IDC_WATER_BUTTON)); }, false},
        {"temperature", [](HWND d) { moveSlider(control(d, IDC_TEMPERATURE_SLIDER), 300); }, false},
        {"brightness 150 while at 100", [](HWND d) { SetWindowTextA(control(d, IDC_BRIGHTNESS_EDIT), "150"); }, false},
        {"brightness 110", [](HWND d) { SetWindowTextA(control(d, IDC_BRIGHTNESS_EDIT), "110"); }, true},
        {"brightness 150 while at 110", [](HWND d) { SetWindowTextA(control(d, IDC_BRIGHTNESS_EDIT), "150"); }, true},
        {"saucer colour chosen", [](HWND d) { EXPECT_TRUE(chooseColourAgain(d, IDC_SAUCER_SWATCH)); }, true},
    };
    for (const auto& c : cases) {
        HWND dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr) << c.change;
        c.act(dialog);
        // Some of the actions only post their messages, so the dialog gets time to handle them
        // before OK.
        pumpFor(300);
        // Paused, the worker cannot replace a banner before it is seen.
        EXPECT_EQ(ask(window, SH_SUSPEND), 0);
        ASSERT_TRUE(closeWith(dialog, IDOK)) << c.change;
        if (c.redrawn) {
            EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 1; }, 10000)) << c.change;
        } else {
            // A banner that must not come cannot be waited for, so the check follows a fixed
            // delay.
            pumpFor(2000);
            EXPECT_EQ(hitTest(window, expected.bannerGap), 0) << c.change << " needs no new drawing";
        }
        EXPECT_EQ(ask(window, SH_RESUME), 0);
        // The next case needs a drawn plant without a banner, or it would take this case's banner
        // for its own.
        EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 0; }, 30000)) << c.change;
    }
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->header().brightness, 0.0) << "150 is outside 80 .. 120";
    // The slider counts tenths of a degree, so position 300 is stored as 30.0.
    EXPECT_NEAR(saved->header().temperature, 30.0, 1e-9);
}

TEST_F(PlantDialog, CancelPutsThePlantBackAfterAResizeAndAfterDefaultSizeAndPosition) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    editPlant(path, [](PlantHeader& h) { h.anchorX = 0.3; });
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    SharedBlock block;
    ASSERT_TRUE(block);
    const ScreenRect& r = expected.drawing.rect;

    HWND dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    // Twice the width and height with the top left corner kept in place.
    const RECT larger{r.left, r.top, r.left + 2 * r.width(), r.top + 2 * r.height()};
    // The rectangle has to be in the shared block before the message goes out, because the message
    // itself does not carry it.
    std::memcpy(&block->editRect, &larger, sizeof larger);
    EXPECT_EQ(ask(window, SH_RECT_CHANGED), 0);
    // Doubling the size doubles a pixel's distance from the fixed corner: one 40 to the right of
    // the left edge moves to 80.
    const POINT twice{r.left + 2 * (expected.plantPixel.x - r.left), r.top + 2 * (expected.plantPixel.y - r.top)};
    ASSERT_TRUE(waitUntil([&] { return hitTest(window, twice) == 1; }, 30000)) << "resized";
    ASSERT_TRUE(closeWith(dialog, IDCANCEL));
    // A hit at the old pixel alone would not prove the return, as the larger plant may cover it
    // too. The pixel of the doubled plant must be free again as well.
    EXPECT_TRUE(
        waitUntil([&] { return hitTest(window, expected.plantPixel) == 1 && hitTest(window, twice) == 0; }, 30000))
        << "back at its size";
    // After Cancel the shared block must no longer name a plant as being edited.
    EXPECT_EQ(block->editedPlant, 0u);

    dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    setPlantOption("SelTabIndex", 1);
    click(control(dialog, IDC_DEFAULT_PLACEMENT));
    const int middle = screenWidth() / 2;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looks down the middle column in steps of four rows, which keeps the scan short and
            // still meets a plant standing there.
            for (int y = 0; y < screenHeight(); y += 4)
                if (hitTest(window, POINT{middle, y}) == 1) return true;
            return false;
        },
        30000))
        << "in the middle of the screen at once";
    ASSERT_TRUE(closeWith(dialog, IDCANCEL));
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.plantPixel) == 1; }, 30000)) << "back at its place";

    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    // The file holds the edges as fractions of the screen, so they are multiplied back to pixels.
    // One pixel of difference is allowed for rounding.
    EXPECT_NEAR(s.relLeft * screenWidth(), r.left, 1.0);
    EXPECT_NEAR(s.relTop * screenHeight(), r.top, 1.0);
    EXPECT_NEAR(s.relRight * screenWidth(), r.right, 1.0);
    EXPECT_NEAR(s.relBottom * screenHeight(), r.bottom, 1.0);
}

TEST_F(PlantDialog, ShowsTheTemperatureInTheChosenUnitAndTheAgeAndHealthOnTheInfoPage) {
    const struct {
        std::uint32_t tempUnit;
        const char* atStart;
        const char* at25;
    } cases[] = {{1,
                  "68 \xB0"
                  "F",
                  "77 \xB0"
                  "F"},
                 {0,
                  "20 \xB0"
                  "C",
                  "25 \xB0"
                  "C"}};
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    editPlant(path, [](PlantHeader& h) {
        h.temperature = 20.0;
        // 25 steps of 3600 s are 25 hours, which the Info page has to show as 1 day, 1 hour.
        h.ageSteps = 25;
        h.stepSeconds = 3600;
    });
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
        // Read again each time the dialog opens.
        setPlantOption("TempUnit", c.tempUnit);
        HWND dialog = openDialog(window);
        ASSERT_NE(dialog, nullptr);
        HWND temperature = control(dialog, IDC_TEMPERATURE_TEXT);
        EXPECT_EQ(text(temperature), c.atStart);
        // Position 250 is 25.0 degrees Celsius, or 25 * 9 / 5 + 32 = 77 Fahrenheit. The unit
        // changes the text but not the slider's scale.
        moveSlider(control(dialog, IDC_TEMPERATURE_SLIDER), 250);
        EXPECT_EQ(text(temperature), c.at25);
        EXPECT_EQ(text(control(dialog, IDC_AGE_TEXT)), "1 day, 1 hour");
        const std::string health = text(control(dialog, IDC_HEALTH_TEXT));
        // The health depends on how the plant has fared, so the test asks for something before the
        // " %" and not for a certain number.
        EXPECT_TRUE(health.size() > 2 && health.substr(health.size() - 2) == " %") << health;
        // Cancel drops the 25 degrees, so the next case finds 20 again.
        ASSERT_TRUE(closeWith(dialog, IDCANCEL));
    }
}

TEST_F(PlantDialog, ClosingTheServerWhileTheDialogIsOpenKeepsTheDialogsChanges) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    // Cleared first, so that the flag in the saved file can have come only from the check box.
    editPlant(path, [](PlantHeader& h) { h.flags &= ~PF_GROW_WHILE_OFF; });
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    HWND dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    // BM_SETCHECK changes the box without sending the dialog a click, so the new state has to be
    // read from the control when the values are stored.
    SendMessageA(control(dialog, IDC_GROW_WHILE_OFF), BM_SETCHECK, BST_CHECKED, 0);
    SetWindowTextA(control(dialog, IDC_BRIGHTNESS_EDIT), "90");
    moveSlider(control(dialog, IDC_TEMPERATURE_SLIDER), 120);

    // OK is never pressed: the plant's window is closed with the dialog still open, and that alone
    // has to store the values.
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    EXPECT_TRUE(s.flags & PF_GROW_WHILE_OFF);
    EXPECT_TRUE(s.flags & PF_CLEAN_SHUTDOWN);
    // 90 % lies 0.1 below 100 %, and slider position 120 is 12.0 degrees.
    EXPECT_NEAR(s.brightness, -0.1, 1e-9);
    EXPECT_NEAR(s.temperature, 12.0, 1e-9);
}

TEST_F(PlantDialog, TheLeafkeeperButtonKeepsTheChangesAndStartsTheManagerBesideTheServer) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);

    // No manager installed: the user is told, and the changes are kept.
    HWND dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    moveSlider(control(dialog, IDC_TEMPERATURE_SLIDER), 150);
    PostMessageA(dialog, WM_COMMAND, IDC_LEAFKEEPER_BUTTON, 0);
    HWND message = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            message = FindWindowA("#32770", "Leafkeeper");
            return message != nullptr;
        },
        10000));
    char said[512] = "";
    // 0xFFFF is the id a message box gives the static control that holds its text.
    GetDlgItemTextA(message, 0xFFFF, said, sizeof said);
    EXPECT_NE(std::string(said).find("Leafkeeper.exe"), std::string::npos) << said;
    EXPECT_FALSE(IsWindow(dialog)) << "closed as with OK";
    PostMessageA(message, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(message); }, 10000));

    // A program in its place: a copy of the server, which without a plant
    // file says so under its own caption.
    ASSERT_TRUE(CopyFileA(program.c_str(), folder.file("Leafkeeper.exe").c_str(), FALSE));
    // Opened a second time without changing anything, so the 15.0 degrees checked at the end come
    // from the first dialog and must survive this one.
    dialog = openDialog(window);
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, IDC_LEAFKEEPER_BUTTON, 0);
    HWND started = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The caption tells the started copy's message from the "Leafkeeper" box the server
            // showed when it found no program.
            started = FindWindowA("#32770", kErrorCaption);
            return started != nullptr;
        },
        20000))
        << "Leafkeeper.exe started from the server's folder";
    PostMessageA(started, WM_COMMAND, IDOK, 0);

    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->header().temperature, 15.0, 1e-9);
}

TEST_F(PlantDialog, ANewPlantIsWelcomedOnceByName) {
    const std::string path = newPlantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    // The precondition of the test: a plant already marked as welcomed would show no greeting.
    ASSERT_FALSE(readPlant(path)->header().flags & PF_WELCOMED);
    RunningProgram& server = start(path);
    HWND window = waitForPlant(server);
    ASSERT_NE(window, nullptr);
    HWND welcome = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (welcome = processDialog(server.processId(), IDC_WELCOME_NAME)) != nullptr; }, 10000));
    EXPECT_EQ(text(welcome), "Welcome to Leafkeeper");
    EXPECT_EQ(text(control(welcome, IDC_WELCOME_NAME)), "Rubber Plant");
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(welcome) != FALSE; }, 5000));
    // OK is a direct child of the welcome dialog, so GetDlgItem finds it.
    click(GetDlgItem(welcome, IDOK));
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(welcome); }, 10000)) << "OK closes it";
    close(window, server);
    // The flag must reach the file, since the second server learns from there that the plant has
    // been greeted.
    EXPECT_TRUE(readSaved(path)->header().flags & PF_WELCOMED);

    RunningProgram& again = start(path);
    window = waitForPlant(again);
    ASSERT_NE(window, nullptr);
    // A greeting that must not come has no event to wait for, so it gets a fixed time after the
    // plant has appeared.
    pumpFor(3000);
    EXPECT_EQ(processDialog(again.processId(), IDC_WELCOME_NAME), nullptr) << "greeted once";
    close(window, again);
}
