/*
 * Opens the layer dialogs and works them through window messages: typed numbers, slider drags,
 * spin clicks and swatch colours. The fixture's page is the live record, so scripts read it while
 * the dialog is open to see a change arrive, and the tests read it again after OK or Cancel.
 * Previews are only counted, in a counter that SetUp resets. Because a preview may come some time
 * after the change, scripts pump messages for a number of milliseconds before they look at the
 * count.
 */
#include "globe/views/layer_dialogs.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources/orbiscape_resource.h"
#include "testing/modal_dialog_driver.h"

using testing_support::chooseSwatchColour;
using testing_support::click;
using testing_support::dragSlider;
using testing_support::pumpFor;
using testing_support::runDriven;
using testing_support::typeInto;

namespace {

// The preview callback takes no argument that could carry a counter, so the count is kept at file
// scope.
int previewCount = 0;
void countPreview() {
    ++previewCount;
}

class LayerDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The slider and spin classes must be registered before a dialog that contains them is
        // created, or its creation fails.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        previewCount = 0;
    }
    // Runs drive inside the modal dialog and returns the button that closed it, so each script has
    // to end with a click on OK or Cancel.
    INT_PTR run(LayerDialog which, const std::function<void(HWND)>& drive) {
        return runDriven([&] { return runLayerDialog(nullptr, GetModuleHandleA(nullptr), which, page, countPreview); },
                         drive);
    }
    static std::string text(HWND dialog, int id) {
        char buffer[32] = "";
        GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    // Returns the slider's position and not the setting: a brightness of 0 stands at position 100.
    static int sliderAt(HWND dialog, int id) {
        return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
    }
    ViewSettings page = defaultOutputSettings(OUTPUT_WALLPAPER);
};

TEST_F(LayerDialogs, TypedNumbersAreClampedIntoTheSettingAndMoveTheSlider) {
    struct Case {
        LayerDialog dialog;
        int row;  // 0 for the first triple from the top
        const char* typed;
        int stored;
        int slider;
        // Widens the field to int, so signed and unsigned settings fit one function type.
        int (*read)(const ViewSettings&);
    };
    // The brightness 250 is stored as 100, which is slider position 200, and the saturation -40
    // stands at position 60. Ranges that start at 0 or 1 have equal values and positions, and
    // there -5 becomes 0.
    const Case cases[] = {
        {LayerDialog::DayView, 2, "250", 100, 200, [](const ViewSettings& s) { return int{s.dayBrightness}; }},
        {LayerDialog::DayView, 2, "abc", 0, 100, [](const ViewSettings& s) { return int{s.dayBrightness}; }},
        {LayerDialog::DayView, 2, "", 0, 100, [](const ViewSettings& s) { return int{s.dayBrightness}; }},
        {LayerDialog::DayView, 4, "-250", -100, 0, [](const ViewSettings& s) { return int{s.dayColour}; }},
        {LayerDialog::DayView, 0, "37", 37, 37, [](const ViewSettings& s) { return int{s.urbanAreas}; }},
        {LayerDialog::NightView, 4, "-40", -40, 60, [](const ViewSettings& s) { return int{s.nightSaturation}; }},
        {LayerDialog::NightView, 1, "101", 100, 100, [](const ViewSettings& s) { return int{s.colorization}; }},
        {LayerDialog::Clouds, 0, "-30", -30, 70, [](const ViewSettings& s) { return int{s.cloudDensity}; }},
        {LayerDialog::Clouds, 1, "-5", 0, 0, [](const ViewSettings& s) { return int{s.cloudOpacity}; }},
        {LayerDialog::Background, 1, "50", 50, 50, [](const ViewSettings& s) { return int{s.starDensity}; }},
        {LayerDialog::AntiAliasing, 0, "50", 50, 50, [](const ViewSettings& s) { return int{s.smoothness}; }},
        // Letters are 0, which smoothness cannot be.
        {LayerDialog::AntiAliasing, 0, "xy", 1, 1, [](const ViewSettings& s) { return int{s.smoothness}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\" into row " + std::to_string(c.row));
        // OK keeps each case's change, so the record is set back to its defaults first.
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        // Neither start value is expected by any case, so a script that did not get this far
        // cannot pass.
        int storedWhileOpen = -999, sliderWhileOpen = -1;
        const INT_PTR result = run(c.dialog, [&](HWND dialog) {
            // Adding the row to the first id relies on the ids of edits and sliders running on by
            // one from the top.
            typeInto(dialog, IDC_LAYER_EDIT_1 + c.row, c.typed);
            pumpFor(30);
            // Read before OK is clicked, since typing has to change the record at once.
            storedWhileOpen = c.read(page);
            sliderWhileOpen = sliderAt(dialog, IDC_LAYER_SLIDER_1 + c.row);
            click(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(storedWhileOpen, c.stored) << "the live record changes at once";
        EXPECT_EQ(sliderWhileOpen, c.slider);
        EXPECT_EQ(c.read(page), c.stored);
    }
}

TEST_F(LayerDialogs, AnEditChangesTheSettingOnlyWhileTheUserTypesInIt) {
    page.dayContrast = 20;
    run(LayerDialog::DayView, [&](HWND dialog) {
        // SetDlgItemTextA raises the same change notification as typing does. With the focus on OK
        // the dialog must take the new text as not typed and leave the record alone.
        SetFocus(GetDlgItem(dialog, IDOK));
        SetDlgItemTextA(dialog, IDC_LAYER_EDIT_4, "90");
        pumpFor(30);
        EXPECT_EQ(page.dayContrast, 20);
        // The contrast of 20 stands at 120. The 90 written into the edit would have moved the
        // slider to 190.
        EXPECT_EQ(sliderAt(dialog, IDC_LAYER_SLIDER_4), 120);
        click(dialog, IDCANCEL);
    });
}

// A click on a spin's up arrow steps its edit, and the setting follows.
TEST_F(LayerDialogs, ASpinClickStepsTheSetting) {
    struct Case {
        LayerDialog dialog;
        int spin;
        int (*read)(const ViewSettings&);
        int before, after;
    };
    // One step up from the bottom of a slider's range, and one step up to the top of the
    // transition minutes.
    const Case cases[] = {
        {LayerDialog::DayView, IDC_LAYER_SPIN_3, [](const ViewSettings& s) { return int{s.dayBrightness}; }, -100, -99},
        {LayerDialog::NightView, IDC_EQUATOR_MINUTES_SPIN,
         [](const ViewSettings& s) { return int{s.transitionAtEquator}; }, 1439, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spin);
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        page.dayBrightness = -100;
        page.transitionAtEquator = 1439;
        // Guards the table: the starting number in the case must be the one set above.
        ASSERT_EQ(c.read(page), c.before);
        int whileOpen = 0;
        run(c.dialog, [&](HWND dialog) {
            // The focus is kept off the edit, so a spin step has to count even though text set by
            // the program does not.
            SetFocus(GetDlgItem(dialog, IDOK));
            HWND spin = GetDlgItem(dialog, c.spin);
            RECT area{};
            GetClientRect(spin, &area);
            // One pixel below the top edge lies in the upper half of the spin, which is its up
            // arrow.
            SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.right / 2, 1));
            // The release ends the press. While the button is held, a spin goes on stepping by
            // itself.
            SendMessageA(spin, WM_LBUTTONUP, 0, MAKELPARAM(area.right / 2, 1));
            pumpFor(30);
            whileOpen = c.read(page);
            click(dialog, IDCANCEL);
        });
        EXPECT_EQ(whileOpen, c.after);
        EXPECT_EQ(c.read(page), c.before) << "Cancel puts it back";
    }
}

// Covers both ends of the minutes fields: 2000 is stored as 1440, the minutes of a day, and an
// empty edit as 0.
TEST_F(LayerDialogs, TransitionMinutesAreClampedWhenStored) {
    const INT_PTR result = run(LayerDialog::NightView, [&](HWND dialog) {
        typeInto(dialog, IDC_EQUATOR_MINUTES_EDIT, "2000");
        typeInto(dialog, IDC_POLES_MINUTES_EDIT, "");
        pumpFor(30);
        EXPECT_EQ(page.transitionAtEquator, 1440) << "stored while typing";
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(page.transitionAtEquator, 1440);
    EXPECT_EQ(page.transitionAtPoles, 0);
}

// Dragging must not start a preview for each move, yet the final position has to reach one. The
// count is therefore taken twice, right after the drag and again after a pause.
TEST_F(LayerDialogs, ASliderDraggedForASecondStartsAtMostTwoPreviews) {
    int duringDrag = -1;
    std::string editAfterDrag;
    run(LayerDialog::DayView, [&](HWND dialog) {
        // Twenty moves spread over well under a second, from -100 to 100.
        for (int move = 0; move < 20; ++move) {
            // Gives positions 0, 10, 21 and so on, and exactly 200 on the last move, which is a
            // brightness of 100.
            dragSlider(dialog, IDC_LAYER_SLIDER_3, move * 200 / 19);
            pumpFor(25);
        }
        duringDrag = previewCount;
        editAfterDrag = text(dialog, IDC_LAYER_EDIT_3);
        // Gives a preview that was held back during the drag time to start.
        pumpFor(700);
        click(dialog, IDOK);
    });
    EXPECT_LE(duringDrag, 2);
    EXPECT_GE(previewCount, 1) << "the last position reaches the preview";
    EXPECT_LE(previewCount, 3);
    EXPECT_EQ(page.dayBrightness, 100);
    EXPECT_EQ(editAfterDrag, "100") << "the edit follows the slider";
}

TEST_F(LayerDialogs, NoPreviewStartsWithoutAChange) {
    run(LayerDialog::Clouds, [&](HWND dialog) {
        // Longer than the 700 ms that other tests allow for a preview, so one started by merely
        // opening the dialog would be counted.
        pumpFor(1100);
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(previewCount, 0);
}

TEST_F(LayerDialogs, SwatchColoursGoStraightIntoTheRecordAndReachThePreview) {
    struct Case {
        LayerDialog dialog;
        int swatch;
        ColourRef ViewSettings::*colour;
    };
    const Case cases[] = {{LayerDialog::NightView, IDC_NIGHT_COLOUR, &ViewSettings::nightColour},
                          {LayerDialog::Background, IDC_BACKGROUND_COLOUR, &ViewSettings::backgroundColour}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swatch);
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        // SetUp resets the counter once per test, while each case here expects a count of its own.
        previewCount = 0;
        ColourRef whileOpen = 0;
        run(c.dialog, [&](HWND dialog) {
            chooseSwatchColour(dialog, c.swatch, RGB(12, 34, 56));
            whileOpen = page.*c.colour;
            pumpFor(700);
            click(dialog, IDOK);
        });
        EXPECT_EQ(whileOpen, RGB(12, 34, 56));
        EXPECT_EQ(page.*c.colour, RGB(12, 34, 56));
        // One chosen colour makes exactly one preview, neither none nor one for each message on
        // the way.
        EXPECT_EQ(previewCount, 1);
    }
}

// Every control of every dialog changed, then Cancel: the record is exactly
// as it was, swatch colours included.
TEST_F(LayerDialogs, CancelPutsBackTheWholeRecord) {
    struct Case {
        LayerDialog dialog;
        int rows;
        int swatch;
    };
    // The number of slider rows in each dialog and the id of its colour swatch, where 0 means it
    // has none.
    const Case cases[] = {{LayerDialog::DayView, 5, 0},
                          {LayerDialog::NightView, 5, IDC_NIGHT_COLOUR},
                          {LayerDialog::Clouds, 2, 0},
                          {LayerDialog::Background, 2, IDC_BACKGROUND_COLOUR},
                          {LayerDialog::AntiAliasing, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.dialog));
        page = defaultOutputSettings(OUTPUT_SCREENSAVER);
        const ViewSettings before = page;
        bool changedWhileOpen = false;
        const INT_PTR result = run(c.dialog, [&](HWND dialog) {
            for (int row = 0; row < c.rows; ++row) {
                const int position = sliderAt(dialog, IDC_LAYER_SLIDER_1 + row);
                // Moves every slider by 37 without leaving its range: position 60 goes up to 97
                // and 61 goes down to 24, which fits even the slider that ends at 100.
                dragSlider(dialog, IDC_LAYER_SLIDER_1 + row, position > 60 ? position - 37 : position + 37);
            }
            if (c.dialog == LayerDialog::NightView) {
                typeInto(dialog, IDC_EQUATOR_MINUTES_EDIT, "77");
                typeInto(dialog, IDC_POLES_MINUTES_EDIT, "99");
            }
            if (c.swatch) chooseSwatchColour(dialog, c.swatch, RGB(200, 1, 2));
            pumpFor(50);
            // Shows that the script did change the record. Otherwise the comparison after Cancel
            // would pass without proving anything.
            changedWhileOpen = std::memcmp(&page, &before, sizeof page) != 0;
            click(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(changedWhileOpen);
        // Compares all bytes of the record, so a field that Cancel forgot to put back shows up
        // whichever control changed it.
        EXPECT_EQ(std::memcmp(&page, &before, sizeof page), 0);
    }
}

}  // namespace
