// The options dialog from the program's resources, run modally on the test's
// thread while a second thread acts as the user: clicks and typing arrive as
// the messages they produce, and the results are read from the controls and
// the options afterwards.

#include "globe/app/options_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/program_support.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/cloud_wiring.h"
#include "globe/app/tray_icon.h"
#include "globe/clouds/cloud_update.h"
#include "globe/clouds/status_line.h"
#include "globe/clouds/tests/composite_fixture.h"
#include "globe/engine/random_table.h"
#include "platform/file.h"
#include "resources/orbiscape_resource.h"
#include "testing/loopback_server.h"
#include "testing/temp_folder.h"

using testing_support::LoopbackServer;
using testing_support::ServerScript;

namespace {

std::vector<DWORD> trayActions;

BOOL WINAPI recordTrayCall(DWORD action, PNOTIFYICONDATAA) {
    trayActions.push_back(action);
    return TRUE;
}

std::string serverSetting;

std::string text(HWND dialog, int id) {
    char buffer[300] = "";
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

bool enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A click as the mouse makes it, carried out on the dialog's thread.
void click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Sets a file's last write to a local time.
void setLocalWriteTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME fields{year, month, 0, day, hour, minute, second, 0};
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&fields, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);
}

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        app.instance = GetModuleHandleA(nullptr);
        app.options = ProgramOptions();
        app.options.trayIcon = 0;
        programSupport.programDir = folder.dir();
        programSupport.dataDir = folder.dir();
        programSupport.boldDialogFont = createBoldDialogFont();
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        buildRandomTable(-1);
        trayActions.clear();
        trayShellCall = recordTrayCall;
        resetTrayIconState();
        // Nothing listens there: a run that downloads fails at once, off the network.
        serverSetting = "127.0.0.1:9";
        CloudUpdateHost host;
        host.programFolder = folder.dir();
        host.cloudsMode = [] { return app.options.cloudsMode; };
        host.serverSetting = [] { return serverSetting; };
        host.runFinished = [] {
            if (HWND dialog = openOptionsDialog()) PostMessageA(dialog, MSG_CLOUD_RUN_FINISHED, 0, 0);
        };
        host.urlSetting = [] { return app.cloudUrl; };
        host.download.receiveTimeoutMs = 3000;
        host.download.transferTimeoutMs = 30000;
        app.cloudUrl.clear();
        setCloudUpdateHost(host);
        setLastCloudMode(CLOUDS_RANDOM);
        reportStatus("Idle", 0);
    }
    void TearDown() override {
        // The runs that OK and Cancel start end before the next test's folder exists.
        waitUntil([] { return !cloudUpdateBusy(); }, 30000);
        setCloudUpdateHost(CloudUpdateHost());
        trayShellCall = Shell_NotifyIconA;
        resetTrayIconState();
        DeleteObject(programSupport.boldDialogFont);
        programSupport.boldDialogFont = nullptr;
    }

    // Runs the dialog here while `user` acts on it from another thread; the
    // user ends it with OK or Cancel. The dialog's result.
    INT_PTR runWith(const std::function<void(HWND)>& user) {
        std::thread driver([&] {
            HWND dialog = nullptr;
            waitUntil([&] { return (dialog = openOptionsDialog()) != nullptr; });
            if (!dialog) return;
            user(dialog);
            // Whatever the user left open closes, so that the test cannot hang.
            if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        const INT_PTR result = runOptionsDialog(nullptr);
        driver.join();
        return result;
    }

    testing_support::TempFolder folder;
};

TEST_F(OptionsDialog, CancelPutsTheOptionsBackAndLeavesTheTrayAlone) {
    app.options.cloudsMode = CLOUDS_AUTOMATIC;
    const INT_PTR result = runWith([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_OPTIONS_TRAY_ICON), BST_UNCHECKED);
        click(dialog, IDC_OPTIONS_TRAY_ICON);
        click(dialog, IDC_OPTIONS_USE_IDLE);
        SetDlgItemTextA(dialog, IDC_OPTIONS_TIME_BIAS, "30");
        click(dialog, IDC_OPTIONS_MANUAL_CLOUDS);  // this stores everything shown
        EXPECT_TRUE(waitUntil([] { return app.options.cloudsMode == CLOUDS_MANUAL; }));
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(app.options.trayIcon, 0);
    EXPECT_EQ(app.options.useIdle, 1);
    EXPECT_EQ(app.options.timeBias, 0);
    EXPECT_EQ(app.options.cloudsMode, CLOUDS_AUTOMATIC);
    EXPECT_TRUE(trayActions.empty()) << "only OK adds or removes the tray icon";
}

TEST_F(OptionsDialog, OkStoresTheOptionsAndAddsOrRemovesTheTrayIcon) {
    const INT_PTR result = runWith([](HWND dialog) {
        click(dialog, IDC_OPTIONS_TRAY_ICON);
        click(dialog, IDC_OPTIONS_SHOW_OLD);
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(app.options.trayIcon, 1);
    EXPECT_EQ(app.options.showOld, 0);
    ASSERT_EQ(trayActions.size(), 1u);
    EXPECT_EQ(trayActions[0], static_cast<DWORD>(NIM_ADD));

    runWith([](HWND dialog) {
        click(dialog, IDC_OPTIONS_TRAY_ICON);
        click(dialog, IDOK);
    });
    EXPECT_EQ(app.options.trayIcon, 0);
    ASSERT_EQ(trayActions.size(), 2u);
    EXPECT_EQ(trayActions[1], static_cast<DWORD>(NIM_DELETE));
}

TEST_F(OptionsDialog, MinuteEditsAreClampedToADay) {
    struct Case {
        const char* bias;
        const char* move;
        int storedBias, storedMove;
    };
    const Case cases[] = {
        {"5000", "-5000", 1440, -1440},
        {"-5000", "5000", -1440, 1440},
        {"1440", "-1440", 1440, -1440},
        {"-17", "90", -17, 90},
        {"", "ten", 0, 0},
    };
    for (const Case& c : cases) {
        app.options.timeBias = 5;
        app.options.transMove = 5;
        runWith([&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_OPTIONS_TIME_BIAS, c.bias);
            SetDlgItemTextA(dialog, IDC_OPTIONS_TRANS_MOVE, c.move);
            click(dialog, IDOK);
        });
        EXPECT_EQ(app.options.timeBias, c.storedBias) << c.bias;
        EXPECT_EQ(app.options.transMove, c.storedMove) << c.move;
    }
}

TEST_F(OptionsDialog, SpinsCoverADayEitherWayAndMultiMonFollowsTheVirtualScreen) {
    runWith([](HWND dialog) {
        for (int spin : {IDC_OPTIONS_TIME_BIAS_SPIN, IDC_OPTIONS_TRANS_MOVE_SPIN}) {
            int low = 0, high = 0;
            SendDlgItemMessageA(dialog, spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                                reinterpret_cast<LPARAM>(&high));
            EXPECT_EQ(low, -1440);
            EXPECT_EQ(high, 1440);
        }
        EXPECT_EQ(enabled(dialog, IDC_OPTIONS_MULTI_MON), GetSystemMetrics(SM_CXVIRTUALSCREEN) != 0);
        click(dialog, IDCANCEL);
    });
}

TEST_F(OptionsDialog, ATypedTransitionMoveTakesEffectWhileTheDialogIsOpen) {
    bool storedAtOnce = false;
    runWith([&](HWND dialog) {
        // A click into the edit gives it the focus on the dialog's own thread.
        HWND edit = GetDlgItem(dialog, IDC_OPTIONS_TRANS_MOVE);
        SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("45"));
        storedAtOnce = waitUntil([] { return app.options.transMove == 45; });
        click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(storedAtOnce);
    EXPECT_EQ(app.options.transMove, 0) << "Cancel puts it back";
}

TEST_F(OptionsDialog, TheCloudSourceEnablesUpdateNowAtOnce) {
    app.options.cloudsMode = CLOUDS_RANDOM;
    runWith([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_OPTIONS_RANDOM_CLOUDS), BST_CHECKED);
        EXPECT_FALSE(enabled(dialog, IDC_OPTIONS_UPDATE_NOW));
        click(dialog, IDC_OPTIONS_MANUAL_CLOUDS);
        EXPECT_TRUE(waitUntil([&] { return enabled(dialog, IDC_OPTIONS_UPDATE_NOW); }));
        click(dialog, IDC_OPTIONS_RANDOM_CLOUDS);
        EXPECT_TRUE(waitUntil([&] { return !enabled(dialog, IDC_OPTIONS_UPDATE_NOW); }));
        click(dialog, IDC_OPTIONS_AUTOMATIC_CLOUDS);
        EXPECT_TRUE(waitUntil([&] { return enabled(dialog, IDC_OPTIONS_UPDATE_NOW); }));
        click(dialog, IDOK);
    });
    EXPECT_EQ(app.options.cloudsMode, CLOUDS_AUTOMATIC);
}

TEST_F(OptionsDialog, ShowsTheLastDownloadAndTheUtcClock) {
    std::string noFile, utc;
    runWith([&](HWND dialog) {
        noFile = text(dialog, IDC_OPTIONS_LAST_DOWNLOAD);
        waitUntil([&] { return text(dialog, IDC_OPTIONS_UTC) != "00:00:00"; }, 3000);
        utc = text(dialog, IDC_OPTIONS_UTC);
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(noFile, "n/a");
    int hours = -1, minutes = -1, seconds = -1;
    ASSERT_EQ(std::sscanf(utc.c_str(), "%2d:%2d:%2d", &hours, &minutes, &seconds), 3) << utc;
    const std::time_t now = std::time(nullptr);
    const std::tm* expected = std::gmtime(&now);
    const int shown = hours * 3600 + minutes * 60 + seconds;
    const int actual = expected->tm_hour * 3600 + expected->tm_min * 60 + expected->tm_sec;
    EXPECT_LE((actual - shown + 86400) % 86400, 3) << utc;

    folder.write("Clouds.net", "GIF89a");
    setLocalWriteTime(folder.file("Clouds.net"), 2026, 3, 4, 5, 6, 7);
    std::string shownTime;
    runWith([&](HWND dialog) {
        shownTime = text(dialog, IDC_OPTIONS_LAST_DOWNLOAD);
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(shownTime, "03/04/26 05:06:07");
    char direct[MAX_PATH] = "";
    EXPECT_EQ(fileTimeText(folder.file("Clouds.net").c_str(), direct), 0);
    EXPECT_EQ(fileTimeText(folder.file("Clouds.missing").c_str(), direct), -1);
}

// "Cloud image URL": the default composite's address until the user types
// another; one that is no http(s) address is refused with a message and the
// dialog stays open; Cancel puts the old one back.
TEST_F(OptionsDialog, TheCloudImageUrlField) {
    static const char kCaption[] = "Orbiscape (options test)";
    programSupport.productName = kCaption;
    // A mirror named by "CloudServer" is the host of the default address.
    {
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kSettingsKey, "Orbiscape", key.receive()));
        registry::writeString(key.get(), kCloudServerValue, "mirror.example.org:8080");
    }
    std::string shown;
    EXPECT_EQ(runWith([&](HWND dialog) {
                  shown = text(dialog, IDC_OPTIONS_CLOUD_URL);
                  SetDlgItemTextA(dialog, IDC_OPTIONS_CLOUD_URL, " https://example.org/clouds_8k.jpg ");
                  click(dialog, IDOK);
              }),
              1);
    EXPECT_EQ(shown, "http://mirror.example.org:8080/data/comp/latest_cmoll.gif");
    EXPECT_EQ(app.cloudUrl, "https://example.org/clouds_8k.jpg");

    for (const char* typed : {"ftp://example.org/clouds.jpg", "https://user:secret@example.org/c.jpg"}) {
        SCOPED_TRACE(typed);
        bool stayedOpen = false, toldWhy = false;
        runWith([&](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_OPTIONS_CLOUD_URL, typed);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            // The message box of this program, with the dialog still there behind it.
            HWND box = nullptr;
            toldWhy = waitUntil([&] { return (box = FindWindowA("#32770", kCaption)) != nullptr; }, 10000);
            stayedOpen = IsWindow(dialog) != FALSE;
            if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
            waitUntil([&] { return FindWindowA("#32770", kCaption) == nullptr; }, 10000);
            click(dialog, IDCANCEL);
        });
        EXPECT_TRUE(toldWhy);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(app.cloudUrl, "https://example.org/clouds_8k.jpg");
    }

    // Typing the default back is no choice of its own: it follows "CloudServer" again.
    runWith([&](HWND dialog) {
        SetDlgItemTextA(dialog, IDC_OPTIONS_CLOUD_URL, "http://mirror.example.org:8080/data/comp/latest_cmoll.gif");
        click(dialog, IDOK);
    });
    EXPECT_EQ(app.cloudUrl, "");
    RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

TEST_F(OptionsDialog, AFailedDownloadShowsInTheStatusAndEmptiesLastDownload) {
    folder.write("Clouds.net", "an old composite");
    setLocalWriteTime(folder.file("Clouds.net"), 2026, 3, 4, 5, 6, 7);
    LoopbackServer server;
    ServerScript notFound;
    notFound.chunks = {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"};
    ASSERT_TRUE(server.start(0, notFound)) << server.error();
    serverSetting = "127.0.0.1:" + std::to_string(server.port());
    app.options.cloudsMode = CLOUDS_MANUAL;
    setLastCloudMode(CLOUDS_MANUAL);
    std::string before, status, after;
    runWith([&](HWND dialog) {
        before = text(dialog, IDC_OPTIONS_LAST_DOWNLOAD);
        click(dialog, IDC_OPTIONS_UPDATE_NOW);
        waitUntil([&] { return text(dialog, IDC_STATUS_TEXT).rfind("Download failed", 0) == 0; });
        status = text(dialog, IDC_STATUS_TEXT);
        waitUntil([&] { return text(dialog, IDC_OPTIONS_LAST_DOWNLOAD) == "n/a"; });
        after = text(dialog, IDC_OPTIONS_LAST_DOWNLOAD);
        click(dialog, IDCANCEL);
    });
    server.join();
    EXPECT_EQ(server.request().rfind("GET /data/comp/latest_cmoll.gif HTTP/1.1\r\n", 0), 0u) << server.request();
    EXPECT_EQ(before, "03/04/26 05:06:07");
    EXPECT_EQ(status, "Download failed: the server refused (HTTP status)");
    EXPECT_EQ(after, "n/a");
    EXPECT_FALSE(platform::fileExists(folder.file("Clouds.net").c_str()));
}

TEST_F(OptionsDialog, TheStatusLineAndBarMoveDuringASlowDownload) {
    const std::string composite = cloud_testing::standardComposite().gif();
    ServerScript slow;
    slow.chunks = {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(composite.size()) + "\r\n\r\n"};
    constexpr int kPieces = 10;
    for (int i = 0; i < kPieces; ++i) {
        const std::size_t from = composite.size() * i / kPieces, to = composite.size() * (i + 1) / kPieces;
        slow.chunks.push_back(composite.substr(from, to - from));
    }
    slow.pauseMs = 400;
    LoopbackServer server;
    ASSERT_TRUE(server.start(0, slow)) << server.error();
    serverSetting = "127.0.0.1:" + std::to_string(server.port());
    app.options.cloudsMode = CLOUDS_MANUAL;
    setLastCloudMode(CLOUDS_MANUAL);

    std::vector<std::pair<std::string, int>> seen;
    runWith([&](HWND dialog) {
        click(dialog, IDC_OPTIONS_UPDATE_NOW);
        HWND bar = GetDlgItem(dialog, IDC_STATUS_PROGRESS);
        waitUntil(
            [&] {
                const std::pair<std::string, int> now{text(dialog, IDC_STATUS_TEXT),
                                                      static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0))};
                if (seen.empty() || seen.back() != now) seen.push_back(now);
                return !cloudUpdateBusy();
            },
            30000);
        click(dialog, IDCANCEL);
    });
    server.join();
    std::vector<int> downloading;
    for (const auto& [status, position] : seen)
        if (status == "Downloading cloud data" && position > 0 && position < 100) downloading.push_back(position);
    EXPECT_GE(downloading.size(), 4u) << "the bar moves while the bytes come";
    for (std::size_t i = 1; i < downloading.size(); ++i) EXPECT_GT(downloading[i], downloading[i - 1]);
    EXPECT_EQ(folder.read("Clouds.net"), composite);
    EXPECT_TRUE(platform::fileExists(folder.file("Clouds (0 km).map").c_str())) << "the composite was transformed";
}

}  // namespace
