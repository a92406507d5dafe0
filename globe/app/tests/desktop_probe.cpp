// Prints the desktop settings as a freshly started program sees them, one
// "name=value" line each. Wine keeps SystemParametersInfo values per process,
// so a test looks at what another program changed through a new process.

#include <cstdio>

#include "testing/desktop_settings.h"

int main() {
    using namespace testing_support;
    DesktopSettings settings = DesktopSettings::capture();
    std::printf("wallpaper=%s\n", settings.wallpaper.c_str());
    std::printf("screensaver=%s\n", settings.screenSaver.c_str());
    std::printf("timeout=%u\n", settings.timeout);
    std::printf("active=%d\n", settings.screenSaverOn ? 1 : 0);
    for (std::size_t i = 0; i < std::size(kDesktopValues); ++i)
        if (settings.values[i]) std::printf("%s=%s\n", kDesktopValues[i], settings.values[i]->c_str());
    return 0;
}
