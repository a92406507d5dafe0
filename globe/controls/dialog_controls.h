#pragma once
// The custom controls and helpers the globe program's dialogs share: an image
// view for rendered previews, an area selector on top of it (a rectangle over
// the screen preview, a point over the map preview), an
// in-place edit for list cells, and small helpers that move numbers and
// angles between records and edits. Everything here runs on the
// user-interface thread except loadImageFile and setImageText, which render
// threads call: they only take the lock and post to the view.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/dialog_fields.h"
#include "globe/controls/dialog_arithmetic.h"

// Sent to a view (also by render threads): the image now loaded is
// LOWORD(wParam) x HIWORD(wParam); the view fits itself and repaints.
inline constexpr UINT MSG_IMAGE_SIZE = 0x8001;

// A bottom-up 24-bit device-independent bitmap.
struct DibImage {
    BITMAPINFOHEADER header{};
    std::int32_t stride = 0;
    std::vector<std::uint8_t> pixels;
    bool empty() const { return pixels.empty(); }
};

// Draws the image at 0, 0; row by row when the driver refuses it whole.
bool blitImage(HDC dc, const DibImage& image);

class ImageView {
public:
    ImageView();
    virtual ~ImageView();
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

    // 0, or 1 when the window cannot be created; an existing view stays.
    int createImageView(HWND parent, const RECT& placement, int id);
    // 0, or the BMP reader's code (the view is then without image).
    int loadImageFile(const char* path);
    void setImageText(const char* text);
    // True when the image could not be shown.
    bool paintImageView(HDC dc);
    void fitImageView(int imageWidth, int imageHeight);
    // Frees the image and the window; destroy also deletes the drawing objects.
    void close();
    void destroy();

    HWND window() const { return window_; }
    int displayedWidth() const { return displayedWidth_.load(); }
    int displayedHeight() const { return displayedHeight_.load(); }
    bool hasImage();

protected:
    virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void deleteDrawingObjects();

    HWND window_ = nullptr;
    HWND parent_ = nullptr;
    int id_ = 0;
    std::mutex imageLock_;  // the image and the text, which render threads replace
    DibImage image_;
    char text_[256] = "";
    HBRUSH redBrush_ = nullptr;
    HBRUSH greenBrush_ = nullptr;
    HPEN redPen_ = nullptr;
    HPEN greenPen_ = nullptr;
    HPEN bluePen_ = nullptr;
    HPEN blackPen_ = nullptr;
    RECT placement_{};
    std::atomic<int> displayedWidth_{0};
    std::atomic<int> displayedHeight_{0};

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

enum SelectorMode : int { SELECTOR_RECTANGLE = 0, SELECTOR_POINT = 1 };

class AreaSelector : public ImageView {
public:
    AreaSelector();
    int createAreaSelector(HWND parent, const RECT& placement, int id, int mode);
    // Repaints what changed of the marker; whole: the entire window.
    void invalidateMarker(bool whole);
    // The drag a press at the cursor's position would start.
    int hitTestArea(int tolerance);

    int mode() const { return mode_; }
    int dragState() const { return drag_; }
    SelectorArea area;

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void notifyParent(LPARAM value);
    void invalidateFrame(const RECT& frame);
    int mode_ = SELECTOR_RECTANGLE;
    RECT marker_{-9999, 0, 0, 0};
    int drag_ = DRAG_NONE;
};

class InPlaceEdit {
public:
    // 0, or 1 when the edit cannot be created; nothing while one is open.
    int openInPlaceEdit(HWND host, HWND owner, const RECT& rect, int id);
    void close();
    HWND window() const { return window_; }
    // The initial text, and after closing the edited one.
    char text[260] = "";

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void finish(bool keepText);
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    int id_ = 0;
    WNDPROC replaced_ = nullptr;
};

// True while setAngleText writes an edit, whose notifications then mean nothing.
extern bool programSetsText;

// ids ends with a value <= 0.
void enableControls(HWND dialog, bool enable, const int* ids);
void setAngleText(HWND dialog, double radians, int editId, int listId);
double readAngle(HWND dialog, int editId, int listId, double minimum, double maximum);
void editToSlider(HWND dialog, int editId, int sliderId, int minimum, int maximum, std::uint8_t* setting);
bool keyDown(int virtualKey);
std::int64_t nowPlusMinutes(int minutes);
