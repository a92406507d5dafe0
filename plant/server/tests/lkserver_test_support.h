#pragma once
// What the tests that run real LKServer.exe copies share: a stand-in
// desktop, one folder per test with LKServer.exe, Scenehook.dll and a Data
// folder, the shared block as the plant manager maps it, the library's
// questions, and the engine's own drawing of a plant to compare with.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/registry.h"
#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "plant/engine/plant_file.h"
#include "plant/engine/plant_image.h"
#include "plant/engine/plant_render.h"
#include "plant/server/drawing_library/scenehook.h"
#include "plant/server/plant_clock.h"
#include "plant/server/server_geometry.h"
#include "plant/server/server_settings.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

using testing_support::pumpFor;
using testing_support::RunningProgram;
using testing_support::waitUntil;

// Windows exports it for the shell; the tests make a stand-in desktop with it.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND);

inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr COLORREF kDesktopColour = RGB(60, 90, 150);
constexpr char kTargetClass[] = "ScenehookTarget";
constexpr char kErrorCaption[] = "Leafkeeper: Error";
constexpr UINT MSG_PLANT_UPDATE = WM_USER + 1;

std::string shipped(const char* name) {
    return testing_support::windowsPathOf(std::string(SHIPPED_PLANT_DIR) + "/" + name);
}

std::int32_t screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}
std::int32_t screenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}

DisplayMode startMode() {
    HDC dc = GetDC(GetDesktopWindow());
    const DisplayMode mode{GetDeviceCaps(dc, BITSPIXEL), screenWidth(), screenHeight()};
    ReleaseDC(GetDesktopWindow(), dc);
    return mode;
}

COLORREF screenPixel(POINT at) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

bool screenShows(POINT at, COLORREF colour, int milliseconds = 10000) {
    return waitUntil([&] { return screenPixel(at) == colour; }, milliseconds);
}

std::unique_ptr<Plant> readPlant(const std::string& path) {
    auto plant = std::make_unique<Plant>();
    if (loadPlantFile(*plant, path.c_str()) != PLANT_OK) return nullptr;
    return plant;
}

// The file as the server last wrote it: a read that meets a save in progress
// is tried again.
std::unique_ptr<Plant> readSaved(const std::string& path) {
    std::unique_ptr<Plant> plant;
    waitUntil([&] { return (plant = readPlant(path)) != nullptr; }, 10000);
    return plant;
}

// Changes a plant file through the engine, as a file saved by an earlier run.
template <typename Change>
void editPlant(const std::string& path, Change change) {
    auto plant = readPlant(path);
    ASSERT_NE(plant, nullptr) << path;
    change(plant->header());
    ASSERT_EQ(savePlantFile(*plant, nullptr), PLANT_SAVE_OK);
}

// The shared block as the plant manager sees it: mapped by name, without the
// library. It exists while some plant server holds it.
class SharedBlock {
public:
    SharedBlock() {
        mapping_.reset(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kScenehookSharedMemoryName));
        if (mapping_)
            block_ = static_cast<SharedDrawBlock*>(
                MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedDrawBlock)));
    }
    ~SharedBlock() {
        if (block_) UnmapViewOfFile(block_);
    }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    SharedDrawBlock* operator->() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }
    bool lists(HWND plant) const {
        const std::uint32_t count = std::min(block_->plantCount, kScenehookMaxPlants);
        for (std::uint32_t i = 0; i < count; ++i)
            if (windowFromStoredHandle(block_->plants[i]) == plant) return true;
        return false;
    }

private:
    ScopedHandle mapping_;
    SharedDrawBlock* block_ = nullptr;
};

UINT libraryMessage() {
    return RegisterWindowMessageA(kScenehookMessageName);
}

LRESULT ask(HWND plant, WPARAM subCommand, LPARAM lParam = 0) {
    DWORD_PTR answer = 0xBAD;
    EXPECT_TRUE(SendMessageTimeoutA(plant, libraryMessage(), subCommand, lParam, SMTO_NORMAL, 10000, &answer))
        << "sub-command " << subCommand;
    return static_cast<LRESULT>(answer);
}

LRESULT hitTest(HWND plant, POINT screen) {
    return ask(plant, SH_HITTEST,
               packTargetPoint(screen.x - GetSystemMetrics(SM_XVIRTUALSCREEN),
                               screen.y - GetSystemMetrics(SM_YVIRTUALSCREEN)));
}

// What a server draws first for a plant file: the engine's drawing of the
// same plant on this screen, and points to look at.
struct ExpectedDrawing {
    PlantPictures drawing;
    POINT plantPixel{};   // on the plant, away from the start-up banner
    POINT besidePixel{};  // inside the rectangle, not the plant's, away from the banner
    POINT bannerGap{};    // inside the banner, not the plant's
    COLORREF colour = 0;  // of the plant pixel
    double scale = 0.0;
};

bool all(const Mask& mask, POINT at, bool white) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = at.x + dx, y = at.y + dy;
            if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height() || mask.white(x, y) != white) return false;
        }
    return true;
}

ExpectedDrawing expectedDrawing(const std::string& path, const DisplayMode& screen) {
    ExpectedDrawing e;
    auto plant = readPlant(path);
    if (!plant) return e;
    PlantHeader& h = plant->header();
    startPlantClock(h, platform::currentTime());
    simulateInPieces(*plant, 0, nullptr, nullptr);
    const PlantPlacement placement = usablePlacement({h.plantScale, h.anchorX, h.anchorY});
    h.plantScale = placement.scale;
    h.anchorX = placement.anchorX;
    h.anchorY = placement.anchorY;
    if (renderPlant(*plant, RenderScreen{screen.width, screen.height, screen.height * h.unitHeight}, e.drawing) !=
        RENDER_DONE)
        return e;
    e.scale = h.plantScale;
    // The banner over the stored rectangle until the first drawing.
    PlantPictures start;
    start.rect = startRect(h, screen.width, screen.height);
    start.picture.create(std::max(start.rect.width(), 0), std::max(start.rect.height(), 0));
    start.mask.create(start.picture.width(), start.picture.height());
    showDrawingBanner(start);
    const ScreenRect banner{start.rect.left + (start.rect.width() - kBannerWidth) / 2,
                            start.rect.top + (start.rect.height() - kBannerHeight) / 2, 0, 0};
    const ScreenRect bannerRect{banner.left, banner.top, banner.left + kBannerWidth, banner.top + kBannerHeight};
    auto inBanner = [&](POINT p) {
        return p.x >= bannerRect.left - 3 && p.x < bannerRect.right + 3 && p.y >= bannerRect.top - 3 &&
               p.y < bannerRect.bottom + 3;
    };
    const ScreenRect& r = e.drawing.rect;
    bool plantFound = false, besideFound = false, gapFound = false;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            const POINT local{x, y}, on{r.left + x, r.top + y};
            if (!plantFound && !inBanner(on) && all(e.drawing.mask, local, false)) {
                e.plantPixel = on;
                const Rgb c = e.drawing.picture.pixel(x, y);
                e.colour = RGB(c.red, c.green, c.blue);
                plantFound = true;
            }
            if (!besideFound && !inBanner(on) && all(e.drawing.mask, local, true)) {
                e.besidePixel = on;
                besideFound = true;
            }
        }
    // The banner of a redrawn plant lies in the middle of its drawing.
    const POINT middle{r.left + (r.width() - kBannerWidth) / 2, r.top + (r.height() - kBannerHeight) / 2};
    for (int y = 3; y < kBannerHeight - 3 && !gapFound; ++y)
        for (int x = 3; x < kBannerWidth - 3 && !gapFound; ++x) {
            const POINT local{middle.x - r.left + x, middle.y - r.top + y};
            if (all(e.drawing.mask, local, true)) {
                e.bannerGap = POINT{middle.x + x, middle.y + y};
                gapFound = true;
            }
        }
    if (!plantFound || !besideFound || !gapFound) e.drawing.rect = ScreenRect{0, 0, 0, 0};
    return e;
}

DWORD processOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// A message box of the process with the server's error caption, and its text.
[[maybe_unused]] HWND findErrorBox(DWORD processId, std::string* text) {
    for (HWND window = FindWindowA("#32770", kErrorCaption); window;
         window = FindWindowExA(nullptr, window, "#32770", kErrorCaption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char buffer[1024] = "";
        if (owner == processId && GetDlgItemTextA(window, 0xFFFF, buffer, sizeof buffer) > 0) {
            *text = buffer;
            return window;
        }
    }
    return nullptr;
}

// Each test copies LKServer.exe and Scenehook.dll into a folder of its own,
// with a "Data" folder for the plants, as the product is installed.
class LKServerProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = desktopProcedure;
        windowClass.lpszClassName = "StandInDesktop";
        RegisterClassA(&windowClass);
        desktop = CreateWindowExA(WS_EX_TOOLWINDOW, "StandInDesktop", "", WS_POPUP, left, top,
                                  GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr,
                                  nullptr, nullptr, nullptr);
        ShowWindow(desktop, SW_SHOWNOACTIVATE);
        UpdateWindow(desktop);
        shellWindowSet = SetShellWindow(desktop) != FALSE;
    }
    static void TearDownTestSuite() { DestroyWindow(desktop); }

    void SetUp() override {
        ASSERT_TRUE(shellWindowSet) << "a stand-in desktop shows what the plants leave free";
        RegDeleteKeyA(HKEY_CURRENT_USER, kLeafkeeperKey);
        // The real pointer rests where no test looks.
        SetCursorPos(screenWidth() - 1, screenHeight() - 1);
        program = folder.file("LKServer.exe");
        ASSERT_TRUE(CopyFileA(testing_support::windowsPathOf(LKSERVER_EXE).c_str(), program.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(testing_support::windowsPathOf(SCENEHOOK_DLL).c_str(),
                              folder.file("Scenehook.dll").c_str(), FALSE));
        ASSERT_TRUE(CreateDirectoryA(folder.file("Data").c_str(), nullptr));
        ASSERT_TRUE(screenShows(POINT{5, 5}, kDesktopColour));
    }
    void TearDown() override {
        for (auto& server : servers)
            if (server->running()) {
                PostMessageA(testing_support::processWindow(server->processId(), "LeafkeeperMainWnd"), WM_CLOSE, 0, 0);
                server->waitForExit(20000);
            }
        servers.clear();
        RegDeleteKeyA(HKEY_CURRENT_USER, kLeafkeeperKey);
    }

    // A shipped plant file copied into the Data folder under a name of its
    // own, as a plant that was greeted on an earlier start.
    std::string plantFile(const char* shippedName, const std::string& name) {
        const std::string path = newPlantFile(shippedName, name);
        editPlant(path, [](PlantHeader& h) { h.flags |= PF_WELCOMED; });
        return path;
    }
    // The shipped file as it is installed: its first start greets it.
    std::string newPlantFile(const char* shippedName, const std::string& name) {
        const std::string path = folder.file("Data\\" + name);
        EXPECT_TRUE(CopyFileA(shipped(shippedName).c_str(), path.c_str(), FALSE)) << shippedName;
        return path;
    }

    RunningProgram& start(const std::string& commandLine) {
        servers.push_back(std::make_unique<RunningProgram>(program, commandLine, SW_SHOWNORMAL));
        EXPECT_TRUE(servers.back()->started());
        return *servers.back();
    }

    // The server's main window once it is listed in the shared block.
    HWND waitForPlant(RunningProgram& server) {
        HWND window = nullptr;
        waitUntil(
            [&] {
                window = testing_support::processWindow(server.processId(), "LeafkeeperMainWnd");
                if (!window) return false;
                SharedBlock block;
                return block && block.lists(window);
            },
            30000);
        return window;
    }

    // A server started for the plant file, listed, and its first drawing
    // shown: the window is nullptr, with the failure reported, when either
    // does not happen. What it should draw is worked out before it starts,
    // since its first pass saves the file.
    struct DrawnPlant {
        ExpectedDrawing expected;
        HWND window = nullptr;
    };
    DrawnPlant startDrawn(const std::string& path) {
        DrawnPlant plant{expectedDrawing(path, startMode())};
        RunningProgram& server = start(path);
        HWND window = waitForPlant(server);
        EXPECT_NE(window, nullptr) << "no plant window for " << path;
        if (!window) return plant;
        const bool drawn = waitUntil([&] { return hitTest(window, plant.expected.plantPixel) == 1; }, 30000);
        EXPECT_TRUE(drawn) << "the plant is not drawn";
        if (drawn) plant.window = window;
        return plant;
    }

    static void close(HWND window, RunningProgram& server) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.waitForExit(30000)) << "the server did not end after WM_CLOSE";
        EXPECT_EQ(server.exitCode(), 0u);
    }
    // The same for a plant window of any server this test started; the
    // newest first, as an ended server's process id may be given again.
    void close(HWND window) {
        const DWORD processId = processOf(window);
        for (auto server = servers.rbegin(); server != servers.rend(); ++server)
            if ((*server)->processId() == processId) return close(window, **server);
        ADD_FAILURE() << "no server of this test shows the plant";
    }

    static LRESULT CALLBACK desktopProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HBRUSH brush = CreateSolidBrush(kDesktopColour);
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static inline HWND desktop = nullptr;
    static inline bool shellWindowSet = false;
    testing_support::TempFolder folder;
    std::string program;
    std::vector<std::unique_ptr<RunningProgram>> servers;
};

}  // namespace
