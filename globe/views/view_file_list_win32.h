#pragma once
// What the Preset and Camera path dialogs share: the list of the program
// folder's files of one kind, deleting one after asking, and the save dialog.

#include <windows.h>

#include <string>

// Fills the list box (when there is one) with the names of the program
// folder's "*.<extension>" files; returns how many.
int listFiles(HWND listBox, const char* extension);

// Asks with message 19 and, on OK, deletes the named file. Returns 0.
int deletePreset(const char* name);
int deleteCameraPath(const char* name);

// The standard save dialog in the program folder for files of one kind;
// false when the user cancels.
bool chooseSavePath(HWND owner, const char* filter, const char* extension, std::string* path);

// The text of a list box's selected entry; "" when none is selected.
std::string selectedListText(HWND listBox);
