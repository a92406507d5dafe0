#pragma once
// The small helpers every program of the suite carries: its bold dialog font,
// string-table messages, bold default buttons and group boxes, and help.

#include <windows.h>

#include <string>

enum class HelpPathStyle {
    ShortPath,       // the short (8.3) path, anchored and quoted for browsers that take anchors
    QuotedLongPath,  // the long path in quotes (the plant server)
};

// What a program tells the helpers about itself at start-up.
struct ProgramSupport {
    HINSTANCE instance = nullptr;
    const char* productName = "";  // message-box caption, help file "<product>.htm"
    std::string programDir;        // ends in a backslash; what the installer put there, read only
    std::string dataDir;           // the per-user folder the program writes into; ends in a backslash
    HWND mainWindow = nullptr;     // owner of message boxes, once it exists
    HFONT boldDialogFont = nullptr;
    HelpPathStyle helpStyle = HelpPathStyle::ShortPath;
};
extern ProgramSupport programSupport;

// The system's message font at weight 700; the caller deletes it at exit.
HFONT createBoldDialogFont();

// Loads string `stringId`, formats it with printf rules and shows it with
// the product name as caption. Returns the button pressed.
int showMessage(UINT stringId, UINT style, ...);

// Makes the default push button and every group box of a dialog bold.
void emboldenDialog(HWND dialog);

// Opens "<product>.htm" from the program folder with the program the shell
// associates with it. A topic anchor goes to Internet Explorer and Opera as
// they take it; any other browser gets the page's "file:" URL with the
// "#topic" fragment, handed to the browser registered for web pages (the
// "file:" protocol's own handler drops the fragment).
void openHelp(const char* topic);

// The program the shell starts for "http" URLs; empty when there is none.
std::string webBrowserProgram();

// The argument openHelp passes: `helpPath` is the short path (ShortPath) or
// the long path (QuotedLongPath); `browser` the associated program.
std::string helpArgument(HelpPathStyle style, const std::string& helpPath, const std::string& longHelpPath,
                         const std::string& browser, const char* topic);
