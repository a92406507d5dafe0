/*
 * Builds a dialog in memory, lets addControlTooltips fill a tooltip window from the string
 * resources of the test program, and asks that window which tools it now holds. registeredTips
 * turns the answer into a map from control to text, so one comparison finds missing, wrong and
 * surplus tips.
 */
#include "common/control_tooltips.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/dialog_template.h"

namespace {

INT_PTR CALLBACK plainDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// The tips the tooltip window holds, by the control they belong to.
std::map<HWND, std::string> registeredTips(HWND tooltips, HWND owner) {
    std::map<HWND, std::string> tips;
    const int count = static_cast<int>(SendMessageA(tooltips, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        TOOLINFOA tool{};
        // The V2 size leaves out the structure's last member, which older common controls do not
        // know and refuse.
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.lpszText = text;
        if (!SendMessageA(tooltips, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool))) continue;
        EXPECT_EQ(tool.hwnd, owner) << "the control's parent owns the tool";
        EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
        EXPECT_TRUE(tool.uFlags & TTF_SUBCLASS) << "the tooltip sees the mouse without help";
        // Under TTF_IDISHWND uId holds the control's window handle, not a number.
        tips[reinterpret_cast<HWND>(tool.uId)] = text;
    }
    return tips;
}

}  // namespace

TEST(ControlTooltips, EachControlWithAStringUnderItsIdGetsThatTip) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    testing_support::DialogTemplate layout("Tips");
    // The second argument is the predefined class atom of dialog templates: 0x0080 button, 0x0081
    // edit, 0x0082 static.
    layout.add(1001, 0x0082, SS_LEFT, "level");
    layout.add(1002, 0x0080, BS_PUSHBUTTON, "sun");
    layout.add(1003, 0x0080, BS_PUSHBUTTON, "no string");
    layout.add(1004, 0x0081, ES_LEFT, "long");
    layout.add(0xFFFF, 0x0082, SS_LEFT, "static label");
    HWND dialog = layout.create(plainDialog);
    ASSERT_NE(dialog, nullptr);
    HWND tooltips = createTooltipWindow(dialog);
    ASSERT_NE(tooltips, nullptr);
    EXPECT_TRUE(GetWindowLongA(tooltips, GWL_STYLE) & TTS_ALWAYSTIP);

    addControlTooltips(dialog, tooltips, GetModuleHandleA(nullptr));

    const std::map<HWND, std::string> tips = registeredTips(tooltips, dialog);
    // Controls 1003 and 0xFFFF must have no tip. The last text is cut to 63 characters, which fill
    // 64 bytes with the terminator.
    const std::map<HWND, std::string> expected{
        {GetDlgItem(dialog, 1001), "Water Level"},
        {GetDlgItem(dialog, 1002), "Blazing Sunllight"},
        {GetDlgItem(dialog, 1004), "A tip far longer than any control needs, cut where the buffer o"},
    };
    EXPECT_EQ(tips, expected);
    DestroyWindow(dialog);
}
