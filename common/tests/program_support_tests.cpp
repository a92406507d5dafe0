/*
 * Tests the helpers the programs share: the argument for opening a help page, the bold dialog
 * font, and openHelp from the call to what the browser receives. emboldenDialog and openHelp take
 * their settings from the global programSupport, so the tests fill it first and put it back or
 * clear the font at the end. helpArgument gets everything as parameters and needs no such care.
 */
#include "common/program_support.h"

#include <gtest/gtest.h>

#include "base/file_url.h"
#include "testing/dialog_template.h"
#include "testing/recording_browser.h"
#include "testing/temp_folder.h"

TEST(HelpArgument, AnchorsOnlyForBrowsersThatTakeThem) {
    const std::string shortPath = "C:\\PROGRA~1\\ORBISC~1.HTM";
    const std::string longPath = "C:\\Program Files\\Orbiscape.htm";
    // In the short path style a topic is added for iexplore.exe and opera.exe in lower case, and
    // then the long path is used, with quotes around path and anchor together. The other cases get
    // the short path and lose the topic.
    struct Case {
        const char* browser;
        const char* topic;
        std::string expected;
    } cases[] = {
        {"C:\\Program Files\\Internet Explorer\\iexplore.exe", "DayView", "\"" + longPath + "#DayView\""},
        {"C:\\Opera\\opera.exe", "Clouds", "\"" + longPath + "#Clouds\""},
        {"C:\\Program Files\\Internet Explorer\\iexplore.exe", nullptr, shortPath},
        {"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE", "DayView", shortPath},  // case-sensitive
        {"C:\\Firefox\\firefox.exe", "DayView", shortPath},
        {"C:\\windows\\system32\\winebrowser.exe", "", shortPath},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helpArgument(HelpPathStyle::ShortPath, shortPath, longPath, c.browser, c.topic), c.expected)
            << c.browser << " " << (c.topic ? c.topic : "(none)");
    // In the quoted style the path comes back as it was passed in, with its quotes and without the
    // topic.
    EXPECT_EQ(
        helpArgument(HelpPathStyle::QuotedLongPath, "\"" + longPath + "\"", longPath, "x\\firefox.exe", "PlantCare"),
        "\"" + longPath + "\"");
}

TEST(BoldDialogFont, IsTheMessageFontInBold) {
    HFONT font = createBoldDialogFont();
    ASSERT_NE(font, nullptr);
    LOGFONTA description{};
    // GetObjectA returns the number of bytes it stored, so this shows that the whole description
    // was filled.
    ASSERT_EQ(GetObjectA(font, sizeof description, &description), static_cast<int>(sizeof description));
    EXPECT_EQ(description.lfWeight, FW_BOLD);
    DeleteObject(font);
}

namespace {
INT_PTR CALLBACK plainDialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}
}  // namespace

TEST(EmboldenDialog, BoldsTheDefaultButtonAndGroupBoxesOnly) {
    // emboldenDialog hands out this shared font, so it must exist before the call.
    programSupport.boldDialogFont = createBoldDialogFont();
    ASSERT_NE(programSupport.boldDialogFont, nullptr);
    constexpr WORD kButton = 0x0080, kStatic = 0x0082;
    testing_support::DialogTemplate layout("embolden");
    layout.add(1, kButton, BS_DEFPUSHBUTTON, "OK");
    layout.add(2, kButton, BS_PUSHBUTTON, "Cancel");
    layout.add(3, kButton, BS_AUTOCHECKBOX, "Check");
    layout.add(4, kButton, BS_GROUPBOX, "Group");
    layout.add(5, kStatic, SS_LEFT, "Label");
    layout.add(6, kButton, BS_AUTORADIOBUTTON, "Radio");
    HWND dialog = layout.create(plainDialog);
    ASSERT_NE(dialog, nullptr);
    // The dialog keeps the default id itself; the button style of control 1 is not the sole mark
    // of a default, as the check box below shows.
    SendMessageA(dialog, DM_SETDEFID, 1, 0);

    emboldenDialog(dialog);
    // Compares handles, not weights: the control must have been given this very font.
    auto isBold = [&](int id) {
        return reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, id, WM_GETFONT, 0, 0)) ==
               programSupport.boldDialogFont;
    };
    EXPECT_TRUE(isBold(1));
    EXPECT_FALSE(isBold(2));
    EXPECT_FALSE(isBold(3));
    EXPECT_TRUE(isBold(4));
    EXPECT_FALSE(isBold(5));
    EXPECT_FALSE(isBold(6));

    // A check box becomes bold when it is the default control.
    SendMessageA(dialog, DM_SETDEFID, 3, 0);
    emboldenDialog(dialog);
    EXPECT_TRUE(isBold(3));
    DestroyWindow(dialog);
    // Controls do not own their font, so it is deleted here, after the dialog that used it. The
    // null keeps later tests from using the dead handle.
    DeleteObject(programSupport.boldDialogFont);
    programSupport.boldDialogFont = nullptr;
}

// Today's browsers drop the fragment of a page opened as a file: the topic
// goes to the browser of web pages as the page's URL with its "#topic".
TEST(OpenHelp, AtATopicTheWebBrowserGetsThePagesUrlWithTheTopic) {
    testing_support::TempFolder folder;
    folder.write("Orbiscape.htm", "<html><a name=\"DayView\"></a></html>");
    testing_support::RecordingBrowser browser(URL_RECORDER_EXE);
    // Two ways are caught: a page opened as a file comes through the .htm handler, a URL with a
    // topic through the handler for http.
    browser.handleExtension(".htm");
    browser.replaceProtocolHandler("http");
    // A copy of all settings, put back at the end because later tests share the global.
    const ProgramSupport saved = programSupport;
    programSupport.programDir = folder.dir();
    programSupport.productName = "Orbiscape";
    programSupport.helpStyle = HelpPathStyle::ShortPath;

    openHelp("DayView");
    // Each opening is awaited before the next is started, so that the records keep the order by
    // which they are indexed.
    ASSERT_TRUE(testing_support::waitUntil([&] { return browser.opened().size() >= 1; }, 20000));
    EXPECT_EQ(browser.opened()[0], fileUrlOfPath(folder.file("Orbiscape.htm")) + "#DayView");

    // Without a topic the page itself opens, as the shell's page handler takes it.
    openHelp(nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return browser.opened().size() >= 2; }, 20000));
    char shortPath[MAX_PATH] = "";
    // The short form can be asked for only because the page was really written; the call fails for
    // a file that does not exist.
    GetShortPathNameA(folder.file("Orbiscape.htm").c_str(), shortPath, MAX_PATH);
    EXPECT_EQ(browser.opened()[1], shortPath);

    // The plant server's quoted long path takes the same way for its topics.
    programSupport.helpStyle = HelpPathStyle::QuotedLongPath;
    openHelp("PlantCare");
    ASSERT_TRUE(testing_support::waitUntil([&] { return browser.opened().size() >= 3; }, 20000));
    EXPECT_EQ(browser.opened()[2], fileUrlOfPath(folder.file("Orbiscape.htm")) + "#PlantCare");
    programSupport = saved;
}
