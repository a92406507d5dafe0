// The Options page: growing while off, the Automatic Care System, the
// brightness, the pot and saucer colours and the two "Set Default" buttons.

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "plant/server/plant_dialog_pages.h"
#include "plant/server/server_state.h"
#include "resources/lkserver_resource.h"

namespace {

// The colour chooser's custom colours, kept while the server runs.
COLORREF customColours[16] = {};

// A COLORREF keeps red in the lowest byte: red 255, green 128, blue 0 becomes 0x000080FF.
COLORREF toColorref(const ColourKey& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// A colour whose label text the plant does not give cannot be chosen.
void showColourChoice(HWND page, int label, int swatch, const std::string& text) {
    // Empty text leaves the label's wording as it was, only greyed; the disabled swatch then makes
    // chooseColour return early and draw show no colour.
    const bool available = !text.empty();
    if (available) SetDlgItemTextA(page, label, text.c_str());
    EnableWindow(GetDlgItem(page, label), available);
    EnableWindow(GetDlgItem(page, swatch), available);
}

void initialise(HWND page) {
    // The controls start from the working copies, so choices already stored in them show again;
    // the snapshot only tells which colours the plant offers.
    const WorkingCopies& working = plantDialogSession.working;
    const PlantSnapshot plant = server.worker.snapshot();
    CheckDlgButton(page, IDC_GROW_WHILE_OFF, working.growWhileOff ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTOMATIC_CARE, working.automaticCare ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(page, IDC_BRIGHTNESS_EDIT, EM_LIMITTEXT, 4, 0);
    // The low word is the upper limit and the high word the lower one; swapped, the arrows would
    // count the wrong way.
    SendDlgItemMessageA(page, IDC_BRIGHTNESS_SPIN, UDM_SETRANGE, 0,
                        MAKELPARAM(kMaxBrightnessPercent, kMinBrightnessPercent));
    SetDlgItemInt(page, IDC_BRIGHTNESS_EDIT, static_cast<UINT>(working.brightnessPercent), FALSE);
    showColourChoice(page, IDC_POT_LABEL, IDC_POT_SWATCH, plant.potColourLabel);
    showColourChoice(page, IDC_SAUCER_LABEL, IDC_SAUCER_SWATCH, plant.saucerColourLabel);
}

// Leaving the page for good: what it shows goes into the working copies.
void store(HWND page) {
    WorkingCopies& working = plantDialogSession.working;
    working.growWhileOff = IsDlgButtonChecked(page, IDC_GROW_WHILE_OFF) == BST_CHECKED;
    working.automaticCare = IsDlgButtonChecked(page, IDC_AUTOMATIC_CARE) == BST_CHECKED;
    char text[16] = "";
    GetDlgItemTextA(page, IDC_BRIGHTNESS_EDIT, text, sizeof text);
    working.brightnessPercent = brightnessPercentFromText(text, working.brightnessPercent);
}

void chooseColour(HWND page, int swatch) {
    HWND window = GetDlgItem(page, swatch);
    if (!IsWindowEnabled(window)) return;
    // A reference into the working copies, so the assignments below change the session's colour
    // directly.
    ColourKey& colour =
        swatch == IDC_POT_SWATCH ? plantDialogSession.working.potColour : plantDialogSession.working.saucerColour;
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    // The page is a child window; the top-level dialog owns the chooser, so that the whole dialog
    // is blocked while it is open.
    choice.hwndOwner = GetAncestor(page, GA_ROOT);
    choice.rgbResult = toColorref(colour);
    choice.lpCustColors = customColours;
    choice.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
    // Cancel, or a chooser that cannot open, returns before anything is written: the colour and
    // the change level stay as they were.
    if (!ChooseColorA(&choice)) return;
    colour.red = GetRValue(choice.rgbResult);
    colour.green = GetGValue(choice.rgbResult);
    colour.blue = GetBValue(choice.rgbResult);
    plantDialogSession.working.changeLevel = kChangeColours;
    InvalidateRect(window, nullptr, FALSE);
}

void onCommand(HWND page, int control, int notification) {
    switch (control) {
        case IDC_POT_SWATCH:
        case IDC_SAUCER_SWATCH:
            if (notification == STN_DBLCLK) chooseColour(page, control);
            break;
        case IDC_DEFAULT_COLOURS:
            if (notification != BN_CLICKED) break;
            // The field is set, not just the working copy: store reads the field when the page
            // goes and would overwrite a value set only there.
            SetDlgItemTextA(page, IDC_BRIGHTNESS_EDIT, "100");
            // The swatches hold no colour themselves; draw reads the working copies, so both are
            // repainted after this.
            setDefaultColours(plantDialogSession.working, server.worker.snapshot());
            InvalidateRect(GetDlgItem(page, IDC_POT_SWATCH), nullptr, FALSE);
            InvalidateRect(GetDlgItem(page, IDC_SAUCER_SWATCH), nullptr, FALSE);
            break;
        // Unlike the colours, this goes past the working copies: the main window gets a posted
        // message, and the page does not wait for it to be handled.
        case IDC_DEFAULT_PLACEMENT:
            // At once; Cancel puts the plant back.
            if (notification == BN_CLICKED)
                PostMessageA(server.mainWindow, MSG_PLANT_UPDATE, kChangeDefaultPlacement, 0);
            break;
    }
}

void draw(const DRAWITEMSTRUCT& item) {
    if (item.CtlID != IDC_POT_SWATCH && item.CtlID != IDC_SAUCER_SWATCH) return;
    const std::int32_t width = item.rcItem.right - item.rcItem.left;
    // An unavailable colour shows as the face around it.
    if (!IsWindowEnabled(item.hwndItem)) {
        paintLevel(item, 0, 0);
        return;
    }
    const ColourKey& colour =
        item.CtlID == IDC_POT_SWATCH ? plantDialogSession.working.potColour : plantDialogSession.working.saucerColour;
    // The level covers the full width, so the swatch shows one solid colour.
    paintLevel(item, width, toColorref(colour));
}

}  // namespace

INT_PTR CALLBACK optionsPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialise(page);
            return TRUE;
        case WM_COMMAND:
            onCommand(page, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM:
            draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        // A parent gets WM_DESTROY before its child controls are destroyed, so store can still
        // read them.
        case WM_DESTROY:
            store(page);
            return FALSE;
    }
    return FALSE;
}
