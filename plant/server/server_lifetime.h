#pragma once
// The plant server from start to end.

#include <windows.h>

// Starts up in order (settings, the plant file, the main window, the
// plant's rectangle and clock, the library, the pictures, the worker, the
// timer), runs the message loop and shuts down. Returns the exit code: 1
// when the plant file cannot be loaded (after saying so), the main window,
// the pictures or the worker cannot be made or the library refuses the
// plant; 0 when the window class cannot be registered; else the quit
// message's.
int runServer(HINSTANCE instance, const char* commandLine);

// Ends the plant: closes its dialog as with OK, stops the timer and the
// worker, leaves the library (unless Windows is ending, when the session's
// end takes everything), and saves the plant with PF_CLEAN_SHUTDOWN and the
// time, and its picture as the ".PIM" file. Runs once.
void shutdownServer(bool windowsEnding);
