// The Care page: water and fertilizer bars with their buttons, which add
// while held; the light and temperature sliders.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "plant/server/plant_dialog_pages.h"
#include "plant/server/server_state.h"
#include "resources/lkserver_resource.h"

namespace {

constexpr UINT_PTR kHoldTimer = 1;
constexpr UINT kHoldRepeatMilliseconds = 100;
constexpr int kPictureSize = 24;
// One step is 0.001 of light, so the slider covers 0 to 1.
constexpr int kLightSteps = 1000;
// One step is a tenth of a degree, so the slider covers 0 to 50 in the unit the working copy is
// kept in.
constexpr int kTemperatureTenths = 500;

// The button held down now (IDC_WATER_BUTTON, IDC_FERTILIZE_BUTTON) or 0.
int heldButton = 0;

void refreshBars(HWND page) {
    InvalidateRect(GetDlgItem(page, IDC_WATER_BAR), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_FERTILIZER_BAR), nullptr, FALSE);
}

// Changes only the dialog's working copy; the plant gets the value when the dialog closes with OK.
// Any button other than the water button counts as fertilizer.
void addCareFor(HWND page, int button) {
    WorkingCopies& working = plantDialogSession.working;
    double& value = button == IDC_WATER_BUTTON ? working.water : working.fertilizer;
    value = addCare(value);
    refreshBars(page);
}

// May be called repeatedly: a normal release brings WM_LBUTTONUP and then WM_CAPTURECHANGED as the
// button gives up the mouse, and the second call finds nothing held.
void stopHolding(HWND page) {
    if (!heldButton) return;
    heldButton = 0;
    KillTimer(page, kHoldTimer);
}

// Ends an earlier hold first, since both buttons share one timer and one heldButton. The first
// addition comes at once, the next ones from WM_TIMER.
void startHolding(HWND page, int button) {
    stopHolding(page);
    heldButton = button;
    addCareFor(page, button);
    SetTimer(page, kHoldTimer, kHoldRepeatMilliseconds, nullptr);
}

// A press adds at once and then every 100 ms until released: the buttons
// tell their page of the press itself, not only of the click at the end.
LRESULT CALLBACK holdButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    HWND page = GetParent(button);
    switch (message) {
        // The second press of a quick pair arrives as a double-click instead of WM_LBUTTONDOWN;
        // without that case every other fast click would add nothing.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            startHolding(page, GetDlgCtrlID(button));
            break;
        case WM_KEYDOWN:
            // Space repeats as the keyboard repeats.
            if (wParam == VK_SPACE) addCareFor(page, GetDlgCtrlID(button));
            break;
        case WM_LBUTTONUP:
        // A hold can end without the button-up message, for instance when another window takes the
        // mouse or the focus. The timer would then go on adding.
        case WM_CAPTURECHANGED:
        case WM_KILLFOCUS:
        case WM_CANCELMODE:
            stopHolding(page);
            break;
        case WM_NCDESTROY:
            // The subclass has to come off before the window is gone, with the same procedure and
            // id it was installed with.
            RemoveWindowSubclass(button, holdButtonProcedure, 0);
            break;
    }
    // Messages also go on to the button itself, which still needs them to capture the mouse and
    // draw its pressed state.
    return DefSubclassProc(button, message, wParam, lParam);
}

void setPicture(HWND page, int control, int icon) {
    // LR_SHARED leaves the icon to the system, so nothing here destroys it.
    HICON image = static_cast<HICON>(LoadImageA(server.instance, MAKEINTRESOURCEA(icon), IMAGE_ICON, kPictureSize,
                                                kPictureSize, LR_DEFAULTCOLOR | LR_SHARED));
    HWND window = GetDlgItem(page, control);
    // The style bit tells buttons from static controls, which take their icon through different
    // messages. A static control on this page must therefore not have the same bit in its style.
    if (GetWindowLongA(window, GWL_STYLE) & BS_ICON)
        SendMessageA(window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
    else
        SendMessageA(window, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
}

void showTemperature(HWND page) {
    const std::string text = temperatureText(plantDialogSession.working.temperature, server.options.tempUnit);
    SetDlgItemTextA(page, IDC_TEMPERATURE_TEXT, text.c_str());
}

// The range is set before the position, which would otherwise be limited to the trackbar's default
// range of 0 to 100. Only the last message redraws.
void setSlider(HWND page, int control, int range, int pageSize, int position) {
    HWND slider = GetDlgItem(page, control);
    SendMessageA(slider, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageA(slider, TBM_SETRANGEMAX, FALSE, range);
    SendMessageA(slider, TBM_SETPAGESIZE, 0, pageSize);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
}

int clampedTrunc(double value, int range) {
    // Written as a negation so that NaN also gives 0. The upper bound is checked before the cast
    // because converting a double too large for an int is undefined. A light of 0.4567 becomes
    // 456.7 and then position 456.
    if (!(value > 0.0)) return 0;
    return value >= range ? range : static_cast<int>(value);
}

void initialise(HWND page) {
    const struct {
        int control, icon;
    } pictures[] = {
        {IDC_WATER_DRY_PICTURE, IDI_DRY},
        {IDC_WATER_WET_PICTURE, IDI_WET},
        {IDC_WATER_BUTTON, IDI_WATERING_CAN},
        {IDC_FERTILIZER_EMPTY_PICTURE, IDI_BARREN},
        {IDC_FERTILIZER_FULL_PICTURE, IDI_PURE_FERTILIZER},
        {IDC_FERTILIZE_BUTTON, IDI_FERTILIZER},
        {IDC_LIGHT_DARK_PICTURE, IDI_DARKNESS},
        {IDC_LIGHT_BRIGHT_PICTURE, IDI_SUNLIGHT},
        {IDC_TEMPERATURE_COLD_PICTURE, IDI_COLD},
        {IDC_TEMPERATURE_HOT_PICTURE, IDI_HOT},
    };
    for (const auto& p : pictures) setPicture(page, p.control, p.icon);
    for (int button : {IDC_WATER_BUTTON, IDC_FERTILIZE_BUTTON})
        SetWindowSubclass(GetDlgItem(page, button), holdButtonProcedure, 0, 0);
    const WorkingCopies& working = plantDialogSession.working;
    // Setting a position sends no WM_HSCROLL, so the working copies keep their exact values until
    // the user moves a slider; the truncation affects only what the slider shows.
    setSlider(page, IDC_LIGHT_SLIDER, kLightSteps, 50, clampedTrunc(working.light * kLightSteps, kLightSteps));
    setSlider(page, IDC_TEMPERATURE_SLIDER, kTemperatureTenths, 10,
              clampedTrunc(working.temperature * 10, kTemperatureTenths));
    showTemperature(page);
}

// Turns the position back into the working value, 456 into a light of 0.456 or 215 into a
// temperature of 21.5, and refreshes the display that depends on it.
void onSlider(HWND page, HWND slider) {
    const int position = static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0));
    WorkingCopies& working = plantDialogSession.working;
    switch (GetDlgCtrlID(slider)) {
        case IDC_LIGHT_SLIDER:
            working.light = position * 0.001;
            InvalidateRect(GetDlgItem(page, IDC_LIGHT_SWATCH), nullptr, FALSE);
            break;
        case IDC_TEMPERATURE_SLIDER:
            working.temperature = position * 0.1;
            showTemperature(page);
            break;
    }
}

void draw(const DRAWITEMSTRUCT& item) {
    const WorkingCopies& working = plantDialogSession.working;
    const std::int32_t width = item.rcItem.right - item.rcItem.left;
    switch (item.CtlID) {
        case IDC_WATER_BAR:
            paintLevel(item, barFillWidth(width, working.water), RGB(0, 0, 200));
            break;
        case IDC_FERTILIZER_BAR:
            paintLevel(item, barFillWidth(width, working.fertilizer), RGB(120, 60, 40));
            break;
        case IDC_LIGHT_SWATCH: {
            // The swatch is filled over its full width; only its grey changes with the light.
            const std::uint8_t grey = lightSwatchGrey(working.light);
            paintLevel(item, width, RGB(grey, grey, grey));
            break;
        }
    }
}

}  // namespace

INT_PTR CALLBACK carePageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialise(page);
            return TRUE;
        case WM_TIMER:
            // KillTimer does not remove a WM_TIMER already in the queue, so heldButton is tested
            // to keep a late one from adding after the release.
            if (wParam == kHoldTimer && heldButton) addCareFor(page, heldButton);
            return TRUE;
        case WM_HSCROLL:
            // A slider passes its window in lParam; 0 would mean the page's own scroll bar.
            if (lParam) onSlider(page, reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_DRAWITEM:
            draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_SHOWWINDOW:
            // On showing, the text is made again with the current unit, which may have changed
            // while the page was hidden. On hiding, a hold ends, so that an invisible page does
            // not go on adding.
            if (wParam)
                showTemperature(page);
            else
                stopHolding(page);
            return FALSE;
        case MSG_PLANT_UPDATE:
            // The dialog sends this after synchronising the working copies, so repainting the bars
            // is enough.
            refreshBars(page);
            return TRUE;
        case WM_DESTROY:
            stopHolding(page);
            return FALSE;
    }
    return FALSE;
}
