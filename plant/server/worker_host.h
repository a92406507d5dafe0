#pragma once
// The worker's way to the windows: the view it draws for, the plant dialog
// it tells after each save (by a posted message, never touching a window
// itself) and the drawing library it asks to repaint.

#include <windows.h>

#include <atomic>

#include "plant/server/plant_view.h"
#include "plant/server/plant_worker.h"

// To the main window, and from the worker to the plant dialog.
inline constexpr UINT MSG_PLANT_UPDATE = WM_USER + 1;

class WorkerWindowHost final : public PlantWorkerHost {
public:
    explicit WorkerWindowHost(PlantView& view) : view_(view) {}

    // The dialog the worker notifies after each save, or null. Main thread.
    void setDialog(HWND dialog) { dialog_.store(dialog); }

    ViewSnapshot viewSnapshot() override;
    bool drawingAllowed() override;
    void plantSaved() override;
    bool showDrawing(PlantPictures& drawing, double scale, std::uint64_t serial) override;

private:
    PlantView& view_;
    std::atomic<HWND> dialog_{nullptr};
};
