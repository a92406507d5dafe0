#pragma once
// The module's side of what it shares with the globe program: the program
// folder and the running flag in the program's key, the program itself, and
// the stamp of the picture file.

#include <windows.h>

#include <string>

#include "globe/screensaver/picture_watch.h"

// The folder the program published ("ProgramFolder"), checked; empty when
// the program is not installed or the value is no usable folder.
std::string registeredProgramFolder();
// The per-user folder the program writes its pictures into ("DataFolder"),
// checked; empty when an older program published none.
std::string registeredDataFolder();

// Starts Orbiscape.exe from the folder with one option word. False when it
// cannot be started (then the program counts as not installed).
bool startGlobeProgram(const std::string& folder, const char* option, WORD showCommand);

// "ScreenSaverActive" in the program key, which is never created here: an
// uninstalled program gets no key from its screen saver.
void setScreenSaverActive(bool active);

// One full-screen instance at a time. True when this process holds the
// guard; it is released when the process ends, however it ends.
bool claimShowing();
// Whether any process holds the guard now.
bool anotherInstanceShows();

// The last-write time to the system's 100 ns and the size.
FileStamp pictureFileStamp(const char* path);
