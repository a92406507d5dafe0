/*
 * Passes the worker's calls on to the view, the plant dialog and the drawing library.
 */
#include "plant/server/worker_host.h"

ViewSnapshot WorkerWindowHost::viewSnapshot() {
    return view_.snapshot();
}

bool WorkerWindowHost::drawingAllowed() {
    return view_.drawingAllowed();
}

void WorkerWindowHost::plantSaved() {
    // Loaded once, so that the handle tested is also the one posted to.
    if (HWND dialog = dialog_.load()) PostMessageA(dialog, MSG_PLANT_UPDATE, 0, 0);
}

bool WorkerWindowHost::showDrawing(PlantPictures& drawing, double scale, std::uint64_t serial) {
    ScreenRect repaint{};
    if (!view_.showDrawing(drawing, scale, serial, &repaint)) return false;
    const RECT area = toRECT(repaint);
    Scenehook_Update(&area);
    return true;
}
