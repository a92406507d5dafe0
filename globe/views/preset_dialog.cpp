/*
 * Lets the user try presets on the live page from a list box. Each selection loads a file over the
 * whole page and has the owner reload its controls, so OK has nothing left to store. One session
 * on the stack of runPresetDialog links the page, its starting copy and the owner; the dialog
 * finds it through DWLP_USER from WM_INITDIALOG on.
 */
#include "globe/views/preset_dialog.h"

#include <windows.h>

#include <string>

#include "common/dialog_fields.h"
#include "common/program_support.h"
#include "globe/views/preset_file.h"
#include "globe/views/view_file_list_win32.h"
#include "resources/orbiscape_resource.h"

namespace {

struct PresetSession {
    HWND owner;
    ViewSettings* page;
    // The page before any preset was tried: what Cancel restores and "Save As..." saves.
    ViewSettings before;
};

PresetSession* sessionOf(HWND dialog) {
    return reinterpret_cast<PresetSession*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Rebuilds the list from the files on disk after a save or a delete. The reset also drops the
// selection, so the next delete needs a new choice.
void refill(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_PRESET_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    listFiles(list, kPresetExtension);
}

// Loads the selected preset into the page. loadPreset leaves the page alone when it fails, so the
// preset tried before stays in effect; only a wrong version is reported. Trying A and then B gives
// B alone, as each load replaces the full record.
void tryOn(HWND dialog, PresetSession& session) {
    const std::string name = selectedListText(GetDlgItem(dialog, IDC_PRESET_LIST));
    if (name.empty()) return;
    if (loadPreset(programSupport.dataDir, name, *session.page) == PRESET_WRONG_VERSION)
        showMessage(IDS_PRESET_VERSION, MB_ICONEXCLAMATION);
    // Sent, not posted: the owner has handled the reload before the next command of this dialog is
    // processed.
    SendMessageA(session.owner, MSG_SETTINGS_TO_CONTROLS, 0, 0);
}

void saveAs(HWND dialog, const PresetSession& session) {
    std::string path;
    // The filter is a list of strings ended by an empty one; the literal's own terminator supplies
    // the second zero at the end.
    if (!chooseSavePath(dialog, "Orbiscape Presets\0*.ocp\0", kPresetExtension, &path)) return;
    if (savePreset(path, session.before) != PRESET_OK) showMessage(IDS_PRESET_SAVE_FAILED, MB_ICONHAND);
    refill(dialog);
}

// The second click's button release would otherwise reach whatever window
// lies under the mouse once the dialog has gone, as if pressed there.
void releaseMouseButton() {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

bool onCommand(HWND dialog, WORD id, WORD code) {
    PresetSession* session = sessionOf(dialog);
    // Commands may arrive while the controls are being created, before WM_INITDIALOG has stored
    // the session.
    if (!session) return false;
    switch (id) {
        case IDC_PRESET_LIST:
            if (code == LBN_SELCHANGE) tryOn(dialog, *session);
            // The first click of the pair has already selected and loaded the preset, so a
            // double-click only has to close.
            if (code == LBN_DBLCLK) {
                releaseMouseButton();
                EndDialog(dialog, IDOK);
            }
            return true;
        case IDOK:
            EndDialog(dialog, IDOK);
            return true;
        case IDCANCEL:
            *session->page = session->before;
            EndDialog(dialog, IDCANCEL);
            return true;
        case IDC_HELP_BUTTON:
            openHelp("GettingStarted");
            return true;
        case IDC_PRESET_DELETE: {
            const std::string name = selectedListText(GetDlgItem(dialog, IDC_PRESET_LIST));
            // The name is empty when nothing is selected. Deleting removes the file but leaves the
            // page as it is, even if that preset was being tried.
            if (!name.empty()) {
                deletePreset(name.c_str());
                refill(dialog);
            }
            return true;
        }
        case IDC_PRESET_SAVE_AS:
            saveAs(dialog, *session);
            return true;
    }
    return false;
}

INT_PTR CALLBACK presetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* session = reinterpret_cast<PresetSession*>(lParam);
            SetWindowLongPtrA(dialog, DWLP_USER, lParam);
            session->before = *session->page;
            emboldenDialog(dialog);
            refill(dialog);
            return TRUE;
        }
        case WM_COMMAND:
            return onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        case WM_HELP:
            openHelp("GettingStarted");
            return TRUE;
    }
    return FALSE;
}

}  // namespace

INT_PTR runPresetDialog(HWND owner, ViewSettings& page) {
    PresetSession session{owner, &page, page};
    return DialogBoxParamA(programSupport.instance, MAKEINTRESOURCEA(IDD_PRESET), owner, presetDialogProc,
                           reinterpret_cast<LPARAM>(&session));
}
