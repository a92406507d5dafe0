#pragma once
// The start options of Orbiscape: a minus sign and an option word each,
// case-insensitive, with or without blanks between them.

struct StartOptions {
    bool startMinimized = false;    // "-MINIMIZE", also any show command but SW_SHOWNORMAL
    bool screenSaverStart = false;  // "-SCREEENSAVER": a running instance renders its screen-saver image
    bool configureStart = false;    // "-CONFIGURESS": open the main dialog on its Screen Saver page
};

// Sets the flags of the words found; parsing stops at the first text that is
// not a minus sign, and an unknown word is not stepped over, so it stops there.
void parseCommandLine(const char* text, StartOptions& options);
