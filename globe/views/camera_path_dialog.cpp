/*
 * Runs a modal editor for a camera route, keeping a waypoint list, a map and an in-place cell
 * editor in step. They share one session that lives on the caller's stack and is reached through
 * the dialog's DWLP_USER slot. Every edit goes to the session's working copy first, then to the
 * affected list rows and the map; moves made on the map come back as IDC_PATH_MAP commands. Only
 * IDOK copies the working record to the caller's page, so IDCANCEL leaves the page untouched.
 */
#include "globe/views/camera_path_dialog.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/program_support.h"
#include "globe/controls/dialog_arithmetic.h"
#include "globe/render/render_jobs.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/path_map_view.h"
#include "globe/views/view_file_list_win32.h"
#include "globe/views/waypoint_text.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The list's tab stops in dialog units.
constexpr int kTabStops[3] = {27, 58, 90};
// An editor ends this many pixels before the next column starts.
constexpr int kEditorGap = 3;
// 24 hours of 60 minutes; the upper limit for every row but the first, whose field is parsed as a
// start time instead.
constexpr int kLongestLegMinutes = 1440;

struct CameraPathSession {
    ViewSettings* page;
    ViewSettings working;
    // Index of the selected waypoint, or -1 for none. The map is given its address, so list and
    // map work on the same selection.
    int current = -1;
    // Right edges of the first three columns in pixels, measured from the row's left edge; filled
    // by setTabStops.
    int tabPixels[3] = {};
    // Row the open editor belongs to, or -1 when there is nothing to commit.
    int editedRow = -1;
    int editedColumn = 0;
};

// Shared by every run of the dialog, so only one may be open at a time. The map is handed pointers
// into the running session and has to be closed before that session goes away.
PathMapView pathMap;
InPlaceEdit cellEditor;

CameraPathSession* sessionOf(HWND dialog) {
    return reinterpret_cast<CameraPathSession*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

HWND waypointList(HWND dialog) {
    return GetDlgItem(dialog, IDC_PATH_WAYPOINTS);
}

// Replaces row `index`, or appends it when the list has no such row yet, so refilling must go
// upward from 0. Deleting a selected row drops the list's selection, which is why callers set it
// again afterwards.
void writeRow(HWND dialog, const CameraPathSession& session, int index) {
    HWND list = waypointList(dialog);
    const std::string row = formatWaypointRow(session.working.cameraPath[index], index);
    if (SendMessageA(list, LB_DELETESTRING, index, 0) == LB_ERR)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    else
        SendMessageA(list, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(row.c_str()));
}

void refill(HWND dialog, CameraPathSession& session) {
    HWND list = waypointList(dialog);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // Deleting the last of five waypoints leaves current at 4 with a count of 4, so it becomes 3.
    // With no waypoints left it becomes -1, which LB_SETCURSEL takes as clearing the selection.
    if (session.current >= session.working.pathPointCount) session.current = session.working.pathPointCount - 1;
    for (int i = 0; i < session.working.pathPointCount; ++i) writeRow(dialog, session, i);
    SendMessageA(list, LB_SETCURSEL, session.current, 0);
    HWND presets = GetDlgItem(dialog, IDC_PATH_PRESETS);
    SendMessageA(presets, LB_RESETCONTENT, 0, 0);
    listFiles(presets, kCameraPathExtension);
    pathMap.redrawAll();
}

void createMap(HWND dialog, CameraPathSession& session) {
    RECT placeholder{};
    GetWindowRect(GetDlgItem(dialog, IDC_PATH_MAP), &placeholder);
    // Two points are converted because a RECT is a pair of them: screen coordinates become the
    // dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placeholder), 2);
    const BoxEdges box = insetPlaceholder({placeholder.left, placeholder.top, placeholder.right, placeholder.bottom});
    // The map window has to exist before the camera image is rendered, since cameraPathMap returns
    // null until then.
    pathMap.createPathMap(dialog, RECT{box.left, box.top, box.right, box.bottom}, IDC_PATH_MAP, &session.working,
                          &session.current);
    // Renders on this thread; a failure leaves the map without a picture.
    renderCameraImage();
}

// The list box takes its stops in dialog units, while mouse hits and editor edges need pixels, so
// each stop is also converted with this dialog's font metrics and kept in the session.
void setTabStops(HWND dialog, CameraPathSession& session) {
    int stops[3] = {kTabStops[0], kTabStops[1], kTabStops[2]};
    SendMessageA(waypointList(dialog), LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
    for (int i = 0; i < 3; ++i) {
        RECT rect{0, 0, kTabStops[i], 0};
        MapDialogRect(dialog, &rect);
        session.tabPixels[i] = rect.right;
    }
}

void addWaypoint(HWND dialog, CameraPathSession& session) {
    ViewSettings& w = session.working;
    if (w.pathPointCount >= kCameraPathCapacity) return;
    const int index = w.pathPointCount++;
    w.cameraPath[index] = CameraPathPoint{0.0, 0.0, 1.0, 10, {}};
    session.current = index;
    writeRow(dialog, session, index);
    SendMessageA(waypointList(dialog), LB_SETCURSEL, index, 0);
    pathMap.redrawAll();
}

void deleteWaypoint(HWND dialog, CameraPathSession& session) {
    ViewSettings& w = session.working;
    if (session.current < 0 || session.current >= w.pathPointCount) return;
    // Moves up all slots behind the deleted one, used or not. The final slot would then be a
    // duplicate, so it is zeroed.
    std::memmove(&w.cameraPath[session.current], &w.cameraPath[session.current + 1],
                 sizeof(CameraPathPoint) * (kCameraPathCapacity - 1 - session.current));
    std::memset(&w.cameraPath[kCameraPathCapacity - 1], 0, sizeof(CameraPathPoint));
    --w.pathPointCount;
    refill(dialog, session);
}

// The part of the row a column's editor covers, in the list's client coordinates.
RECT cellRect(const RECT& row, const CameraPathSession& session, int column) {
    // With tabPixels of 54, 116 and 180, column 1 runs from 54 to 113 past the row's left edge.
    // Column 0 keeps the row's left edge and column 3 its right edge.
    RECT cell = row;
    if (column > 0) cell.left = row.left + session.tabPixels[column - 1];
    if (column < 3) cell.right = row.left + session.tabPixels[column] - kEditorGap;
    return cell;
}

void openCellEditor(HWND dialog, CameraPathSession& session) {
    HWND list = waypointList(dialog);
    const int row = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    if (row < 0 || row >= session.working.pathPointCount) return;
    RECT rowRect{};
    if (SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rowRect)) == LB_ERR) return;
    // The double-click notification carries no position, so the column is worked out from where
    // the cursor is now, relative to the row.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(list, &cursor);
    const int column = columnAt(cursor.x - rowRect.left, session.tabPixels);
    session.current = row;
    session.editedRow = row;
    session.editedColumn = column;
    const std::string cell = waypointCell(formatWaypointRow(session.working.cameraPath[row], row), column);
    std::snprintf(cellEditor.text, sizeof cellEditor.text, "%s", cell.c_str());
    cellEditor.openInPlaceEdit(list, dialog, cellRect(rowRect, session, column), IDC_PATH_CELL_EDIT);
}

// Stores the editor's text in the cell remembered by openCellEditor. The row is taken and reset to
// -1 first, so a second notification for the same edit does nothing.
void commitCell(HWND dialog, CameraPathSession& session) {
    const int row = session.editedRow;
    session.editedRow = -1;
    if (row < 0 || row >= session.working.pathPointCount) return;
    CameraPathPoint& point = session.working.cameraPath[row];
    const char* text = cellEditor.text;
    switch (session.editedColumn) {
        case COLUMN_LATITUDE:
            // Beyond the poles there is nowhere to fly to.
            point.latitude = std::clamp(parseAngle(text), -kPi / 2, kPi / 2);
            break;
        case COLUMN_LONGITUDE:
            point.longitude = std::clamp(parseAngle(text), -kPi, kPi);
            break;
        case COLUMN_MINUTES:
            if (row == 0)
                point.minutes = parseStartTime(text);
            else
                parseWholeNumber(text, 0, kLongestLegMinutes, &point.minutes);
            break;
        default: {
            int percent = 0;
            // The cell holds a percentage and the record a factor: 150 is stored as 1.5. Text that
            // fails to parse within 1 to 200 leaves the zoom as it was.
            if (parseWholeNumber(text, 1, 200, &percent)) point.zoom = percent * 0.01;
            break;
        }
    }
    session.current = row;
    writeRow(dialog, session, row);
    SendMessageA(waypointList(dialog), LB_SETCURSEL, row, 0);
    pathMap.redrawAll();
}

// The map has already changed the shared working record, so only the list row needs rewriting
// here.
void onMapMoved(HWND dialog, CameraPathSession& session) {
    if (session.current < 0 || session.current >= session.working.pathPointCount) return;
    writeRow(dialog, session, session.current);
    SendMessageA(waypointList(dialog), LB_SETCURSEL, session.current, 0);
}

void saveAs(HWND dialog, CameraPathSession& session) {
    std::string path;
    if (!chooseSavePath(dialog, "Orbiscape Camera Paths\0*.occ\0", kCameraPathExtension, &path)) return;
    if (saveCameraPath(path, session.working) != CAMERA_PATH_OK) showMessage(IDS_CAMERA_PATH_SAVE_FAILED, MB_ICONHAND);
    refill(dialog, session);
}

bool onCommand(HWND dialog, WORD id, WORD code) {
    CameraPathSession* session = sessionOf(dialog);
    // No session is attached before WM_INITDIALOG or after WM_DESTROY, and controls can send
    // commands at both times.
    if (!session) return false;
    switch (id) {
        case IDC_PATH_NEW:
            addWaypoint(dialog, *session);
            return true;
        case IDC_PATH_DELETE:
            deleteWaypoint(dialog, *session);
            return true;
        case IDC_PATH_CLEAR:
            // The count alone decides which slots are in use, so the old waypoints need not be
            // wiped.
            session->working.pathPointCount = 0;
            session->current = -1;
            refill(dialog, *session);
            return true;
        case IDC_PATH_WAYPOINTS:
            if (code == LBN_SELCHANGE) {
                session->current = static_cast<int>(SendMessageA(waypointList(dialog), LB_GETCURSEL, 0, 0));
                pathMap.redrawAll();
            } else if (code == LBN_DBLCLK) {
                openCellEditor(dialog, *session);
            }
            return true;
        case IDC_PATH_CELL_EDIT:
            commitCell(dialog, *session);
            return true;
        case IDC_PATH_MAP:
            onMapMoved(dialog, *session);
            return true;
        case IDC_PATH_PRESETS:
            if (code == LBN_DBLCLK) {
                const std::string name = selectedListText(GetDlgItem(dialog, IDC_PATH_PRESETS));
                // A failed load leaves the working record unchanged, and the refill then shows the
                // same route again.
                if (!name.empty()) loadCameraPath(programSupport.dataDir, name, session->working);
                refill(dialog, *session);
            }
            return true;
        case IDC_PATH_SAVE_AS:
            saveAs(dialog, *session);
            return true;
        case IDC_PATH_PRESET_DELETE: {
            const std::string name = selectedListText(GetDlgItem(dialog, IDC_PATH_PRESETS));
            if (!name.empty()) deleteCameraPath(name.c_str());
            refill(dialog, *session);
            return true;
        }
        case IDOK:
            // A cell still being edited counts: taking its focus commits it.
            if (cellEditor.window()) SetFocus(GetDlgItem(dialog, IDOK));
            *session->page = session->working;
            EndDialog(dialog, IDOK);
            return true;
        case IDCANCEL:
            // Drops an unfinished edit: if closing the editor still sends a commit, commitCell
            // finds no row and returns.
            session->editedRow = -1;
            EndDialog(dialog, IDCANCEL);
            return true;
        case IDC_HELP_BUTTON:
            openHelp("CameraPath");
            return true;
    }
    return false;
}

INT_PTR CALLBACK cameraPathDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* session = reinterpret_cast<CameraPathSession*>(lParam);
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            emboldenDialog(dialog);
            // The map comes first because refill redraws it; the tab stops are set before any row
            // is written.
            createMap(dialog, *session);
            setTabStops(dialog, *session);
            refill(dialog, *session);
            return TRUE;
        }
        case WM_COMMAND:
            return onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        case WM_HELP:
            openHelp("CameraPath");
            return TRUE;
        case WM_DESTROY:
            // Detached before the child windows close, so commands they send while closing find no
            // session.
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            cellEditor.close();
            pathMap.close();
            return TRUE;
    }
    return FALSE;
}

}  // namespace

// The session may live on the stack because DialogBoxParamA returns only after the dialog has
// ended. It starts with no waypoint selected.
INT_PTR runCameraPathDialog(HWND owner, ViewSettings& page) {
    CameraPathSession session;
    session.page = &page;
    session.working = page;
    return DialogBoxParamA(programSupport.instance, MAKEINTRESOURCEA(IDD_CAMERA_PATH), owner, cameraPathDialogProc,
                           reinterpret_cast<LPARAM>(&session));
}

ImageView* cameraPathMap() {
    return pathMap.window() ? &pathMap : nullptr;
}
