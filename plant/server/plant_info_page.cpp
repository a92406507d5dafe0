// The Info page: the plant's icon and name, its age, its health and the
// species' care tips, refreshed after every pass of the worker.

#include <string>

#include "plant/server/plant_dialog_pages.h"
#include "plant/server/server_state.h"
#include "resources/lkserver_resource.h"

namespace {

// Sets again only the age and the health; initialise sets the icon, name and tips once. The bar is
// merely invalidated: its repaint comes back as WM_DRAWITEM, where drawHealth takes a snapshot of
// its own.
void refresh(HWND page) {
    const PlantSnapshot plant = server.worker.snapshot();
    SetDlgItemTextA(page, IDC_AGE_TEXT, plantAgeText(plant.ageSteps, plant.stepSeconds).c_str());
    SetDlgItemTextA(page, IDC_HEALTH_TEXT, healthText(plant.health).c_str());
    InvalidateRect(GetDlgItem(page, IDC_HEALTH_BAR), nullptr, FALSE);
}

// Long tips scroll rather than being cut off; short ones show no scroll bar.
void showCareTips(HWND tips, const std::string& text) {
    // The species writes plain line ends; the edit control wants CR LF.
    std::string shown;
    for (char c : text) {
        // A line end that already has its CR is left alone, so no CR is doubled. The empty test
        // comes first because back() needs a character to look at.
        if (c == '\n' && (shown.empty() || shown.back() != '\r')) shown += '\r';
        shown += c;
    }
    SetWindowTextA(tips, shown.c_str());
    RECT area;
    SendMessageA(tips, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    TEXTMETRICA metrics{};
    {
        ScopedWindowDC dc(tips);
        // The control's own font must be in the DC, or the metrics would describe another one; the
        // old font goes back before the DC is given up.
        HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(tips, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc.get(), &metrics);
        SelectObject(dc.get(), old);
    }
    const LRESULT lines = SendMessageA(tips, EM_GETLINECOUNT, 0, 0);
    // The count includes wrapped lines, so it is taken after the text is set. Twelve lines of 13
    // pixels need 156; a height of 0, when no metrics were read, counts as not fitting and keeps
    // the scroll bar.
    const bool fits = metrics.tmHeight > 0 && lines * metrics.tmHeight <= area.bottom - area.top;
    ShowScrollBar(tips, SB_VERT, !fits);
}

void initialise(HWND page) {
    const PlantSnapshot plant = server.worker.snapshot();
    SendDlgItemMessageA(page, IDC_PLANT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(server.plantIcon.get()), 0);
    SendDlgItemMessageA(page, IDC_PLANT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(server.boldDialogFont.get()), FALSE);
    SetDlgItemTextA(page, IDC_PLANT_NAME, plant.plantName.c_str());
    showCareTips(GetDlgItem(page, IDC_CARE_TIPS), plant.careTips);
    refresh(page);
}

void drawHealth(const DRAWITEMSTRUCT& item) {
    if (item.CtlID != IDC_HEALTH_BAR) return;
    const int percent = healthPercent(server.worker.snapshot().health);
    const Rgb colour = healthBarColour(percent);
    const std::int32_t width = item.rcItem.right - item.rcItem.left;
    // Dividing by 100.0 keeps the fraction: 45 percent gives 0.45, where integer division would
    // give 0.
    paintLevel(item, barFillWidth(width, percent / 100.0), RGB(colour.red, colour.green, colour.blue));
}

}  // namespace

INT_PTR CALLBACK infoPageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            initialise(page);
            return TRUE;
        case WM_DRAWITEM:
            drawHealth(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case MSG_PLANT_UPDATE:
            refresh(page);
            return TRUE;
    }
    return FALSE;
}
