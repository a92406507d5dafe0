#include "plant/desktop_drawing/plant_gestures.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "plant/desktop_drawing/edit_geometry.h"
#include "plant/desktop_drawing/shared_block.h"
#include "plant/desktop_drawing/target_window.h"

namespace scenehook {

namespace {

enum class Drag { None, Pending, Moving, Resizing };

// The gesture in progress; only the target's thread touches it.
struct Gesture {
    Drag drag = Drag::None;
    HWND plant = nullptr;
    EditHandle handle = EditHandle::None;
    POINT press{};  // target coordinates
    RECT start{};   // screen coordinates, as plants keep their rectangles
    RECT current{};
    SizeLimits limits{};
    double aspect = 1.0;
};
Gesture gesture;

// The plant whose sizing handles the target shows, and where it drew them.
std::atomic<HWND> handlesPlant{nullptr};
RECT handlesDrawn{};

// A press asks a plant for its rectangle with SH_REPAINT; the plant answers by
// calling Scenehook_Update on its own thread before SH_REPAINT returns.
std::atomic<HWND> queryPlant{nullptr};
std::atomic<DWORD> queryThread{0};
std::atomic<bool> queryAnswered{false};
RECT queryAnswer{};

// Closing another plant's dialog waits for that plant's process, which saves
// the dialog's changes first.
constexpr UINT kCloseDialogMilliseconds = 5000;

constexpr COLORREF kHandleFrame = RGB(96, 96, 96);
constexpr COLORREF kHandleFill = RGB(255, 255, 255);

POINT pointOf(LPARAM lParam) {
    // Signed: with the left mouse button held the pointer may leave the target.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

RECT toTarget(HWND target, RECT rect) {
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    OffsetRect(&rect, -origin.x, -origin.y);
    return rect;
}

POINT toScreen(HWND target, POINT point) {
    ClientToScreen(target, &point);
    return point;
}

bool listed(const PlantList& plants, HWND plant) {
    for (std::uint32_t i = 0; i < plants.count; ++i)
        if (plants.plants[i] == plant) return true;
    return false;
}

bool isOwnPlant(HWND plant) {
    SharedDrawBlock* block = sharedBlock();
    return block && plant && listed(ownPlants(*block), plant);
}

// The plant of this process whose dialog is open, if any.
HWND editedOwnPlant() {
    SharedDrawBlock* block = sharedBlock();
    if (!block) return nullptr;
    HWND edited = readWindowField(block->editedPlant);
    return isOwnPlant(edited) ? edited : nullptr;
}

bool readEditRect(RECT* rect) {
    SharedDrawBlock* block = sharedBlock();
    if (!block) return false;
    std::memcpy(rect, &block->editRect, sizeof *rect);
    return plausiblePlantRect(*rect);
}

void invalidateScreenRect(HWND target, const RECT& rect) {
    if (!IsRectEmpty(&rect)) invalidateTargetArea(target, &rect);
}

// The handle of the edited plant under a target point.
EditHandle handleUnder(HWND target, POINT point) {
    HWND shown = handlesPlant.load();
    RECT edit;
    if (!shown || shown != editedOwnPlant() || !readEditRect(&edit)) return EditHandle::None;
    return handleAt(toTarget(target, edit), point);
}

// The frontmost plant of this process with a pixel at point.
HWND plantAt(POINT point) {
    SharedDrawBlock* block = sharedBlock();
    if (!block) return nullptr;
    const PlantList plants = ownPlants(*block);
    for (std::uint32_t i = plants.count; i-- > 0;) {
        LRESULT hit = 0;
        if (sendToPlant(plants.plants[i], SH_HITTEST, packTargetPoint(point.x, point.y), &hit) && hit != 0)
            return plants.plants[i];
    }
    return nullptr;
}

bool askPlantRect(HWND plant, RECT* rect) {
    queryAnswered.store(false);
    queryThread.store(GetWindowThreadProcessId(plant, nullptr));
    queryPlant.store(plant);
    const bool answered = sendToPlant(plant, SH_REPAINT, 0);
    queryPlant.store(nullptr);
    if (!answered || !queryAnswered.load()) return false;
    *rect = queryAnswer;
    return plausiblePlantRect(*rect);
}

int askSizeLimit(HWND plant, LPARAM which) {
    LRESULT answer = 0;
    if (!sendToPlant(plant, SH_SIZE_LIMIT, which, &answer)) return 0;
    if (answer <= 0) return 0;  // no limit given
    return answer > kMaxPlantSide ? kMaxPlantSide : static_cast<int>(answer);
}

// Gives the plant a new rectangle through the edit rectangle. A plant whose
// dialog is closed gets the block's edit fields back as they were, since they
// may belong to another plant's open dialog.
void applyPlantRect(HWND target, HWND plant, const RECT& old, const RECT& rect) {
    SharedDrawBlock* block = sharedBlock();
    if (!block) return;
    const bool edited = readWindowField(block->editedPlant) == plant;
    RECT saved;
    std::memcpy(&saved, &block->editRect, sizeof saved);
    std::memcpy(&block->editRect, &rect, sizeof rect);
    sendToPlant(plant, SH_RECT_CHANGED, 0);
    if (!edited) std::memcpy(&block->editRect, &saved, sizeof saved);
    // The plant repaints both areas itself; these also move the handles.
    invalidateScreenRect(target, old);
    invalidateScreenRect(target, rect);
}

void endGesture() {
    if (gesture.drag == Drag::None) return;
    gesture = Gesture{};
    if (GetCapture()) ReleaseCapture();
}

void onButtonDown(HWND target, POINT point) {
    endGesture();
    Gesture next;
    next.press = point;
    next.handle = handleUnder(target, point);
    if (next.handle != EditHandle::None) {
        next.plant = handlesPlant.load();
        if (!readEditRect(&next.start)) return;
    } else {
        next.plant = plantAt(point);
        if (!next.plant) return;
        next.handle = EditHandle::Move;
        const bool edited = next.plant == editedOwnPlant();
        if (!(edited && readEditRect(&next.start)) && !askPlantRect(next.plant, &next.start)) return;
        // A plant pixel lies inside the plant's rectangle; an answer that says
        // otherwise is not one to move by.
        const POINT screenPoint = toScreen(target, point);
        if (!PtInRect(&next.start, screenPoint)) return;
    }
    next.current = next.start;
    if (next.handle == EditHandle::Move) {
        next.drag = Drag::Pending;
    } else {
        next.drag = Drag::Resizing;
        next.limits = usableLimits(askSizeLimit(next.plant, 1), askSizeLimit(next.plant, 2),
                                   askSizeLimit(next.plant, 3), askSizeLimit(next.plant, 4));
        next.aspect = usableAspect(sharedBlock()->editAspect, next.start);
    }
    gesture = next;
    SetCapture(target);
}

void onMouseMove(HWND target, POINT point) {
    if (gesture.drag == Drag::None) return;
    if (!isOwnPlant(gesture.plant)) {
        endGesture();
        return;
    }
    // The pixel under the pointer stays on the screen, so the plant can be
    // taken hold of again there.
    RECT area;
    GetClientRect(target, &area);
    point.x = std::clamp<LONG>(point.x, area.left, area.right - 1);
    point.y = std::clamp<LONG>(point.y, area.top, area.bottom - 1);
    const int dx = point.x - gesture.press.x, dy = point.y - gesture.press.y;
    if (gesture.drag == Drag::Pending) {
        // A double-click's small wobble moves nothing.
        if (std::abs(dx) <= GetSystemMetrics(SM_CXDRAG) && std::abs(dy) <= GetSystemMetrics(SM_CYDRAG)) return;
        gesture.drag = Drag::Moving;
    }
    const RECT screen = virtualScreen();
    const RECT rect = gesture.drag == Drag::Moving
                          ? movedRect(gesture.start, dx, dy, screen)
                          : resizedRect(gesture.start, gesture.handle, dx, dy, gesture.aspect, gesture.limits, screen);
    if (EqualRect(&rect, &gesture.current)) return;
    const RECT old = gesture.current;
    gesture.current = rect;
    applyPlantRect(target, gesture.plant, old, rect);
}

void onDoubleClick(HWND target, POINT point) {
    endGesture();
    HWND plant = handleUnder(target, point) != EditHandle::None ? handlesPlant.load() : plantAt(point);
    SharedDrawBlock* block = sharedBlock();
    if (!plant || !block) return;
    // The block holds one edit at a time: another plant's open dialog closes
    // first. Only a listed plant is asked; the field may name any window.
    HWND edited = readWindowField(block->editedPlant);
    if (edited && edited != plant && listed(livePlants(*block), edited)) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(edited, libraryMessage(), SH_CLOSE_DIALOG, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                            kCloseDialogMilliseconds, &ignored);
    }
    // So that the plant's SH_EDIT_ENDED comes straight here.
    publishTarget(target);
    sendToPlant(plant, SH_OPEN_DIALOG, 0);
    recheckEditHandles(target);
}

}  // namespace

bool sendToPlant(HWND plant, WPARAM subCommand, LPARAM lParam, LRESULT* answer) {
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutA(plant, libraryMessage(), subCommand, lParam,
                                              SMTO_NORMAL | SMTO_ABORTIFHUNG, kPlantAnswerMilliseconds, &result) != 0;
    if (answer) *answer = answered ? static_cast<LRESULT>(result) : 0;
    return answered;
}

bool handleTargetMouse(HWND target, UINT message, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            onButtonDown(target, pointOf(lParam));
            return true;
        case WM_MOUSEMOVE:
            onMouseMove(target, pointOf(lParam));
            return true;
        case WM_LBUTTONUP:
            onMouseMove(target, pointOf(lParam));
            endGesture();
            return true;
        case WM_LBUTTONDBLCLK:
            onDoubleClick(target, pointOf(lParam));
            return true;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != target) gesture = Gesture{};
            return true;
        default:
            return false;
    }
}

bool setTargetCursor(HWND target) {
    POINT point;
    if (!GetCursorPos(&point) || !ScreenToClient(target, &point)) return false;
    EditHandle handle = gesture.drag == Drag::Resizing ? gesture.handle : handleUnder(target, point);
    LPCSTR cursor = IDC_ARROW;
    switch (handle) {
        case EditHandle::Left:
        case EditHandle::Right:
            cursor = IDC_SIZEWE;
            break;
        case EditHandle::Top:
        case EditHandle::Bottom:
            cursor = IDC_SIZENS;
            break;
        case EditHandle::TopLeft:
        case EditHandle::BottomRight:
            cursor = IDC_SIZENWSE;
            break;
        case EditHandle::TopRight:
        case EditHandle::BottomLeft:
            cursor = IDC_SIZENESW;
            break;
        case EditHandle::Move:
            cursor = IDC_SIZEALL;
            break;
        case EditHandle::None:
            break;
    }
    SetCursor(LoadCursorA(nullptr, cursor));
    return true;
}

void paintEditHandles(HWND target, HDC dc) {
    HWND shown = handlesPlant.load();
    RECT edit;
    if (!shown || shown != editedOwnPlant() || !readEditRect(&edit)) return;
    handlesDrawn = edit;
    const RECT rect = toTarget(target, edit);
    HBRUSH frame = CreateSolidBrush(kHandleFrame);
    HBRUSH fill = CreateSolidBrush(kHandleFill);
    if (frame && fill) {
        FrameRect(dc, &rect, frame);
        for (EditHandle handle :
             {EditHandle::TopLeft, EditHandle::Top, EditHandle::TopRight, EditHandle::Left, EditHandle::Right,
              EditHandle::BottomLeft, EditHandle::Bottom, EditHandle::BottomRight}) {
            const RECT square = handleSquare(rect, handle);
            FillRect(dc, &square, fill);
            FrameRect(dc, &square, frame);
        }
    }
    if (frame) DeleteObject(frame);
    if (fill) DeleteObject(fill);
}

void recheckEditHandles(HWND target) {
    HWND edited = editedOwnPlant();
    HWND shown = handlesPlant.exchange(edited);
    if (shown == edited) return;
    if (shown) invalidateScreenRect(target, handlesDrawn);
    RECT edit;
    if (edited && readEditRect(&edit)) invalidateScreenRect(target, edit);
}

void forgetPlant(HWND plant) {
    HWND expected = plant;
    if (handlesPlant.compare_exchange_strong(expected, nullptr)) {
        if (HWND target = ownTarget()) invalidateScreenRect(target, handlesDrawn);
    }
}

void resetGestures() {
    gesture = Gesture{};
    handlesPlant.store(nullptr);
}

bool answerRectQuery(const RECT* area) {
    HWND asked = queryPlant.load();
    if (!asked || !area || GetCurrentThreadId() != queryThread.load() || queryAnswered.load()) return false;
    queryAnswer = *area;
    queryAnswered.store(true);
    return true;
}

}  // namespace scenehook
