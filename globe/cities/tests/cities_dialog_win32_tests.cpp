/*
 * Drives the real modal city dialog with simulated clicks, selections and typing, then checks the
 * list boxes and the settings page the dialog edits. Each test passes a callback that runs while
 * the dialog is open and has to end it with OK or Cancel. The page is checked inside the callback
 * for what changes early and after it for what the closing button leaves behind. City tables come
 * from small texts written for the tests.
 */
#include "globe/cities/cities_dialog_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "globe/cities/cities_dialog_ids.h"
#include "globe/cities/tests/city_fixture.h"
#include "testing/modal_dialog_driver.h"

using testing_support::CityTables;
using testing_support::click;
using testing_support::notifyList;
using testing_support::pumpFor;
using testing_support::runDriven;
using testing_support::selectListText;
using testing_support::typeInto;

namespace {

// Russia's four zones; Niger and Nigeria share a city name; Manyland has
// more cities than a page can label.
std::string countries() {
    return "100;Russia;3;0\n101;Russia;5;0\n102;Russia;7;0\n103;Russia;12;0\n"
           "20;Nigeria;1;0\n21;Niger;1;0\n30;Manyland;0;0\n";
}
std::string cities() {
    std::string text =
        "1;Moscow;100;37.6;55.75\n2;Novosibirsk;102;82.9;55.0\n3;Vladivostok;103;131.9;43.1\n"
        "4;Samara;101;50.1;53.2\n5;Zinder;20;8.9;13.8\n6;Zinder;21;8.9;13.8\n";
    // Gives towns 000 to 129 the numbers 1000 to 1129, so a town's number is 1000 plus the number
    // in its name.
    for (int i = 0; i < 130; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%d;Town %03d;30;0;0\n", 1000 + i, i);
        text += line;
    }
    return text;
}

// Gives each test fresh tables and a default wallpaper page; a test changes the page before
// calling run to set what the dialog starts with.
class CitiesDialogTest : public ::testing::Test {
protected:
    // Returns the dialog's own result, IDOK or IDCANCEL, once the callback has closed it. The
    // dialog works on the fixture's page directly, so the callback can watch it change.
    INT_PTR run(const std::function<void(HWND)>& drive) {
        return runDriven([&] { return runCitiesDialog(nullptr, GetModuleHandleA(nullptr), page, tables.files()); },
                         drive);
    }
    static std::vector<std::string> listTexts(HWND dialog, int id) {
        std::vector<std::string> texts;
        const LRESULT count = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[300] = "";
            SendDlgItemMessageA(dialog, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    }
    // The ASSERT macros return from the function they stand in, so a missing entry ends this
    // helper before the click but lets the calling test go on.
    static void addCity(HWND dialog, const char* country, const char* city) {
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_COUNTRY_LIST, country)) << country;
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_LIST, city)) << city;
        click(dialog, IDC_CITY_ADD);
    }
    // Kano stands in the third table only, so a label for it shows that this table is read along
    // with the main city list.
    CityTables tables{countries(), cities(), "7;Kano;20;8.5;12.0\n"};
    ViewSettings page = defaultOutputSettings(OUTPUT_WALLPAPER);
};

TEST_F(CitiesDialogTest, ACountryListsTheCitiesOfAllItsZones) {
    run([&](HWND dialog) {
        EXPECT_EQ(listTexts(dialog, IDC_CITY_COUNTRY_LIST),
                  (std::vector<std::string>{"Manyland", "Niger", "Nigeria", "Russia"}));
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_COUNTRY_LIST, "Russia"));
        // The four cities belong to countries 100 to 103, one in each zone. Samara comes before
        // Vladivostok here although it follows it in the table, so the list is sorted by name.
        EXPECT_EQ(listTexts(dialog, IDC_CITY_LIST),
                  (std::vector<std::string>{"Moscow", "Novosibirsk", "Samara", "Vladivostok"}));
        click(dialog, IDCANCEL);
    });
}

TEST_F(CitiesDialogTest, OkWritesEachCityOnceInListOrder) {
    page.cityCount = 1;
    page.cityList[0] = 7;  // Kano, Nigeria
    const INT_PTR result = run([&](HWND dialog) {
        EXPECT_EQ(listTexts(dialog, IDC_CITY_DISPLAYED_LIST), (std::vector<std::string>{"Kano, Nigeria"}));
        addCity(dialog, "Russia", "Samara");
        // The second add of the same city must leave a single entry.
        addCity(dialog, "Russia", "Samara");
        addCity(dialog, "Nigeria", "Zinder");
        // The same name in the shorter country's name is another city.
        addCity(dialog, "Niger", "Zinder");
        // A double-click in the city list adds as "Add" does.
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_COUNTRY_LIST, "Russia"));
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_LIST, "Moscow"));
        // Selecting by message does not produce a double-click, so the notification is sent to the
        // dialog by hand.
        notifyList(dialog, IDC_CITY_LIST, LBN_DBLCLK);
        // Remove takes the selected entry out.
        SendDlgItemMessageA(dialog, IDC_CITY_DISPLAYED_LIST, LB_SETCURSEL, 0, 0);
        click(dialog, IDC_CITY_REMOVE);
        // Kano was entry 0 because the list is sorted, so it is the one removed. The two Zinders
        // stay apart by their country.
        EXPECT_EQ(listTexts(dialog, IDC_CITY_DISPLAYED_LIST),
                  (std::vector<std::string>{"Moscow, Russia", "Samara, Russia", "Zinder, Niger", "Zinder, Nigeria"}));
        EXPECT_EQ(page.cityCount, 1) << "the page's list changes on OK only";
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(page.cityCount, 4);
    // The numbers follow the sorted texts and not the order of adding: Moscow 1, Samara 4, Zinder
    // in Niger 6, Zinder in Nigeria 5.
    const std::uint16_t expected[] = {1, 4, 6, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page.cityList[i], expected[i]) << i;
}

// Without readable tables the list shows nothing, and OK must not take that
// for the user removing every city.
TEST(CitiesDialogWithoutTables, OkKeepsTheCitiesItCannotShow) {
    CityTables none{"", "", ""};
    ViewSettings page = defaultOutputSettings(OUTPUT_WALLPAPER);
    page.cityCount = 2;
    page.cityList[0] = 7;
    page.cityList[1] = 1;
    const INT_PTR result =
        runDriven([&] { return runCitiesDialog(nullptr, GetModuleHandleA(nullptr), page, none.files()); },
                  [&](HWND dialog) {
                      EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CITY_DISPLAYED_LIST, LB_GETCOUNT, 0, 0), 0);
                      click(dialog, IDOK);
                  });
    EXPECT_EQ(result, IDOK);
    // Both numbers survive in their old order, although the dialog had no entry for either.
    ASSERT_EQ(page.cityCount, 2);
    EXPECT_EQ(page.cityList[0], 7);
    EXPECT_EQ(page.cityList[1], 1);
}

TEST_F(CitiesDialogTest, TheHundredAndTwentyNinthCityIsNotAdded) {
    run([&](HWND dialog) {
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_COUNTRY_LIST, "Manyland"));
        // Tries towns 000 to 128, one more than the 128 the page can hold; the last click must
        // change nothing.
        for (int i = 0; i < 129; ++i) {
            char town[16];
            std::snprintf(town, sizeof town, "Town %03d", i);
            ASSERT_TRUE(selectListText(dialog, IDC_CITY_LIST, town));
            click(dialog, IDC_CITY_ADD);
        }
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CITY_DISPLAYED_LIST, LB_GETCOUNT, 0, 0), 128);
        // A start index of -1 makes the search cover the whole list.
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CITY_DISPLAYED_LIST, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>("Town 128, Manyland")),
                  LB_ERR);
        click(dialog, IDOK);
    });
    EXPECT_EQ(page.cityCount, 128);
    // Equal-width names sort in number order, so the last slot holds Town 127, which is 1127.
    EXPECT_EQ(page.cityList[127], 1127);
}

TEST_F(CitiesDialogTest, SizeAndOpacityAreClampedAndAnEmptySizeKeepsTheLastOne) {
    struct Case {
        const char* size;
        const char* opacity;
        int storedSize, storedOpacity;
    };
    // Sizes are held to 4..40 and opacities to 0..100. Text without a number leaves the size at
    // the 12 set below but counts as 0 for the opacity.
    const Case cases[] = {{"2", "150", 4, 100}, {"99", "", 40, 0}, {"", "abc", 12, 0}, {"x", "55", 12, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " / " + c.opacity);
        // OK writes into the page, so each case starts again from the defaults.
        page = defaultOutputSettings(OUTPUT_WALLPAPER);
        page.cityTextSize = 12;
        run([&](HWND dialog) {
            typeInto(dialog, IDC_CITY_TEXT_SIZE, c.size);
            typeInto(dialog, IDC_CITY_BOX_OPACITY, c.opacity);
            click(dialog, IDOK);
        });
        EXPECT_EQ(page.cityTextSize, c.storedSize);
        EXPECT_EQ(page.cityBoxOpacity, c.storedOpacity);
    }
}

TEST_F(CitiesDialogTest, LabelOptionsReachThePageWithACountryChangeAndCancelPutsBackTheRecord) {
    page.cityCount = 1;
    page.cityList[0] = 3;
    page.cityLabelContent = CITY_LABEL_WITH_NAME;
    page.cityTextBold = 0;
    // Taken after the setup above, so Cancel is measured against the page as the dialog received
    // it.
    const ViewSettings before = page;
    const INT_PTR result = run([&](HWND dialog) {
        addCity(dialog, "Russia", "Moscow");
        typeInto(dialog, IDC_CITY_TEXT_SIZE, "30");
        typeInto(dialog, IDC_CITY_BOX_OPACITY, "10");
        CheckDlgButton(dialog, IDC_CITY_SHOW_NAME, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_CITY_SHOW_TIME, BST_CHECKED);
        CheckDlgButton(dialog, IDC_CITY_BOLD, BST_CHECKED);
        testing_support::chooseSwatchColour(dialog, IDC_CITY_TEXT_COLOUR, RGB(1, 2, 3));
        testing_support::chooseSwatchColour(dialog, IDC_CITY_BOX_COLOUR, RGB(4, 5, 6));
        // Choosing another country is what makes the dialog store the label options; the checks
        // after it run while the dialog is still open.
        ASSERT_TRUE(selectListText(dialog, IDC_CITY_COUNTRY_LIST, "Niger"));
        EXPECT_EQ(page.cityTextSize, 30);
        EXPECT_EQ(page.cityBoxOpacity, 10);
        EXPECT_EQ(page.cityLabelContent, CITY_LABEL_WITH_TIME);
        EXPECT_EQ(page.cityTextBold, 1);
        EXPECT_EQ(page.cityTextColour, RGB(1, 2, 3));
        EXPECT_EQ(page.cityBoxColour, RGB(4, 5, 6));
        click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Comparing the whole record also covers fields without a check of their own, such as the city
    // list, to which Moscow was added.
    EXPECT_EQ(std::memcmp(&page, &before, sizeof page), 0);
}

}  // namespace
