#include "plant/server/plant_dialog.h"

#include <cstring>

#include "plant/server/server_state.h"

namespace {

// Another process's target that hangs is not waited for longer.
constexpr UINT kEditEndedMilliseconds = 2000;

}  // namespace

void openPlantDialog() {
    if (server.plantDialog) {
        SetForegroundWindow(server.plantDialog);
        return;
    }
    if (server.view.editing()) return;
    server.view.beginEdit();
    // No dialog window is made here yet: the plant keeps its sizing handles,
    // and can be resized with them, until closePlantDialog ends the edit.
}

void plantDialogClosed() {
    server.plantDialog = nullptr;
    server.worker.setDialog(nullptr);
    if (!server.view.endEdit()) return;
    SharedDrawBlock* block = Scenehook_SharedMem;
    if (!block) return;
    std::uint32_t target = 0;
    std::memcpy(&target, &block->target, sizeof target);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(windowFromStoredHandle(target), server.libraryMessage, SH_EDIT_ENDED, 0,
                        SMTO_NORMAL | SMTO_ABORTIFHUNG, kEditEndedMilliseconds, &ignored);
}

void closePlantDialog() {
    if (server.plantDialog) {
        // The dialog stores its changes and reports SH_DIALOG_CLOSED itself.
        SendMessageA(server.plantDialog, WM_COMMAND, IDOK, 0);
        return;
    }
    if (server.view.editing()) plantDialogClosed();
}
