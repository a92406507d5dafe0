/*
 * Gives a program its bold font, message boxes, bold dialog buttons and help pages, all relying on
 * the global programSupport record, which has to be filled in before the other helpers are used.
 * Opening help is the longest path: it finds the program associated with the page, lets
 * helpArgument decide whether that program takes a topic, and otherwise tries the web browser with
 * a file URL. If that fails too, the page opens without the topic.
 */
#include "common/program_support.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "base/file_url.h"

ProgramSupport programSupport;

HFONT createBoldDialogFont() {
    NONCLIENTMETRICSA metrics{};
    // The structure as it was before Vista grew it: every system accepts that size.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth);
    static_assert(offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth) == 340);
    // The size is passed both in the structure and as the parameter. On failure the caller gets a
    // null font.
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

// The values after style must match the printf conversions in the loaded string in number and
// type; the compiler cannot check them.
int showMessage(UINT stringId, UINT style, ...) {
    char pattern[1024] = "";
    LoadStringA(programSupport.instance, stringId, pattern, sizeof pattern);
    char text[1024];
    va_list values;
    va_start(values, style);
    // vsnprintf cuts an over-long text at the buffer's end.
    vsnprintf(text, sizeof text, pattern, values);
    va_end(values);
    return MessageBoxA(programSupport.mainWindow, text, programSupport.productName, style);
}

namespace {
struct EmboldenContext {
    int defaultId;
    HFONT font;
};

BOOL CALLBACK emboldenChild(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<EmboldenContext*>(parameter);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (strcmp(className, "Button") != 0) return TRUE;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    // The low three bits are all set for BS_GROUPBOX, which is 7; an automatic radio button, 9,
    // gives 1.
    bool isGroupBox = (style & 7) == 7;
    if (isGroupBox || GetDlgCtrlID(window) == context->defaultId)
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(context->font), FALSE);
    return TRUE;
}
}  // namespace

void emboldenDialog(HWND dialog) {
    LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The controls use this font without owning it, so it must outlive the dialog.
    EmboldenContext context{LOWORD(answer), programSupport.boldDialogFont};
    EnumChildWindows(dialog, emboldenChild, reinterpret_cast<LPARAM>(&context));
}

// Adds the topic only for the two browsers named here: a topic "intro" gives "C:\App\X.htm#intro"
// in quotes. Otherwise helpPath comes back unchanged, which openHelp takes as the sign that the
// topic was not used. The search is case-sensitive.
std::string helpArgument(HelpPathStyle style, const std::string& helpPath, const std::string& longHelpPath,
                         const std::string& browser, const char* topic) {
    bool takesAnchors =
        browser.find("iexplore.exe") != std::string::npos || browser.find("opera.exe") != std::string::npos;
    if (topic && *topic && takesAnchors) return "\"" + longHelpPath + "#" + topic + "\"";
    return helpPath;
}

std::string webBrowserProgram() {
    char program[MAX_PATH] = "";
    DWORD length = MAX_PATH;
    if (FAILED(AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, "http", "open", program, &length))) return {};
    return program;
}

void openHelp(const char* topic) {
    std::string longPath = programSupport.programDir + programSupport.productName + ".htm";
    std::string helpPath;
    if (programSupport.helpStyle == HelpPathStyle::QuotedLongPath) {
        helpPath = "\"" + longPath + "\"";
    } else {
        char shortPath[MAX_PATH] = "";
        DWORD length = GetShortPathNameA(longPath.c_str(), shortPath, MAX_PATH);
        // GetShortPathNameA returns 0 on failure and the needed size when the buffer is too small;
        // in both cases the long path is used.
        helpPath = (length > 0 && length < MAX_PATH) ? shortPath : longPath;
    }
    char browser[MAX_PATH] = "";
    // No associated program (or no help file): nothing opens, nothing is said.
    // The lookup takes the path itself: quoted, the shell finds no file.
    if (reinterpret_cast<INT_PTR>(FindExecutableA(longPath.c_str(), nullptr, browser)) <= 32) return;
    std::string argument = helpArgument(programSupport.helpStyle, helpPath, longPath, browser, topic);
    if (topic && *topic && argument == helpPath) {
        // A browser of today: the page's URL with its fragment, to the web browser.
        const std::string webBrowser = webBrowserProgram();
        // Without a web browser, control falls through to the associated program, and the page
        // opens at its top.
        if (!webBrowser.empty()) {
            // The quotes keep the URL together as one command-line argument.
            const std::string url = "\"" + fileUrlOfPath(longPath) + "#" + topic + "\"";
            ShellExecuteA(nullptr, nullptr, webBrowser.c_str(), url.c_str(), nullptr, SW_SHOWNORMAL);
            return;
        }
    }
    ShellExecuteA(nullptr, nullptr, browser, argument.c_str(), nullptr, SW_SHOWNORMAL);
}
