// Asks the taskbar of the desktop it runs on, for the tray test, which runs
// on another desktop: "taskbar" ends with 0 when the desktop has one,
// "announce" tells every window that a new one was created, as Windows'
// Explorer does, "forget HWND" removes that window's Orbiscape icon, and a
// window handle alone ends with 0 when the taskbar shows that window's icon
// (the shell refuses a change to an icon it lacks).

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (std::strcmp(argv[1], "taskbar") == 0) return FindWindowA("Shell_TrayWnd", nullptr) ? 0 : 1;
    if (std::strcmp(argv[1], "announce") == 0)
        return SendNotifyMessageA(HWND_BROADCAST, RegisterWindowMessageA("TaskbarCreated"), 0, 0) ? 0 : 1;
    const bool forget = std::strcmp(argv[1], "forget") == 0 && argc >= 3;
    NOTIFYICONDATAA data{};
    data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data.hWnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[forget ? 2 : 1], nullptr, 10)));
    data.uID = 0x8003;
    data.uFlags = NIF_TIP;
    std::strcpy(data.szTip, "Orbiscape");
    return Shell_NotifyIconA(forget ? NIM_DELETE : NIM_MODIFY, &data) ? 0 : 1;
}
