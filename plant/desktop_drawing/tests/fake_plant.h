#pragma once
// A plant window as the plant server makes one: hidden, answering the
// library's sub-commands the way the server does (painting its mask with AND
// and its picture with XOR into the target it is given, adopting the edit
// rectangle, filling the edit fields when its "dialog" opens), with a known
// shape and colour, and counting what it was asked.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "plant/server/drawing_library/scenehook.h"

namespace fake {

// Lets the message loop run until condition holds, for at most timeout
// milliseconds; the library's work arrives as messages.
bool pumpUntil(const std::function<bool()>& condition, DWORD timeout = 5000);
void pumpFor(DWORD milliseconds);
// Waits for a process to end while answering what it sends to our windows.
bool waitForProcess(HANDLE process, DWORD timeout);

// What a screen point shows, read back from the screen.
COLORREF screenPixel(POINT point);

class FakePlant {
public:
    FakePlant(const RECT& rect, COLORREF colour, const std::string& file = "C:\\Plants\\Fake.plt");
    ~FakePlant();
    FakePlant(const FakePlant&) = delete;
    FakePlant& operator=(const FakePlant&) = delete;

    HWND window() const { return window_; }
    const std::string& file() const { return file_; }
    bool registerPlant() { return registered_ = Scenehook_Register(window_, file_.c_str()) != FALSE; }
    bool unregisterPlant();

    // Where its pixels are, in screen coordinates: the middle half across and
    // the lower two thirds down (a stem over a pot, say); the rest of its
    // rectangle is transparent.
    RECT shape() const;
    POINT shapeCentre() const;
    // A point of the rectangle that is not a plant pixel.
    POINT margin() const { return POINT{rect.left + 2, rect.top + 2}; }

    // The plant closes its dialog as the server does on SH_DIALOG_CLOSED.
    void closeDialog();

    RECT rect;  // screen coordinates
    COLORREF colour;
    int sizeLimits[5] = {0, 30, 600, 30, 1200};  // answers to SH_SIZE_LIMIT 1..4

    int paints = 0;
    int hitTests = 0;
    int rectChanges = 0;
    int repaints = 0;
    int dialogOpens = 0;
    int dialogCloses = 0;
    bool dialogOpen = false;
    HWND lastPaintTarget = nullptr;
    RECT lastPaintBox{};  // target coordinates
    bool lastRegionUsable = false;

    // Every SH_PAINT of every fake plant, in order.
    static std::vector<HWND> paintLog;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onLibraryMessage(WPARAM subCommand, LPARAM lParam);
    void paint(HWND target);
    void makePictures();
    void freePictures();

    HWND window_ = nullptr;
    std::string file_;
    bool registered_ = false;
    HBITMAP mask_ = nullptr;
    HBITMAP picture_ = nullptr;
};

}  // namespace fake
