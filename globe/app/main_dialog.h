#pragma once
// Orbiscape's main dialog: the modeless window that edits the two view
// records, hides instead of closing, and is the target of every command
// from the tray, the system menu and a second start.

#include <windows.h>

// The page being edited: OUTPUT_WALLPAPER or OUTPUT_SCREENSAVER.
extern int currentPage;

// The tray icon's code when the last creation failed because the icon could
// not be added (the start-up tries again); 0 otherwise.
extern int mainDialogCreationError;

// Creates the dialog hidden; nullptr when it cannot be created.
HWND createMainDialog();

class ImageView;
// The view that shows a preview job's picture (JOB_SCREEN_PREVIEW: the
// screen-area selector, JOB_MAP_PREVIEW: the map-area selector); nullptr for
// any other job.
ImageView* previewView(int job);
