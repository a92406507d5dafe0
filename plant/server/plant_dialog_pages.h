#pragma once
// The plant dialog's shared state and its three pages (Care, Options,
// Info). The pages are child dialogs over the tab control's display area;
// they edit the working copies the main dialog stores on OK.

#include <windows.h>

#include <cstdint>

#include "plant/server/plant_dialog_model.h"

enum PlantDialogPage : int { PAGE_CARE = 0, PAGE_OPTIONS = 1, PAGE_INFO = 2, PAGE_COUNT = 3 };

struct PlantDialogSession {
    WorkingCopies working;
    HWND pages[PAGE_COUNT] = {};
    int selectedPage = PAGE_CARE;
};

// One dialog at a time per server; the main thread's.
extern PlantDialogSession plantDialogSession;

INT_PTR CALLBACK carePageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK optionsPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK infoPageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// A level bar, a swatch: the left `fill` pixels in `colour`, the rest in the
// button face, inside the control's client area.
void paintLevel(const DRAWITEMSTRUCT& item, std::int32_t fill, COLORREF colour);
