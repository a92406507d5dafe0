// Runs the real Orbiscape.scr as Windows would and looks at the screen: the
// picture full screen and in a preview, the running flag, input that ends it,
// a picture replaced or broken while it shows, and configuring through the
// program. "Orbiscape.exe" is a stand-in that notes how it was started, except
// where the real program has to show its Screen Saver page.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/screensaver/interface/saver_interface.h"
#include "globe/screensaver/saver_window.h"
#include "resources/orbiscape_resource.h"
#include "testing/bmp_writer.h"
#include "testing/desktop_settings.h"
#include "testing/instance_window.h"
#include "testing/program_runner.h"
#include "testing/temp_folder.h"

using namespace testing_support;

namespace {

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kBlue{255, 0, 0};
constexpr Bgr kGreen{0, 200, 0};

// Red on the left half, blue on the right: a picture drawn mirrored or with
// its channels swapped does not pass.
std::string redBluePicture(int width, int height) {
    return makeBmp(width, height, [&](int x, int) { return x < width / 2 ? kRed : kBlue; });
}

struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What the screen shows now, read back through GDI.
Screen captureScreen() {
    Screen screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = screen.width;
    info.bmiHeader.biHeight = -screen.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screenDc = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screenDc);
    HBITMAP bitmap = CreateDIBSection(screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, screen.width, screen.height, screenDc, 0, 0, SRCCOPY);
    GdiFlush();
    auto* begin = static_cast<std::uint32_t*>(bits);
    screen.pixels.assign(begin, begin + static_cast<std::size_t>(screen.width) * screen.height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    for (auto& p : screen.pixels) p &= 0xFFFFFF;
    return screen;
}

std::uint32_t rgb(Bgr c) {
    return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

bool isGrey(std::uint32_t p) {
    std::uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return p != 0 && r == g && g == b;
}

// Grey text in the middle band of a black screen.
bool showsCentredNotice(const Screen& s) {
    int grey = 0, other = 0, left = s.width, right = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            std::uint32_t p = s.at(x, y);
            if (p == 0) continue;
            bool inBand = y > s.height * 2 / 5 && y < s.height * 3 / 5;
            if (!isGrey(p) || !inBand) {
                ++other;
                continue;
            }
            ++grey;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    return other == 0 && grey > 50 && std::abs((left + right) / 2 - s.width / 2) < s.width / 20;
}

std::optional<std::uint32_t> runningFlag() {
    ScopedRegKey key;
    if (!registry::openKeyForReading(kSaverProgramKey, key.receive())) return std::nullopt;
    std::uint32_t value = 0;
    if (!registry::readExactBinary(key.get(), kScreenSaverActiveValue, &value, sizeof value)) return std::nullopt;
    return value;
}

void storeRunningFlag(std::uint32_t value) {
    ScopedRegKey key;
    ASSERT_TRUE(registry::createKey(kSaverProgramKey, "Orbiscape", key.receive()));
    registry::writeBinary(key.get(), kScreenSaverActiveValue, &value, sizeof value);
}

bool keyExists() {
    ScopedRegKey key;
    return registry::openKeyForReading(kSaverProgramKey, key.receive());
}

void sendKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

void sendClick() {
    INPUT inputs[2]{};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Moves the cursor to a screen position, exactly (no acceleration).
void sendMoveTo(int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = static_cast<LONG>((y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

std::string moduleProgram() {
    return windowsPathOf(ORBISCAPE_SCR);
}

class ScreenSaverModule : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSaverProgramKey);
        desktop = DesktopSettings::capture();
        ASSERT_TRUE(CopyFileA(windowsPathOf(START_RECORDER_EXE).c_str(), folder.file("Orbiscape.exe").c_str(), FALSE));
        publishFolder(folder.dir());
        // Park the cursor in a corner, away from where the tests click.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, kSaverProgramKey);
        desktop.restore();
    }
    static void publishFolder(const std::string& text) {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSaverProgramKey, "Orbiscape", key.receive()));
        registry::writeString(key.get(), kProgramFolderValue, text.c_str());
    }
    std::string started() { return folder.read("started.txt"); }
    // The line the stand-in notes for a start with one option word.
    std::string startLine(const char* option) const {
        std::string line(1, '"');
        line += folder.file("Orbiscape.exe");
        line += "\" ";
        line += option;
        line += '\n';
        return line;
    }

    // The full-screen window of a started module, with its picture painted.
    HWND waitForSaverWindow(RunningProgram& saver) {
        HWND window = nullptr;
        waitUntil([&] { return (window = processWindow(saver.processId(), kSaverWindowClass)) != nullptr; });
        return window;
    }
    static bool waitForScreen(const std::function<bool(const Screen&)>& check, int milliseconds = 10000) {
        return waitUntil([&] { return check(captureScreen()); }, milliseconds);
    }
    static bool showsPicture(const Screen& s, int width, int height) {
        int left = (s.width - width) / 2, top = (s.height - height) / 2;
        return s.at(left + width / 4, top + height / 2) == rgb(kRed) &&
               s.at(left + width * 3 / 4, top + height / 2) == rgb(kBlue) && s.at(left + 1, top + 1) == rgb(kRed) &&
               s.at(left + width - 2, top + height - 2) == rgb(kBlue) && s.at(left - 2, top + 1) == 0 &&
               s.at(left + 1, top - 2) == 0 && s.at(5, 5) == 0 && s.at(s.width - 5, s.height - 5) == 0;
    }

    TempFolder folder;
    DesktopSettings desktop;
};

}  // namespace

TEST_F(ScreenSaverModule, ShowsThePictureCentredUntilAKeyAClickOrAMoveEndsIt) {
    folder.write("OCScrsvr.bmp", redBluePicture(200, 100));
    struct Case {
        const char* name;
        std::function<void(HWND)> end;
    } cases[] = {
        {"a key", [](HWND) { sendKey(VK_SHIFT); }},
        {"a click", [](HWND) { sendClick(); }},
        {"a posted key", [](HWND window) { PostMessageA(window, WM_KEYDOWN, 'A', 0); }},
        {"a mouse move",
         [](HWND) {
             POINT at;
             GetCursorPos(&at);
             sendMoveTo(at.x - 60, at.y - 40);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(folder.file("started.txt").c_str());
        RunningProgram saver(moduleProgram(), "/s");
        HWND window = waitForSaverWindow(saver);
        ASSERT_NE(window, nullptr) << "no screen-saver window";
        EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
        RECT bounds;
        GetWindowRect(window, &bounds);
        EXPECT_EQ(bounds.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
        EXPECT_EQ(bounds.right - bounds.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(bounds.bottom - bounds.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EXPECT_EQ(runningFlag(), 1u) << "\"ScreenSaverActive\" while it shows";
        EXPECT_TRUE(waitForScreen([](const Screen& s) { return showsPicture(s, 200, 100); }))
            << "the picture 1:1 in the middle of a black screen";
        EXPECT_TRUE(waitUntil([&] { return !started().empty(); })) << "the program was not asked for a picture";
        EXPECT_EQ(started(), startLine("-SCREEENSAVER"));

        // Small moves are a shaky desk, not a user.
        POINT at;
        GetCursorPos(&at);
        // One at a time: waiting moves are merged into one.
        for (POINT to : {POINT{at.x - 2, at.y - 1}, POINT{at.x, at.y - 2}, POINT{at.x - 1, at.y}}) {
            sendMoveTo(to.x, to.y);
            pumpFor(200);
        }
        EXPECT_TRUE(IsWindowVisible(window)) << "ended on moves of two pixels";

        SetForegroundWindow(window);
        c.end(window);
        ASSERT_TRUE(saver.waitForExit(10000)) << "still showing after " << c.name;
        EXPECT_EQ(saver.exitCode(), 0u);
        EXPECT_EQ(runningFlag(), 0u) << "\"ScreenSaverActive\" back to 0";
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
    }
}

// The module looks at its picture every half second; the waits allow for a
// loaded machine, where capturing the screen under Wine is slow too.
TEST_F(ScreenSaverModule, AReplacedPictureIsOnTheScreenWithoutARestart) {
    folder.write("OCScrsvr.bmp", redBluePicture(200, 100));
    RunningProgram saver(moduleProgram(), "/s");
    ASSERT_NE(waitForSaverWindow(saver), nullptr);
    ASSERT_TRUE(waitForScreen([](const Screen& s) { return showsPicture(s, 200, 100); }));

    // As the program does it: a finished picture copied over the shown one.
    folder.write("next.bmp", redBluePicture(320, 160));
    ASSERT_TRUE(CopyFileA(folder.file("next.bmp").c_str(), folder.file("OCScrsvr.bmp").c_str(), FALSE));
    EXPECT_TRUE(waitForScreen([](const Screen& s) { return showsPicture(s, 320, 160); }, 6000))
        << "the new picture did not show";

    folder.write("OCScrsvr.bmp", solidBmp(64, 48, kGreen));
    EXPECT_TRUE(waitForScreen(
        [](const Screen& s) {
            return s.at(s.width / 2, s.height / 2) == rgb(kGreen) && s.at(s.width / 2 - 40, s.height / 2) == 0;
        },
        6000));
    sendKey(VK_SPACE);
    EXPECT_TRUE(saver.waitForExit(10000));
}

// The program keeps its pictures in the user's own folder and publishes it;
// a picture left in the program folder by an older version is not shown.
TEST_F(ScreenSaverModule, ShowsThePictureFromThePublishedDataFolder) {
    TempFolder data;
    data.write("OCScrsvr.bmp", redBluePicture(200, 100));
    folder.write("OCScrsvr.bmp", solidBmp(64, 48, kGreen));
    {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSaverProgramKey, "Orbiscape", key.receive()));
        registry::writeString(key.get(), kDataFolderValue, data.dir().c_str());
    }
    RunningProgram saver(moduleProgram(), "/s");
    ASSERT_NE(waitForSaverWindow(saver), nullptr);
    EXPECT_TRUE(waitForScreen([](const Screen& s) { return showsPicture(s, 200, 100); }));
    EXPECT_TRUE(waitUntil([&] { return !started().empty(); }));
    EXPECT_EQ(started(), startLine("-SCREEENSAVER")) << "the program still starts from its own folder";
    sendKey(VK_SPACE);
    EXPECT_TRUE(saver.waitForExit(10000));
}

TEST_F(ScreenSaverModule, ABrokenPictureGivesABlackScreenWithANotice) {
    std::string picture = redBluePicture(200, 100);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", picture.substr(0, picture.size() - 300)},
        {"only a header", picture.substr(0, 54)},
        {"empty", ""},
        {"no BMP at all", std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("OCScrsvr.bmp", c.bytes);
        RunningProgram saver(moduleProgram(), "/s");
        ASSERT_NE(waitForSaverWindow(saver), nullptr);
        EXPECT_TRUE(waitForScreen(showsCentredNotice)) << "no centred text on black";
        EXPECT_TRUE(saver.running()) << "the module ended on a broken picture";

        // A good picture later takes over; a broken one again brings the notice back.
        folder.write("OCScrsvr.bmp", picture);
        EXPECT_TRUE(waitForScreen([](const Screen& s) { return showsPicture(s, 200, 100); }));
        folder.write("OCScrsvr.bmp", c.bytes + std::string(1, 'x'));
        EXPECT_TRUE(waitForScreen(showsCentredNotice));
        EXPECT_TRUE(saver.running());
        sendKey(VK_SPACE);
        ASSERT_TRUE(saver.waitForExit(10000));
        EXPECT_EQ(saver.exitCode(), 0u);
    }
}

TEST_F(ScreenSaverModule, WithoutTheProgramItSaysSoAndCreatesNoKey) {
    struct Case {
        const char* name;
        std::optional<std::string> folderValue;
    } cases[] = {
        {"no program key", std::nullopt},
        {"a relative folder", std::string("Orbiscape\\")},
        {"a folder with a quote", folder.dir() + "\" -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteKeyA(HKEY_CURRENT_USER, kSaverProgramKey);
        folder.write("OCScrsvr.bmp", redBluePicture(200, 100));
        if (c.folderValue) publishFolder(*c.folderValue);
        RunningProgram saver(moduleProgram(), "/s");
        ASSERT_NE(waitForSaverWindow(saver), nullptr);
        EXPECT_TRUE(waitForScreen(showsCentredNotice));
        sendKey(VK_SPACE);
        ASSERT_TRUE(saver.waitForExit(10000));
        EXPECT_EQ(keyExists(), c.folderValue.has_value()) << "the module never creates the program key";
        EXPECT_EQ(started(), "") << "nothing started from an unusable folder";
    }
}

TEST_F(ScreenSaverModule, OnlyOneShowsAtATimeAndAStaleFlagIsCleared) {
    folder.write("OCScrsvr.bmp", redBluePicture(200, 100));
    storeRunningFlag(1);  // left by a screen saver that died
    {
        RunningProgram configure(moduleProgram(), "/c");
        ASSERT_TRUE(configure.waitForExit(10000));
    }
    EXPECT_EQ(runningFlag(), 0u) << "cleared at start while nothing shows";

    RunningProgram first(moduleProgram(), "/s");
    HWND window = waitForSaverWindow(first);
    ASSERT_NE(window, nullptr);
    {
        RunningProgram second(moduleProgram(), "/s");
        ASSERT_TRUE(second.waitForExit(10000)) << "a second screen saver must end";
        RunningProgram preview(moduleProgram(), "/c");
        ASSERT_TRUE(preview.waitForExit(10000));
    }
    EXPECT_EQ(runningFlag(), 1u) << "a start while one shows leaves the flag alone";
    EXPECT_TRUE(first.running());
    EXPECT_EQ(processWindow(first.processId(), kSaverWindowClass), window);
    PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(first.waitForExit(10000));
    EXPECT_EQ(runningFlag(), 0u);
}

TEST_F(ScreenSaverModule, ConfiguringStartsTheProgramOnItsScreenSaverPage) {
    // The stand-in first: exactly one start, with the option word.
    {
        RunningProgram configure(moduleProgram(), "/c:0");
        ASSERT_TRUE(configure.waitForExit(10000));
        EXPECT_TRUE(waitUntil([&] { return !started().empty(); }));
        EXPECT_EQ(started(), startLine("-CONFIGURESS"));
    }
    // Then the real program, in a folder of its own.
    ASSERT_TRUE(CopyFileA(windowsPathOf(ORBISCAPE_EXE).c_str(), folder.file("Orbiscape.exe").c_str(), FALSE));
    DeleteFileA(folder.file("started.txt").c_str());
    RunningProgram configure(moduleProgram(), "");
    ASSERT_TRUE(configure.waitForExit(10000)) << "no argument configures too";
    HWND dialog = waitForInstanceWindow(kSaverProgramKey);
    ASSERT_NE(dialog, nullptr) << "the program did not start";
    HWND tabs = GetDlgItem(dialog, IDC_TABS);
    EXPECT_TRUE(waitUntil([&] { return IsWindowVisible(dialog) && TabCtrl_GetCurSel(tabs) == 1; }))
        << "the main dialog on its Screen Saver page";
    DWORD programProcess = 0;
    GetWindowThreadProcessId(dialog, &programProcess);
    HANDLE program = OpenProcess(SYNCHRONIZE, FALSE, programProcess);
    PostMessageA(dialog, WM_COMMAND, IDM_QUIT, 0);
    EXPECT_EQ(WaitForSingleObject(program, 20000), WAIT_OBJECT_0);
    CloseHandle(program);
}

namespace {

LRESULT CALLBACK previewHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A stand-in for the display settings' preview area: 160 x 120 at (100, 100).
HWND makePreviewHost() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = previewHostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "PreviewHostTest";
    RegisterClassA(&windowClass);
    return CreateWindowExA(WS_EX_TOPMOST, "PreviewHostTest", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 160,
                           120, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void pumpWaitingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

TEST_F(ScreenSaverModule, ThePreviewFillsItsWindowAndEndsWithIt) {
    folder.write("OCScrsvr.bmp", redBluePicture(400, 200));
    HWND host = makePreviewHost();
    ASSERT_NE(host, nullptr);
    RunningProgram preview(moduleProgram(), "/p " + std::to_string(storedWindowHandle(host)));
    HWND child = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pumpWaitingMessages();
        return (child = FindWindowExA(host, nullptr, kSaverWindowClass, nullptr)) != nullptr;
    })) << "no preview inside the window";
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    EXPECT_EQ(owner, preview.processId());
    RECT area;
    GetWindowRect(child, &area);
    EXPECT_EQ(area.left, 100);
    EXPECT_EQ(area.top, 100);
    EXPECT_EQ(area.right - area.left, 160);
    EXPECT_EQ(area.bottom - area.top, 120);
    EXPECT_FALSE(runningFlag().value_or(0)) << "a preview is no running screen saver";
    EXPECT_TRUE(started().empty()) << "a preview asks the program for nothing";

    DestroyWindow(host);
    EXPECT_TRUE(preview.waitForExit(10000)) << "the preview outlived its window";
    EXPECT_EQ(preview.exitCode(), 0u);

    RunningProgram nowhere(moduleProgram(), "/p " + std::to_string(storedWindowHandle(host)));
    EXPECT_TRUE(nowhere.waitForExit(10000)) << "a preview for a window that is gone ends at once";
}

// Wine draws no child window whose parent lives in another process, so the
// preview's picture is looked at with the window in this process.
TEST_F(ScreenSaverModule, ThePreviewScalesThePictureWithItsProportions) {
    folder.write("OCScrsvr.bmp", redBluePicture(400, 200));
    HWND host = makePreviewHost();
    ASSERT_NE(host, nullptr);
    SaverWindowSetup setup;
    setup.mode = SaverMode::Preview;
    setup.previewParent = host;
    setup.picturePath = folder.file("OCScrsvr.bmp");
    std::atomic<bool> ran{false};
    std::thread shower([&] { ran = runSaverWindow(GetModuleHandleA(nullptr), setup); });

    // 400 x 200 scaled to 160 x 80: 20 rows of black above and below.
    EXPECT_TRUE(waitUntil([&] {
        pumpWaitingMessages();
        Screen s = captureScreen();
        return s.at(100 + 40, 100 + 60) == rgb(kRed) && s.at(100 + 120, 100 + 60) == rgb(kBlue) &&
               s.at(100 + 2, 100 + 22) == rgb(kRed) && s.at(100 + 157, 100 + 97) == rgb(kBlue) &&
               s.at(100 + 80, 100 + 5) == 0 && s.at(100 + 80, 100 + 115) == 0;
    })) << "the scaled picture";

    folder.write("OCScrsvr.bmp", std::string(100, 'x'));
    EXPECT_TRUE(waitUntil([&] {
        pumpWaitingMessages();
        Screen s = captureScreen();
        int grey = 0;
        for (int y = 100; y < 220; ++y)
            for (int x = 100; x < 260; ++x) grey += isGrey(s.at(x, y));
        return s.at(100 + 2, 100 + 2) == 0 && s.at(100 + 157, 100 + 117) == 0 && grey > 10;
    })) << "a broken picture: black with a notice in the preview too";

    DestroyWindow(host);
    shower.join();
    EXPECT_TRUE(ran) << "the preview ended with its window";
}
