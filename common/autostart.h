#pragma once
// The shortcut in the user's Startup folder that starts a program at logon.

#include <string>

struct AutostartShortcut {
    const char* productName;  // names both the link file and the target "<product>.exe"
    const char* arguments;    // or nullptr
    int showCommand;          // 0 keeps the link's default
    // Result codes in the program's own numbering.
    int codeNoStartupFolder;
    int codeCannotCreateLink;
    int codeNoPersistFile;
    int codeSaveFailed;
};

// Creates the shortcut (enable) or deletes it; 0 or one of the codes above.
int setAutostartShortcut(const AutostartShortcut& shortcut, const char* programDir, bool enable);

// "<Startup folder>\<product>.lnk", empty when the folder cannot be located.
std::string autostartLinkPath(const char* productName);
