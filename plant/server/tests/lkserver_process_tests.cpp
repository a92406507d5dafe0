// Runs real LKServer.exe copies, each in a folder of its own with shipped
// plant files, and watches them as the plant manager, the desktop-drawing
// library and the user would: through the shared block and the library's
// message, their windows, the screen, the message boxes they show and the
// files they leave behind.

#include "plant/server/tests/lkserver_test_support.h"

// Compares a real server with the engine's own drawing of the same file, from the first hit test
// to the files left after WM_CLOSE. What is expected must be worked out before the server starts,
// because its first pass rewrites the plant file.
TEST_F(LKServerProcess, DrawsThePlantOverTheDesktopAndAnswersTheLibrary) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const ExpectedDrawing expected = expectedDrawing(path, startMode());
    // expectedDrawing hands back an empty rectangle when the file does not load, the drawing fails
    // or one of the three probe points is not found, so this one check covers the points used
    // below as well.
    ASSERT_GT(expected.drawing.rect.width(), 0) << "the engine draws the shipped plant";
    // Taken before the start, so it is a lower bound for the lastStepTime that the server writes.
    const std::int64_t started = platform::currentTime();
    RunningProgram& server = start(path);
    HWND window = waitForPlant(server);
    ASSERT_NE(window, nullptr);

    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Leafkeeper");
    EXPECT_FALSE(IsWindowVisible(window));

    // The plant pixel was chosen outside the start-up banner, so a hit here means that the real
    // drawing has arrived and not just the banner.
    ASSERT_TRUE(waitUntil([&] { return hitTest(window, expected.plantPixel) == 1; }, 30000));
    // The name holds the file name alone, without its folder. OpenEventA fails when no such event
    // exists, so an open handle proves that the server made it.
    ScopedHandle event(OpenEventA(SYNCHRONIZE, FALSE, "LeafkeeperEvent_ROVUZ10E.PLT"));
    EXPECT_TRUE(event) << "the worker's event is named after the plant file";
    EXPECT_EQ(hitTest(window, expected.besidePixel), 0) << "beside the plant, inside its rectangle";
    EXPECT_EQ(hitTest(window, POINT{expected.drawing.rect.left - 3, expected.plantPixel.y}), 0);
    EXPECT_EQ(hitTest(window, POINT{5, 5}), 0);
    EXPECT_TRUE(screenShows(expected.plantPixel, expected.colour))
        << std::hex << screenPixel(expected.plantPixel) << " instead of " << expected.colour;
    // Read once without waiting: the check before has already waited until the drawing reached the
    // screen, so a box around the plant would be visible by now.
    EXPECT_EQ(screenPixel(expected.besidePixel), kDesktopColour) << "no box around the plant";
    EXPECT_EQ(screenPixel(POINT{expected.drawing.rect.left - 1, expected.drawing.rect.top - 1}), kDesktopColour);

    // The size limits are the file's fractions of this screen.
    auto plant = readSaved(path);
    // This copy stays alive to the end of the test, since h refers into it and is compared with
    // the file saved at the end.
    ASSERT_NE(plant, nullptr);
    const PlantHeader& h = plant->header();
    // Limits 1 to 4 are least width, greatest width, least height and greatest height, in whole
    // pixels with the fraction cut off: 0.3 of a screen 1024 wide is 307.2 and gives 307. The
    // server must cut and not round, or the answers differ by one.
    EXPECT_EQ(ask(window, SH_SIZE_LIMIT, 1), static_cast<LRESULT>(std::trunc(screenWidth() * h.minWidth)));
    EXPECT_EQ(ask(window, SH_SIZE_LIMIT, 2), static_cast<LRESULT>(std::trunc(screenWidth() * h.maxWidth)));
    EXPECT_EQ(ask(window, SH_SIZE_LIMIT, 3), static_cast<LRESULT>(std::trunc(screenHeight() * h.minHeight)));
    EXPECT_EQ(ask(window, SH_SIZE_LIMIT, 4), static_cast<LRESULT>(std::trunc(screenHeight() * h.maxHeight)));
    // Past the four known limits the answer is 0 and not an error.
    EXPECT_EQ(ask(window, SH_SIZE_LIMIT, 5), 0);
    EXPECT_EQ(ask(window, 77), 0) << "an unknown sub-command";

    // The manager finds it by its file, in any case.
    SharedBlock block;
    ASSERT_TRUE(block);
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // strncpy fills the rest of the field with zeros, so nothing of a longer path written earlier
    // stays behind the new one.
    std::strncpy(block->lookupPath, lower.c_str(), kScenehookLookupPathSize - 1);
    // The answer runs opposite to a hit test: 0 means that the file is this plant's, 1 that it is
    // another's.
    EXPECT_EQ(ask(window, SH_MATCH_FILE), 0);
    std::strncpy(block->lookupPath, folder.file("Data\\GERANIUM.PLT").c_str(), kScenehookLookupPathSize - 1);
    EXPECT_EQ(ask(window, SH_MATCH_FILE), 1);

    // The first pass saved the plant: its clock restarted, not cleanly shut down.
    EXPECT_FALSE(h.flags & PF_CLEAN_SHUTDOWN);
    EXPECT_GE(h.lastStepTime, started);

    // Waits for the process to end, so what is read from here on is the final state of the file
    // and needs no second try.
    close(window, server);
    // The test's own mapping keeps the shared block in existence after its last server has gone,
    // so the list can still be read.
    EXPECT_FALSE(block.lists(window)) << "WM_CLOSE leaves the library";
    EXPECT_TRUE(screenShows(expected.plantPixel, kDesktopColour)) << "its area is repainted without it";
    auto saved = readPlant(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    EXPECT_TRUE(s.flags & PF_CLEAN_SHUTDOWN);
    EXPECT_TRUE(s.flags & PF_HAS_IMAGE);
    EXPECT_GE(s.lastStepTime, started);
    EXPECT_LE(s.lastStepTime, platform::currentTime());
    EXPECT_EQ(s.ageSteps, h.ageSteps);
    EXPECT_TRUE(s.flags & PF_WELCOMED) << "a plant greeted before stays greeted";
    const ScreenRect& r = expected.drawing.rect;
    // The rectangle is stored as fractions of the screen: a left edge at 200 on a screen 800 wide
    // is saved as 0.25. The test does the same division, so the values agree without a wider
    // tolerance.
    EXPECT_DOUBLE_EQ(s.relLeft, static_cast<double>(r.left) / screenWidth());
    EXPECT_DOUBLE_EQ(s.relTop, static_cast<double>(r.top) / screenHeight());
    EXPECT_DOUBLE_EQ(s.relRight, static_cast<double>(r.right) / screenWidth());
    EXPECT_DOUBLE_EQ(s.relBottom, static_cast<double>(r.bottom) / screenHeight());
    EXPECT_DOUBLE_EQ(s.plantScale, expected.scale);

    // The picture beside it is the drawing.
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(platform::readWholeFile(folder.file("Data\\ROVUZ10E.PIM").c_str(), 1 << 26, &image));
    Picture picture;
    ASSERT_TRUE(decodePlantImage(image.data(), image.size(), picture));
    // The sizes are asserted before the bytes are compared, because memcmp takes its length from
    // the decoded picture and would run past the expected one if that were smaller.
    ASSERT_EQ(picture.width(), r.width());
    ASSERT_EQ(picture.height(), r.height());
    EXPECT_EQ(std::memcmp(picture.bits(), expected.drawing.picture.bits(), picture.byteSize()), 0);
}

// Plays the two steps of a session's end: the question, at which the server saves but keeps
// running and stays listed, and then the news that the session goes on, after which it ends by
// itself.
TEST_F(LKServerProcess, TheEndOfTheSessionSavesThePlantButLeavesItListed) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    // startDrawn returns the drawing and the window but not the program, which is the last one
    // added to servers.
    RunningProgram& server = *servers.back();

    DWORD_PTR answer = 0;
    // Sent and not posted: the call returns when the server has handled the question, so its save
    // can be checked straight afterwards.
    ASSERT_TRUE(SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30000, &answer));
    EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << "the session may end";
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->header().flags & PF_CLEAN_SHUTDOWN);
    EXPECT_TRUE(saved->header().flags & PF_HAS_IMAGE);
    EXPECT_TRUE(platform::fileExists(folder.file("Data\\ROVUZ10E.PIM").c_str()));
    SharedBlock block;
    ASSERT_TRUE(block);
    EXPECT_TRUE(block.lists(window)) << "the session's end takes it from the library";
    EXPECT_TRUE(server.running());

    // A session that goes on after all: the saved plant does not linger.
    PostMessageA(window, WM_ENDSESSION, FALSE, 0);
    ASSERT_TRUE(server.waitForExit(30000));
    EXPECT_EQ(server.exitCode(), 0u);
    EXPECT_FALSE(block.lists(window));
}

// Runs one server per case and compares the age after its first pass, and again after closing,
// with the age written before the start. Steps are due when both flags are set and the last step
// lies in the past.
TEST_F(LKServerProcess, CatchesUpOnTheTimeOffOnlyAfterAnOrderlyShutdownWithGrowWhileOff) {
    const std::uint32_t catchUp = PF_CLEAN_SHUTDOWN | PF_GROW_WHILE_OFF;
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::int64_t hoursOff;
        std::uint32_t steps;
    } cases[] = {
        {"orderly shutdown, growing while off", catchUp, 10, 10},
        {"a crash", PF_GROW_WHILE_OFF, 10, 0},
        {"not growing while off", PF_CLEAN_SHUTDOWN, 10, 0},
        {"a clock that was ahead", catchUp, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
        std::uint32_t age = 0;
        // Half an hour more than the whole hours: the part of a step is not due.
        const std::int64_t lastStep = platform::currentTime() - c.hoursOff * 3600 - (c.hoursOff > 0 ? 1800 : 0);
        // With 10 hours off, lastStep is 36000 + 1800 = 37800 seconds ago, which is 10.5 steps of
        // 3600 seconds, so 10 are due. The spare half hour keeps the test away from a step
        // boundary. With -2 hours the last step lies 7200 seconds ahead and nothing is due.
        editPlant(path, [&](PlantHeader& h) {
            h.stepSeconds = 3600;
            // Both flags are cleared before the case's own are set, so what the shipped file
            // carries cannot change the case. The other flags, PF_WELCOMED among them, are kept.
            h.flags = (h.flags & ~catchUp) | c.flags;
            h.lastStepTime = static_cast<std::int32_t>(lastStep);
            // Noted before the server runs, as the base that the expected steps are added to.
            age = h.ageSteps;
        });
        RunningProgram& server = start(path);
        HWND window = waitForPlant(server);
        ASSERT_NE(window, nullptr);
        // The first pass simulates what is due, then saves: PF_CLEAN_SHUTDOWN
        // cleared, or the clock restarted.
        std::unique_ptr<Plant> first;
        ASSERT_TRUE(waitUntil(
            [&] {
                // A read that meets a save in progress gives nullptr and is tried again. The plant
                // that satisfies the wait stays in first for the check below.
                first = readPlant(path);
                if (!first) return false;
                const PlantHeader& h = first->header();
                // In the crash case PF_CLEAN_SHUTDOWN is clear from the beginning, so the flag
                // alone would pass before the server had saved anything. There the changed
                // lastStepTime has to show the save.
                return !(h.flags & PF_CLEAN_SHUTDOWN) && ((c.flags & PF_CLEAN_SHUTDOWN) || h.lastStepTime != lastStep);
            },
            30000))
            << "the first pass's save";
        EXPECT_EQ(first->header().ageSteps, age + c.steps);
        // The server must be gone before the next case, which copies a fresh file over the same
        // name.
        close(window, server);
        auto saved = readSaved(path);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->header().ageSteps, age + c.steps) << "and no more until the next hour";
    }
}

TEST_F(LKServerProcess, APlantFileHeldByAnotherProgramEndsTheServerAfterAboutTenSeconds) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    // A share mode of 0 makes other attempts to open the file fail while this handle is open, and
    // it stays open to the end of the test, so the server's retries cannot succeed.
    ScopedHandle held(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held) << "held without sharing";
    const ULONGLONG started = GetTickCount64();
    RunningProgram& server = start(path);
    std::string text;
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = findErrorBox(server.processId(), &text)) != nullptr; }, 30000));
    const ULONGLONG waited = GetTickCount64() - started;
    // Twenty attempts have 19 pauses between them, 19 * 500 ms = 9.5 s. The lower bound sits just
    // under that, and the upper one leaves room for starting the process and showing the box.
    EXPECT_GE(waited, 9000u) << "twenty attempts, 500 ms apart";
    EXPECT_LE(waited, 20000u);
    EXPECT_EQ(text, "Corrupt or missing plant file: " + path + "\nError Code: 1");
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    // While the box is up there is no main window, so the failure is reported before the plant
    // could be listed or drawn.
    EXPECT_EQ(testing_support::processWindow(server.processId(), "LeafkeeperMainWnd"), nullptr);
    // The server waits in its message box. This message presses OK, without which it would not
    // end.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(server.waitForExit(20000));
    EXPECT_EQ(server.exitCode(), 1u);
}

// Each case spoils a fresh copy in its own way and expects the matching error code in the box,
// without the ten seconds of retries that a file held by another program gets.
TEST_F(LKServerProcess, ADamagedOrMissingPlantFileIsReportedAtOnce) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& path);
        int code;
    } cases[] = {
        {"missing", [](const std::string& path) { DeleteFileA(path.c_str()); }, 1},
        {"a step of 0 seconds",
         [](const std::string& path) { editPlant(path, [](PlantHeader& h) { h.stepSeconds = 0; }); }, 7},
        {"cut inside the header",
         [](const std::string& path) {
             std::vector<std::uint8_t> bytes;
             platform::readWholeFile(path.c_str(), 1 << 24, &bytes);
             // Ends the file before the header is complete, so loading fails before any node is
             // read.
             bytes.resize(3000);
             platform::writeWholeFile(path.c_str(), bytes.data(), bytes.size());
         },
         4},
        {"more nodes than the file holds",
         [](const std::string& path) {
             std::vector<std::uint8_t> bytes;
             platform::readWholeFile(path.c_str(), 1 << 24, &bytes);
             // The header stays whole and still states the full number of nodes, but the last 100
             // bytes of the data are gone.
             bytes.resize(bytes.size() - 100);
             platform::writeWholeFile(path.c_str(), bytes.data(), bytes.size());
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied anew for each case over the same name, so the damage of one case does not carry
        // over into the next.
        const std::string path = plantFile("ROVUZ10E.PLT", "DAMAGED.PLT");
        c.damage(path);
        const ULONGLONG started = GetTickCount64();
        RunningProgram& server = start(path);
        std::string text;
        HWND box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = findErrorBox(server.processId(), &text)) != nullptr; }, 30000));
        // The limit lies below the 9.5 seconds that the retries take, so a server that went
        // through them would fail here. The missing file has the same code 1 as a held one and is
        // told apart by this time.
        EXPECT_LT(GetTickCount64() - started, 8000u) << "no retries for a file that can be read";
        EXPECT_EQ(text, "Corrupt or missing plant file: " + path + "\nError Code: " + std::to_string(c.code));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(server.waitForExit(20000));
        EXPECT_EQ(server.exitCode(), 1u);
    }

    // A path longer than the manager may pass is no plant file, whatever it
    // would name when cut.
    const std::string tooLong = folder.file("Data\\" + std::string(300, 'x') + ".PLT");
    // The file is never created: 300 letters and the folder go beyond the 260 characters of
    // MAX_PATH. The text is searched for the code alone, and the path shown in the box is left
    // open.
    RunningProgram& server = start(tooLong);
    std::string text;
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = findErrorBox(server.processId(), &text)) != nullptr; }, 30000));
    EXPECT_NE(text.find("Error Code: 1"), std::string::npos) << text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(server.waitForExit(20000));
    EXPECT_EQ(server.exitCode(), 1u);
}

// Fills the shared block with 17 plants, PLANT00 to PLANT16, and checks that one more server gives
// up without disturbing those listed.
TEST_F(LKServerProcess, TheEighteenthServerEndsWithExitCode1) {
    std::vector<std::pair<RunningProgram*, HWND>> plants;
    for (int i = 0; i < 17; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "PLANT%02d.PLT", i);
        // All servers are started before the first wait, so they load side by side. The stored
        // pointers stay valid while servers grows, because it holds the programs through
        // unique_ptr.
        plants.emplace_back(&start(plantFile("ECHEVERI.PLT", name)), nullptr);
    }
    for (auto& plant : plants) {
        plant.second = waitForPlant(*plant.first);
        ASSERT_NE(plant.second, nullptr);
    }
    // Opened once the plants are listed, since the block exists while a server holds it. This
    // mapping also lets the count be read as 0 after the last one has ended.
    SharedBlock block;
    ASSERT_TRUE(block);
    EXPECT_EQ(block->plantCount, 17u);

    RunningProgram& eighteenth = start(plantFile("ECHEVERI.PLT", "PLANT17.PLT"));
    ASSERT_TRUE(eighteenth.waitForExit(30000));
    EXPECT_EQ(eighteenth.exitCode(), 1u);
    EXPECT_EQ(block->plantCount, 17u);
    // A server that ran and closed in order leaves its picture beside the plant file, so a missing
    // picture shows that this one never got so far.
    EXPECT_FALSE(platform::fileExists(folder.file("Data\\PLANT17.PIM").c_str())) << "it never ran";

    // The closing messages go out to all windows before the first wait, so the servers shut down
    // together and not one after another.
    for (auto& plant : plants) PostMessageA(plant.second, WM_CLOSE, 0, 0);
    for (auto& plant : plants) {
        ASSERT_TRUE(plant.first->waitForExit(60000));
        EXPECT_EQ(plant.first->exitCode(), 0u);
    }
    EXPECT_EQ(block->plantCount, 0u);
}

TEST_F(LKServerProcess, ASecondServerForTheSamePlantEnds) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, first] = startDrawn(path);
    ASSERT_NE(first, nullptr);
    // Started after the first server is listed and has drawn, so the second is certain to find the
    // plant taken.
    RunningProgram& second = start(path);
    ASSERT_TRUE(second.waitForExit(30000));
    EXPECT_EQ(second.exitCode(), 1u) << "two workers would write one file";
    SharedBlock block;
    ASSERT_TRUE(block);
    EXPECT_EQ(block->plantCount, 1u);
    EXPECT_TRUE(block.lists(first));
    EXPECT_EQ(hitTest(first, expected.plantPixel), 1);
}

namespace {

// The target covers the virtual screen, whose origin is negative when a monitor lies left of or
// above the primary one. With a left edge at -1280, screen x 100 becomes 1380 in the target.
POINT toTarget(POINT screen) {
    return POINT{screen.x - GetSystemMetrics(SM_XVIRTUALSCREEN), screen.y - GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

void postMouse(HWND target, UINT message, POINT screen) {
    const POINT at = toTarget(screen);
    // Posted messages arrive in the order they were sent, which the drag relies on, but the call
    // does not wait for them. The button state is 0 on release because the button is no longer
    // down by then.
    PostMessageA(target, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

POINT moved(POINT p, int dx, int dy) {
    return POINT{p.x + dx, p.y + dy};
}

}  // namespace

TEST_F(LKServerProcess, ADragMovesThePlantAndTheFileKeepsItsNewPlace) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    RunningProgram& server = *servers.back();
    // Looked up by process, since each server has a target window of the same class.
    HWND target = testing_support::processWindow(server.processId(), kTargetClass);
    ASSERT_NE(target, nullptr) << "the server's own target";

    const int dx = -150, dy = -90;
    postMouse(target, WM_LBUTTONDOWN, expected.plantPixel);
    // A stop halfway, at (-75, -45), makes the drag more than one jump. The release comes at the
    // point of the last move, so the whole shift is (-150, -90).
    postMouse(target, WM_MOUSEMOVE, moved(expected.plantPixel, dx / 2, dy / 2));
    postMouse(target, WM_MOUSEMOVE, moved(expected.plantPixel, dx, dy));
    postMouse(target, WM_LBUTTONUP, moved(expected.plantPixel, dx, dy));
    // The mouse messages were only posted, so the new place has to be waited for before the old
    // one is checked.
    ASSERT_TRUE(waitUntil([&] { return hitTest(window, moved(expected.plantPixel, dx, dy)) == 1; }, 10000));
    EXPECT_EQ(hitTest(window, expected.plantPixel), 0) << "the plant left its old place";
    EXPECT_TRUE(screenShows(moved(expected.plantPixel, dx, dy), expected.colour));
    EXPECT_TRUE(screenShows(expected.plantPixel, kDesktopColour)) << "the old place is repainted";

    close(window, server);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    const ScreenRect& r = expected.drawing.rect;
    EXPECT_DOUBLE_EQ(s.relLeft, static_cast<double>(r.left + dx) / screenWidth());
    EXPECT_DOUBLE_EQ(s.relTop, static_cast<double>(r.top + dy) / screenHeight());
    EXPECT_DOUBLE_EQ(s.relRight, static_cast<double>(r.right + dx) / screenWidth());
    EXPECT_DOUBLE_EQ(s.relBottom, static_cast<double>(r.bottom + dy) / screenHeight());
    // The file in the Data folder has been rewritten by now. The shipped one still holds the first
    // anchor, because plantFile changes nothing but a flag.
    auto original = readPlant(shipped("ROVUZ10E.PLT"));
    ASSERT_NE(original, nullptr);
    // The anchor is a fraction of the screen like the rectangle: -150 pixels on a screen 1000 wide
    // move it by -0.15. The tolerance covers the rounding of the addition.
    EXPECT_NEAR(s.anchorX, original->header().anchorX + static_cast<double>(dx) / screenWidth(), 1e-9)
        << "the model origin moved with the plant";
    EXPECT_NEAR(s.anchorY, original->header().anchorY + static_cast<double>(dy) / screenHeight(), 1e-9);
    EXPECT_DOUBLE_EQ(s.plantScale, expected.scale) << "a move keeps the size";
}

TEST_F(LKServerProcess, ATargetDestroyedFromOutsideIsMadeAgainAndRepainted) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    RunningProgram& server = *servers.back();
    ASSERT_TRUE(screenShows(expected.plantPixel, expected.colour));
    HWND target = testing_support::processWindow(server.processId(), kTargetClass);
    ASSERT_NE(target, nullptr);

    // WM_CLOSE: the window's default handling destroys it on its own thread.
    PostMessageA(target, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(target); }, 10000));
    const ULONGLONG gone = GetTickCount64();
    // The server may make a new target before the desktop's colour can be seen, so finding one
    // already there counts as well.
    EXPECT_TRUE(screenShows(expected.plantPixel, kDesktopColour, 1000) ||
                testing_support::processWindow(server.processId(), kTargetClass) != nullptr)
        << "without its target the plant is not shown";
    HWND again = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            again = testing_support::processWindow(server.processId(), kTargetClass);
            return again != nullptr;
        },
        10000));
    const ULONGLONG remade = GetTickCount64() - gone;
    // A look once a second finds the loss within about 1000 ms. The rest of the limit is for
    // making the window and for the test's own waiting.
    EXPECT_LE(remade, 2500u) << "the server looks every second";
    std::printf("target made again after %llu ms\n", static_cast<unsigned long long>(remade));
    EXPECT_NE(again, target);
    EXPECT_TRUE(screenShows(expected.plantPixel, expected.colour)) << "and the plant painted into it";
    close(window, server);
}

// The change of mode is only announced by posted messages, while the real screen keeps its mode,
// so its pixels can be read throughout. The server is left running at the end and closed by
// TearDown.
TEST_F(LKServerProcess, WithoutFollowScreenThePlantShowsOnlyInTheStartMode) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const DisplayMode mode = startMode();
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(screenShows(expected.plantPixel, expected.colour));

    PostMessageA(window, WM_DISPLAYCHANGE, mode.bitsPerPixel, MAKELPARAM(800, 600));
    EXPECT_TRUE(screenShows(expected.plantPixel, kDesktopColour)) << "gone in another mode";
    EXPECT_EQ(hitTest(window, expected.plantPixel), 0) << "and not taken hold of";
    // A new drawing asked for meanwhile waits for the start mode.
    PostMessageA(window, MSG_PLANT_UPDATE, 2, 0);
    // Half a second in which neither the banner nor a new drawing may appear on the screen.
    pumpFor(500);
    EXPECT_EQ(screenPixel(expected.bannerGap), kDesktopColour);

    PostMessageA(window, WM_DISPLAYCHANGE, mode.bitsPerPixel, MAKELPARAM(mode.width, mode.height));
    EXPECT_TRUE(screenShows(expected.plantPixel, expected.colour)) << "back in the start mode";
    // The banner covers this gap until the new drawing replaces it, so a miss here shows that the
    // waiting request has been carried out.
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 0; }, 30000))
        << "drawn anew, without the banner";
    EXPECT_TRUE(screenShows(expected.bannerGap, kDesktopColour));
}

TEST_F(LKServerProcess, WithFollowScreenThePlantIsDrawnForTheNewMode) {
    {
        // Written before the server starts, and closed again at the end of this block. The fixture
        // deletes the key before and after each test, so the setting does not reach the others.
        ScopedRegKey key;
        ASSERT_TRUE(registry::createKey(kLeafkeeperKey, kLeafkeeperKeyClass, key.receive()));
        const DWORD follow = 1;
        ASSERT_TRUE(registry::writeBinary(key.get(), "FollowScreen", &follow, sizeof follow));
    }
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const DisplayMode mode = startMode(), smaller{mode.bitsPerPixel, mode.width * 3 / 4, mode.height * 3 / 4};
    // Worked out before startDrawn for the same reason as the first drawing: the server's first
    // save changes the file it is drawn from.
    const ExpectedDrawing forSmaller = expectedDrawing(path, smaller);
    ASSERT_GT(forSmaller.drawing.rect.width(), 0);
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);

    PostMessageA(window, WM_DISPLAYCHANGE, smaller.bitsPerPixel, MAKELPARAM(smaller.width, smaller.height));
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, forSmaller.plantPixel) == 1; }, 30000))
        << "drawn at the smaller screen's anchor and unit";
    EXPECT_TRUE(screenShows(forSmaller.plantPixel, forSmaller.colour));

    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const ScreenRect& r = forSmaller.drawing.rect;
    // Divided by the announced width and not by screenWidth(), which still gives the real screen.
    EXPECT_DOUBLE_EQ(saved->header().relLeft, static_cast<double>(r.left) / smaller.width)
        << "the new drawing's rectangle, of the new screen";
    EXPECT_DOUBLE_EQ(saved->header().relBottom, static_cast<double>(r.bottom) / smaller.height);
}

TEST_F(LKServerProcess, DefaultSizeAndPositionPutThePlantInTheMiddleAtScaleOne) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    // Scale and anchor are moved away from the defaults, so that going back to them can be seen.
    editPlant(path, [](PlantHeader& h) {
        h.plantScale = 1.5;
        h.anchorX = 0.3;
    });
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    // If the size limits had brought the scale down to about 1, the reset would change nothing and
    // the test would prove nothing.
    ASSERT_GT(expected.scale, 1.2) << "the limits leave the plant enlarged";

    PostMessageA(window, MSG_PLANT_UPDATE, 1, 0);
    const ScreenRect& r = expected.drawing.rect;
    const POINT middle{screenWidth() / 2, screenHeight() / 2};
    ASSERT_TRUE(waitUntil(
        [&] {
            // Only the plant's new place has its pixels; the middle column crosses it.
            for (int y = 0; y < screenHeight(); y += 4)
                if (hitTest(window, POINT{middle.x, y}) == 1) return true;
            return false;
        },
        30000));
    pumpFor(1000);
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    const PlantHeader& s = saved->header();
    // The tolerance is worth one pixel of height: if 600 pixels stand for scale 1.5, one pixel is
    // 1.5 / 600 = 0.0025.
    EXPECT_NEAR(s.plantScale, 1.0, expected.scale / r.height());
    EXPECT_NEAR((s.relLeft + s.relRight) / 2, 0.5, 3.0 / screenWidth()) << "in the middle across";
    EXPECT_NEAR((s.relTop + s.relBottom) / 2, 0.5, 3.0 / screenHeight()) << "and down";
    // Dividing the old width by its scale gives the width at scale 1: 450 pixels at 1.5 become
    // 300. Three pixels of rounding are allowed.
    EXPECT_NEAR((s.relRight - s.relLeft) * screenWidth(), r.width() / expected.scale, 3.0) << "at scale 1";
}

// Plays the manager's dialog through the shared block: the server fills the edit fields on
// opening, takes a new rectangle from them when told of a change, and empties them on closing.
TEST_F(LKServerProcess, OpeningTheDialogFillsTheEditFieldsAndClosingItEmptiesThem) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    SharedBlock block;
    ASSERT_TRUE(block);
    const ScreenRect& r = expected.drawing.rect;

    EXPECT_EQ(ask(window, SH_OPEN_DIALOG), 0);
    EXPECT_EQ(windowFromStoredHandle(block->editedPlant), window);
    EXPECT_EQ(block->editRect.left, r.left);
    EXPECT_EQ(block->editRect.top, r.top);
    EXPECT_EQ(block->editRect.right, r.right);
    EXPECT_EQ(block->editRect.bottom, r.bottom);
    EXPECT_DOUBLE_EQ(block->editAspect, static_cast<double>(r.height()) / r.width());
    EXPECT_EQ(ask(window, SH_OPEN_DIALOG), 0) << "opening twice changes nothing";
    EXPECT_EQ(windowFromStoredHandle(block->editedPlant), window);

    // A resize through the edit rectangle: twice as large, the same top-left.
    const RECT larger{r.left, r.top, r.left + 2 * r.width(), r.top + 2 * r.height()};
    std::memcpy(&block->editRect, &larger, sizeof larger);
    EXPECT_EQ(ask(window, SH_RECT_CHANGED), 0);
    // Distances from the top-left corner double with the plant, so a pixel 40 to the right of the
    // left edge is looked for at 80.
    const POINT twice{r.left + 2 * (expected.plantPixel.x - r.left), r.top + 2 * (expected.plantPixel.y - r.top)};
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, twice) == 1; }, 30000)) << "stretched, then drawn anew";

    EXPECT_EQ(ask(window, SH_CLOSE_DIALOG), 0);
    EXPECT_EQ(block->editedPlant, 0u);
    EXPECT_EQ(block->editRect.right - block->editRect.left, 0);
    EXPECT_EQ(block->editRect.bottom - block->editRect.top, 0);

    // Nonsense in the edit rectangle is not adopted.
    const RECT nonsense{500, 500, 400, 100};
    std::memcpy(&block->editRect, &nonsense, sizeof nonsense);
    EXPECT_EQ(ask(window, SH_RECT_CHANGED), 0);
    EXPECT_EQ(hitTest(window, twice), 1);
}

TEST_F(LKServerProcess, ASuspendedWorkerDrawsAgainWhenResumedAndStillEnds) {
    const std::string path = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const auto [expected, window] = startDrawn(path);
    ASSERT_NE(window, nullptr);
    // No banner is up at the start, so a later hit in the gap can only come from the one that the
    // update shows.
    ASSERT_EQ(hitTest(window, expected.bannerGap), 0);

    EXPECT_EQ(ask(window, SH_SUSPEND), 0);
    // Colours changed: the banner shows until the new drawing.
    PostMessageA(window, MSG_PLANT_UPDATE, 2, 0);
    // The suspended worker cannot finish the new drawing, so the banner stays up long enough to be
    // seen.
    ASSERT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 1; }, 10000));
    EXPECT_EQ(ask(window, SH_RESUME), 0);
    EXPECT_TRUE(waitUntil([&] { return hitTest(window, expected.bannerGap) == 0; }, 30000)) << "drawn anew";

    // Suspended once more, and this time never resumed: closing must still save the plant and end
    // the process with code 0.
    EXPECT_EQ(ask(window, SH_SUSPEND), 0);
    close(window);
    auto saved = readSaved(path);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->header().flags & PF_CLEAN_SHUTDOWN) << "a suspended worker does not keep the end waiting";
}

TEST_F(LKServerProcess, TwoPlantsShowTogetherAndClosingOneLeavesTheOther) {
    const std::string rubber = plantFile("ROVUZ10E.PLT", "ROVUZ10E.PLT");
    const std::string geranium = plantFile("GERANIUM.PLT", "GERANIUM.PLT");
    // Anchors at 0.3 and 0.7 keep the plants apart. Each expected drawing is worked out alone and
    // knows nothing of the other, so an overlap could cover its probe points.
    editPlant(rubber, [](PlantHeader& h) { h.anchorX = 0.3; });
    editPlant(geranium, [](PlantHeader& h) { h.anchorX = 0.7; });
    const auto [first, rubberWindow] = startDrawn(rubber);
    const auto [second, geraniumWindow] = startDrawn(geranium);
    ASSERT_NE(rubberWindow, nullptr);
    ASSERT_NE(geraniumWindow, nullptr);
    EXPECT_TRUE(screenShows(first.plantPixel, first.colour));
    EXPECT_TRUE(screenShows(second.plantPixel, second.colour));

    // With two servers running, this overload finds the one to wait for by the window's process
    // id.
    close(rubberWindow);
    EXPECT_TRUE(screenShows(first.plantPixel, kDesktopColour)) << "the closed plant's area is repainted";
    EXPECT_TRUE(screenShows(second.plantPixel, second.colour)) << "the other plant stays";
    EXPECT_EQ(hitTest(geraniumWindow, second.plantPixel), 1);
}
