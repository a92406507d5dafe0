// Reads the manifest back from each built program, as Windows finds it when
// it starts the program: the visual styles, the DPI awareness with its
// fallbacks, the systems it was made for, and no elevation.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/program_runner.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};
const Program kPrograms[] = {
    {"Orbiscape.exe", ORBISCAPE_EXE},
    {"Orbiscape.scr", ORBISCAPE_SCR},
    {"LKServer.exe", LKSERVER_EXE},
    {"Leafkeeper.exe", LEAFKEEPER_EXE},
};

std::string manifestOf(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    std::string text;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)))
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

// Whitespace-free, so that the checks do not depend on the file's layout.
std::string squeezed(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') result += c;
    return result;
}

}  // namespace

TEST(ProgramManifest, EveryProgramAsksForVisualStylesPerMonitorDpiAndWindows7To11) {
    const char* expected[] = {
        R"(name="Microsoft.Windows.Common-Controls"version="6.0.0.0")",
        R"(publicKeyToken="6595b64144ccf1df")",
        R"(<dpiAwarenessxmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2,PerMonitor</dpiAwareness>)",
        R"(<dpiAwarexmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
        R"(<supportedOSId="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",  // Windows 7
        R"(<supportedOSId="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",  // Windows 8
        R"(<supportedOSId="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",  // Windows 8.1
        R"(<supportedOSId="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // Windows 10 and 11
        R"(<requestedExecutionLevellevel="asInvoker"uiAccess="false"/>)",
        R"(processorArchitecture="*")",
    };
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const std::string manifest = squeezed(manifestOf(testing_support::windowsPathOf(program.path)));
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";
        for (const char* part : expected) EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

// The loader's own reading: an activation context made from the program's
// manifest resource fails for a manifest Windows would refuse to start.
TEST(ProgramManifest, TheSystemAcceptsEachManifest) {
    for (const Program& program : kPrograms) {
        const std::string path = testing_support::windowsPathOf(program.path);
        ACTCTXA context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path.c_str();
        context.lpResourceName = MAKEINTRESOURCEA(1);
        HANDLE handle = CreateActCtxA(&context);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << program.name << ": error " << GetLastError();
        if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
    }
}
