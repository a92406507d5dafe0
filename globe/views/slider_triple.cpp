/*
 * Moves one number between a view record and the three controls that show it. The record field is
 * reached through a member pointer, and writeSetting clamps before the value is narrowed to eight
 * bits. The slider works in positions while the edit and the spin work in plain values, so slider
 * traffic goes through sliderPosition or valueAtPosition. Ranges must be set before showTriple,
 * because a trackbar limits a new position to its current range.
 */
#include "globe/views/slider_triple.h"

#include <windows.h>

#include <commctrl.h>

#include "common/dialog_fields.h"

namespace {

int clampToTriple(const SliderTriple& triple, int value) {
    if (value < triple.minimum) return triple.minimum;
    if (value > triple.maximum) return triple.maximum;
    return value;
}

// The value that stands at slider position 0. For 1..100 this is 0, not 1, so positions there
// equal values.
int sliderOrigin(const SliderTriple& triple) {
    return triple.minimum < 0 ? triple.minimum : 0;
}

constexpr int kTickStep = 25;
constexpr int kTickLength = 4;

}  // namespace

int readSetting(const SliderTriple& triple, const ViewSettings& record) {
    return triple.signedField ? record.*triple.signedField : record.*triple.unsignedField;
}

void writeSetting(const SliderTriple& triple, ViewSettings& record, int value) {
    value = clampToTriple(triple, value);
    if (triple.signedField)
        record.*triple.signedField = static_cast<std::int8_t>(value);
    else
        record.*triple.unsignedField = static_cast<std::uint8_t>(value);
}

int sliderPosition(const SliderTriple& triple, int value) {
    return clampToTriple(triple, value) - sliderOrigin(triple);
}

int valueAtPosition(const SliderTriple& triple, int position) {
    return clampToTriple(triple, position + sliderOrigin(triple));
}

void setTripleRanges(HWND dialog, const SliderTriple& triple) {
    SendDlgItemMessageA(dialog, triple.slider, TBM_SETRANGE, FALSE,
                        MAKELPARAM(sliderPosition(triple, triple.minimum), sliderPosition(triple, triple.maximum)));
    SendDlgItemMessageA(dialog, triple.spin, UDM_SETRANGE32, triple.minimum, triple.maximum);
}

void showTriple(HWND dialog, const SliderTriple& triple, const ViewSettings& record) {
    const int value = readSetting(triple, record);
    SendDlgItemMessageA(dialog, triple.slider, TBM_SETPOS, TRUE, sliderPosition(triple, value));
    setIntText(dialog, triple.edit, value);
}

void storeSliderValue(HWND dialog, const SliderTriple& triple, ViewSettings& record) {
    const int position = static_cast<int>(SendDlgItemMessageA(dialog, triple.slider, TBM_GETPOS, 0, 0));
    writeSetting(triple, record, valueAtPosition(triple, position));
}

void storeEditValue(HWND dialog, const SliderTriple& triple, ViewSettings& record) {
    // Unclamped first: an unreadable edit means 0, which may itself lie outside the range.
    const int typed = readIntClamped(dialog, triple.edit, -2147483647, 2147483647);
    writeSetting(triple, record, typed);
    // Reads the setting back so that the slider shows the clamped number: 250 typed into -100..100
    // stores 100 and gives position 200. The edit keeps its text, so typing is not disturbed.
    SendDlgItemMessageA(dialog, triple.slider, TBM_SETPOS, TRUE, sliderPosition(triple, readSetting(triple, record)));
}

void drawTickMarks(HWND dialog, const SliderTriple& triple) {
    HWND slider = GetDlgItem(dialog, triple.slider);
    if (!slider || triple.minimum >= 0) return;
    RECT channel{};
    RECT thumb{};
    SendMessageA(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT frame{};
    GetWindowRect(slider, &frame);
    // A count of 2 converts both corners from screen to dialog coordinates, in which the child
    // windows below are placed.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
    // The thumb's centre travels between the channel's ends less half a thumb.
    const int half = (thumb.right - thumb.left) / 2;
    const int first = frame.left + channel.left + half;
    const int travel = (channel.right - channel.left) - 2 * half;
    const int span = triple.maximum - triple.minimum;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    for (int step = 0; step <= span; step += kTickStep) {
        // Multiplying first keeps the fraction: with a travel of 180 and a span of 200, step 25
        // gives 22, while 25 / 200 would be 0.
        const int x = first + travel * step / span;
        CreateWindowExA(0, "static", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, x, frame.bottom, 1, kTickLength, dialog,
                        nullptr, instance, nullptr);
    }
}
