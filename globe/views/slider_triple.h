#pragma once
// One number of a layer dialog shown three ways at once: a slider, an edit
// field and a spin button attached to the edit.

#include <windows.h>

#include <cstdint>

#include "globe/engine/view_settings.h"

struct SliderTriple {
    int slider;
    int edit;
    int spin;
    // The setting's range. The slider starts at 0 for ranges below 0
    // (position = value + 100 for -100..100), else at the minimum itself.
    int minimum;
    int maximum;
    // Exactly one of the two is set.
    std::uint8_t ViewSettings::*unsignedField;
    std::int8_t ViewSettings::*signedField;
};

int readSetting(const SliderTriple& triple, const ViewSettings& record);
// Writes value clamped to the triple's range.
void writeSetting(const SliderTriple& triple, ViewSettings& record, int value);

int sliderPosition(const SliderTriple& triple, int value);
int valueAtPosition(const SliderTriple& triple, int position);

// Slider range and spin range.
void setTripleRanges(HWND dialog, const SliderTriple& triple);
// Slider and edit from the record.
void showTriple(HWND dialog, const SliderTriple& triple, const ViewSettings& record);
// The record takes the slider's value.
void storeSliderValue(HWND dialog, const SliderTriple& triple, ViewSettings& record);
// The record takes the edit's number, clamped to the range (an empty or
// non-numeric edit counts as 0), and the slider follows.
void storeEditValue(HWND dialog, const SliderTriple& triple, ViewSettings& record);

// Short lines under a -100..100 slider, one every 25, aligned with where the
// thumb's centre stands for those values.
void drawTickMarks(HWND dialog, const SliderTriple& triple);
