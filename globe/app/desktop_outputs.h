#pragma once
// Hands the program's two outputs to Windows: the rendered wallpaper image as
// the desktop wallpaper and the screen-saver module as the system screen
// saver. The user's own choices are kept in the program key ("BackupWPPath",
// "BackupSSPath", "BackupSSTimeout") whenever a check finds them not to be
// ours, and are put back when an output is switched off or the program ends.
// Everything here runs on the user-interface thread.

// The mode last given to applyWallpaperMode in this run. Off at start, so that
// a program that never installed its wallpaper never "restores" one.
extern bool wallpaperApplied;

// True when SCRNSAVE.EXE in SYSTEM.INI is our module (short path, any case);
// the screen-saver record's interval then follows the system timeout.
// Otherwise the user's path and timeout are backed up and the answer is false.
bool screenSaverIsOurs();

// On: our module with the screen-saver record's interval. Off: the backed-up
// screen saver, but only while ours is installed.
void applyScreenSaverMode(bool on);

// True when the desktop wallpaper (WIN.INI) is our image; otherwise the
// user's wallpaper is backed up and the answer is false.
bool wallpaperIsOurs();

// On: our image, spanning the virtual screen with "MultiMon". Off: the
// backed-up wallpaper, only when this run installed ours. 0, or the result of
// the Active Desktop update where the desktop shows web content.
int applyWallpaperMode(bool on);

// True while our module reports that it shows ("ScreenSaverActive").
bool screenSaverRunning();

// True when some part of the screen is not covered by visible top-level
// windows; the desktop's own window ("Progman") does not count.
bool desktopVisible();

// Start-up, once the first image exists: installs the screen saver, then the
// wallpaper, where the record is active or the output is already ours.
void installDesktopOutputsAtStart();

// End of the program: the user's screen saver, then the user's wallpaper.
void restoreUserOutputs();

// After a new wallpaper image, while the wallpaper output is active: re-checks that the wallpaper is still ours (a
// user's own choice switches the wallpaper output off and stays) and shows
// the new image. False while the desktop is completely covered and no screen
// saver of ours runs: nobody would see it, so the caller tries again later.
// *result is applyWallpaperMode's result, 0 when nothing was applied.
bool refreshWallpaperOutput(int* result);

// Publishes the program folder and the per-user data folder (REG_SZ
// "ProgramFolder" and "DataFolder" in the program key) for the screen-saver
// module, which finds the program and the picture through them.
void recordProgramFolders(const char* programFolder, const char* dataFolder);
