#pragma once
// The plant server processes, one per shown plant, found through the
// desktop-drawing library's shared block: the manager writes a plant path as
// the lookup path and asks each registered plant window with SH_MATCH_FILE.

#include <windows.h>

#include <string>

// True when a running plant server shows the plant file at `plantPath`.
bool isPlantRunning(const std::string& plantPath);

// Closes the server of `plantPath` (nullptr: every plant server) with
// WM_CLOSE and waits until its window is gone and its process has ended, so
// that its files are free. A registered window that no longer exists is
// skipped; one that does not go within a few seconds is left behind.
void closePlants(const char* plantPath);

// Starts "LKServer.exe" from the program folder with the path as its whole
// command line.
void startPlantServer(const std::string& programDir, const std::string& plantPath);
