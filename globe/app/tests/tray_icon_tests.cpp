// The tray icon as the program drives it: which icon each progress shows,
// which calls reach the shell, the window icon that follows, and the menu.

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/main_dialog.h"
#include "globe/app/tray_icon.h"
#include "resources/orbiscape_resource.h"

namespace {

// Holds a copy of the structure, because the caller's own may be gone by the time a test looks at
// it.
struct ShellCall {
    DWORD action;
    NOTIFYICONDATAA data;
};
std::vector<ShellCall> shellCalls;
BOOL shellAnswer = TRUE;

// Stands in for Shell_NotifyIconA through the trayShellCall pointer, so no test here needs a
// taskbar. It answers with shellAnswer, which lets a test play a shell that refuses.
BOOL WINAPI recordShellCall(DWORD action, PNOTIFYICONDATAA data) {
    shellCalls.push_back({action, *data});
    return shellAnswer;
}

HICON programIcon(int id) {
    return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
}

// Each test gets a hidden owner window as the main dialog, an empty call list and a fresh tray
// state. The reset matters because updateTrayIcon drops a call that repeats the last state, so a
// leftover state could swallow the first call of the next test.
class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        saved = app;
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "TrayIconTestOwner";
        RegisterClassA(&windowClass);
        owner = CreateWindowExA(0, "TrayIconTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        app.instance = GetModuleHandleA(nullptr);
        app.mainDialog = owner;
        app.options.trayIcon = 1;
        trayShellCall = recordShellCall;
        shellAnswer = TRUE;
        shellCalls.clear();
        resetTrayIconState();
    }
    void TearDown() override {
        trayShellCall = Shell_NotifyIconA;
        resetTrayIconState();
        DestroyWindow(owner);
        app = saved;
    }
    // Reads the icon from the window class and not from the window, which is where the tray code
    // is expected to put it.
    HICON windowIcon() const { return reinterpret_cast<HICON>(GetClassLongPtrA(owner, GCLP_HICON)); }

    AppState saved;
    HWND owner = nullptr;
};

}  // namespace

TEST_F(TrayIcon, EachProgressShowsItsTwelfthAndTheWindowIconFollows) {
    // The icon is 202 plus the number of full twelfths, value * 12 / 100 rounded down: 8 gives 0
    // and 202, 9 gives 1 and 203, 50 gives 6 and 208, 99 gives 11 and 213. From 100 up, and for
    // -7, it is 201.
    struct Case {
        int value, icon;
    };
    // Each differs from the one before, so that every call reaches the shell.
    const Case cases[] = {{8, 202},  {9, 203},  {0, 202},   {50, 208}, {92, 213}, {100, 201},
                          {99, 213}, {17, 204}, {250, 201}, {60, 209}, {-7, 201}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        shellCalls.clear();
        EXPECT_EQ(updateTrayIcon(c.value), 0);
        ASSERT_EQ(shellCalls.size(), 1u);
        EXPECT_EQ(shellCalls[0].action, static_cast<DWORD>(NIM_MODIFY));
        // Shared loading returns the same handle for the same resource and size, so comparing
        // handles is enough to identify the icon.
        EXPECT_EQ(shellCalls[0].data.hIcon,
                  LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.icon), IMAGE_ICON, 16, 16, LR_SHARED));
        EXPECT_EQ(windowIcon(), programIcon(c.icon));
    }
}

TEST_F(TrayIcon, AddsWithTheFirstShellVersionsStructure) {
    // Negative values can be commands: -1 adds the icon and -2, further down, deletes it.
    ASSERT_EQ(updateTrayIcon(-1), 0);
    ASSERT_EQ(shellCalls.size(), 1u);
    const ShellCall& call = shellCalls[0];
    EXPECT_EQ(call.action, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(call.data.cbSize, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE));
    // With 4-byte handles the structure is six 4-byte fields and a 64-character tip, 24 + 64 = 88;
    // wider handles change the sum, so the number is checked only in a 32-bit build.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(call.data.cbSize, 88u);
    }
    EXPECT_EQ(call.data.hWnd, owner);
    EXPECT_EQ(call.data.uID, 0x8003u);
    EXPECT_EQ(call.data.uCallbackMessage, 0x8003u);
    EXPECT_EQ(call.data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_STREQ(call.data.szTip, "Orbiscape");
    EXPECT_EQ(windowIcon(), programIcon(IDI_PROGRAM));
    EXPECT_EQ(updateTrayIcon(-2), 0);
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[1].action, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(TrayIcon, ReportsOfOneStepMakeOneShellCall) {
    // In twelfths, 40 gives 4.8 and 41 gives 4.92, both rounded down to 4, while 42 gives 5.04.
    // Only the first and the last of them reach the shell.
    updateTrayIcon(40);
    updateTrayIcon(40);
    updateTrayIcon(41);  // still four twelfths filled
    EXPECT_EQ(shellCalls.size(), 1u);
    updateTrayIcon(42);  // five
    EXPECT_EQ(shellCalls.size(), 2u);
    // The same icon with another action is a new state.
    updateTrayIcon(100);
    updateTrayIcon(-2);
    EXPECT_EQ(shellCalls.size(), 4u);
}

TEST_F(TrayIcon, WithoutTheOptionOnlyTheWindowIconFollows) {
    // Switching the option off silences the shell calls but not the work on the class icon: 60
    // still selects icon 209.
    app.options.trayIcon = 0;
    EXPECT_EQ(updateTrayIcon(30), 0);
    EXPECT_EQ(updateTrayIcon(100), 0);
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_EQ(updateTrayIcon(60), 0);
    EXPECT_EQ(windowIcon(), programIcon(209));
    EXPECT_TRUE(shellCalls.empty());
}

TEST_F(TrayIcon, ARefusingShellGivesCodeFour) {
    shellAnswer = FALSE;
    EXPECT_EQ(updateTrayIcon(-1), 4);
    EXPECT_EQ(updateTrayIcon(20), 4);
    EXPECT_EQ(windowIcon(), programIcon(204)) << "the window icon follows even so";
}

TEST_F(TrayIcon, RenderProgressReachesTheIconThroughTheDialogsThread) {
    MSG message;
    // Empties the queue of progress messages first, since one left over would spoil the count
    // below.
    while (PeekMessageA(&message, owner, MSG_TRAY_PROGRESS, MSG_TRAY_PROGRESS, PM_REMOVE)) {
    }
    trayProgressSink.report(trayProgressSink.context, 55);
    // Both values fall into the sixth step (6.6 and 6.84 twelfths), so one message is enough. The
    // latest value is still stored, which is why 57 is read back at the end although only 55
    // caused a post.
    trayProgressSink.report(trayProgressSink.context, 57);  // the same step: no second message
    EXPECT_TRUE(shellCalls.empty()) << "the reporting thread itself touches no window";
    ASSERT_TRUE(PeekMessageA(&message, owner, MSG_TRAY_PROGRESS, MSG_TRAY_PROGRESS, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&message, owner, MSG_TRAY_PROGRESS, MSG_TRAY_PROGRESS, PM_REMOVE));
    EXPECT_EQ(latestTrayProgress(), 57);
}

TEST_F(TrayIcon, ALeftClickAsksForTheDialog) {
    MSG message;
    for (UINT click : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        // The command is posted and not sent, so it waits in the owner's queue, where the test can
        // take it out.
        handleTrayNotify(owner, click);
        ASSERT_TRUE(PeekMessageA(&message, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
        EXPECT_EQ(message.wParam, static_cast<WPARAM>(IDM_OPTIONS));
        EXPECT_EQ(message.lParam, 0);
    }
    handleTrayNotify(owner, WM_MOUSEMOVE);
    handleTrayNotify(owner, WM_LBUTTONUP);
    EXPECT_FALSE(PeekMessageA(&message, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

namespace {

struct MenuSeen {
    bool found = false;
    UINT screenSaverState = 0;
    UINT defaultItem = 0;
    char firstText[64] = "";
};
MenuSeen menuSeen;

// Runs inside the menu's own loop: reads the open menu, then closes it.
void CALLBACK readOpenMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    // This is the system's window class for popup menus. Until such a window exists the callback
    // returns with the timer still running, and so tries again at the next tick.
    HWND popup = FindWindowA("#32768", nullptr);
    if (!popup) return;
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    if (menu) {
        menuSeen.found = true;
        menuSeen.screenSaverState = GetMenuState(menu, 1, MF_BYPOSITION);
        // FALSE asks for the item's command identifier instead of its position.
        menuSeen.defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
        GetMenuStringA(menu, 0, menuSeen.firstText, sizeof menuSeen.firstText, MF_BYPOSITION);
    }
    // Ends the menu's loop; without it handleTrayNotify would not return and the test would hang.
    EndMenu();
}

}  // namespace

TEST_F(TrayIcon, TheRightClickMenuGreysTheScreenSaverWhileItIsOff) {
    for (std::uint8_t active : {0, 1}) {
        SCOPED_TRACE(active);
        app.outputSettings[OUTPUT_SCREENSAVER].active = active;
        menuSeen = MenuSeen{};
        // The timer has to be set first, because the next call blocks in the menu's loop until the
        // menu closes. That loop dispatches the timer message on this same thread and so runs
        // readOpenMenu.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, readOpenMenu);
        handleTrayNotify(owner, WM_RBUTTONDOWN);
        // Covers the case where no menu was ever found and the callback did not stop the timer
        // itself.
        KillTimer(nullptr, timer);
        ASSERT_TRUE(menuSeen.found);
        EXPECT_EQ((menuSeen.screenSaverState & MF_GRAYED) != 0, active == 0);
        EXPECT_EQ(menuSeen.defaultItem, static_cast<UINT>(IDM_OPTIONS));
        EXPECT_STREQ(menuSeen.firstText, "&Update now");
    }
}

TEST_F(TrayIcon, ARefusedIconFailsTheDialogsCreationUntilTheShellTakesIt) {
    // The fixture restores app but not this handle, so the test keeps and restores it itself.
    const HWND savedMainWindow = programSupport.mainWindow;
    app.outputWidth = 1024;
    app.outputHeight = 768;
    shellAnswer = FALSE;
    EXPECT_EQ(createMainDialog(), nullptr);
    EXPECT_EQ(mainDialogCreationError, 4);
    // The fixture had set this to the owner window, so null shows that the failed creation cleared
    // it.
    EXPECT_EQ(app.mainDialog, nullptr);
    ASSERT_EQ(shellCalls.size(), 1u);
    // The start-up tries again; the failed add must not count as done.
    shellAnswer = TRUE;
    HWND dialog = createMainDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(mainDialogCreationError, 0);
    EXPECT_EQ(app.mainDialog, dialog);
    ASSERT_EQ(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[1].action, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shellCalls[1].data.hWnd, dialog);
    DestroyWindow(dialog);
    programSupport.mainWindow = savedMainWindow;
}
