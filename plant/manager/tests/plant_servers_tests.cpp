// Finding and closing plant servers through a shared block of the test's own,
// with stand-in plant windows on a thread of their own: one that answers and
// closes, one that refuses to close, and a registered window that is gone.

#include "plant/manager/plant_servers.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/win32_handles.h"
#include "plant/server/drawing_library/scenehook.h"

namespace {

constexpr char kFakePlantClass[] = "ManagerTestPlant";

// The view mapped by SetUp, global because the window procedure has no other way to reach it. The
// test thread and the window thread both use it.
SharedDrawBlock* block = nullptr;

struct FakePlant {
    std::string file;
    bool closes;
    std::atomic<int> closeRequests{0};
};

// As the library does when a plant unregisters: later plants move down.
void unregister(HWND window) {
    const std::uint32_t stored = storedWindowHandle(window);
    std::uint32_t count = block->plantCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (block->plants[i] != stored) continue;
        // With three plants and i = 1, one entry moves from index 2 to 1; the freed last entry is
        // then zeroed and the count becomes 2.
        std::memmove(&block->plants[i], &block->plants[i + 1], (count - i - 1) * sizeof block->plants[0]);
        block->plants[--count] = 0;
        block->plantCount = count;
        return;
    }
}

LRESULT CALLBACK fakePlantProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* plant = reinterpret_cast<FakePlant*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // Zero means a match. SendMessage to a window that no longer exists also returns zero, so the
    // asking side has to tell a gone window from a matching plant.
    if (plant && message == block->message && wParam == SH_MATCH_FILE)
        return _strnicmp(block->lookupPath, plant->file.c_str(), kScenehookLookupPathSize) == 0 ? 0 : 1;
    if (plant && message == WM_CLOSE) {
        ++plant->closeRequests;
        // Returning without DefWindowProcA keeps the window alive, since the default handling of
        // WM_CLOSE destroys it.
        if (!plant->closes) return 0;
        // Unregistering comes first, so the list never holds this handle after its window is
        // destroyed.
        unregister(window);
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PlantServers : public ::testing::Test {
protected:
    void SetUp() override {
        mapping_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedDrawBlock),
                                          kScenehookSharedMemoryName));
        ASSERT_TRUE(mapping_);
        // Creating a mapping whose name exists still yields a valid handle, and only the last
        // error tells the difference. Skipping here leaves block null, so the memset below cannot
        // wipe the list of running servers and TearDown has nothing to unmap.
        if (GetLastError() == ERROR_ALREADY_EXISTS)
            GTEST_SKIP() << "plant servers are running; their block stays theirs";
        block = static_cast<SharedDrawBlock*>(
            MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedDrawBlock)));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0, sizeof *block);
        block->message = RegisterWindowMessageA(kScenehookMessageName);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = fakePlantProcedure;
        windowClass.lpszClassName = kFakePlantClass;
        RegisterClassA(&windowClass);
    }
    void TearDown() override {
        if (thread_.joinable()) {
            // WM_QUIT ends the message loop, and Windows destroys the thread's remaining windows
            // as it exits. The join must precede the unmapping below, because the window procedure
            // reads block.
            PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
            thread_.join();
        }
        if (block) UnmapViewOfFile(block);
        block = nullptr;
    }
    // Registers the plants in order; nullptr entries stand for a registered
    // window that no longer exists.
    std::vector<HWND> registerPlants(std::vector<FakePlant*> plants) {
        std::vector<HWND> windows(plants.size());
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // plants and windows are captured by reference, so the thread uses them only before it
        // signals ready; afterwards it just dispatches messages.
        thread_ = std::thread([&, ready] {
            threadId_ = GetCurrentThreadId();
            for (std::size_t i = 0; i < plants.size(); ++i) {
                // A window's messages are handled by the thread that created it, so creation has
                // to happen here. Messages sent during creation arrive before the user data is
                // set, which is why the procedure checks for a null plant.
                windows[i] = CreateWindowExA(0, kFakePlantClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
                if (plants[i]) SetWindowLongPtrA(windows[i], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(plants[i]));
                block->plants[block->plantCount++] = storedWindowHandle(windows[i]);
                // Destroyed without unregister, so the stale handle stays in the list.
                if (!plants[i]) DestroyWindow(windows[i]);
            }
            MSG message;
            // Makes sure the thread has a message queue before ready is signalled;
            // PostThreadMessageA fails without one.
            PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            SetEvent(ready);
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
        return windows;
    }

    ScopedHandle mapping_;
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
};

}  // namespace

TEST_F(PlantServers, AskEachLivePlantForTheLookupPathIgnoringCase) {
    FakePlant rubber{"C:\\Leafkeeper\\Data\\ROVUZ10E.PLT", true};
    FakePlant geranium{"C:\\Leafkeeper\\Data\\GERANIUM.PLT", true};
    registerPlants({nullptr, &rubber, &geranium});
    struct Case {
        const char* path;
        bool running;
    } cases[] = {{"C:\\Leafkeeper\\Data\\GERANIUM.PLT", true},
                 {"c:\\leafkeeper\\data\\rovuz10e.plt", true},
                 {"C:\\Leafkeeper\\Data\\ECHEVERI.PLT", false},
                 {"C:\\Leafkeeper\\Data\\GERANIUM.PL", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isPlantRunning(c.path), c.running) << c.path;
        // The path is written to the block before the plants are asked, and it stays there even
        // when none matches.
        EXPECT_STREQ(block->lookupPath, c.path);
    }
    // A count beyond the list written by someone else is not followed.
    block->plantCount = 0xFFFFFFFF;
    // The geranium sits at index 2, so it must still be found once the count is limited to the
    // list's size.
    EXPECT_TRUE(isPlantRunning("C:\\Leafkeeper\\Data\\GERANIUM.PLT"));
}

TEST_F(PlantServers, ClosingOnePlantLeavesTheOthers) {
    FakePlant rubber{"C:\\Data\\ROVUZ10E.PLT", true};
    FakePlant geranium{"C:\\Data\\GERANIUM.PLT", true};
    FakePlant echeveria{"C:\\Data\\ECHEVERI.PLT", true};
    std::vector<HWND> windows = registerPlants({&rubber, &geranium, &echeveria});
    closePlants("C:\\Data\\geranium.plt");
    EXPECT_EQ(geranium.closeRequests, 1);
    EXPECT_FALSE(IsWindow(windows[1]));
    EXPECT_EQ(rubber.closeRequests, 0);
    EXPECT_EQ(echeveria.closeRequests, 0);
    ASSERT_EQ(block->plantCount, 2u);
    // The echeveria moved down from index 2 to 1 when the geranium unregistered.
    EXPECT_EQ(block->plants[1], storedWindowHandle(windows[2]));
}

TEST_F(PlantServers, ClosingAllSkipsGoneWindowsAndPassesOneThatStays) {
    FakePlant stubborn{"C:\\Data\\STUBBORN.PLT", false};
    FakePlant rubber{"C:\\Data\\ROVUZ10E.PLT", true};
    FakePlant geranium{"C:\\Data\\GERANIUM.PLT", true};
    // When the rubber plant at index 2 closes, the geranium moves from index 4 to 3, so a walk
    // that trusts the old positions would miss it. The stubborn plant stays listed, so waiting for
    // an empty list would never end.
    std::vector<HWND> windows = registerPlants({nullptr, &stubborn, &rubber, nullptr, &geranium});
    closePlants(nullptr);
    EXPECT_EQ(stubborn.closeRequests, 1) << "asked once, then left behind";
    EXPECT_TRUE(IsWindow(windows[1]));
    EXPECT_EQ(rubber.closeRequests, 1);
    EXPECT_EQ(geranium.closeRequests, 1);
    EXPECT_FALSE(IsWindow(windows[2]));
    EXPECT_FALSE(IsWindow(windows[4]));
}

TEST(PlantServersWithoutLibrary, NoBlockMeansNothingRuns) {
    // Uses no fixture, because SetUp would create the very block that has to be absent.
    HANDLE existing = OpenFileMappingA(FILE_MAP_READ, FALSE, kScenehookSharedMemoryName);
    if (existing) {
        CloseHandle(existing);
        GTEST_SKIP() << "a block exists";
    }
    EXPECT_FALSE(isPlantRunning("C:\\Data\\ROVUZ10E.PLT"));
    closePlants(nullptr);  // returns at once
}
