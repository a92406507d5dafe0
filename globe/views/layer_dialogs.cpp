/*
 * One dialog procedure serves five layer dialogs, and a static table tells it which template,
 * controls and record fields each one has. User input goes from the controls into the live record,
 * mostly through a posted MSG_CONTROLS_TO_SETTINGS, and MSG_SETTINGS_TO_CONTROLS carries it back
 * to the controls. Both stores and swatch picks set a changed flag, which a timer turns into a
 * preview call, so fast input costs at most one render per tick. The state lives on the caller's
 * stack for the length of the modal loop, with a copy of the record for Cancel.
 */
#include "globe/views/layer_dialogs.h"

#include <windows.h>

#include <commctrl.h>

#include "common/dialog_fields.h"
#include "common/program_support.h"
#include "globe/views/slider_triple.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr UINT_PTR kPreviewTimer = 1;
constexpr UINT kPreviewIntervalMs = 500;
constexpr int kMaximumTransitionMinutes = 1440;

// Builds row n of a dialog, counted from 0. The three control ids are the row's offset from the
// first slider, edit and spin, so the resource ids of each kind must stay consecutive: n = 2 means
// IDC_LAYER_SLIDER_1 + 2 and its two partners. This form fills the unsigned field pointer and
// leaves the signed one null.
constexpr SliderTriple percent(int n, std::uint8_t ViewSettings::*field) {
    return {IDC_LAYER_SLIDER_1 + n, IDC_LAYER_EDIT_1 + n, IDC_LAYER_SPIN_1 + n, 0, 100, field, nullptr};
}
// The same for a field stored as a signed byte, with the lower limit chosen by the caller: -100
// for adjustments, 0 for the star density, 1 for the smoothness. The upper limit of 100 fits the
// byte's 127.
constexpr SliderTriple percentSigned(int n, std::int8_t ViewSettings::*field, int minimum) {
    return {IDC_LAYER_SLIDER_1 + n, IDC_LAYER_EDIT_1 + n, IDC_LAYER_SPIN_1 + n, minimum, 100, nullptr, field};
}
constexpr SliderTriple adjustment(int n, std::int8_t ViewSettings::*field) {
    return percentSigned(n, field, -100);
}

const SliderTriple kDayTriples[] = {
    percent(0, &ViewSettings::urbanAreas),       percent(1, &ViewSettings::sunlightEffect),
    adjustment(2, &ViewSettings::dayBrightness), adjustment(3, &ViewSettings::dayContrast),
    adjustment(4, &ViewSettings::dayColour),
};
const SliderTriple kNightTriples[] = {
    percent(0, &ViewSettings::nightLights),        percent(1, &ViewSettings::colorization),
    adjustment(2, &ViewSettings::nightBrightness), adjustment(3, &ViewSettings::nightContrast),
    adjustment(4, &ViewSettings::nightSaturation),
};
const SliderTriple kCloudTriples[] = {
    adjustment(0, &ViewSettings::cloudDensity),
    percent(1, &ViewSettings::cloudOpacity),
};
const SliderTriple kBackgroundTriples[] = {
    percent(0, &ViewSettings::starBrightness),
    percentSigned(1, &ViewSettings::starDensity, 0),
};
const SliderTriple kAntiAliasingTriples[] = {
    percentSigned(0, &ViewSettings::smoothness, 1),
};

// A minutes field has an edit and a spin but no slider, so it is handled apart from the triples:
// its value is read from the edit's text when the controls are stored.
struct TransitionField {
    int edit;
    int spin;
    std::int32_t ViewSettings::*field;
};
const TransitionField kTransitionFields[] = {
    {IDC_EQUATOR_MINUTES_EDIT, IDC_EQUATOR_MINUTES_SPIN, &ViewSettings::transitionAtEquator},
    {IDC_POLES_MINUTES_EDIT, IDC_POLES_MINUTES_SPIN, &ViewSettings::transitionAtPoles},
};

// All that differs between the dialogs. A design with transition fields must also have a colour,
// because storeControls writes through the colour pointer without testing it when
// hasTransitionFields is set.
struct LayerDesign {
    int templateId;
    const char* helpTopic;
    bool embolden;
    const SliderTriple* triples;
    int tripleCount;
    // The colour swatch and the colour it shows; 0 and nullptr when none.
    int swatch;
    ColourRef ViewSettings::*colour;
    bool hasTransitionFields;
};

// Takes the row array by reference so that its length N becomes tripleCount; a row added to a
// table is then picked up by every loop without a count to maintain.
template <int N>
constexpr LayerDesign design(int templateId, const char* topic, bool embolden, const SliderTriple (&triples)[N],
                             int swatch = 0, ColourRef ViewSettings::*colour = nullptr, bool transitions = false) {
    return {templateId, topic, embolden, triples, N, swatch, colour, transitions};
}

// The enum value is the index into the table, so the entries must stand in the order of
// LayerDialog: DayView is 0, AntiAliasing is 4. A new dialog needs its entry at the same place in
// both.
const LayerDesign& designOf(LayerDialog which) {
    static const LayerDesign designs[] = {
        design(IDD_DAY_VIEW, "DayView", true, kDayTriples),
        design(IDD_NIGHT_VIEW, "NightView", true, kNightTriples, IDC_NIGHT_COLOUR, &ViewSettings::nightColour, true),
        // The clouds dialog keeps its plain buttons and group.
        design(IDD_CLOUDS, "Clouds", false, kCloudTriples),
        design(IDD_BACKGROUND, "Background", true, kBackgroundTriples, IDC_BACKGROUND_COLOUR,
               &ViewSettings::backgroundColour),
        design(IDD_ANTI_ALIASING, "Anti-Aliasing", true, kAntiAliasingTriples),
    };
    return designs[static_cast<int>(which)];
}

// What one open dialog works with. `page` points to the caller's live record and `kept` is the
// copy taken at the start. `swatchColour` is handed to the swatch control by address, so the state
// must not move while the dialog is open.
struct LayerDialogState {
    const LayerDesign* design = nullptr;
    ViewSettings* page = nullptr;
    ViewSettings kept{};
    PreviewRequest preview = nullptr;
    bool changed = false;
    // Loading writes the edits; their notifications then mean nothing.
    bool loading = false;
    COLORREF swatchColour = 0;
};

// Copies the record into the controls. Setting an edit's text sends EN_CHANGE before the call
// returns, so the loading flag around the whole body is enough to keep onEditChange from storing
// half-loaded controls.
void loadControls(HWND dialog, LayerDialogState& state) {
    state.loading = true;
    const LayerDesign& d = *state.design;
    for (int i = 0; i < d.tripleCount; ++i) showTriple(dialog, d.triples[i], *state.page);
    if (d.hasTransitionFields)
        for (const TransitionField& t : kTransitionFields) setIntText(dialog, t.edit, state.page->*t.field);
    if (d.colour) {
        state.swatchColour = state.page->*d.colour;
        InvalidateRect(GetDlgItem(dialog, d.swatch), nullptr, TRUE);
    }
    state.loading = false;
}

// Copies all controls into the record and marks it changed for the next timer tick. Minutes are
// held to 0..1440, one day, the same limits the spins get in initDialog.
void storeControls(HWND dialog, LayerDialogState& state) {
    const LayerDesign& d = *state.design;
    for (int i = 0; i < d.tripleCount; ++i) storeSliderValue(dialog, d.triples[i], *state.page);
    // The night view stores its colour with its minutes; the background's
    // swatch writes its colour itself.
    if (d.hasTransitionFields) {
        state.page->*d.colour = state.swatchColour;
        for (const TransitionField& t : kTransitionFields)
            state.page->*t.field = readIntClamped(dialog, t.edit, 0, kMaximumTransitionMinutes);
    }
    state.changed = true;
}

// Finds the row that owns a control, whichever of its three parts the id names; null tells the
// caller that the id belongs to something else, such as a minutes field.
const SliderTriple* tripleWith(const LayerDesign& d, int id) {
    for (int i = 0; i < d.tripleCount; ++i)
        if (d.triples[i].edit == id || d.triples[i].spin == id || d.triples[i].slider == id) return &d.triples[i];
    return nullptr;
}

bool isTransitionControl(int id) {
    for (const TransitionField& t : kTransitionFields)
        if (t.edit == id || t.spin == id) return true;
    return false;
}

void onEditChange(HWND dialog, LayerDialogState& state, int id) {
    // Only typing in the focused edit counts; text set by the program, during a load or in a field
    // without the focus, is not input.
    if (state.loading || GetFocus() != GetDlgItem(dialog, id)) return;
    if (const SliderTriple* triple = tripleWith(*state.design, id)) {
        storeEditValue(dialog, *triple, *state.page);
        // Posted rather than called, so the full store runs after the edit's notification has
        // returned.
        PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
        return;
    }
    // Held mouse: the spin's arrow repeats; the release stores.
    if (state.design->hasTransitionFields && isTransitionControl(id) && (GetKeyState(VK_LBUTTON) & 0x8000) == 0)
        PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
}

// Leaving a field shows what was stored of it: 250 becomes 100. Only that
// field: the one now focused may hold typing not yet stored.
void onEditLeft(HWND dialog, LayerDialogState& state, int id) {
    // The text written here would come back as an EN_CHANGE and be taken for typing; the flag
    // stops that, as in loadControls.
    state.loading = true;
    if (const SliderTriple* triple = tripleWith(*state.design, id)) {
        setIntText(dialog, id, readSetting(*triple, *state.page));
    } else if (state.design->hasTransitionFields) {
        for (const TransitionField& t : kTransitionFields)
            if (t.edit == id) setIntText(dialog, id, state.page->*t.field);
    }
    state.loading = false;
}

// Every step of a spin, also while its arrow is held down (when the
// minute fields ignore their edits' changes).
void onSpin(HWND dialog, LayerDialogState& state, HWND spin) {
    const int id = GetDlgCtrlID(spin);
    if (const SliderTriple* triple = tripleWith(*state.design, id)) {
        storeEditValue(dialog, *triple, *state.page);
        PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
    } else if (state.design->hasTransitionFields && isTransitionControl(id)) {
        PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
    }
}

void onSwatch(HWND dialog, LayerDialogState& state) {
    // The record must have the new colour before the posted reload runs: loadControls copies the
    // record's colour into swatchColour and would otherwise bring the old one back.
    state.page->*state.design->colour = state.swatchColour;
    // The background's colour shows in the preview too, not only the night's.
    state.changed = true;
    PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
}

// Stores the state pointer first, since the later messages find the state through it. The ranges
// are set before loadControls puts values into the controls, and the timer starts last, when the
// dialog is complete.
BOOL initDialog(HWND dialog, LayerDialogState* state) {
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    const LayerDesign& d = *state->design;
    state->changed = false;
    if (d.embolden) emboldenDialog(dialog);
    // Must come before anything can write to the record, because Cancel restores exactly this
    // copy, including fields the dialog doesn't show.
    state->kept = *state->page;
    for (int i = 0; i < d.tripleCount; ++i) {
        setTripleRanges(dialog, d.triples[i]);
        drawTickMarks(dialog, d.triples[i]);
    }
    if (d.hasTransitionFields)
        for (const TransitionField& t : kTransitionFields)
            SendDlgItemMessageA(dialog, t.spin, UDM_SETRANGE32, 0, kMaximumTransitionMinutes);
    if (d.colour) setupColorSwatch(GetDlgItem(dialog, d.swatch), &state->swatchColour);
    loadControls(dialog, *state);
    SetTimer(dialog, kPreviewTimer, kPreviewIntervalMs, nullptr);
    return TRUE;
}

void close(HWND dialog, INT_PTR result) {
    KillTimer(dialog, kPreviewTimer);
    EndDialog(dialog, result);
}

INT_PTR CALLBACK layerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return initDialog(dialog, reinterpret_cast<LayerDialogState*>(lParam));
    auto* state = reinterpret_cast<LayerDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // A dialog gets messages such as WM_SETFONT before WM_INITDIALOG, when the pointer is still
    // null.
    if (!state) return FALSE;
    switch (message) {
        case WM_HSCROLL:
            if (lParam && tripleWith(*state->design, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) {
                // Posted messages are handled in order: the slider's position goes into the record
                // first, then the record is shown in the edit. The other way round, the reload
                // would work from the old value.
                PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
                PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
            }
            return TRUE;
        case WM_VSCROLL:
            // An up-down control reports each step as SB_THUMBPOSITION; the SB_ENDSCROLL that
            // follows a release brings no new value and is skipped.
            if (lParam && LOWORD(wParam) == SB_THUMBPOSITION) onSpin(dialog, *state, reinterpret_cast<HWND>(lParam));
            return TRUE;
        case WM_TIMER:
            if (wParam == kPreviewTimer && state->changed) {
                // Cleared before the call, so a change made while the preview runs keeps its flag
                // for the next tick.
                state->changed = false;
                if (state->preview) state->preview();
            }
            return TRUE;
        case MSG_SETTINGS_TO_CONTROLS:
            loadControls(dialog, *state);
            return TRUE;
        case MSG_CONTROLS_TO_SETTINGS:
            storeControls(dialog, *state);
            return TRUE;
        case WM_HELP:
            openHelp(state->design->helpTopic);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            switch (id) {
                case IDOK:
                    // Stores once more directly, since a posted store may still be waiting and
                    // would be lost with the dialog.
                    storeControls(dialog, *state);
                    close(dialog, IDOK);
                    return TRUE;
                case IDCANCEL:
                    *state->page = state->kept;
                    close(dialog, IDCANCEL);
                    return TRUE;
                case IDHELP:
                    openHelp(state->design->helpTopic);
                    return TRUE;
            }
            // Designs without a swatch have the id 0, which a command could also carry; the colour
            // test keeps onSwatch from using a null member pointer.
            if (id == state->design->swatch && state->design->colour) {
                onSwatch(dialog, *state);
                return TRUE;
            }
            if (HIWORD(wParam) == EN_CHANGE) {
                onEditChange(dialog, *state, id);
                return TRUE;
            }
            if (HIWORD(wParam) == EN_KILLFOCUS) {
                onEditLeft(dialog, *state, id);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

}  // namespace

INT_PTR runLayerDialog(HWND owner, HINSTANCE resources, LayerDialog which, ViewSettings& page, PreviewRequest preview) {
    LayerDialogState state;
    state.design = &designOf(which);
    state.page = &page;
    state.preview = preview;
    return DialogBoxParamA(resources, MAKEINTRESOURCEA(state.design->templateId), owner, layerDialogProc,
                           reinterpret_cast<LPARAM>(&state));
}
