/*
 * Gives dialogs a picture view, a variant with a draggable rectangle or point, an edit box laid
 * over another window, and helpers that move numbers and angles between controls. Each window
 * carries a pointer to its object in its user data; a static procedure fetches it and lets the
 * object act while window_ still names that window. Pixels and text change under imageLock_, then
 * a posted message makes the view's own thread repaint. Mouse input changes area, invalidates the
 * marker's old and new places and reaches the parent as WM_COMMAND. When window_ is cleared
 * matters, because DestroyWindow sends messages back into these procedures.
 */
#include "globe/controls/dialog_controls.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/dialog_fields.h"
#include "platform/image_codec.h"

bool programSetsText = false;

namespace {

constexpr char kImageViewClass[] = "CImgViewClass";
// Cursor shape and mouse press use the same tolerance in pixels, so the shape shown matches the
// drag that a press would start.
constexpr int kHitTolerance = 4;

// DefWindowProcA stands in as the class procedure because windowProc needs the object's pointer,
// which can be stored only once the window exists.
void registerImageViewClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    // Without this style a second quick press arrives as another WM_LBUTTONDOWN, and
    // AreaSelector's reset by double click would not work.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kImageViewClass;
    // A second registration fails harmlessly: the class is already there.
    RegisterClassA(&windowClass);
}

// The bottom-up, row-padded form SetDIBitsToDevice draws.
void toDib(const platform::Image& source, DibImage* image) {
    // A bitmap row fills a multiple of 4 bytes: at width 5 the 15 colour bytes give (15 + 3) / 4 *
    // 4 = 16.
    image->stride = ((source.width * 3 + 3) / 4) * 4;
    image->pixels.assign(static_cast<std::size_t>(image->stride) * source.height, 0);
    // A positive biHeight means the buffer begins with the bottom row, so source row 0 goes last.
    // The padding bytes keep the 0 from assign.
    for (std::int32_t y = 0; y < source.height; ++y)
        std::memcpy(image->pixels.data() + static_cast<std::size_t>(source.height - 1 - y) * image->stride,
                    source.row(y), static_cast<std::size_t>(source.width) * 3);
    image->header = {};
    image->header.biSize = sizeof(BITMAPINFOHEADER);
    image->header.biWidth = source.width;
    image->header.biHeight = source.height;
    image->header.biPlanes = 1;
    image->header.biBitCount = 24;
    image->header.biCompression = BI_RGB;
    image->header.biSizeImage = static_cast<DWORD>(image->pixels.size());
}

}  // namespace

bool blitImage(HDC dc, const DibImage& image) {
    if (image.empty()) return false;
    const int width = image.header.biWidth;
    const int height = image.header.biHeight;
    BITMAPINFO info{};
    info.bmiHeader = image.header;
    // The call returns the number of rows it set; anything but the full height counts as a refusal
    // and leads to the row loop.
    if (SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, image.pixels.data(), &info, DIB_RGB_COLORS) ==
        height)
        return true;
    // Some drivers refuse large bitmaps whole; one row at a time they take them.
    BITMAPINFO row = info;
    row.bmiHeader.biHeight = 1;
    row.bmiHeader.biSizeImage = image.stride;
    // Each row is passed as a bitmap of height 1. Screen row i lies in buffer row height - 1 - i,
    // so the top row of 100 is read from row 99.
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* source = image.pixels.data() + static_cast<std::size_t>(height - 1 - i) * image.stride;
        if (SetDIBitsToDevice(dc, 0, i, width, 1, 0, 0, 0, 1, source, &row, DIB_RGB_COLORS) != 1) return false;
    }
    return true;
}

// The drawing objects are created here and nowhere else, so they have to outlive close() for a
// view that is created again.
ImageView::ImageView()
    : redBrush_(CreateSolidBrush(RGB(255, 0, 0))),
      greenBrush_(CreateSolidBrush(RGB(0, 255, 0))),
      redPen_(CreatePen(PS_SOLID, 1, RGB(255, 0, 0))),
      greenPen_(CreatePen(PS_SOLID, 1, RGB(0, 255, 0))),
      bluePen_(CreatePen(PS_SOLID, 1, RGB(0, 0, 255))),
      blackPen_(CreatePen(PS_SOLID, 1, RGB(0, 0, 0))) {}

// The AreaSelector part of a derived object is already gone here, so messages sent while the
// window is destroyed reach ImageView::handle.
ImageView::~ImageView() {
    destroy();
}

// Clearing the handles makes a second call do nothing, as happens when destroy() was called before
// the destructor runs.
void ImageView::deleteDrawingObjects() {
    const HGDIOBJ objects[] = {redBrush_, greenBrush_, redPen_, greenPen_, bluePen_, blackPen_};
    for (HGDIOBJ object : objects)
        if (object) DeleteObject(object);
    redBrush_ = greenBrush_ = nullptr;
    redPen_ = greenPen_ = bluePen_ = blackPen_ = nullptr;
}

int ImageView::createImageView(HWND parent, const RECT& placement, int id) {
    // An open view counts as success and keeps its parent, id and placement; the new arguments are
    // ignored.
    if (window_) return 0;
    parent_ = parent;
    id_ = id;
    placement_ = placement;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    registerImageViewClass(instance);
    // The window starts hidden and without size; fitImageView places and shows it.
    window_ = CreateWindowExA(0, kImageViewClass, "", WS_CHILD, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!window_) return 1;
    // The pointer goes in before the procedure that reads it, so the first message to reach
    // windowProc already finds its object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
    // The placement's edges are inclusive, hence the + 1: 10 to 209 is 200 pixels. Fitting the
    // placement's own size makes the view fill it at first.
    fitImageView(placement.right - placement.left + 1, placement.bottom - placement.top + 1);
    return 0;
}

void ImageView::fitImageView(int imageWidth, int imageHeight) {
    ViewBox box =
        fitImageBox(placement_.left, placement_.top, placement_.right, placement_.bottom, imageWidth, imageHeight);
    if (window_)
        SetWindowPos(window_, nullptr, box.left, box.top, box.width, box.height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    displayedWidth_ = box.width;
    displayedHeight_ = box.height;
}

// Decoding happens before the lock is taken, so painting waits only for the conversion. The old
// image is dropped first, and any failure therefore leaves the view empty.
int ImageView::loadImageFile(const char* path) {
    platform::Image loaded;
    int result = (path && path[0]) ? platform::loadBmpFile(path, &loaded) : platform::kImageUnreadable;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(imageLock_);
        image_ = DibImage{};
        // The size travels in the two 16-bit halves of wParam, so 65535 is the largest side it can
        // carry; 65536 would arrive as 0.
        if (result == platform::kImageOk && (loaded.width > 0xFFFF || loaded.height > 0xFFFF))
            result = platform::kImageTooLarge;
        if (result == platform::kImageOk) {
            toDib(loaded, &image_);
            width = image_.header.biWidth;
            height = image_.header.biHeight;
        }
    }
    // The view's own thread fits and repaints it; an empty view just repaints.
    if (window_) PostMessageA(window_, MSG_IMAGE_SIZE, MAKEWPARAM(width, height), 0);
    return result;
}

// Null clears the text, and anything beyond 255 characters is cut. The posted size 0 x 0 lets
// AreaSelector repaint without refitting the view.
void ImageView::setImageText(const char* text) {
    {
        std::lock_guard<std::mutex> lock(imageLock_);
        std::snprintf(text_, sizeof text_, "%s", text ? text : "");
    }
    if (window_) PostMessageA(window_, MSG_IMAGE_SIZE, 0, 0);
}

// Takes imageLock_ itself; std::mutex is not recursive, so the caller must not hold the lock.
bool ImageView::hasImage() {
    std::lock_guard<std::mutex> lock(imageLock_);
    return !image_.empty();
}

bool ImageView::paintImageView(HDC dc) {
    RECT rect{0, 0, displayedWidth_.load(), displayedHeight_.load()};
    // Held until the drawing is done, because a load on another thread could otherwise replace the
    // pixels while they are being read.
    std::lock_guard<std::mutex> lock(imageLock_);
    bool failed = false;
    if (image_.empty()) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    } else if (!blitImage(dc, image_)) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        std::snprintf(text_, sizeof text_, "%s", "Image display error!");
        // AreaSelector leaves out its marker when it gets true.
        failed = true;
    }
    if (text_[0]) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetBkMode(dc, OPAQUE);
        DrawTextA(dc, text_, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    return failed;
}

// Keeps the brushes and pens, so createImageView may follow; after destroy() they are gone for
// good.
void ImageView::close() {
    {
        std::lock_guard<std::mutex> lock(imageLock_);
        image_ = DibImage{};
    }
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
}

void ImageView::destroy() {
    close();
    deleteDrawingObjects();
}

LRESULT ImageView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also marks the area as up to date; without it Windows would go on sending
            // WM_PAINT.
            HDC dc = BeginPaint(window_, &paint);
            paintImageView(dc);
            EndPaint(window_, &paint);
            return 0;
        }
        case MSG_IMAGE_SIZE:
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

LRESULT CALLBACK ImageView::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<ImageView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!view || view->window_ != window) return DefWindowProcA(window, message, wParam, lParam);
    // This also covers a parent that destroys its children: window_ is cleared, so later calls see
    // that there is no window.
    if (message == WM_NCDESTROY) {
        view->window_ = nullptr;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return view->handle(message, wParam, lParam);
}

AreaSelector::AreaSelector() = default;

// On a view that is already open createImageView returns 0, so the window stays but the mode and
// the area are still reset.
int AreaSelector::createAreaSelector(HWND parent, const RECT& placement, int id, int mode) {
    if (int result = createImageView(parent, placement, id)) return result;
    mode_ = mode;
    // Point mode uses only x1 and y1 and starts at the centre; a rectangle starts as the whole
    // view.
    area = mode == SELECTOR_POINT ? SelectorArea{0.5, 0.5, 1, 1} : SelectorArea{0, 0, 1, 1};
    invalidateMarker(false);
    InvalidateRect(window_, nullptr, TRUE);
    return 0;
}

// Right and bottom are exclusive, as in FrameRect, so a frame from 50 to 150 has its right edge in
// column 149. Invalidating four thin strips spares the picture inside from repainting.
void AreaSelector::invalidateFrame(const RECT& frame) {
    const RECT edges[4] = {{frame.left, frame.top, frame.right, frame.top + 1},
                           {frame.left, frame.bottom - 1, frame.right, frame.bottom},
                           {frame.left, frame.top, frame.left + 1, frame.bottom},
                           {frame.right - 1, frame.top, frame.right, frame.bottom}};
    for (const RECT& edge : edges) InvalidateRect(window_, &edge, FALSE);
}

// Invalidates the marker where it was last drawn, stores its new place from area, and invalidates
// that too. Call it after changing area, or the old marker stays on the screen.
void AreaSelector::invalidateMarker(bool whole) {
    if (!window_) return;
    if (whole) {
        InvalidateRect(window_, nullptr, TRUE);
        return;
    }
    const int width = displayedWidth_.load(), height = displayedHeight_.load();
    if (mode_ == SELECTOR_POINT) {
        // A left edge of -9999 means that no earlier place is known, so the whole view is
        // repainted.
        if (marker_.left == -9999)
            InvalidateRect(window_, nullptr, TRUE);
        else
            InvalidateRect(window_, &marker_, FALSE);
        // Must cover the circle WM_PAINT draws. With width 200 and x1 = 0.5 the circle's bounds
        // are 95 to 106 and this box is 95 to 107.
        marker_ = {static_cast<LONG>(width * area.x1 - 5), static_cast<LONG>(height * area.y1 - 5),
                   static_cast<LONG>(width * area.x1 + 7), static_cast<LONG>(height * area.y1 + 7)};
        InvalidateRect(window_, &marker_, FALSE);
        return;
    }
    if (marker_.left == -9999)
        InvalidateRect(window_, nullptr, TRUE);
    else
        invalidateFrame(marker_);
    marker_ = {static_cast<LONG>(width * area.x1), static_cast<LONG>(height * area.y1),
               static_cast<LONG>(width * area.x2), static_cast<LONG>(height * area.y2)};
    invalidateFrame(marker_);
}

// Asks for the cursor's position because WM_SETCURSOR, which needs this test, does not carry one.
int AreaSelector::hitTestArea(int tolerance) {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(window_, &cursor);
    return ::hitTestArea(area, displayedWidth_.load(), displayedHeight_.load(), cursor.x, cursor.y, tolerance);
}

// The value is 1 while a point is being dragged and 0 once a change is complete. SendMessageA
// waits, so the parent can read area before the drag goes on.
void AreaSelector::notifyParent(LPARAM value) {
    SendMessageA(parent_, WM_COMMAND, MAKEWPARAM(id_, 0), value);
}

LRESULT AreaSelector::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const int width = displayedWidth_.load(), height = displayedHeight_.load();
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            // paintImageView has released imageLock_ by now, which hasImage takes again.
            if (!paintImageView(dc) && hasImage()) {
                if (mode_ == SELECTOR_POINT) {
                    const int x = static_cast<int>(width * area.x1), y = static_cast<int>(height * area.y1);
                    HGDIOBJ oldPen = SelectObject(dc, blackPen_);
                    HGDIOBJ oldBrush = SelectObject(dc, redBrush_);
                    Ellipse(dc, x - 5, y - 5, x + 6, y + 6);
                    SelectObject(dc, oldBrush);
                    SelectObject(dc, oldPen);
                } else {
                    RECT frame{static_cast<LONG>(width * area.x1), static_cast<LONG>(height * area.y1),
                               static_cast<LONG>(width * area.x2), static_cast<LONG>(height * area.y2)};
                    FrameRect(dc, &frame, redBrush_);
                }
            }
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_SETCURSOR: {
            LPCSTR cursor = IDC_ARROW;
            if (mode_ == SELECTOR_RECTANGLE) {
                // The results are sums of edge bits: 3 is left and top, 12 right and bottom, 6 top
                // and right, 9 left and bottom. Outside the rectangle the result is -1 and the
                // arrow stays.
                switch (hitTestArea(kHitTolerance)) {
                    case 0:
                        cursor = IDC_SIZEALL;
                        break;
                    case 1:
                    case 4:
                        cursor = IDC_SIZEWE;
                        break;
                    case 2:
                    case 8:
                        cursor = IDC_SIZENS;
                        break;
                    case 3:
                    case 12:
                        cursor = IDC_SIZENWSE;
                        break;
                    case 6:
                    case 9:
                        cursor = IDC_SIZENESW;
                        break;
                }
            }
            SetCursor(LoadCursorA(nullptr, cursor));
            // TRUE ends the cursor handling, so the class or the parent does not set another
            // shape.
            return TRUE;
        }
        case WM_LBUTTONDOWN:
            if (drag_ != DRAG_NONE) return 0;
            // With the capture, moves and the release still arrive when the cursor has left the
            // view.
            SetCapture(window_);
            SetFocus(window_);
            // Captured coordinates may be negative, so the 16-bit halves are read as signed: 65526
            // means -10. The press then falls through to the move code and takes effect at once.
            drag_ = ::hitTestArea(area, width, height, static_cast<short>(LOWORD(lParam)),
                                  static_cast<short>(HIWORD(lParam)), kHitTolerance);
            [[fallthrough]];
        case WM_MOUSEMOVE: {
            if (width <= 0 || height <= 0) return 0;
            const double fx = static_cast<short>(LOWORD(lParam)) / static_cast<double>(width);
            const double fy = static_cast<short>(HIWORD(lParam)) / static_cast<double>(height);
            if (mode_ == SELECTOR_RECTANGLE) {
                dragRectangle(area, drag_, fx, fy);
            } else if (keyDown(VK_LBUTTON) || (wParam & MK_LBUTTON)) {
                dragPoint(area, fx, fy);
                drag_ = DRAG_MOVE;
                // The parent hears of each step of a dragged point, but of a rectangle only on
                // release.
                notifyParent(1);
            }
            if (drag_ != DRAG_NONE) invalidateMarker(false);
            return 0;
        }
        case WM_LBUTTONUP:
            // Cleared before the parent is told, so dragState() already reports no drag when it
            // reacts.
            drag_ = DRAG_NONE;
            ReleaseCapture();
            notifyParent(0);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (mode_ == SELECTOR_RECTANGLE) {
                area = SelectorArea{0, 0, 1, 1};
                invalidateMarker(false);
                notifyParent(0);
            }
            return 0;
        case MSG_IMAGE_SIZE:
            if (LOWORD(wParam) > 0 && HIWORD(wParam) > 0) fitImageView(LOWORD(wParam), HIWORD(wParam));
            // The stored marker place was measured at the old size, so it is forgotten and the
            // whole view repainted.
            marker_.left = -9999;
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
    }
    return ImageView::handle(message, wParam, lParam);
}

// The edit is a child of host, but its result goes to owner, which may be another window.
int InPlaceEdit::openInPlaceEdit(HWND host, HWND owner, const RECT& rect, int id) {
    if (window_) return 0;
    owner_ = owner;
    id_ = id;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(host, GWLP_HINSTANCE));
    window_ = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, host,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!window_) return 1;
    SetWindowTextA(window_, text);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    replaced_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc)));
    // Comes last, when the edit is fully set up; losing the focus again ends the edit just as
    // Enter does.
    SetFocus(window_);
    return 0;
}

void InPlaceEdit::close() {
    if (!window_) return;
    HWND window = window_;
    // Cleared first because DestroyWindow takes the focus away: with window_ still set,
    // WM_KILLFOCUS would call finish(true) and store a text that was to be dropped.
    window_ = nullptr;
    DestroyWindow(window);
}

void InPlaceEdit::finish(bool keepText) {
    if (!window_) return;
    if (keepText) {
        GetWindowTextA(window_, text, sizeof text);
        HWND window = window_;
        // Closed before the owner hears of it, so that its reaction may open a new one.
        window_ = nullptr;
        // Waits for the owner, which can read the new value from text during this message. The old
        // window is destroyed only afterwards, through the local handle.
        SendMessageA(owner_, WM_COMMAND, MAKEWPARAM(id_, 0), 0);
        DestroyWindow(window);
        return;
    }
    close();
}

LRESULT CALLBACK InPlaceEdit::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = reinterpret_cast<InPlaceEdit*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    WNDPROC replaced = edit ? edit->replaced_ : DefWindowProcA;
    if (edit && edit->window_ == window) {
        switch (message) {
            case WM_GETDLGCODE:
                // Claims Enter and Escape for the edit; otherwise the dialog would take them for
                // its own buttons.
                return DLGC_WANTALLKEYS;
            case WM_CHAR:
                if (wParam == VK_RETURN) {
                    edit->finish(true);
                    return 0;
                }
                if (wParam == VK_ESCAPE) {
                    edit->finish(false);
                    return 0;
                }
                break;
            case WM_KILLFOCUS:
                edit->finish(true);
                // The window is destroyed by now, so the message must not go on to the replaced
                // procedure.
                return 0;
        }
    }
    return CallWindowProcA(replaced, window, message, wParam, lParam);
}

void enableControls(HWND dialog, bool enable, const int* ids) {
    for (; *ids > 0; ++ids) EnableWindow(GetDlgItem(dialog, *ids), enable);
}

// The edit shows the absolute value and the list the sign: minus a quarter turn gives "90" and
// index 1. EN_CHANGE is sent before SetWindowTextA returns, so the flag covers it.
void setAngleText(HWND dialog, double radians, int editId, int listId) {
    programSetsText = true;
    HWND edit = GetDlgItem(dialog, editId);
    DWORD start = 0, end = 0;
    // SetWindowTextA resets the caret, so the selection is saved here and restored afterwards for
    // a user who is typing.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    char text[32];
    formatAngleDegrees(radians, text, sizeof text);
    SetWindowTextA(edit, text);
    SendMessageA(edit, EM_SETSEL, start, end);
    SendDlgItemMessageA(dialog, listId, CB_SETCURSEL, radians < 0 ? 1 : 0, 0);
    programSetsText = false;
}

double readAngle(HWND dialog, int editId, int listId, double minimum, double maximum) {
    char text[32] = "";
    GetDlgItemTextA(dialog, editId, text, sizeof text);
    // With nothing selected the list returns CB_ERR, -1, and the angle counts as positive.
    const bool negative = SendDlgItemMessageA(dialog, listId, CB_GETCURSEL, 0, 0) == 1;
    return parseAngle(text, negative, minimum, maximum);
}

void editToSlider(HWND dialog, int editId, int sliderId, int minimum, int maximum, std::uint8_t* setting) {
    // Acts only while the user is in the edit, so a text that the program writes there does not
    // come back as a change.
    if (GetFocus() != GetDlgItem(dialog, editId)) return;
    const int value = readIntClamped(dialog, editId, minimum, maximum);
    *setting = static_cast<std::uint8_t>(value);
    // Slider positions count from 0: with a minimum of 10, the value 25 is position 15.
    SendDlgItemMessageA(dialog, sliderId, TBM_SETPOS, TRUE, value - minimum);
    // Posted rather than sent, so the dialog stores its controls after the current notification
    // has been handled.
    PostMessageA(dialog, MSG_CONTROLS_TO_SETTINGS, 0, 0);
}

bool keyDown(int virtualKey) {
    // The high bit means that the key is down; the low bit is only its toggle state.
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

std::int64_t nowPlusMinutes(int minutes) {
    // Widened before multiplying, since 32-bit minutes times 60 would overflow above 35791394. Ten
    // minutes add 600 seconds.
    return static_cast<std::int64_t>(std::time(nullptr)) + static_cast<std::int64_t>(minutes) * 60;
}
