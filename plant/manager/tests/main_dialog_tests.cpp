// The manager's main dialog in this process, with real plant servers started
// from a program folder of the test's own: the list, OK, Add..., Delete and
// the options, driven by the messages a user's clicks and keys produce.

#include "plant/manager/main_dialog.h"

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cstring>

#include "common/autostart.h"
#include "common/program_support.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "plant/manager/desktop_checks.h"
#include "plant/manager/manager_state.h"
#include "plant/manager/plant_list.h"
#include "plant/manager/plant_servers.h"
#include "plant/manager/tests/manager_fixture.h"
#include "resources/leafkeeper_resource.h"

using manager_testing::DialogAnswerer;
using manager_testing::ProgramFolder;
using testing_support::pumpFor;
using testing_support::waitUntil;

namespace {

constexpr char kTestKey[] = "Software\\Tandemix\\LeafkeeperDialogTest";
// Compared as a whole with what the message box shows, so a change to the program's wording has to
// be made here too.
constexpr char kRestartText[] =
    "Leafkeeper must be restarted to activate the new settings.\nPlease press \"Quit\" and restart the program.";

// Reads the show command straight from the header of a shortcut file. The four bytes from 60 on
// end at 64, so a file shorter than that, like one that cannot be opened, gives -1, which is not a
// show command.
int shortcutShowCommand(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    BYTE header[64] = {};
    DWORD got = 0;
    ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    int show = -1;
    if (got == sizeof header) std::memcpy(&show, header + 60, 4);  // the link format keeps it at byte 60
    return show;
}

// A desktop that shows web content: a "Progman" window with a web view deep
// inside. Null when the system has a desktop window of that class already.
class WebDesktop {
public:
    WebDesktop() {
        // desktop_ stays null here, which the bool conversion reports, and the tests then skip the
        // part that needs web content.
        if (FindWindowA("Progman", nullptr)) return;
        desktop_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "Progman";
        // The class stays registered after the window is gone, so in a second WebDesktop of the
        // same process this call fails; the window is still created from the class of the first.
        RegisterClassA(&windowClass);
        windowClass.lpszClassName = "internet explorer_SERVER";
        RegisterClassA(&windowClass);
        DestroyWindow(desktop_);
        desktop_ = CreateWindowExA(0, "Progman", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // Puts a plain window between the desktop and the web view, so the view is found only by a
        // search that goes below the direct children.
        HWND view = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, desktop_, nullptr, nullptr, nullptr);
        CreateWindowExA(0, "internet explorer_SERVER", "", WS_CHILD, 0, 0, 5, 5, view, nullptr, nullptr, nullptr);
    }
    ~WebDesktop() {
        // Destroying the desktop window takes its child windows with it.
        if (desktop_) DestroyWindow(desktop_);
    }
    explicit operator bool() const { return desktop_ != nullptr; }

private:
    HWND desktop_ = nullptr;
};

// Runs the dialog on the test's own thread. start() does what the program's start would do to the
// globals manager and programSupport, which are shared by the tests; a test calls it first, with
// the plant files its folder is to hold.
class MainDialog : public ::testing::Test {
protected:
    void start(const std::vector<const char*>& plants) {
        folder_ = std::make_unique<ProgramFolder>(plants);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        HKEY key = nullptr;
        registry::createKey(kTestKey, "Leafkeeper", &key);  // present, without "StartPlants"
        RegCloseKey(key);
        manager.instance = GetModuleHandleA(nullptr);
        manager.programDir = folder_->dir();
        manager.plantFolder = folder_->plantFolder();
        manager.keyPath = kTestKey;
        // Wiped before loading, so no option that an earlier test left in the global survives when
        // the key has no value for it.
        manager.settings = ManagerSettings{};
        loadManagerSettings(manager.settings, kTestKey);
        programSupport.instance = manager.instance;
        programSupport.productName = kManagerProductName;
        programSupport.programDir = manager.programDir;
        // The font, the image list and the link control are made by the first test that needs them
        // and kept for the later ones.
        if (!programSupport.boldDialogFont) programSupport.boldDialogFont = createBoldDialogFont();
        if (!manager.plantImages) manager.plantImages = ImageList_Create(16, 16, ILC_COLOR8, 0, 1);
        if (!manager.link) manager.link = std::make_unique<HyperlinkControl>(manager.instance);
        dialog_ = createMainDialog();
        ASSERT_NE(dialog_, nullptr);
        ShowWindow(dialog_, SW_SHOWNORMAL);
        // Lets the messages of creating and showing the window run before the test sends its own.
        pumpFor(100);
    }
    void TearDown() override {
        // The servers go first, while their folder still exists: folder_ is destroyed only after
        // TearDown. They are separate processes and would outlive the dialog.
        closePlants(nullptr);
        if (dialog_) DestroyWindow(dialog_);
        RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
        // OK writes this shortcut while the autostart option is ticked, as it is by default, so a
        // test that never touches the option can leave one behind.
        DeleteFileA(autostartLinkPath(kManagerProductName).c_str());
    }

    HWND list() const { return GetDlgItem(dialog_, IDC_PLANT_LIST); }
    std::string itemText(int index) const {
        char text[64] = "";
        ListView_GetItemText(list(), index, 0, text, sizeof text);
        return text;
    }
    // Indexes follow the sorted names and shift when the list is rebuilt, so tests look an item up
    // by name again after each change; -1 means that it is not listed.
    int itemOf(const char* plantName) const {
        for (int i = 0; i < ListView_GetItemCount(list()); ++i)
            if (itemText(i) == plantName) return i;
        return -1;
    }
    bool ticked(int index) const { return ListView_GetCheckState(list(), index) != 0; }
    // The user's way: the item gets the focus, the space bar flips its box.
    void toggle(int index) {
        // The space bar acts on the focused item, so this decides whose box is flipped. The key
        // messages are sent, and the box has changed when toggle() returns.
        ListView_SetItemState(list(), index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        SetFocus(list());
        SendMessageA(list(), WM_KEYDOWN, VK_SPACE, 1);
        SendMessageA(list(), WM_KEYUP, VK_SPACE, 0xC0000001);
    }
    void select(int index) {
        ListView_SetItemState(list(), index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        // A list view keeps its selection mark apart from the selected state, so both are set, as
        // a click on the item would.
        ListView_SetSelectionMark(list(), index);
    }
    // Returns only when the dialog has dealt with the command, including any message box it
    // opened. A test that expects a box must therefore have its DialogAnswerer in place before
    // this call.
    void command(int id) { SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Unlike command(), this presses the control itself, so a check box or radio button changes
    // its state as well as telling the dialog.
    void click(int control) { SendDlgItemMessageA(dialog_, control, BM_CLICK, 0, 0); }
    bool running(const char* file) { return isPlantRunning(folder_->plantPath(file)); }
    // Servers are separate processes that register some time after OK has returned, hence the wait
    // of up to 20 seconds.
    bool waitRunning(const char* file) {
        return waitUntil([&] { return running(file); }, 20000);
    }

    std::unique_ptr<ProgramFolder> folder_;
    HWND dialog_ = nullptr;
};

}  // namespace

TEST_F(MainDialog, AFirstStartListsThePlantsWithTheDefaultTickedAndOkShowsIt) {
    start({"ROVUZ10E.PLT", "GERANIUM.PLT", "ECHEVERI.PLT"});
    ASSERT_EQ(ListView_GetItemCount(list()), 3);
    // Sorted by the plants' names, each with its own icon.
    EXPECT_EQ(itemText(0), "Echeveria");
    // The file names would sort differently: GERANIUM.PLT comes before ROVUZ10E.PLT just as here,
    // but the texts shown are the names read from inside the files.
    EXPECT_EQ(itemText(1), "Red Geranium");
    EXPECT_EQ(itemText(2), "Rubber Plant");
    // One icon for each plant file. The image list is kept between tests, so icons left over from
    // an earlier fill would raise this count.
    EXPECT_EQ(ImageList_GetImageCount(manager.plantImages), 3);
    for (int i = 0; i < 3; ++i) {
        LVITEMA item{};
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        ASSERT_TRUE(ListView_GetItem(list(), &item));
        EXPECT_GE(item.iImage, 0) << itemText(i);
    }
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(ticked(1));
    // The key holds no start list, so the default one applies; its only entry, ROVUZ10E.PLT, is
    // the Rubber Plant, third in the sorted list.
    EXPECT_TRUE(ticked(2));
    char version[64] = "";
    GetDlgItemTextA(dialog_, IDC_FAHRENHEIT, version, sizeof version);
    // B0 is the degree sign in the Western Windows code page. The literal is split because an F
    // directly after it would be read as a further hex digit.
    EXPECT_STREQ(version,
                 "Fahrenheit \xB0"
                 "F");

    command(IDOK);
    EXPECT_FALSE(IsWindowVisible(dialog_)) << "OK without an option change hides the dialog";
    ASSERT_TRUE(waitRunning("ROVUZ10E.PLT"));
    EXPECT_FALSE(running("GERANIUM.PLT"));
    // Read afresh from the registry, so this checks what OK stored and not what the manager holds
    // in memory.
    ManagerSettings stored;
    loadManagerSettings(stored, kTestKey);
    EXPECT_TRUE(startPlantsContain(stored.startPlants, "ROVUZ10E.PLT"));
}

TEST_F(MainDialog, UntickingClosesExactlyThatServerAndDeletingARunningPlantRemovesItsFiles) {
    start({"ROVUZ10E.PLT", "GERANIUM.PLT", "ECHEVERI.PLT"});
    // The rubber plant is already ticked by default, so one click is enough for OK to start two
    // servers.
    toggle(itemOf("Red Geranium"));
    ASSERT_TRUE(ticked(itemOf("Red Geranium")));
    command(IDOK);
    ASSERT_TRUE(waitRunning("ROVUZ10E.PLT"));
    ASSERT_TRUE(waitRunning("GERANIUM.PLT"));

    toggle(itemOf("Rubber Plant"));
    command(IDOK);
    // Needs no wait: closing a plant waits until its window is gone, and the sent command returns
    // only after that.
    EXPECT_FALSE(running("ROVUZ10E.PLT"));
    EXPECT_TRUE(running("GERANIUM.PLT")) << "the other plant keeps running";
    ManagerSettings stored;
    loadManagerSettings(stored, kTestKey);
    EXPECT_FALSE(startPlantsContain(stored.startPlants, "ROVUZ10E.PLT"));
    EXPECT_TRUE(startPlantsContain(stored.startPlants, "GERANIUM.PLT"));

    // Cancel on the question keeps the plant.
    select(itemOf("Red Geranium"));
    {
        // The question holds up the sent command until it is answered, so the answerer has to
        // exist first. The braces end it before the next one is made.
        DialogAnswerer answerer(dialog_, manager_testing::pressButton(IDCANCEL));
        command(IDC_DELETE_PLANT);
        ASSERT_EQ(answerer.texts(), std::vector<std::string>{"Are you sure you want to delete the selected plant?"});
    }
    EXPECT_TRUE(running("GERANIUM.PLT"));
    ASSERT_TRUE(folder_->exists(folder_->plantPath("GERANIUM.PLT")));

    select(itemOf("Red Geranium"));
    {
        DialogAnswerer answerer(dialog_, manager_testing::pressButton(IDOK));
        command(IDC_DELETE_PLANT);
    }
    EXPECT_FALSE(running("GERANIUM.PLT"));
    EXPECT_FALSE(folder_->exists(folder_->plantPath("GERANIUM.PLT")));
    // A plant's .PIM file beside its .PLT has to go with it.
    EXPECT_FALSE(folder_->exists(folder_->plantPath("GERANIUM.PIM")));
    EXPECT_EQ(itemOf("Red Geranium"), -1);
    EXPECT_EQ(ListView_GetItemCount(list()), 2);
}

TEST_F(MainDialog, AddingAFileWhoseNameExistsReplacesThatPlantUnticked) {
    start({"ROVUZ10E.PLT", "ECHEVERI.PLT"});
    // Starts the default plant first, so that the file added below meets a running server of the
    // same name.
    command(IDOK);
    ASSERT_TRUE(waitRunning("ROVUZ10E.PLT"));
    ShowWindow(dialog_, SW_SHOW);
    // A geranium under the rubber plant's file name, from elsewhere.
    testing_support::TempFolder elsewhere;
    // The file name is that of the running plant but the content is another plant's, so the name
    // in the list tells which of the two files is in the data folder afterwards.
    ASSERT_TRUE(CopyFileA(manager_testing::shippedPlant("GERANIUM.PLT").c_str(), elsewhere.file("ROVUZ10E.PLT").c_str(),
                          FALSE));
    {
        DialogAnswerer answerer(dialog_, manager_testing::chooseFile(elsewhere.file("ROVUZ10E.PLT")));
        command(IDC_ADD_PLANT);
    }
    EXPECT_FALSE(running("ROVUZ10E.PLT")) << "the replaced plant's server stops";
    // Still two: the added file takes the place of the old entry and does not become a third.
    ASSERT_EQ(ListView_GetItemCount(list()), 2);
    const int added = itemOf("Red Geranium");
    ASSERT_GE(added, 0) << "the file now holds the geranium";
    // Unticked although ROVUZ10E.PLT was ticked and running before the file was replaced.
    EXPECT_FALSE(ticked(added));
    EXPECT_EQ(itemOf("Rubber Plant"), -1);
}

TEST_F(MainDialog, OnlyTheServerOptionsAskForARestart) {
    start({"ROVUZ10E.PLT"});
    const std::string link = autostartLinkPath(kManagerProductName);
    ASSERT_FALSE(link.empty());
    // Removes a shortcut from before, so the one found after OK was written by that OK.
    DeleteFileA(link.c_str());

    // "Automatically start with Windows" alone: no message, the dialog hides.
    click(IDC_AUTOSTART);
    click(IDC_AUTOSTART);  // back on: ticked by default
    {
        DialogAnswerer answerer(dialog_, manager_testing::pressButton(IDOK));
        command(IDOK);
        // The answerer would have recorded and closed a message box, so an empty list means that
        // none came.
        EXPECT_TRUE(answerer.texts().empty());
    }
    EXPECT_FALSE(IsWindowVisible(dialog_));
    // The same show command with which the process test starts the program and finds its dialog
    // hidden.
    EXPECT_EQ(shortcutShowCommand(link), SW_SHOWMINNOACTIVE);
    ShowWindow(dialog_, SW_SHOW);
    click(IDC_AUTOSTART);
    command(IDOK);
    EXPECT_FALSE(IsWindowVisible(dialog_));
    EXPECT_EQ(GetFileAttributesA(link.c_str()), INVALID_FILE_ATTRIBUTES) << "unticked: the shortcut goes";

    // Each server option: the restart message, the dialog stays.
    for (int option : {IDC_FOLLOW_SCREEN, IDC_IDLE_CPU, IDC_COMPATIBILITY, IDC_FAHRENHEIT}) {
        // Names the option in a failure message, as the four rounds share the same lines.
        SCOPED_TRACE(option);
        ShowWindow(dialog_, SW_SHOW);
        // Clicked before the answerer exists, since the change alone opens no message; OK does.
        click(option);
        DialogAnswerer answerer(dialog_, manager_testing::pressButton(IDOK));
        command(IDOK);
        EXPECT_EQ(answerer.texts(), std::vector<std::string>{kRestartText});
        EXPECT_TRUE(IsWindowVisible(dialog_));
    }
    ManagerSettings stored;
    loadManagerSettings(stored, kTestKey);
    // The loop clicks no option back, so the changes add up and one load shows them together,
    // along with the autostart option unticked before it.
    EXPECT_EQ(stored.followScreen, 1u);
    EXPECT_EQ(stored.processorTime, 0u);
    EXPECT_EQ(stored.compatibilityMode, 1u);
    EXPECT_EQ(stored.tempUnit, 1u);
    EXPECT_EQ(stored.autoStart, 0u);

    // Cancel, and the close box like it, hide and undo nothing.
    click(IDC_CELSIUS);
    command(IDCANCEL);
    EXPECT_FALSE(IsWindowVisible(dialog_));
    // The button stays on Celsius while the setting is still 1, Fahrenheit: Cancel neither takes
    // over the choice nor sets the control back.
    EXPECT_EQ(IsDlgButtonChecked(dialog_, IDC_CELSIUS), BST_CHECKED);
    EXPECT_EQ(manager.settings.tempUnit, 1u);
    ShowWindow(dialog_, SW_SHOW);
    // This is what a click on the close box sends. The window must be hidden but still exist,
    // because the manager goes on running behind it.
    SendMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

TEST_F(MainDialog, TheWebLinkIsTheInstalledHelpPage) {
    start({});
    HWND link = GetDlgItem(dialog_, IDC_WEB_LINK);
    char className[32] = "";
    GetClassNameA(link, className, sizeof className);
    EXPECT_STREQ(className, kHyperlinkClassName);
    const std::string url = webLinkUrl();
    // With 0 as the start position rfind can match only at the beginning, so this tests the
    // prefix.
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    // 15 is the length of "/Leafkeeper.htm": the slash, ten letters and the four characters of the
    // extension.
    EXPECT_EQ(url.substr(url.size() - 15), "/Leafkeeper.htm") << url;
}

TEST_F(MainDialog, ATickedPlantWhoseFileNameHasNoRoomIsUntickedWithOneMessage) {
    start({"ROVUZ10E.PLT"});
    // These names have 24 and 25 characters, while a slot takes 15 and the zero.
    const char* longNames[] = {"GERANIUM-ON-THE-SILL.PLT", "ECHEVERIA-IN-THE-HALL.PLT"};
    ASSERT_TRUE(CopyFileA(manager_testing::shippedPlant("GERANIUM.PLT").c_str(),
                          folder_->plantPath(longNames[0]).c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(manager_testing::shippedPlant("ECHEVERI.PLT").c_str(),
                          folder_->plantPath(longNames[1]).c_str(), FALSE));
    // The files were copied in after start() had filled the list, so it is rebuilt before they can
    // be ticked.
    fillPlantList(list());
    toggle(itemOf("Red Geranium"));
    toggle(itemOf("Echeveria"));
    {
        DialogAnswerer answerer(dialog_, manager_testing::pressButton(IDOK));
        command(IDOK);
        // A single message names both files, in list order: Echeveria sorts before Red Geranium,
        // although the geranium was ticked first.
        EXPECT_EQ(answerer.texts(),
                  std::vector<std::string>{"Leafkeeper can show at most 32 plants at a time, each with a file name of "
                                           "at most 15 characters.\nThe plants that did not fit have been unticked:\n"
                                           "ECHEVERIA-IN-THE-HALL.PLT\nGERANIUM-ON-THE-SILL.PLT"});
    }
    EXPECT_FALSE(ticked(itemOf("Red Geranium")));
    EXPECT_FALSE(ticked(itemOf("Echeveria")));
    EXPECT_TRUE(ticked(itemOf("Rubber Plant")));
    ASSERT_TRUE(waitRunning("ROVUZ10E.PLT"));
    // Time for a wrongly started server to register, as the two checks below expect none.
    testing_support::pumpFor(1500);
    EXPECT_FALSE(running(longNames[0]));
    EXPECT_FALSE(running(longNames[1]));
    ManagerSettings stored;
    loadManagerSettings(stored, kTestKey);
    StartPlants expected = defaultStartPlants();
    // Comparing whole blocks works because unused bytes are zero in both. A name cut to 15
    // characters would sit in another slot and show up here.
    EXPECT_EQ(std::memcmp(&stored.startPlants, &expected, sizeof expected), 0) << "only the rubber plant, nothing cut";
}

TEST_F(MainDialog, WithWebContentOnTheDesktopOkNeitherStartsNorStopsPlants) {
    start({"ROVUZ10E.PLT", "GERANIUM.PLT"});
    command(IDOK);
    ASSERT_TRUE(waitRunning("ROVUZ10E.PLT"));
    // Makes sure that the web content reported further down comes from the window made by this
    // test.
    EXPECT_FALSE(activeDesktopOn());
    WebDesktop webDesktop;
    if (!webDesktop) GTEST_SKIP() << "the system has its own desktop window";
    EXPECT_TRUE(activeDesktopOn());

    ShowWindow(dialog_, SW_SHOW);
    // The two clicks swap the ticks. Without web content, OK would close the rubber plant and
    // start the geranium, so both servers and the start list show whether it held back.
    toggle(itemOf("Rubber Plant"));
    toggle(itemOf("Red Geranium"));
    command(IDOK);
    testing_support::pumpFor(1500);
    EXPECT_TRUE(running("ROVUZ10E.PLT"));
    EXPECT_FALSE(running("GERANIUM.PLT"));
    // The start list keeps its old entries too, and so still agrees with the plants that are
    // running.
    EXPECT_TRUE(startPlantsContain(manager.settings.startPlants, "ROVUZ10E.PLT"));
    EXPECT_FALSE(startPlantsContain(manager.settings.startPlants, "GERANIUM.PLT"));
}

// What a warning dialog showed, and how it was answered.
struct ShownWarning {
    std::string caption, title, text;
    bool boldTitle;
};

// Makes the answer that a DialogAnswerer gives to a warning box. It reads the texts first, as OK
// closes the box, and appends them to *shown, which has to outlive the answerer.
DialogAnswerer::Answer answerWarning(std::vector<ShownWarning>* shown, bool dontShowAgain) {
    return [shown, dontShowAgain](HWND box) {
        char caption[64] = "", title[64] = "", text[512] = "";
        GetWindowTextA(box, caption, sizeof caption);
        GetDlgItemTextA(box, IDC_WARNING_TITLE, title, sizeof title);
        GetDlgItemTextA(box, IDC_WARNING_TEXT, text, sizeof text);
        const auto font = reinterpret_cast<HFONT>(SendDlgItemMessageA(box, IDC_WARNING_TITLE, WM_GETFONT, 0, 0));
        shown->push_back({caption, title, text, font == programSupport.boldDialogFont});
        // The click is sent and OK is posted after it, so the box is ticked by the time the
        // warning ends.
        if (dontShowAgain) SendDlgItemMessageA(box, IDC_DONT_SHOW_AGAIN, BM_CLICK, 0, 0);
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
}

TEST_F(MainDialog, WarningsShowTheirTextsAndTheirBoxSwitchesThemOff) {
    start({});
    ShowWindow(dialog_, SW_HIDE);  // the warnings come before the main dialog, unowned like it
    struct Case {
        int dialog;
        const char* caption;
        const char* title;
        const char* text;
    } cases[] = {
        {IDD_ACTIVE_DESKTOP_WARNING, "Leafkeeper", "Active Desktop:",
         "Your desktop is configured to display web items. Leafkeeper will not be displayed in this mode! Please "
         "turn off the Active Desktop to display your plants. For help, please read the section \"Troubleshooting\" "
         "of the documentation."},
        {IDD_COLOR_WARNING, "Dialog", "Color warning:",
         "Leafkeeper requires at least 65 thousand colors to work correctly. Please change your display settings to "
         "\"High Color\" or \"True Color\"."},
    };
    for (const Case& c : cases) {
        for (bool dontShowAgain : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + (dontShowAgain ? " ticked" : " unticked"));
            // Starts at the opposite of what is expected: 1 should become 0 when the box is
            // ticked, 0 should become 1 when it is not. A dialog that left the value alone would
            // fail both ways. The second case also shows that showWarningDialog itself appears
            // even at 0.
            std::uint32_t guarded = dontShowAgain ? 1 : 0;
            std::vector<ShownWarning> shown;
            {
                DialogAnswerer answerer(nullptr, answerWarning(&shown, dontShowAgain));
                showWarningDialog(c.dialog, &guarded);
            }
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].caption, c.caption);
            EXPECT_EQ(shown[0].title, c.title);
            EXPECT_EQ(shown[0].text, c.text);
            EXPECT_TRUE(shown[0].boldTitle);
            EXPECT_EQ(guarded, dontShowAgain ? 0u : 1u);
        }
    }
}

TEST_F(MainDialog, TheActiveDesktopWarningComesOnlyWithWebContentAndUntilSwitchedOff) {
    start({});
    ShowWindow(dialog_, SW_HIDE);
    std::vector<ShownWarning> shown;
    {
        // No box is expected, but should one come, the answerer records and closes it, and the
        // test fails instead of hanging.
        DialogAnswerer answerer(nullptr, answerWarning(&shown, true));
        warnActiveDesktop();
        testing_support::pumpFor(500);
    }
    EXPECT_TRUE(shown.empty()) << "no web content on this desktop";
    WebDesktop webDesktop;
    if (!webDesktop) GTEST_SKIP() << "the system has its own desktop window";
    {
        DialogAnswerer answerer(nullptr, answerWarning(&shown, true));
        warnActiveDesktop();
    }
    ASSERT_EQ(shown.size(), 1u);
    // Ticking the box has cleared the setting in the manager's own state, which the next call goes
    // by.
    EXPECT_EQ(manager.settings.activeDesktopWarning, 0u);
    {
        DialogAnswerer answerer(nullptr, answerWarning(&shown, true));
        // The web content is still there, so only the cleared setting can keep the warning away
        // this time.
        warnActiveDesktop();
        testing_support::pumpFor(500);
    }
    // The three parts add to the same vector, so a count still at 1 means that the last call
    // showed nothing.
    EXPECT_EQ(shown.size(), 1u) << "switched off";
}
