/*
 * Creates the modeless welcome dialog and fills it from the server's shared state. The handle in
 * server.welcomeDialog ties the two functions together: while it is set no second dialog is made,
 * and WM_DESTROY clears it, so that the dialog can be shown again.
 */
#include "plant/server/welcome_dialog.h"

#include "common/program_support.h"
#include "plant/server/plant_dialog_pages.h"
#include "plant/server/server_state.h"
#include "resources/lkserver_resource.h"

namespace {

INT_PTR CALLBACK welcomeProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            emboldenDialog(dialog);
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(server.plantIcon.get()));
            SendDlgItemMessageA(dialog, IDC_PLANT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(server.plantIcon.get()),
                                0);
            // The font stays the server's.
            SendDlgItemMessageA(dialog, IDC_WELCOME_NAME, WM_SETFONT,
                                reinterpret_cast<WPARAM>(server.boldDialogFont.get()), FALSE);
            // The name comes from the worker's published snapshot, not from the plant itself,
            // which the worker may be changing.
            SetDlgItemTextA(dialog, IDC_WELCOME_NAME, server.worker.snapshot().plantName.c_str());
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
            // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
            DestroyWindow(dialog);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            server.welcomeDialog = nullptr;
            return FALSE;
    }
    return FALSE;
}

}  // namespace

void showWelcomeDialog() {
    if (server.welcomeDialog) return;
    server.welcomeDialog =
        CreateDialogParamA(server.instance, MAKEINTRESOURCEA(IDD_WELCOME), server.mainWindow, welcomeProcedure, 0);
    if (server.welcomeDialog) SetForegroundWindow(server.welcomeDialog);
}
