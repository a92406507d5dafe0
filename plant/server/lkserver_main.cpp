// Entry point of LKServer.exe: one process per plant on the desktop. The
// whole command line is the plant file's path.

#include <windows.h>

#include "plant/server/server_lifetime.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return runServer(instance, commandLine);
}
