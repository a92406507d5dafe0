/*
 * Runs the main dialog, which edits one of two output records at a time, and the one-second
 * scheduler that drives the renders and the cloud updates. loadControls writes the current page's
 * record to the controls and storeControls reads them back; most user actions are a store followed
 * by a load, which also restarts the screen preview. Showing the dialog takes a backup of both
 * records, against which OK finds what to render and from which Cancel restores. The timer
 * requests renders, hands a finished wallpaper to the desktop and reports failed jobs. All of this
 * shares currentPage and the busy flags, and some calls may pump messages, so handlers can be
 * entered again.
 */
#include "globe/app/main_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/program_support.h"
#include "common/single_instance.h"
#include "globe/app/app_state.h"
#include "globe/app/desktop_outputs.h"
#include "globe/app/options_dialog.h"
#include "globe/app/settings_store.h"
#include "globe/app/tray_icon.h"
#include "globe/cities/cities_dialog_win32.h"
#include "globe/clouds/cloud_update.h"
#include "globe/controls/dialog_arithmetic.h"
#include "globe/controls/dialog_controls.h"
#include "globe/engine/map_file.h"
#include "globe/engine/view_settings.h"
#include "globe/render/render_jobs.h"
#include "globe/views/camera_path_dialog.h"
#include "globe/views/layer_dialogs.h"
#include "globe/views/preset_dialog.h"
#include "resources/orbiscape_resource.h"

// Changing this redirects both storeControls and loadControls to the other record, so edits held
// only in the controls have to be stored first, as the tab change does.
int currentPage = OUTPUT_WALLPAPER;
// Carries the tray icon's error out of initDialog, because createMainDialog can only return a null
// window; reset to 0 at each creation.
int mainDialogCreationError = 0;

namespace {

constexpr UINT_PTR kSchedulerTimer = 4096;
constexpr UINT kSchedulerPeriodMs = 1000;
// The sun offsets are in radians: longitude is read within plus or minus pi, latitude within plus
// or minus half of it.
constexpr double kPi = 3.14159265358979323846;
// Code shown with string 13 for a map the list offers but that cannot be read.
constexpr int kMapUnreadable = 38;
// Used by storeControls when the interval edit holds no readable number.
constexpr int kDefaultIntervalMinutes = 10;
// The scheduler's routine steps, in ticks of one second.
constexpr int kOutputCheckTicks = 60;
constexpr int kCloudUpdateTicks = 300;

// Both records as they were when the dialog was last shown; OK compares with it and Cancel copies
// it back.
ViewSettings settingsBackup[OUTPUT_COUNT];
// The map the list and the map preview already show. It starts empty, so the first record with a
// map name makes loadControls call takeMap.
char lastMapName[64] = "";
// The viewpoint text handled last, at most 30 characters and the terminator.
char lastViewpointText[31] = "";
// Set while loadControls or a scheduler step runs. onTimer then returns before counting, so such
// ticks are dropped and not made up for.
bool uiBusy = false;
// True while loadControls writes the controls: the edits' change
// notifications then come from the program, not from the user. Clicks need no
// such guard, and a click that arrives while a preview wait pumps messages
// must not be lost.
bool settingControls = false;
// Raised before it is tested, so the first tick is 1 and the modulo tests do not all fire at once
// at start-up.
int tickCount = 0;
// The two selectors are also the views the previews are drawn on, see previewView. This one holds
// the rectangle of the record's area; mapSelector holds a point, of which only x1 and y1 are used.
AreaSelector screenSelector;
AreaSelector mapSelector;

const int kSunControls[] = {IDC_SUN_LATITUDE_EDIT, IDC_SUN_LATITUDE_LIST, IDC_SUN_LONGITUDE_EDIT,
                            IDC_SUN_LONGITUDE_LIST, 0};
const int kIntervalControls[] = {IDC_INTERVAL_EDIT, IDC_INTERVAL_LABEL, 0};

// Ties a layer's check box and "Advanced..." button to its flag in the record, so that loading and
// storing walk the same table.
struct LayerControl {
    int check;
    int advanced;
    std::uint8_t ViewSettings::*field;
};
// A further layer needs a row here, its ids among the cases of onCommand and a case in
// runAdvancedDialog.
const LayerControl kLayers[] = {
    {IDC_DAY_VIEW, IDC_DAY_ADVANCED, &ViewSettings::dayView},
    {IDC_NIGHT_VIEW, IDC_NIGHT_ADVANCED, &ViewSettings::nightView},
    {IDC_CLOUDS, IDC_CLOUDS_ADVANCED, &ViewSettings::clouds},
    {IDC_CITIES, IDC_CITIES_ADVANCED, &ViewSettings::cities},
    {IDC_BACKGROUND, IDC_BACKGROUND_ADVANCED, &ViewSettings::background},
    {IDC_ANTI_ALIASING, IDC_ANTI_ALIASING_ADVANCED, &ViewSettings::antiAliasing},
};
// The position in this array is the record's viewMode value, so the order must match the VIEW_
// constants.
const int kViewModeButtons[] = {IDC_VIEW_SELECTED_AREA, IDC_VIEW_FROM_SUN, IDC_VIEW_CAMERA_PATH,
                                IDC_VIEW_RANDOM_CAMERA};

// Any page but the screen saver's gives the wallpaper record, so the index stays in range whatever
// currentPage holds.
ViewSettings& pageRecord() {
    return app.outputSettings[currentPage == OUTPUT_SCREENSAVER ? OUTPUT_SCREENSAVER : OUTPUT_WALLPAPER];
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
void setChecked(HWND dialog, int id, bool on) {
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Setting the selection by message sends no TCN_SELCHANGE, so nothing is stored or loaded here;
// the caller sees to the controls.
void selectPage(HWND dialog, int page) {
    currentPage = page;
    TabCtrl_SetCurSel(GetDlgItem(dialog, IDC_TABS), page);
}

void addTab(HWND tabs, int index, const char* caption) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption);
    SendMessageA(tabs, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
}

void addListItems(HWND dialog, int id, std::initializer_list<const char*> items) {
    for (const char* item : items) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

// Setting the text raises EN_CHANGE. onCommand ignores it because settingControls is set or the
// focus is not in the edit.
void showViewpointText(HWND dialog, double x, double y) {
    char text[64];
    formatViewpoint(x, y, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_VIEWPOINT_EDIT, text);
}

// Loads a changed map into the list and the previews; false when it cannot be
// read, after telling the user.
bool takeMap(HWND dialog, ViewSettings& record) {
    // The search covers the whole list and ignores case. The index is looked up before the name is
    // emptied, since the failure branch deletes the entry by it.
    HWND list = GetDlgItem(dialog, IDC_MAP_LIST);
    const LRESULT index =
        SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(record.mapName));
    // Any type other than MAP_TYPE_COLOR counts as a failure, not only a file that cannot be read.
    if (readMapInfo(programSupport.dataDir, record) != MAP_TYPE_COLOR) {
        // With the name empty and the entry gone, storeControls finds no selection and leaves the
        // name empty, and reportRenderErrors stays silent.
        record.mapName[0] = '\0';
        if (index != CB_ERR) SendMessageA(list, CB_DELETESTRING, index, 0);
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetWindowTextA(list, "");
        showMessage(IDS_MAP_FILE_FAILED, MB_ICONHAND, kMapUnreadable);
        return false;
    }
    SendMessageA(list, CB_SETCURSEL, index, 0);
    startMapPreview();
    // From here on loadControls skips takeMap while the name stays the same, so a plain reload
    // neither reads the file nor renders the map preview again.
    std::snprintf(lastMapName, sizeof lastMapName, "%s", record.mapName);
    return true;
}

// Writes the page's record to the controls and starts the screen preview. The edits send their
// change notifications before each call that sets a text returns, so a plain flag is enough to
// tell them from typing.
void loadControls(HWND dialog) {
    ViewSettings& r = pageRecord();
    uiBusy = true;
    settingControls = true;
    SetDlgItemTextA(dialog, IDC_ACTIVE_CHECK, currentPage == OUTPUT_WALLPAPER ? "Update every" : "Activate after");
    setChecked(dialog, IDC_RANDOM_POSITION, r.randomPosition);
    setChecked(dialog, IDC_RANDOM_SIZE, r.randomSize);
    // The comparison below and the copy in takeMap need a terminated name, so the last byte is
    // forced to zero.
    r.mapName[sizeof r.mapName - 1] = '\0';
    if (std::strcmp(r.mapName, lastMapName) != 0 && !takeMap(dialog, r)) {
        // This early exit must clear both flags too; left set, they would stop the scheduler and
        // make the edits deaf to typing.
        settingControls = false;
        uiBusy = false;
        return;
    }
    // Moving the slider by message sends no WM_HSCROLL, so onZoomSlider does not run and the
    // record's zoom is not rounded to a slider step.
    SendDlgItemMessageA(dialog, IDC_ZOOM_SLIDER, TBM_SETPOS, TRUE, zoomToSlider(r.zoom));
    setIntText(dialog, IDC_ZOOM_EDIT, zoomToPercent(r.zoom));

    setChecked(dialog, IDC_ACTIVE_CHECK, r.active);
    enableControls(dialog, r.active != 0, kIntervalControls);
    setIntText(dialog, IDC_INTERVAL_EDIT, r.interval);

    for (const LayerControl& layer : kLayers) {
        setChecked(dialog, layer.check, r.*layer.field);
        EnableWindow(GetDlgItem(dialog, layer.advanced), r.*layer.field != 0);
    }

    SendDlgItemMessageA(dialog, IDC_PROJECTION_LIST, CB_SETCURSEL, r.projection == PROJECTION_MAP ? 1 : 0, 0);
    // Each button is set on its own, so a viewMode outside 0 to 3 leaves all four clear, and
    // storeControls then keeps that value.
    for (int mode = 0; mode < 4; ++mode) setChecked(dialog, kViewModeButtons[mode], r.viewMode == mode);
    enableControls(dialog, r.viewMode == VIEW_FROM_SUN, kSunControls);
    EnableWindow(GetDlgItem(dialog, IDC_DEFINE_PATH), r.viewMode == VIEW_CAMERA_PATH);
    EnableWindow(GetDlgItem(dialog, IDC_KEEP_VIEWPOINT), r.viewMode >= 1 && r.viewMode <= 3);

    setAngleText(dialog, r.sunLongitudeOffset, IDC_SUN_LONGITUDE_EDIT, IDC_SUN_LONGITUDE_LIST);
    setAngleText(dialog, r.sunLatitudeOffset, IDC_SUN_LATITUDE_EDIT, IDC_SUN_LATITUDE_LIST);
    setChecked(dialog, IDC_KEEP_VIEWPOINT, r.keepViewpointOnScreen);

    // The selectors take their values from the record before the preview starts; storeControls
    // later reads the area and the viewpoint back from them, not from any text.
    screenSelector.area = SelectorArea{r.areaLeft, r.areaTop, r.areaRight, r.areaBottom};
    screenSelector.invalidateMarker(false);
    mapSelector.area.x1 = r.viewpointX;
    mapSelector.area.y1 = r.viewpointY;
    showViewpointText(dialog, r.viewpointX, r.viewpointY);
    // Cleared before the preview starts, since its wait can pump messages and typing that arrives
    // then must count. uiBusy stays set, which keeps the scheduler out until the end.
    settingControls = false;
    startScreenPreview();
    mapSelector.invalidateMarker(false);
    uiBusy = false;
}

// The reverse of loadControls. It writes only the fields that have a control on this dialog; what
// the layer dialogs set besides stays as it is.
void storeControls(HWND dialog) {
    ViewSettings& r = pageRecord();
    r.randomPosition = checked(dialog, IDC_RANDOM_POSITION);
    r.randomSize = checked(dialog, IDC_RANDOM_SIZE);
    HWND list = GetDlgItem(dialog, IDC_MAP_LIST);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // The length leaves out the terminator, so the strict comparison keeps one byte for it: a
    // 64-byte field would take up to 63 characters. Without a selection the name stays.
    if (selected != CB_ERR && SendMessageA(list, CB_GETLBTEXTLEN, selected, 0) < static_cast<LRESULT>(sizeof r.mapName))
        SendMessageA(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(r.mapName));
    // An empty or garbled zoom edit keeps the zoom; 0 would be outside its range.
    const int percent = readIntClamped(dialog, IDC_ZOOM_EDIT, 1, 200);
    // A text of 150 gives a zoom of 1.5. lastReadError belongs to the latest read, so it has to be
    // tested before the interval is read.
    if (lastReadError == 0) r.zoom = percent * 0.01;
    r.active = checked(dialog, IDC_ACTIVE_CHECK);
    const int interval = readIntClamped(dialog, IDC_INTERVAL_EDIT, 1, 1000);
    // Unlike the zoom, an unreadable interval is replaced and not kept.
    r.interval = lastReadError == 0 ? interval : kDefaultIntervalMinutes;
    for (const LayerControl& layer : kLayers) r.*layer.field = checked(dialog, layer.check);
    r.projection =
        SendDlgItemMessageA(dialog, IDC_PROJECTION_LIST, CB_GETCURSEL, 0, 0) == 1 ? PROJECTION_MAP : PROJECTION_GLOBE;
    // With no button checked the old mode stays.
    for (int mode = 0; mode < 4; ++mode)
        if (checked(dialog, kViewModeButtons[mode])) r.viewMode = static_cast<std::uint8_t>(mode);
    r.sunLongitudeOffset = readAngle(dialog, IDC_SUN_LONGITUDE_EDIT, IDC_SUN_LONGITUDE_LIST, -kPi, kPi);
    r.sunLatitudeOffset = readAngle(dialog, IDC_SUN_LATITUDE_EDIT, IDC_SUN_LATITUDE_LIST, -kPi / 2, kPi / 2);
    r.keepViewpointOnScreen = checked(dialog, IDC_KEEP_VIEWPOINT);
    r.areaLeft = screenSelector.area.x1;
    r.areaTop = screenSelector.area.y1;
    r.areaRight = screenSelector.area.x2;
    r.areaBottom = screenSelector.area.y2;
    r.viewpointX = mapSelector.area.x1;
    r.viewpointY = mapSelector.area.y1;
}

// The round trip after a click: the load brings the enabled states, the clamped numbers and the
// screen preview into line with what was just stored.
void storeAndLoad(HWND dialog) {
    storeControls(dialog);
    loadControls(dialog);
}

// Child windows are placed in the dialog's client coordinates, so the screen rectangle is
// converted, its two corners taken as an array of two points.
RECT placeholderRect(HWND dialog, int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Returns 0 or the code of the first selector that failed; the map selector is not tried after a
// failure of the other.
int createSelectors(HWND dialog) {
    RECT screen = placeholderRect(dialog, IDC_SCREEN_AREA_PLACEHOLDER);
    // The box is fitted to the output size, so app.outputWidth and app.outputHeight must be set
    // before the dialog is created.
    BoxEdges box = fitScreenAspect(insetPlaceholder({screen.left, screen.top, screen.right, screen.bottom}),
                                   app.outputWidth, app.outputHeight);
    if (int result = screenSelector.createAreaSelector(dialog, RECT{box.left, box.top, box.right, box.bottom},
                                                       IDC_SCREEN_AREA_SELECTOR, SELECTOR_RECTANGLE))
        return result;
    RECT map = placeholderRect(dialog, IDC_MAP_AREA_PLACEHOLDER);
    BoxEdges mapBox = insetPlaceholder({map.left, map.top, map.right, map.bottom});
    return mapSelector.createAreaSelector(dialog, RECT{mapBox.left, mapBox.top, mapBox.right, mapBox.bottom},
                                          IDC_MAP_AREA_SELECTOR, SELECTOR_POINT);
}

BOOL initDialog(HWND dialog) {
    // Set at once, because CreateDialogParamA has not returned yet and the calls below may need
    // the window.
    app.mainDialog = dialog;
    programSupport.mainWindow = dialog;
    mainDialogCreationError = 0;
    SetClassLongPtrA(dialog, GCLP_HICON,
                     reinterpret_cast<LONG_PTR>(LoadIconA(app.instance, MAKEINTRESOURCEA(IDI_PROGRAM))));
    HWND tabs = GetDlgItem(dialog, IDC_TABS);
    addTab(tabs, 0, "Wallpaper");
    addTab(tabs, 1, "Screen Saver");
    // The tab control is created first so that it lies below the controls of the page.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    if (app.options.trayIcon) {
        if (int result = updateTrayIcon(-1)) {
            // The taskbar may not exist yet at logon; the start-up tries again.
            resetTrayIconState();
            mainDialogCreationError = result;
            // Both handles are cleared before the window goes, so that nothing reached during its
            // destruction takes it for a live dialog. createMainDialog then sees a dead handle and
            // returns null.
            app.mainDialog = nullptr;
            programSupport.mainWindow = nullptr;
            DestroyWindow(dialog);
            return FALSE;
        }
    }
    createSelectors(dialog);

    // The list must be filled before the first loadControls, which looks up the record's map in
    // it.
    for (const std::string& name : listDayMaps(programSupport.dataDir.c_str()))
        SendDlgItemMessageA(dialog, IDC_MAP_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendDlgItemMessageA(dialog, IDC_ZOOM_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(0, 1000));
    // The same range to which storeControls clamps the edit.
    SendDlgItemMessageA(dialog, IDC_INTERVAL_SPIN, UDM_SETRANGE32, 1, 1000);
    // The order counts: loadControls and storeControls take index 1 for the map and anything else
    // for the globe.
    addListItems(dialog, IDC_PROJECTION_LIST, {"Globe", "Map"});
    addListItems(dialog, IDC_SUN_LONGITUDE_LIST, {"East", "West"});
    addListItems(dialog, IDC_SUN_LATITUDE_LIST, {"North", "South"});

    HMENU systemMenu = GetSystemMenu(dialog, FALSE);
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    // Chosen from the system menu this arrives as WM_SYSCOMMAND, not WM_COMMAND, which is why
    // mainDialogProc tests for it there as well.
    AppendMenuA(systemMenu, MF_STRING, IDM_QUIT, "&Quit Orbiscape");

    SendMessageA(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(programSupport.boldDialogFont), FALSE);
    emboldenDialog(dialog);
    SetTimer(dialog, kSchedulerTimer, kSchedulerPeriodMs, nullptr);
    // Posted, not sent, so that the map is read and the previews start only after the
    // initialisation is over.
    PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
    return TRUE;
}

// The order matters: the controls are read while they exist, the timer stops before the window
// goes, and the selectors close before their parent is destroyed.
void quit(HWND dialog) {
    storeControls(dialog);
    saveSettings();
    KillTimer(dialog, kSchedulerTimer);
    updateTrayIcon(-2);
    screenSelector.close();
    mapSelector.close();
    DestroyWindow(dialog);
    // A later WM_QUERYENDSESSION tests this handle and so does not quit a second time.
    app.mainDialog = nullptr;
    programSupport.mainWindow = nullptr;
    PostQuitMessage(0);
}

// A page of -1 asks for the screen-saver page; any other value keeps the current one. ShowWindow
// on the hidden dialog leads to onShow, which takes the backup.
void showOptions(HWND dialog, LPARAM page) {
    if (page == -1) {
        selectPage(dialog, OUTPUT_SCREENSAVER);
        loadControls(dialog);
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
}

// Asks Windows again which outputs are ours, so that a choice made elsewhere shows in the check
// boxes. This comes before the backup; otherwise changedRecords would count it as an edit of the
// user.
void onShow(HWND dialog, LPARAM status) {
    app.outputSettings[OUTPUT_WALLPAPER].active = wallpaperIsOurs() ? 1 : 0;
    app.outputSettings[OUTPUT_SCREENSAVER].active = screenSaverIsOurs() ? 1 : 0;
    // Status 0 is a call of ShowWindow. Other Windows codes, such as a restored owner, do not
    // begin a new round of editing and must leave the backup alone.
    if (status == 0 || status == -1) {
        std::memcpy(settingsBackup, app.outputSettings, sizeof settingsBackup);
        if (status == -1) selectPage(dialog, OUTPUT_SCREENSAVER);
    }
    PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
}

// -1 none, 0 wallpaper, 1 screen saver, 2 both records differ from the backup.
int changedRecords() {
    // The records are compared byte by byte, so differing bytes behind a name's terminator also
    // count as a change; that costs a render, no more.
    const bool wallpaper = std::memcmp(&app.outputSettings[0], &settingsBackup[0], sizeof(ViewSettings)) != 0;
    const bool screenSaver = std::memcmp(&app.outputSettings[1], &settingsBackup[1], sizeof(ViewSettings)) != 0;
    if (wallpaper && screenSaver) return 2;
    if (wallpaper) return 0;
    if (screenSaver) return 1;
    return -1;
}

// Saves, renders only what differs from the backup, and then sets both outputs to their check
// boxes whether or not a record changed.
void onOk(HWND dialog) {
    storeControls(dialog);
    saveSettings();
    ShowWindow(dialog, SW_HIDE);
    const int changed = changedRecords();
    if (changed >= 0) requestRenderJobs(changed, currentPage, true);
    applyWallpaperMode(app.outputSettings[OUTPUT_WALLPAPER].active != 0);
    applyScreenSaverMode(app.outputSettings[OUTPUT_SCREENSAVER].active != 0);
}

// The comparison has to come before the copy: afterwards nothing would differ, and images that
// Apply rendered from the discarded values would stay.
void onCancel(HWND dialog) {
    ShowWindow(dialog, SW_HIDE);
    const int changed = changedRecords();
    std::memcpy(app.outputSettings, settingsBackup, sizeof settingsBackup);
    loadControls(dialog);
    // Renders again from the restored records; -1 means that nothing was changed and asks for
    // nothing.
    if (changed >= 0) requestRenderJobs(changed, currentPage, true);
}

// Renders both outputs even when nothing changed. The records are not saved and the backup stays,
// so Cancel can still undo the edits.
void onApply(HWND dialog, bool startScreenSaver) {
    storeControls(dialog);
    requestRenderJobs(2, 0, true);
    // Posted, so that the screen saver starts after the button's click has been handled.
    if (startScreenSaver && currentPage == OUTPUT_SCREENSAVER) PostMessageA(dialog, WM_COMMAND, IDM_SCREEN_SAVER, 0);
}

void reportRenderErrors() {
    // Without a map the renders cannot succeed, and takeMap has already told the user; the codes
    // stay in renderResult.
    if (pageRecord().mapName[0] == '\0') return;
    struct Report {
        RenderJob job;
        UINT text;
    };
    const Report reports[] = {{JOB_WALLPAPER, IDS_WALLPAPER_FAILED},
                              {JOB_SCREENSAVER, IDS_SCREEN_SAVER_FAILED},
                              {JOB_SCREEN_PREVIEW, IDS_SCREEN_PREVIEW_FAILED},
                              {JOB_MAP_PREVIEW, IDS_MAP_PREVIEW_FAILED}};
    for (const Report& report : reports) {
        // Cleared before the box shows, so that the message's own wait does not repeat it.
        if (int code = renderResult[report.job].exchange(0)) showMessage(report.text, MB_ICONEXCLAMATION, code);
    }
}

// One scheduler step. Holding uiBusy throughout keeps the ticks that arrive during a message box
// from starting a second step.
void onTimer() {
    if (uiBusy) return;
    ++tickCount;
    uiBusy = true;

    int kind = -1;
    // Once a minute, but only while our screen saver shows, its image is due.
    if (tickCount % kOutputCheckTicks == 0 && screenSaverRunning()) kind = 1;
    // Tested last so that it wins. With an interval of 10 it fires each 600 ticks; tick 600 also
    // passes the test above, and 2 then replaces 1, as it covers both images.
    if (tickCount % (kOutputCheckTicks * safeInterval(app.outputSettings[OUTPUT_WALLPAPER].interval)) == 0) kind = 2;
    requestRenderJobs(kind, kind, false);

    // Only a finished image without an error, and only for an active output, goes to the desktop.
    if (wallpaperReady.load() && renderResult[JOB_WALLPAPER].load() == 0 &&
        app.outputSettings[OUTPUT_WALLPAPER].active) {
        int result = 0;
        // While the desktop is covered nobody would see it: the next tick tries again.
        if (refreshWallpaperOutput(&result)) {
            wallpaperReady = 0;
            // Stored before reportRenderErrors runs below, so that a failure to set the wallpaper
            // is reported in the same tick.
            renderResult[JOB_WALLPAPER] = result;
            // The user chose another wallpaper: the check box must say so too,
            // or the next store of the controls would switch the output on again.
            if (!app.outputSettings[OUTPUT_WALLPAPER].active && currentPage == OUTPUT_WALLPAPER)
                PostMessageA(app.mainDialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
        }
    }

    reportRenderErrors();
    // A run still busy refuses this one; the next comes five minutes later.
    if (tickCount % kCloudUpdateTicks == 0) startCloudUpdate(CLOUD_TRIGGER_ROUTINE);
    uiBusy = false;
}

void onViewpointEdit(HWND dialog) {
    char text[sizeof lastViewpointText] = "";
    GetDlgItemTextA(dialog, IDC_VIEWPOINT_EDIT, text, sizeof text);
    // A notification that leaves the text as it was starts no new preview.
    if (std::strcmp(text, lastViewpointText) == 0) return;
    // Remembered before parsing, so a half-typed text is tried once; until one parses, the record
    // and the marker keep the last good point.
    std::snprintf(lastViewpointText, sizeof lastViewpointText, "%s", text);
    double x = 0, y = 0;
    if (!parseViewpoint(text, &x, &y)) return;
    mapSelector.area.x1 = x;
    mapSelector.area.y1 = y;
    // The screen preview renders the page's record, so it takes the viewpoint too.
    pageRecord().viewpointX = x;
    pageRecord().viewpointY = y;
    mapSelector.invalidateMarker(false);
    startScreenPreview();
}

// A value of 1 copies the marker to the record and the edit without a full reload; any other value
// stores and reloads everything.
void onMapSelector(HWND dialog, LPARAM value) {
    if (value == 1) {
        // While the user types in the edit, its text must not be rewritten under the caret.
        if (GetFocus() == GetDlgItem(dialog, IDC_VIEWPOINT_EDIT)) return;
        ViewSettings& r = pageRecord();
        r.viewpointX = mapSelector.area.x1;
        r.viewpointY = mapSelector.area.y1;
        showViewpointText(dialog, r.viewpointX, r.viewpointY);
        if (r.viewMode != VIEW_SELECTED_AREA) {
            r.viewMode = VIEW_SELECTED_AREA;
            // The mode buttons must follow the new viewMode at once, or the next storeControls
            // would read the old button and undo it.
            loadControls(dialog);
        }
        return;
    }
    storeAndLoad(dialog);
}

// Serves both sun angles; the limit applies in both directions, and the member pointer names the
// field to compare with.
void onSunAngle(HWND dialog, int editId, int listId, double limit, double ViewSettings::*field) {
    if (programSetsText) return;
    // Reloading rewrites the edits, so it is done only when the angle read differs from the
    // record's.
    if (readAngle(dialog, editId, listId, -limit, limit) != pageRecord().*field) storeAndLoad(dialog);
}

void restartScreenPreview() {
    startScreenPreview();
}

// The "Advanced..." buttons: the layer's dialog edits the page's record;
// the controls and the previews follow it afterwards.
void runAdvancedDialog(HWND dialog, WORD id) {
    ViewSettings& page = pageRecord();
    HINSTANCE resources = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    switch (id) {
        case IDC_DAY_ADVANCED:
            runLayerDialog(dialog, resources, LayerDialog::DayView, page, restartScreenPreview);
            break;
        case IDC_NIGHT_ADVANCED:
            runLayerDialog(dialog, resources, LayerDialog::NightView, page, restartScreenPreview);
            break;
        case IDC_CLOUDS_ADVANCED:
            runLayerDialog(dialog, resources, LayerDialog::Clouds, page, restartScreenPreview);
            break;
        case IDC_BACKGROUND_ADVANCED:
            runLayerDialog(dialog, resources, LayerDialog::Background, page, restartScreenPreview);
            break;
        case IDC_ANTI_ALIASING_ADVANCED:
            runLayerDialog(dialog, resources, LayerDialog::AntiAliasing, page, restartScreenPreview);
            break;
        case IDC_CITIES_ADVANCED:
            runCitiesDialog(dialog, resources, page, cityTablesIn(programSupport.programDir));
            break;
    }
    // Sent, not posted, so the controls match the record before this click is finished.
    SendMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
}

// Returns true for each id it knows, even when the notification code calls for nothing. For
// IDM_OPTIONS lParam is the page, for the selectors their report.
bool onCommand(HWND dialog, WORD id, WORD code, LPARAM lParam) {
    switch (id) {
        case IDC_DAY_ADVANCED:
        case IDC_NIGHT_ADVANCED:
        case IDC_CLOUDS_ADVANCED:
        case IDC_BACKGROUND_ADVANCED:
        case IDC_ANTI_ALIASING_ADVANCED:
        case IDC_CITIES_ADVANCED:
            runAdvancedDialog(dialog, id);
            return true;
        case IDM_OPTIONS:
            showOptions(dialog, lParam);
            return true;
        case IDM_SCREEN_SAVER:
            // The system starts whichever screen saver is installed, so the command goes out only
            // while our output is active.
            if (app.outputSettings[OUTPUT_SCREENSAVER].active) SendMessageA(dialog, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
            return true;
        case IDM_QUIT:
            quit(dialog);
            return true;
        case IDM_UPDATE_NOW:
            onApply(dialog, false);
            return true;
        case IDOK:
            onOk(dialog);
            return true;
        case IDCANCEL:
            onCancel(dialog);
            return true;
        case IDC_OPTIONS_BUTTON:
            runOptionsDialog(dialog);
            SendMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
            return true;
        case IDC_APPLY:
            onApply(dialog, true);
            return true;
        case IDC_HELP_BUTTON:
            openHelp(nullptr);
            return true;
        case IDC_PRESET_BUTTON:
            // Stored first so that the preset dialog works on what the controls show, and loaded
            // afterwards so that its changes appear.
            storeControls(dialog);
            runPresetDialog(dialog, pageRecord());
            loadControls(dialog);
            return true;
        case IDC_DEFINE_PATH:
            storeControls(dialog);
            runCameraPathDialog(dialog, pageRecord());
            loadControls(dialog);
            return true;
        case IDC_RANDOM_POSITION:
        case IDC_RANDOM_SIZE:
        case IDC_ACTIVE_CHECK:
        case IDC_DAY_VIEW:
        case IDC_NIGHT_VIEW:
        case IDC_CLOUDS:
        case IDC_CITIES:
        case IDC_BACKGROUND:
        case IDC_ANTI_ALIASING:
        case IDC_VIEW_SELECTED_AREA:
        case IDC_VIEW_FROM_SUN:
        case IDC_VIEW_CAMERA_PATH:
        case IDC_VIEW_RANDOM_CAMERA:
        case IDC_KEEP_VIEWPOINT:
            if (code == BN_CLICKED) storeAndLoad(dialog);
            return true;
        case IDC_SCREEN_AREA_SELECTOR:
            // Only the release arrives here; the rectangle is not reported while it moves.
            if (lParam == 0) storeAndLoad(dialog);
            return true;
        case IDC_MAP_AREA_SELECTOR:
            onMapSelector(dialog, lParam);
            return true;
        case IDC_PROJECTION_LIST:
        case IDC_MAP_LIST:
            if (code == CBN_SELCHANGE && !settingControls) storeAndLoad(dialog);
            return true;
        case IDC_ZOOM_EDIT:
            // The focus test is needed besides the flag: onZoomSlider also writes this edit, with
            // settingControls clear, while the focus is elsewhere.
            if (code == EN_CHANGE && !settingControls && GetFocus() == GetDlgItem(dialog, IDC_ZOOM_EDIT)) {
                const int percent = readIntClamped(dialog, IDC_ZOOM_EDIT, 1, 200);
                if (lastReadError != 0) return true;
                // Only the record, the slider and the preview follow here; a full reload would
                // rewrite the edit while the user is typing in it.
                pageRecord().zoom = percent * 0.01;
                SendDlgItemMessageA(dialog, IDC_ZOOM_SLIDER, TBM_SETPOS, TRUE, zoomToSlider(pageRecord().zoom));
                startScreenPreview();
            }
            return true;
        case IDC_VIEWPOINT_EDIT:
            // Loading the controls writes the edit too; only the user's typing counts.
            if (code == EN_CHANGE && !settingControls && GetFocus() == GetDlgItem(dialog, IDC_VIEWPOINT_EDIT))
                onViewpointEdit(dialog);
            return true;
        case IDC_SUN_LATITUDE_EDIT:
        case IDC_SUN_LATITUDE_LIST:
            if ((code == EN_CHANGE || code == CBN_SELCHANGE) && !settingControls)
                onSunAngle(dialog, IDC_SUN_LATITUDE_EDIT, IDC_SUN_LATITUDE_LIST, kPi / 2,
                           &ViewSettings::sunLatitudeOffset);
            return true;
        case IDC_SUN_LONGITUDE_EDIT:
        case IDC_SUN_LONGITUDE_LIST:
            if ((code == EN_CHANGE || code == CBN_SELCHANGE) && !settingControls)
                onSunAngle(dialog, IDC_SUN_LONGITUDE_EDIT, IDC_SUN_LONGITUDE_LIST, kPi,
                           &ViewSettings::sunLongitudeOffset);
            return true;
    }
    return false;
}

// While the mouse button is down only the record and the number follow the slider. The reload with
// its preview is posted once the button is up, or at once for a move by keyboard.
void onZoomSlider(HWND dialog) {
    const int position = static_cast<int>(SendDlgItemMessageA(dialog, IDC_ZOOM_SLIDER, TBM_GETPOS, 0, 0));
    pageRecord().zoom = sliderToZoom(position);
    setIntText(dialog, IDC_ZOOM_EDIT, zoomToPercent(pageRecord().zoom));
    if (!keyDown(VK_LBUTTON)) PostMessageA(dialog, MSG_SETTINGS_TO_CONTROLS, 0, 0);
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (answerInstanceQuery(kOrbiscapeInstance, dialog, message)) return TRUE;
    // The shell's message has a number assigned at run time, so it cannot be a case label. The
    // test for 0 keeps a failed registration from matching WM_NULL.
    if (message != 0 && message == taskbarCreatedMessage()) {
        restoreTrayIconAfterShellRestart();
        return TRUE;
    }
    switch (message) {
        case WM_INITDIALOG:
            return initDialog(dialog);
        case WM_COMMAND:
            return onCommand(dialog, LOWORD(wParam), HIWORD(wParam), lParam);
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_ZOOM_SLIDER)) onZoomSlider(dialog);
            return TRUE;
        case WM_SYSCOMMAND:
            if (LOWORD(wParam) == IDM_QUIT) {
                quit(dialog);
                return TRUE;
            }
            // FALSE hands the other system commands, SC_SCREENSAVE among them, to the default
            // handling.
            return FALSE;
        case WM_CLOSE:
            // Closing only hides the window; the timer and the tray icon go on until quit runs.
            ShowWindow(dialog, SW_HIDE);
            return TRUE;
        case WM_SHOWWINDOW:
            if (wParam) onShow(dialog, lParam);
            return FALSE;
        case WM_HELP:
            openHelp(nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam == kSchedulerTimer) onTimer();
            return TRUE;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->idFrom == IDC_TABS && header->code == TCN_SELCHANGE) {
                // The tab has already changed when this arrives, but currentPage still names the
                // old page, so the store goes to the record the controls belong to.
                storeControls(dialog);
                currentPage = TabCtrl_GetCurSel(header->hwndFrom) == 1 ? OUTPUT_SCREENSAVER : OUTPUT_WALLPAPER;
                loadControls(dialog);
            }
            return TRUE;
        }
        case MSG_SETTINGS_TO_CONTROLS:
            loadControls(dialog);
            return TRUE;
        case MSG_CONTROLS_TO_SETTINGS:
            storeControls(dialog);
            return TRUE;
        case MSG_TRAY_NOTIFY:
            handleTrayNotify(dialog, lParam);
            return TRUE;
        case MSG_TRAY_PROGRESS:
            // Reads the newest progress when the message is handled, so messages that queued up do
            // not show outdated values.
            updateTrayIcon(latestTrayProgress());
            return TRUE;
        case MSG_RENDER_REQUEST:
            requestRenderJobs(static_cast<int>(wParam), static_cast<int>(wParam), lParam == 1);
            return TRUE;
        case WM_QUERYENDSESSION:
        case WM_QUIT:
            if (app.mainDialog) quit(dialog);
            // A dialog procedure's return value only says that the message was handled; the answer
            // itself goes here, and 1 lets the session end.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

// The handle is checked because initDialog may have destroyed the window; the reason is then in
// mainDialogCreationError.
HWND createMainDialog() {
    HWND dialog = CreateDialogParamA(app.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, mainDialogProc, 0);
    return IsWindow(dialog) ? dialog : nullptr;
}

// Gives the selector on which a preview job's picture appears; the wallpaper and screen-saver jobs
// have none and get null.
ImageView* previewView(int job) {
    if (job == JOB_SCREEN_PREVIEW) return &screenSelector;
    if (job == JOB_MAP_PREVIEW) return &mapSelector;
    return nullptr;
}
