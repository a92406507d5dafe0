#pragma once
// The steps of Orbiscape's start-up and shutdown that belong to other
// subsystems (maps, render jobs, desktop hand-over, clouds, cities, views).
// The entry point calls each through one function, in its fixed order.

#include "globe/engine/view_settings.h"

// The working record of the map preview and the camera image.
extern ViewSettings mapPreviewSettings;
void resetMapPreviewRecord();

// The built-in presets and camera paths, rewritten at every start.
void writeBuiltInViewFiles();

// The city tables ("Cities.dat" from "Cities.txt" where needed).
void setUpCityFiles();

// Map packages to map files; 0 or the code shown with string 13.
int prepareMapFiles();

// The product-name wallpaper image, unless "ShowOld" keeps the previous one
// that is still on disk; 0 or the code shown with string 10.
int writeStartImageIfNeeded();
int writeStartImage();

// Installs the program's screen saver, then its wallpaper, where active.
void installDesktopOutputs();

// Render jobs: kind -1 none (start pending ones), 0 wallpaper, 1 screen
// saver, 2 both; `wait` stops running output renders first.
void requestRenderJobs(int kind, int first, bool wait);
void requestFirstRenders();
// Asks every render thread to stop and waits a bounded time for them.
void stopRenderJobs();

void startFirstCloudUpdate();

// Gives the user back the screen saver and wallpaper the program replaced.
void restoreUserDesktop();

// Removes the notification-area icon.
void removeTrayIcon();
