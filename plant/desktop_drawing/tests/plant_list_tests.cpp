// The shared block and the plant list through the real Scenehook.dll, from
// this process and from a second one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plant/desktop_drawing/tests/fake_plant.h"
#include "plant/server/drawing_library/scenehook.h"

using fake::FakePlant;

namespace {

// 120 wide and 240 high. Plants may share it, since the list goes by window and not by place.
const RECT kRect{200, 200, 320, 440};
constexpr COLORREF kLeaf = RGB(40, 160, 60);

// The block holds window handles as 32-bit values, so the tests compare them in that form.
std::uint32_t stored(HWND window) {
    return storedWindowHandle(window);
}

// Takes plantCount at its word, so it may be called only while the count lies within the array;
// the test that writes nonsense calls it after a registration has put the count right.
std::vector<std::uint32_t> listedPlants() {
    const SharedDrawBlock* block = Scenehook_SharedMem;
    return std::vector<std::uint32_t>(block->plants, block->plants + block->plantCount);
}

// The block is a named mapping shared with other processes and outlives each test, so a plant left
// behind would shift every expected list. A failed assertion here keeps the test body from
// running.
class PlantList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Scenehook_SharedMem, nullptr);
        ASSERT_EQ(Scenehook_SharedMem->plantCount, 0u) << "no plant is left over from another test";
    }
};

TEST_F(PlantList, TheLibraryExportsItsFiveNamesAndTheNamedMapping) {
    HMODULE library = GetModuleHandleA("Scenehook.dll");
    ASSERT_NE(library, nullptr);
    for (const char* name :
         {"Scenehook_Register", "Scenehook_Unregister", "Scenehook_Update", "Scenehook_Rehook", "Scenehook_SharedMem"})
        EXPECT_NE(GetProcAddress(library, name), nullptr) << name;
    // GetProcAddress yields the address of the exported variable, not its value, hence the one
    // extra dereference.
    EXPECT_EQ(*reinterpret_cast<SharedDrawBlock**>(GetProcAddress(library, "Scenehook_SharedMem")),
              Scenehook_SharedMem);

    // A second view of the named mapping shows what is written through the first.
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kScenehookSharedMemoryName);
    ASSERT_NE(mapping, nullptr);
    auto* view = static_cast<const SharedDrawBlock*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    MEMORY_BASIC_INFORMATION info;
    ASSERT_EQ(VirtualQuery(view, &info, sizeof info), sizeof info);
    // Views are made of whole pages, so the region may be larger than the block but never smaller.
    EXPECT_GE(info.RegionSize, sizeof(SharedDrawBlock));
    std::strcpy(Scenehook_SharedMem->lookupPath, "C:\\Plants\\Seen twice.plt");
    EXPECT_STREQ(view->lookupPath, "C:\\Plants\\Seen twice.plt");
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST_F(PlantList, RegisteredPlantsAreListedInOrder) {
    FakePlant first(kRect, kLeaf), second(kRect, kLeaf);
    ASSERT_TRUE(first.registerPlant());
    ASSERT_TRUE(second.registerPlant());
    EXPECT_EQ(listedPlants(), (std::vector<std::uint32_t>{stored(first.window()), stored(second.window())}));
    EXPECT_EQ(Scenehook_SharedMem->message, RegisterWindowMessageA(kScenehookMessageName));
    // RegisterWindowMessage hands out numbers from 0xC000 to 0xFFFF, so a smaller one could not
    // have come from it.
    EXPECT_GE(Scenehook_SharedMem->message, 0xC000u);

    EXPECT_TRUE(first.registerPlant()) << "registering twice is no error";
    EXPECT_EQ(Scenehook_SharedMem->plantCount, 2u) << "and lists it once";

    EXPECT_TRUE(first.unregisterPlant());
    EXPECT_EQ(listedPlants(), std::vector<std::uint32_t>{stored(second.window())}) << "later plants move down";
    // The place that became free at the end is zeroed, not left with a second copy of the moved
    // entry.
    EXPECT_EQ(Scenehook_SharedMem->plants[1], 0u);
    EXPECT_FALSE(first.unregisterPlant()) << "no longer registered";
}

// One plant more than there are places. Taking out the sixth moves the eleven behind it down by
// one, so the late plant lands in the last place, index 16.
TEST_F(PlantList, SeventeenPlantsAtMost) {
    std::vector<std::unique_ptr<FakePlant>> plants;
    for (int i = 0; i < 18; ++i) plants.push_back(std::make_unique<FakePlant>(kRect, kLeaf));
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(plants[i]->registerPlant()) << i;
    EXPECT_FALSE(plants[17]->registerPlant());
    EXPECT_EQ(Scenehook_SharedMem->plantCount, 17u);
    EXPECT_TRUE(plants[5]->unregisterPlant());
    EXPECT_TRUE(plants[17]->registerPlant()) << "a place became free";
    EXPECT_EQ(Scenehook_SharedMem->plants[16], stored(plants[17]->window()));
}

TEST_F(PlantList, RefusesWhatIsNotAPlantWindowOfThisProcess) {
    FakePlant plant(kRect, kLeaf);
    // A handle that was valid once: it is not null, but no window stands behind it any more.
    HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    // With the terminating zero, 255 characters take 256 bytes and are accepted; one character
    // more is refused.
    const std::string longest(255, 'p'), tooLong(256, 'p');
    struct Case {
        const char* what;
        HWND window;
        const char* file;
        bool accepted;
    } cases[] = {
        {"no window", nullptr, "C:\\a.plt", false},
        {"a destroyed window", gone, "C:\\a.plt", false},
        {"another process's window", GetDesktopWindow(), "C:\\a.plt", false},
        {"no file", plant.window(), nullptr, false},
        {"an empty file name", plant.window(), "", false},
        {"a path the lookup path cannot hold", plant.window(), tooLong.c_str(), false},
        {"the longest path", plant.window(), longest.c_str(), true},
    };
    // The accepted case has to come last: its plant stays listed, and each refused case expects an
    // empty list.
    for (const Case& c : cases) {
        EXPECT_EQ(Scenehook_Register(c.window, c.file) != FALSE, c.accepted) << c.what;
        EXPECT_EQ(Scenehook_SharedMem->plantCount, c.accepted ? 1u : 0u) << c.what;
    }
    // Registered by calling the library directly, so the FakePlant does not know about it and its
    // destructor would leave the entry in the list.
    EXPECT_TRUE(Scenehook_Unregister(plant.window()));
}

// Registering clears out entries whose window no longer exists, and those that remain keep their
// order ahead of the newcomer.
TEST_F(PlantList, AWindowThatIsGoneFreesItsPlace) {
    FakePlant gone(kRect, kLeaf), staying(kRect, kLeaf), later(kRect, kLeaf);
    ASSERT_TRUE(gone.registerPlant());
    ASSERT_TRUE(staying.registerPlant());
    // A server that ended without unregistering leaves its window behind in the list.
    DestroyWindow(gone.window());
    ASSERT_TRUE(later.registerPlant());
    EXPECT_EQ(listedPlants(), (std::vector<std::uint32_t>{stored(staying.window()), stored(later.window())}));
}

// Any process can write to the block, so the library must not rely on its contents. The count
// exceeds the array, the handles name no window, the rectangle is inverted and the aspect is not a
// number; registering and painting must work all the same.
TEST_F(PlantList, NonsenseWrittenIntoTheBlockIsSurvived) {
    SharedDrawBlock* block = Scenehook_SharedMem;
    block->plantCount = 1000;
    for (std::uint32_t& entry : block->plants) entry = 0xDEADBEEF;
    block->target = 0x12345678;
    block->editedPlant = 0xBADF00D;
    block->editRect = RECT{50, 50, -7, 2000000};
    block->editAspect = std::nan("");
    std::memset(block->paintRegion, 0xFF, sizeof block->paintRegion);

    FakePlant plant(kRect, kLeaf);
    ASSERT_TRUE(plant.registerPlant());
    EXPECT_EQ(listedPlants(), std::vector<std::uint32_t>{stored(plant.window())});
    HWND target = windowFromStoredHandle(block->target);
    EXPECT_TRUE(IsWindow(target)) << "a block naming no living target gets this process's";
    Scenehook_Update(&plant.rect);
    // The request to paint arrives as a message, so nothing is painted until this thread pumps.
    ASSERT_TRUE(fake::pumpUntil([&] { return plant.paints > 0; }));
    EXPECT_TRUE(plant.lastRegionUsable);
    EXPECT_TRUE(plant.unregisterPlant());
    // The block outlives this test, and the made-up edit state would otherwise be there for the
    // next one.
    block->editedPlant = 0;
    SetRectEmpty(&block->editRect);
}

// A second process running scenehook_peer from this program's folder.
class Peer {
public:
    explicit Peer(const std::string& arguments) {
        char path[MAX_PATH];
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string program(path);
        // Replaces what follows the last backslash: C:\bin\tests.exe becomes
        // C:\bin\scenehook_peer.exe. Without a backslash, npos + 1 wraps to 0 and the whole name
        // is replaced.
        program.replace(program.find_last_of('\\') + 1, std::string::npos, "scenehook_peer.exe");
        std::string commandLine = "\"" + program + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // CreateProcess takes a writable command line, which is why the string's own buffer is
        // passed and not a constant.
        started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    // Ends a peer that is still running, so that no process outlasts its test. TerminateProcess
    // only starts the ending, hence the wait before both handles are closed.
    ~Peer() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool started() const { return started_; }
    DWORD processId() const { return process_.dwProcessId; }
    // Pumps while it waits, because the peer may need answers from windows of this thread before
    // it can end.
    bool waitForExit(DWORD timeout = 20000) { return started_ && fake::waitForProcess(process_.hProcess, timeout); }
    // Meaningful only once the peer has ended; before that Windows reports STILL_ACTIVE.
    DWORD exitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    // Ends the peer as a crash would, with no chance to unregister. The wait makes sure it is gone
    // before the test looks at what it left behind.
    void kill() {
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, 5000);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// A peer running a plant of its own, until it is closed or killed.
class PeerPlant {
public:
    explicit PeerPlant(const std::string& file) {
        static int counter = 0;
        // The process id and the counter make the name unique among test programs running side by
        // side and among the peers of one program.
        const std::string event =
            "ScenehookPeerReady-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        // Created before the peer starts, so that the name exists when the peer looks for it. It
        // resets only by hand, so it stays set however often it is polled.
        ready_ = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        peer_ = std::make_unique<Peer>("plant \"" + file + "\" " + event);
    }
    // Only the event is closed here; the peer member is destroyed afterwards, and its destructor
    // ends the process if it is still running.
    ~PeerPlant() { CloseHandle(ready_); }

    // Its plant window once it has registered, else nullptr.
    HWND waitUntilRegistered() {
        if (!peer_->started() ||
            !fake::pumpUntil([&] { return WaitForSingleObject(ready_, 0) == WAIT_OBJECT_0; }, 20000))
            return nullptr;
        const std::vector<std::uint32_t> plants = listedPlants();
        for (std::uint32_t entry : plants) {
            // Stays 0 when the entry's window is gone, which matches no peer.
            DWORD process = 0;
            GetWindowThreadProcessId(windowFromStoredHandle(entry), &process);
            if (process == peer_->processId()) return windowFromStoredHandle(entry);
        }
        return nullptr;
    }
    Peer& process() { return *peer_; }

private:
    HANDLE ready_ = nullptr;
    std::unique_ptr<Peer> peer_;
};

// The target windows of one process.
std::vector<HWND> targetsOf(DWORD processId) {
    std::vector<HWND> targets;
    // Each search goes on behind the window found last, so the loop visits every top-level window
    // of the class, whichever process owns it.
    for (HWND w = FindWindowExA(nullptr, nullptr, "ScenehookTarget", nullptr); w;
         w = FindWindowExA(nullptr, w, "ScenehookTarget", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process == processId) targets.push_back(w);
    }
    return targets;
}

TEST_F(PlantList, TheManagerFindsAPlantThroughTheBlockWithoutTheLibrary) {
    FakePlant other(kRect, kLeaf, "C:\\Plants\\Other.plt"), wanted(kRect, kLeaf, "C:\\Plants\\Rubber Plant.plt");
    ASSERT_TRUE(other.registerPlant());
    ASSERT_TRUE(wanted.registerPlant());
    // The manager compares case-insensitively, as the server answers.
    Peer manager("manager \"c:\\plants\\RUBBER PLANT.plt\"");
    ASSERT_TRUE(manager.started());
    // The fake plants are asked through messages to this thread, so the manager could not finish
    // unless the wait dispatched them.
    ASSERT_TRUE(manager.waitForExit());
    EXPECT_EQ(manager.exitCode(), 101u) << "the second listed plant answered";
    EXPECT_STREQ(Scenehook_SharedMem->lookupPath, "c:\\plants\\RUBBER PLANT.plt") << "its write shows here";
}

// Each process paints through a target of its own, while the block has a single target field. The
// field names the newest target and must come back to ours once the peer's has gone with its last
// plant.
TEST_F(PlantList, APlantOfAnotherProcessGetsATargetOfItsOwn) {
    FakePlant plant(kRect, kLeaf);
    ASSERT_TRUE(plant.registerPlant());
    HWND ourTarget = windowFromStoredHandle(Scenehook_SharedMem->target);
    PeerPlant peer("C:\\Plants\\Peer.plt");
    HWND peerPlant = peer.waitUntilRegistered();
    ASSERT_NE(peerPlant, nullptr);
    EXPECT_EQ(listedPlants(), (std::vector<std::uint32_t>{stored(plant.window()), stored(peerPlant)}));

    const std::vector<HWND> peerTargets = targetsOf(peer.process().processId());
    ASSERT_EQ(peerTargets.size(), 1u);
    EXPECT_NE(peerTargets[0], ourTarget);
    EXPECT_EQ(targetsOf(GetCurrentProcessId()), std::vector<HWND>{ourTarget});
    EXPECT_EQ(windowFromStoredHandle(Scenehook_SharedMem->target), peerTargets[0]) << "the newest target is named";

    // The manager stops a plant by closing its window; the server unregisters.
    PostMessageA(peerPlant, WM_CLOSE, 0, 0);
    // The wait also lets our own target handle whatever the leaving peer sends it, before the
    // block is checked.
    ASSERT_TRUE(peer.process().waitForExit());
    EXPECT_EQ(peer.process().exitCode(), 0u);
    EXPECT_EQ(listedPlants(), std::vector<std::uint32_t>{stored(plant.window())});
    EXPECT_TRUE(IsWindow(ourTarget));
    EXPECT_EQ(windowFromStoredHandle(Scenehook_SharedMem->target), ourTarget)
        << "the block names a living target again";
}

// The dead server's entry stays until someone registers; only then is the list cleared of windows
// that no longer exist.
TEST_F(PlantList, AServerThatDiedFreesItsPlace) {
    PeerPlant peer("C:\\Plants\\Crashing.plt");
    HWND peerPlant = peer.waitUntilRegistered();
    ASSERT_NE(peerPlant, nullptr);
    peer.process().kill();
    EXPECT_EQ(Scenehook_SharedMem->plantCount, 1u) << "nobody unregistered it";
    FakePlant plant(kRect, kLeaf);
    ASSERT_TRUE(plant.registerPlant());
    EXPECT_EQ(listedPlants(), std::vector<std::uint32_t>{stored(plant.window())});
}

TEST_F(PlantList, AVanishedTargetStaysNamedUntilItsOwnProcessRehooks) {
    FakePlant plant(kRect, kLeaf);
    ASSERT_TRUE(plant.registerPlant());
    PeerPlant peer("C:\\Plants\\Peer.plt");
    HWND peerPlant = peer.waitUntilRegistered();
    ASSERT_NE(peerPlant, nullptr);

    HWND ourTarget = targetsOf(GetCurrentProcessId()).at(0);
    // Allowed from here because the target was made on the thread that registered the first plant,
    // which is this one; a thread cannot destroy another thread's window.
    DestroyWindow(ourTarget);
    EXPECT_EQ(Scenehook_SharedMem->target, stored(ourTarget));
    EXPECT_FALSE(IsWindow(windowFromStoredHandle(Scenehook_SharedMem->target))) << "what the servers test";

    // The peer's server tests it too and rehooks, and paints; its target
    // lives, so the vanished one stays named for this process to see.
    DWORD_PTR rehooked = 0;
    // Sent with a time limit, so that a peer that hangs fails the test instead of blocking it. The
    // peer returns the result of its rehook as the message's answer.
    ASSERT_TRUE(SendMessageTimeoutA(peerPlant, WM_APP, 0, 0, SMTO_NORMAL, 10000, &rehooked));
    EXPECT_EQ(rehooked, static_cast<DWORD_PTR>(TRUE));
    EXPECT_EQ(Scenehook_SharedMem->target, stored(ourTarget));

    // Only the process that lost its target replaces the name in the block, and it does so by
    // making a new one.
    ASSERT_TRUE(Scenehook_Rehook(&plant.rect));
    HWND newTarget = windowFromStoredHandle(Scenehook_SharedMem->target);
    EXPECT_TRUE(IsWindow(newTarget));
    EXPECT_EQ(targetsOf(GetCurrentProcessId()), std::vector<HWND>{newTarget});
    // Closed in the regular way so that the peer unregisters its plant. Left to its destructor the
    // peer would be terminated, and its entry could still be in the list when the next test
    // starts.
    PostMessageA(peerPlant, WM_CLOSE, 0, 0);
    EXPECT_TRUE(peer.process().waitForExit());
}

}  // namespace
