#pragma once
// The manager's modeless main dialog: options, the plant list, OK / Cancel /
// Quit. It hides instead of closing; "Quit" ends the message loop.

#include <windows.h>

#include <string>

// Creates the dialog hidden, owned by nobody. nullptr on failure.
HWND createMainDialog();

// The help page the web link opens until the product has a web site.
std::string webLinkUrl();
