/*
 * Runs the modal dialog that chooses a page's labelled cities and their look. runCitiesDialog
 * passes the address of its CitiesDialog to the window, where citiesDialogProc finds it for later
 * messages. initDialog saves the record and fills the lists, loadControls and storeControls move
 * the label options between record and controls, and the displayed list box itself holds the
 * chosen cities until OK writes them with writeCityList. The record is edited in place, so Cancel
 * has to copy the saved one back.
 */
#include "globe/cities/cities_dialog_win32.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/dialog_fields.h"
#include "common/program_support.h"
#include "globe/cities/cities_dialog_ids.h"

namespace {

struct CitiesDialog {
    // Points to the caller's record, which changes while the dialog is open; kept is the copy
    // taken at the start.
    ViewSettings* page = nullptr;
    ViewSettings kept{};
    CityTableFiles tables;
    // The swatches work on these and the record takes them at each store.
    COLORREF textColour = 0;
    COLORREF boxColour = 0;
    // Stored cities the list cannot show while the tables are unreadable:
    // OK keeps them rather than dropping what the user cannot see.
    std::vector<std::uint16_t> unshown;
};

void fillListBox(HWND list, const CityList& entries) {
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const CityListEntry& entry : entries.entries) {
        // A sorting list box may place the string anywhere, so the item data goes to the index it
        // returns. A negative index means that the string was not added.
        const LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text.c_str()));
        if (index >= 0) SendMessageA(list, LB_SETITEMDATA, index, entry.itemData);
    }
}

std::string itemText(HWND list, LRESULT index) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return {};
    // LB_GETTEXTLEN leaves out the terminating zero that LB_GETTEXT writes, hence one character
    // more here and the cut below.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void setChecked(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Also rebuilds the city list for the selected country, which clears the selection there; with no
// country selected the list ends up empty.
void loadControls(HWND dialog, const CitiesDialog& state) {
    const ViewSettings& r = *state.page;
    setIntText(dialog, IDC_CITY_TEXT_SIZE, r.cityTextSize);
    setIntText(dialog, IDC_CITY_BOX_OPACITY, r.cityBoxOpacity);
    setChecked(dialog, IDC_CITY_SHOW_NAME, (r.cityLabelContent & CITY_LABEL_WITH_NAME) != 0);
    setChecked(dialog, IDC_CITY_SHOW_TIME, (r.cityLabelContent & CITY_LABEL_WITH_TIME) != 0);
    setChecked(dialog, IDC_CITY_BOLD, r.cityTextBold != 0);

    CityList cities;
    cities.sorted = true;
    const LRESULT country = SendDlgItemMessageA(dialog, IDC_CITY_COUNTRY_LIST, LB_GETCURSEL, 0, 0);
    if (country != LB_ERR) {
        const auto range =
            static_cast<std::uint32_t>(SendDlgItemMessageA(dialog, IDC_CITY_COUNTRY_LIST, LB_GETITEMDATA, country, 0));
        // The low half is the country's lowest number and the high half its highest, as
        // fillCountryList packs them: 0x000C0007 asks for the cities of countries 7 to 12.
        fillCityList(state.tables, cities, static_cast<std::uint16_t>(range & 0xFFFF),
                     static_cast<std::uint16_t>(range >> 16));
    }
    fillListBox(GetDlgItem(dialog, IDC_CITY_LIST), cities);
}

void storeControls(HWND dialog, CitiesDialog& state) {
    ViewSettings& r = *state.page;
    // An empty or unreadable size keeps the last valid one: the font cannot
    // be made 0 pixels high.
    const int size = readIntClamped(dialog, IDC_CITY_TEXT_SIZE, 4, 40);
    if (lastReadError == 0) r.cityTextSize = static_cast<std::uint8_t>(size);
    r.cityBoxOpacity = static_cast<std::uint8_t>(readIntClamped(dialog, IDC_CITY_BOX_OPACITY, 0, 100));
    r.cityTextColour = state.textColour;
    r.cityBoxColour = state.boxColour;
    unsigned content = 0;
    if (checked(dialog, IDC_CITY_SHOW_NAME)) content |= CITY_LABEL_WITH_NAME;
    if (checked(dialog, IDC_CITY_SHOW_TIME)) content |= CITY_LABEL_WITH_TIME;
    r.cityLabelContent = static_cast<std::uint8_t>(content);
    r.cityTextBold = checked(dialog, IDC_CITY_BOLD) ? 1 : 0;
}

// Adds the selected city to the displayed list box only; the record's city list stays as it is
// until OK.
void addSelectedCity(HWND dialog) {
    HWND displayed = GetDlgItem(dialog, IDC_CITY_DISPLAYED_LIST);
    HWND countries = GetDlgItem(dialog, IDC_CITY_COUNTRY_LIST);
    HWND cities = GetDlgItem(dialog, IDC_CITY_LIST);
    if (SendMessageA(displayed, LB_GETCOUNT, 0, 0) >= kCityListCapacity) return;
    const LRESULT country = SendMessageA(countries, LB_GETCURSEL, 0, 0);
    const LRESULT city = SendMessageA(cities, LB_GETCURSEL, 0, 0);
    if (country == LB_ERR || city == LB_ERR) return;
    // The same "city, country" form that fillSelectedCities builds, so that the search below also
    // finds entries loaded at the start.
    const std::string text = itemText(cities, city) + ", " + itemText(countries, country);
    // A whole-text match: a prefix match would refuse "Zinder, Niger" once
    // "Zinder, Nigeria" is listed.
    if (SendMessageA(displayed, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) !=
        LB_ERR)
        return;
    const LRESULT index = SendMessageA(displayed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (index >= 0) SendMessageA(displayed, LB_SETITEMDATA, index, SendMessageA(cities, LB_GETITEMDATA, city, 0));
}

void removeSelectedCity(HWND dialog) {
    HWND displayed = GetDlgItem(dialog, IDC_CITY_DISPLAYED_LIST);
    const LRESULT index = SendMessageA(displayed, LB_GETCURSEL, 0, 0);
    if (index != LB_ERR) SendMessageA(displayed, LB_DELETESTRING, index, 0);
}

// Writes the displayed cities in list box order, then the unshown ones while room is left. With 3
// displayed and 2 unshown the count becomes 5 if the capacity allows; otherwise the last unshown
// numbers are dropped.
void writeCityList(HWND dialog, const std::vector<std::uint16_t>& unshown, ViewSettings& r) {
    HWND displayed = GetDlgItem(dialog, IDC_CITY_DISPLAYED_LIST);
    LRESULT shown = SendMessageA(displayed, LB_GETCOUNT, 0, 0);
    if (shown < 0) shown = 0;
    int count = 0;
    for (LRESULT i = 0; i < shown && count < kCityListCapacity; ++i)
        r.cityList[count++] = static_cast<std::uint16_t>(SendMessageA(displayed, LB_GETITEMDATA, i, 0));
    for (std::size_t i = 0; i < unshown.size() && count < kCityListCapacity; ++i) r.cityList[count++] = unshown[i];
    r.cityCount = static_cast<std::uint8_t>(count);
}

BOOL initDialog(HWND dialog, CitiesDialog* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    emboldenDialog(dialog);
    state->kept = *state->page;
    state->textColour = state->page->cityTextColour;
    state->boxColour = state->page->cityBoxColour;
    // The swatches get pointers into the state, which therefore has to stay in place as long as
    // the dialog exists.
    setupColorSwatch(GetDlgItem(dialog, IDC_CITY_TEXT_COLOUR), &state->textColour);
    setupColorSwatch(GetDlgItem(dialog, IDC_CITY_BOX_COLOUR), &state->boxColour);

    CityList countries;
    countries.sorted = true;
    fillCountryList(state->tables, countries);
    fillListBox(GetDlgItem(dialog, IDC_CITY_COUNTRY_LIST), countries);
    // Selecting by message sends no LBN_SELCHANGE, so the city list is filled by loadControls at
    // the end, which has to come after this.
    SendDlgItemMessageA(dialog, IDC_CITY_COUNTRY_LIST, LB_SETCURSEL, 0, 0);

    CityList selected;
    selected.sorted = true;
    const int count = state->page->cityCount > kCityListCapacity ? kCityListCapacity : state->page->cityCount;
    fillSelectedCities(state->tables, selected, state->page->cityList, count);
    // Numbers that resolve are displayed and those behind an unreadable table are kept aside. A
    // number that a readable table lacks is in neither group and leaves the record on OK.
    state->unshown = unreadableCities(state->tables, state->page->cityList, count);
    fillListBox(GetDlgItem(dialog, IDC_CITY_DISPLAYED_LIST), selected);
    loadControls(dialog, *state);
    return TRUE;
}

INT_PTR CALLBACK citiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return initDialog(dialog, reinterpret_cast<CitiesDialog*>(lParam));
    auto* state = reinterpret_cast<CitiesDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while no state is stored yet.
    if (!state) return FALSE;
    switch (message) {
        case WM_HELP:
            openHelp("Cities");
            return TRUE;
        case MSG_SETTINGS_TO_CONTROLS:
            loadControls(dialog, *state);
            return TRUE;
        case MSG_CONTROLS_TO_SETTINGS:
            storeControls(dialog, *state);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_CITY_COUNTRY_LIST:
                    if (HIWORD(wParam) == LBN_SELCHANGE) {
                        // Storing first saves what has been typed, because loadControls sets its
                        // fields from the record again.
                        storeControls(dialog, *state);
                        loadControls(dialog, *state);
                    }
                    return TRUE;
                case IDC_CITY_LIST:
                    if (HIWORD(wParam) == LBN_DBLCLK) addSelectedCity(dialog);
                    return TRUE;
                case IDC_CITY_ADD:
                    addSelectedCity(dialog);
                    return TRUE;
                case IDC_CITY_REMOVE:
                    removeSelectedCity(dialog);
                    return TRUE;
                case IDHELP:
                    openHelp("Cities");
                    return TRUE;
                case IDOK:
                    storeControls(dialog, *state);
                    writeCityList(dialog, state->unshown, *state->page);
                    EndDialog(dialog, IDOK);
                    return TRUE;
                // Escape and the title bar's close button arrive here as well. The saved record
                // also undoes what earlier country changes stored.
                case IDCANCEL:
                    *state->page = state->kept;
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

INT_PTR runCitiesDialog(HWND owner, HINSTANCE resources, ViewSettings& page, const CityTableFiles& tables) {
    CitiesDialog state;
    state.page = &page;
    state.tables = tables;
    // Returns only after the dialog has ended, so the local state outlives the window that points
    // to it.
    return DialogBoxParamA(resources, MAKEINTRESOURCEA(IDD_CITIES), owner, citiesDialogProc,
                           reinterpret_cast<LPARAM>(&state));
}
