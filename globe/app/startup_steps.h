#pragma once
// The steps of Orbiscape's start-up and shutdown that belong to other
// subsystems (maps, render jobs, desktop hand-over, clouds, cities, views).
// The entry point calls each through one function, in its fixed order.

#include "globe/engine/view_settings.h"
#include "globe/render/render_jobs.h"
#include "globe/render/render_progress.h"

// The map preview's working record (app.mapPreviewSettings) back
// to its built-in start.
void resetMapPreviewRecord();

// The built-in presets and camera paths, rewritten at every start.
void writeBuiltInViewFiles();

// The city tables ("Cities.dat" from "Cities.txt" where needed).
void setUpCityFiles();

// Map packages to map files; 0 or the code shown with string 13.
int prepareMapFiles();

// Hands the render jobs what they need of the program: its folder, image
// paths, the output size, the records and options, where progress goes
// (nullptr: nowhere), the page being edited and the message pump for their
// waits. After buildPaths and the output size, before the first render
// request.
void connectRenderJobs(const ProgressSink* progress);

// Codes of writeStartImage.
enum StartImageResult : int {
    START_IMAGE_DC = 74,
    START_IMAGE_SECTION = 75,
    START_IMAGE_SELECT = 76,
    START_IMAGE_TEXT = 77,
    START_IMAGE_OPEN = 78,
    START_IMAGE_WRITE = 79,
};

// The product-name wallpaper image, unless "ShowOld" keeps the previous one
// that is still on disk; 0 or the code shown with string 10.
int writeStartImageIfNeeded();
// "Orbiscape" in grey on black at the output size, written to the wallpaper
// image and copied to the screen-saver image; 0 or a StartImageResult.
int writeStartImage();

// Installs the program's screen saver, then its wallpaper, where active.
void installDesktopOutputs();

// Render jobs: requestRenderJobs (render_jobs.h). At start-up both outputs
// are requested; the main dialog's timer starts them.
void requestFirstRenders();
// Asks every render thread to stop and waits a bounded time for them.
void stopRenderJobs();

void startFirstCloudUpdate();

// Gives the user back the screen saver and wallpaper the program replaced.
void restoreUserDesktop();

// Removes the notification-area icon.
void removeTrayIcon();
